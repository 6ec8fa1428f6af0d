/*
 * Gathers the blood pressure figures and ECG recordings of a day range from a user's folder into
 * DoctorReportData, then paints them on a paged device as cover pages, BP report pages and ECG
 * pages, in that order. LoadDoctorReport only reads the store. PrintDoctorReport first loads every
 * ECG page, so the total page count is known before any footer is drawn. It then paints the cover
 * pages, whose findings table runs on from one page to the next, and then the BP and ECG pages.
 * Positions are in millimetres and are turned into device units through PrintScale.
 */
#include "app/doctor_report.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>

#include "app/ecg_print_flow.h"
#include "app/texts.h"
#include "bp/bp_range.h"
#include "bp/day_cache.h"
#include "bpview/bp_colours.h"
#include "bpview/bp_report.h"
#include "bpview/bp_view_state.h"
#include "ecgview/verdict_text.h"
#include "records/findings_table.h"
#include "records/record_naming.h"
#include "records/record_tree.h"
#include "records/recording_loader.h"
#include "widgets/date_text.h"
#include "widgets/pictures.h"

namespace halvaro::app {

namespace {

using ecgview::PrintScale;

// Left and right edges, in mm, of the rules and of every full-width line of text.
constexpr double kLeft = 16, kRight = 191;
constexpr std::uint32_t kInk = 0xFF000000;
// Ink for the guideline average when it is marked high.
constexpr std::uint32_t kGuidelineHigh = 0xFFA61B18;
// The findings table: rows on the first cover page and on each further one.
constexpr double kRowHeight = 4.6;
// The first cover page's table starts below the BP and ECG summaries, and later pages start below
// their shorter header. No row starts past kTableBottom.
constexpr double kFirstTableTop = 122, kNextTableTop = 44, kTableBottom = 276;
// Left edges of the table's columns in mm; each column's text is cut 1 mm before the next column
// starts.
constexpr double kDateX = 16, kTimeX = 40, kRecorderX = 58, kAnalysisX = 122;

// The division truncates, and one row is dropped for the column heads. From 122 mm: 154 / 4.6 =
// 33.4, which gives 33 - 1 = 32 rows. From 44 mm: 232 / 4.6 = 50.4, which gives 49 rows.
int RowsFrom(double top) {
    return static_cast<int>((kTableBottom - top) / kRowHeight) - 1;  // less the column heads
}

// The BP pages of a range: a week or a month page when the range fits one,
// otherwise a year page for each year from the first day's month on.
std::vector<std::pair<QDate, bp::RangeMode>> BpPagesOf(const QDate& from, const QDate& to) {
    // Both ends count, so a range whose first and last day are the same has one day.
    const qint64 days = from.daysTo(to) + 1;
    // A week page is used when the range has no more days than bp::RangeDayCount gives for a week
    // from the first day; a month page is tested the same way next.
    if (days <= bp::RangeDayCount(bp::RangeMode::Week, bpview::ToDate(from))) return {{from, bp::RangeMode::Week}};
    if (days <= bp::RangeDayCount(bp::RangeMode::Month, bpview::ToDate(from))) return {{from, bp::RangeMode::Month}};
    std::vector<std::pair<QDate, bp::RangeMode>> pages;
    QDate start = from;
    // Each year page starts on the day after the last day bp::RangeLastDay gives for the page
    // before it. The loop stops once that start passes `to` or is no longer a valid date.
    while (start.isValid() && start <= to) {
        pages.push_back({start, bp::RangeMode::Year});
        start = bpview::ToQDate(bp::RangeLastDay(bp::RangeMode::Year, bpview::ToDate(start)))
                    .addDays(1);
    }
    return pages;
}

// Packs the date as one integer: year * 10000 + month * 100 + day, so month 3, day 5 adds 305 to
// the year part.
records::RecordDay DayOf(const QDate& d) {
    return {d.year() * 10000 + d.month() * 100 + d.day()};
}

QFont Font(double points, bool bold) {
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// One line from (x, y) mm, cut with an ellipsis at `right` mm.
void LineAt(QPainter& p, const PrintScale& s, double x, double y, double right,
            const QString& text) {
    // The metrics are taken against the device, so the height is in device units like the rest of
    // the box.
    const QFontMetricsF metrics(p.font(), p.device());
    // The column width in device units, from x to `right`.
    const double width = s.X(right) - s.X(x);
    // Draws with y as the top of the text, in a box one and a half line heights tall. elidedText
    // shortens the text with a trailing ellipsis when it is wider than the column.
    p.drawText(QRectF(s.X(x), s.Y(y), width, metrics.height() * 1.5),
               Qt::AlignLeading | Qt::AlignTop | Qt::TextSingleLine,
               metrics.elidedText(text, Qt::ElideRight, width));
}

// A full-width horizontal rule at y mm, `dots` device units thick; flat caps make it end exactly
// at kLeft and kRight.
void Rule(QPainter& p, const PrintScale& s, double y, double dots, Qt::PenStyle style) {
    QPen pen(QColor::fromRgba(kInk), s.Dots(dots), style);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    p.drawLine(QLineF(s.X(kLeft), s.Y(y), s.X(kRight), s.Y(y)));
}

// "from – to", each date in the given locale's form.
QString RangeText(const DoctorReportData& d, const QLocale& locale) {
    return widgets::DateText(d.request.from, locale) + QStringLiteral(" \u2013 ") +
           widgets::DateText(d.request.to, locale);
}

// Title, rules and, on the first page, the user's details and the range.
void PaintCoverHeader(QPainter& p, const PrintScale& s, const DoctorReportData& d,
                      const DoctorReportTexts& t, bool first) {
    // The logo is drawn only when its SVG resource parsed; otherwise the header has no logo.
    QSvgRenderer logo(widgets::PictureResourcePath(widgets::PictureName(widgets::Picture::logo)));
    if (logo.isValid()) logo.render(&p, QRectF(s.X(160), s.Y(10), s.Dots(719), s.Dots(250)));
    p.setPen(QColor::fromRgba(kInk));
    p.setFont(Font(16, true));
    // The title is cut at 158 mm, just left of the logo at 160 mm.
    LineAt(p, s, kLeft, 26, 158, t.title);
    // A heavy rule under the title and a thin one at 280 mm near the foot of the page.
    Rule(p, s, 33, 12, Qt::SolidLine);
    Rule(p, s, 280, 4, Qt::SolidLine);
    // Later cover pages get only one line with the user's name and the range, so their table can
    // start at kNextTableTop.
    if (!first) {
        p.setPen(QColor::fromRgba(kInk));
        p.setFont(Font(10, false));
        LineAt(p, s, kLeft, 35, kRight,
               d.request.user.name + QStringLiteral(" \u00b7 ") + RangeText(d, t.ecg.locale));
        return;
    }
    // Only the first page gets the full user details and the range on the right half, with a
    // dashed rule at 66 mm above the BP summary.
    ecgview::PaintUserDetails(p, s, t.ecg, d.request.user);
    p.setPen(QColor::fromRgba(kInk));
    p.setFont(Font(12, true));
    LineAt(p, s, 106, 40, kRight, t.ecg.recordedFrom + QStringLiteral(" :"));
    LineAt(p, s, 106, 45, kRight, RangeText(d, t.ecg.locale));
    Rule(p, s, 66, 2, Qt::DashLine);
}

// Fills the band from 69 mm to about 100 mm: title, guideline figure, its basis, the WHO class
// grid and the total. The findings table at 122 mm starts below it.
void PaintBpSummary(QPainter& p, const PrintScale& s, const DoctorReportData& d,
                    const DoctorReportTexts& t) {
    const bpview::BpReportTexts& b = t.bp;
    p.setPen(QColor::fromRgba(kInk));
    p.setFont(Font(12, true));
    LineAt(p, s, kLeft, 69, kRight, b.title);
    const bp::GuidelineAverage& g = d.guideline;
    p.setFont(Font(10, true));
    // A figure is shown only when both averages exist; a high one is drawn in the guideline ink
    // with the "high" text after it. Otherwise the text names the minimum number of readings
    // needed.
    if (g.systolic && g.diastolic) {
        QString figure = b.guidelineAverage.arg(*g.systolic).arg(*g.diastolic);
        if (g.high) figure += QStringLiteral(" \u2013 ") + b.guidelineHigh;
        p.setPen(QColor::fromRgba(g.high ? kGuidelineHigh : kInk));
        LineAt(p, s, kLeft, 75, kRight, figure);
    } else {
        LineAt(p, s, kLeft, 75, kRight, b.guidelineTooFew.arg(bp::kGuidelineMinimumReadings));
    }
    p.setPen(QColor::fromRgba(kInk));
    p.setFont(Font(9, false));
    const QString days = widgets::DateText(bpview::ToQDate(g.firstDay), t.ecg.locale) +
                         QStringLiteral(" \u2013 ") +
                         widgets::DateText(bpview::ToQDate(g.lastDay), t.ecg.locale);
    // Chooses the basis text by whether the systolic average exists; either text is filled with
    // the covered days and the measurement count.
    LineAt(p, s, kLeft, 79.5, kRight,
           (g.systolic ? b.guidelineBasis : b.guidelineTooFewBasis).arg(days).arg(g.measurements));

    p.setFont(Font(10, true));
    LineAt(p, s, kLeft, 85, kRight, b.classification);
    p.setFont(Font(9, false));
    const QFontMetricsF metrics(p.font(), p.device());
    for (int c = 0; c < bp::kWhoClassCount; ++c) {
        const auto k = static_cast<std::size_t>(c);
        // The classes sit in a grid of three columns 60 mm apart and rows 4.8 mm apart. Class 4,
        // for example, lands in column 1, row 1: x = 76 mm, y = 94.8 mm.
        const double x = kLeft + (c % 3) * 60, y = 90 + (c / 3) * 4.8;
        // The colour swatch, 2.2 units square as s.X measures it, is centred on the middle of the
        // text line.
        const double middle = s.Y(y) + metrics.height() / 2;
        p.fillRect(QRectF(s.X(x), middle - s.X(1.1), s.X(2.2), s.X(2.2)),
                   QColor::fromRgba(bpview::kWhoChartColours[k]));
        p.setPen(QColor::fromRgba(kInk));
        LineAt(p, s, x + 3.5, y, x + 58,
               QStringLiteral("%1: %2% (%3)")
                   .arg(b.classes[k])
                   .arg(d.who.percentages[k])
                   .arg(d.who.counts[k]));
    }
    // The failed-readings note is added only when some readings failed.
    QString total = t.total + QStringLiteral(": ") + QString::number(d.who.total);
    if (d.bpFailed > 0) total += QStringLiteral(" \u00b7 ") + b.failedReadings.arg(d.bpFailed);
    LineAt(p, s, kLeft, 100, kRight, total);
}

// One title and one line: the count of recordings and of those with a finding, or the "no ECG"
// text when the range has none.
void PaintEcgSummary(QPainter& p, const PrintScale& s, const DoctorReportData& d,
                     const DoctorReportTexts& t) {
    p.setPen(QColor::fromRgba(kInk));
    p.setFont(Font(12, true));
    LineAt(p, s, kLeft, 108, kRight, t.ecg.title);
    p.setFont(Font(10, true));
    LineAt(p, s, kLeft, 114, kRight,
           d.recordings.empty()
               ? t.noEcg
               : t.ecgCount.arg(d.recordings.size()).arg(d.recordingsWithFindings));
}

// The findings of recordings [first, last) from `top` mm, one line each.
void PaintFindingsTable(QPainter& p, const PrintScale& s, const DoctorReportData& d,
                        const DoctorReportTexts& t, std::size_t first, std::size_t last,
                        double top) {
    // An empty slice draws nothing, not even the column heads.
    if (first >= last) return;
    const ecgview::VerdictWords& w = t.ecg.verdicts;
    p.setPen(QColor::fromRgba(kInk));
    p.setFont(Font(9, true));
    LineAt(p, s, kDateX, top, kTimeX - 1, t.date);
    LineAt(p, s, kTimeX, top, kRecorderX - 1, t.time);
    LineAt(p, s, kRecorderX, top, kAnalysisX - 1, w.recorder);
    LineAt(p, s, kAnalysisX, top, kRight, w.analysis);
    QPen thin(QColor::fromRgba(0xFF7F7F7F), s.Dots(2));
    for (std::size_t i = first; i < last; ++i) {
        const DoctorReportRecording& r = d.recordings[i];
        // Row i sits one row below the heads for each step from `first`, so the first row is at
        // top + 4.6 mm. A thin grey rule is drawn 0.4 mm above each row.
        const double y = top + static_cast<double>(i - first + 1) * kRowHeight;
        p.setPen(thin);
        p.drawLine(QLineF(s.X(kLeft), s.Y(y - 0.4), s.X(kRight), s.Y(y - 0.4)));
        p.setPen(QColor::fromRgba(kInk));
        // Rows with a finding are set in bold.
        p.setFont(Font(9, r.hasFinding));
        LineAt(p, s, kDateX, y, kTimeX - 1, widgets::DateText(r.date, t.ecg.locale));
        LineAt(p, s, kTimeX, y, kRecorderX - 1, r.time);
        // An unreadable recording shows its problem text across both the recorder and the analysis
        // columns.
        if (!r.analysis) {
            LineAt(p, s, kRecorderX, y, kRight, r.problem);
            continue;
        }
        LineAt(p, s, kRecorderX, y, kAnalysisX - 1,
               r.recorder ? ecgview::VerdictText(w, *r.recorder) : QStringLiteral("\u2013"));
        LineAt(p, s, kAnalysisX, y, kRight, ecgview::VerdictText(w, *r.analysis));
    }
}

// Matches the slicing in PrintDoctorReport: 32 rows on the first page, then 49 on each further
// page, rounded up. For 100 rows that is 1 + ceil(68 / 49) = 3 pages. Zero rows still give one
// page.
int CoverPageCount(std::size_t rows) {
    const auto firstRows = static_cast<std::size_t>(RowsFrom(kFirstTableTop));
    if (rows <= firstRows) return 1;
    const auto nextRows = static_cast<std::size_t>(RowsFrom(kNextTableTop));
    return 1 + static_cast<int>((rows - firstRows + nextRows - 1) / nextRows);
}

}  // namespace

// Only readable recordings qualify: all of them when allEcg is set, otherwise only those with a
// finding. They keep the order of `recordings`.
std::vector<std::filesystem::path> DoctorReportData::EcgPagePaths() const {
    std::vector<std::filesystem::path> paths;
    for (const DoctorReportRecording& r : recordings)
        if (r.analysis && (request.allEcg || r.hasFinding)) paths.push_back(r.path);
    return paths;
}

DoctorReportData LoadDoctorReport(const DoctorReportRequest& request) {
    DoctorReportData d;
    d.request = request;
    // BP readings are read through a day cache over the user's BP folder.
    bp::BpDayCache cache(request.userFolder / std::string(records::kBpKindFolder));
    const bp::Date first = bpview::ToDate(request.from);
    const int days = static_cast<int>(request.from.daysTo(request.to)) + 1;
    // A range with `to` before `from` gives no day, so the BP figures keep their defaults and
    // there are no BP pages; the ECG recordings are still listed.
    if (days > 0) {
        // The distribution covers every day period of the range.
        d.who = bp::ComputeWhoDistribution(bp::CountWhoClassesByPeriod(cache, first, days),
                                           bp::kAllPeriods);
        d.bpReadings = d.who.total;
        // Counts, day by day, the readings that bp::CountsInFigures leaves out of the figures.
        for (int k = 0; k < days; ++k)
            for (const bp::BpReading& r : cache.Day(bp::AddDays(first, k)))
                if (!bp::CountsInFigures(r)) ++d.bpFailed;
        // Only the last day is passed; the days the average actually covered come back in firstDay
        // and lastDay, and the cover prints those.
        d.guideline = bp::ComputeGuidelineAverage(cache, bpview::ToDate(request.to));
        for (const auto& [start, mode] : BpPagesOf(request.from, request.to)) {
            bpview::BpReportData page =
                bpview::LoadBpReport(cache, request.user, start, mode, bp::kAllPeriods);
            // Pages without readings are dropped, so bpPages can hold fewer pages than BpPagesOf
            // lists.
            if (!page.empty()) d.bpPages.push_back(std::move(page));
        }
    }

    const auto ecgFolder = request.userFolder / std::string(records::kEcgKindFolder);
    for (const records::RecordRef& ref :
         records::EcgRecordsBetween(ecgFolder, DayOf(request.from), DayOf(request.to))) {
        DoctorReportRecording r;
        r.path = records::RecordPathOf(ecgFolder, ref);
        // The folders are listed only with valid names ("yyyymm", "dd").
        const QString month = QString::fromStdString(ref.monthFolder);
        // The year comes from the first four characters of the month folder, the month from the
        // next two, and the day from the day folder.
        r.date = QDate(month.left(4).toInt(), month.mid(4, 2).toInt(),
                       QString::fromStdString(ref.dayFolder).toInt());
        r.time = QString::fromStdString(records::RecordItemText(ref.fileName));
        // Opened with analysis and without writing, the same way the ECG pages are loaded later.
        auto loaded = records::OpenRecording(r.path, {.analyse = true, .write = false});
        // A file that fails to open keeps no verdicts and hasFinding false; its message becomes
        // the table row's problem text.
        if (!loaded) {
            r.problem = QString::fromStdString(loaded.error().message);
        } else {
            r.recorder = records::RecorderVerdictOf(loaded->trailer);
            r.analysis = records::AnalysisVerdictOf(loaded->analysis, loaded->trailer);
            // A finding from either the program's analysis or the recorder counts.
            r.hasFinding =
                !r.analysis->findings.empty() || (r.recorder && !r.recorder->findings.empty());
        }
        if (r.hasFinding) ++d.recordingsWithFindings;
        d.recordings.push_back(std::move(r));
    }
    return d;
}

// Each text is taken from the text table; the struct's own defaults apply only when this is not
// called.
DoctorReportTexts DoctorReportTextsFromTable() {
    DoctorReportTexts t;
    t.title = Text(TextKey::TextDoctorReport);
    t.ecgCount = Text(TextKey::TextEcgRecordingsCount);
    t.noEcg = Text(TextKey::TextNoEcgRecordings);
    t.date = Text(TextKey::TextDate);
    t.time = Text(TextKey::TextTime);
    t.total = Text(TextKey::TextTotal);
    t.bp = bpview::BpReportTextsFromTable();
    t.ecg = EcgPageTextsFromTable();
    return t;
}

DoctorReportOutcome PrintDoctorReport(QPagedPaintDevice& device, const DoctorReportData& data,
                                      const DoctorReportTexts& texts) {
    DoctorReportOutcome outcome;
    // Every ECG page is made before anything is drawn, so that the count
    // of pages is known for the footers.
    ecgview::EcgPrintJob job;
    job.texts = texts.ecg;
    job.user = data.request.user;
    job.zoom = data.request.zoom;
    // Uses the same loader options as LoadDoctorReport, so a file opens here as it opened for the
    // table.
    job.loader = {.analyse = true, .write = false};
    job.printedOn = data.request.printedOn;
    std::vector<ecgview::EcgPage> ecgPages;
    // An ECG page that fails to load is recorded in failures and gets no page, so `total` counts
    // only the pages that loaded.
    for (const auto& path : data.EcgPagePaths()) {
        auto page = ecgview::LoadEcgPage(path, job);
        if (page)
            ecgPages.push_back(std::move(page).value());
        else
            outcome.failures.push_back({path, page.error().message});
    }
    // The cover count comes from every recording, readable or not, because each one has a table
    // row.
    const int coverPages = CoverPageCount(data.recordings.size());
    const int total =
        coverPages + static_cast<int>(data.bpPages.size()) + static_cast<int>(ecgPages.size());

    QPainter painter;
    // When painting cannot begin, nothing is drawn and `pages` stays 0.
    if (!painter.begin(&device)) {
        outcome.deviceFailed = true;
        return outcome;
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const PrintScale scale = ecgview::PrintScaleOf(painter);
    int number = 0;
    // The first page is the one begin() opened, so only later calls ask the device for a new page.
    // False means the device refused, which ends the loop the call is in. `number` counts the
    // pages begun.
    const auto nextPage = [&] {
        if (number > 0 && !device.newPage()) return false;
        ++number;
        return true;
    };
    // The footer template; each page copies it and sets its own page number.
    const ecgview::PageFooter footerBase{0, total, data.request.printedOn};

    // Index of the next recording to list; it carries across cover pages.
    std::size_t row = 0;
    for (int c = 0; c < coverPages; ++c) {
        if (!nextPage()) break;
        const bool first = c == 0;
        PaintCoverHeader(painter, scale, data, texts, first);
        double top = kNextTableTop;
        if (first) {
            PaintBpSummary(painter, scale, data, texts);
            PaintEcgSummary(painter, scale, data, texts);
            top = kFirstTableTop;
        }
        // 32 rows on the first page and 49 on later ones, as CoverPageCount assumes.
        const std::size_t rows = static_cast<std::size_t>(RowsFrom(top));
        const std::size_t last = std::min(data.recordings.size(), row + rows);
        PaintFindingsTable(painter, scale, data, texts, row, last, top);
        row = last;
        ecgview::PageFooter footer = footerBase;
        footer.pageNumber = number;
        ecgview::PaintPageFooter(painter, scale, texts.ecg, footer);
    }
    const bpview::BpReportPainter bpPainter(texts.bp);
    // Each BP page is copied, so its footer can be set without changing `data`.
    for (bpview::BpReportData page : data.bpPages) {
        if (!nextPage()) break;
        page.footer = footerBase;
        page.footer.pageNumber = number;
        bpPainter.Paint(painter, page, scale);
    }
    const ecgview::EcgPagePainter ecgPainter(texts.ecg);
    // The ECG pages are owned here, so their footers are set in place.
    for (ecgview::EcgPage& page : ecgPages) {
        if (!nextPage()) break;
        page.footer = footerBase;
        page.footer.pageNumber = number;
        ecgPainter.Paint(painter, page, scale);
    }
    // The number of pages actually begun, which can be fewer than `total` when the device refuses
    // a new page.
    outcome.pages = number;
    // A failed end() also counts as a device failure, even after pages were painted.
    if (!painter.end()) outcome.deviceFailed = true;
    return outcome;
}

}  // namespace halvaro::app
