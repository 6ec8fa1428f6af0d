// The printed ECG page: which samples print and where (at 600 dpi, in
// numbers), the calibration pulse and the grid as drawn on an image of
// another resolution, the page's values, and the job on a PDF writer.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <cmath>
#include <filesystem>
#include <vector>

#include "ecgview/ecg_page_layout.h"
#include "ecgview/ecg_page_painter.h"
#include "ecgview/ecg_printout.h"
#include "support/record_fixtures.h"
#include "support/temp_dir.h"

namespace halvaro::ecgview {
namespace {

constexpr double kPixelsPerMm600 = 600 / 25.4;

TEST(EcgPageLayout, PrintedWindowIsTheThirtySecondsBeforeTheLast) {
    struct Case {
        std::size_t samples;
        int rate;
        std::size_t first, count, rowPoints;
        double stepMm;
    } const cases[] = {
        // 34 s: seconds 3 to 33.
        {34 * 128, 128, 3 * 128, 30 * 128, 7 * 128, 25.0 / 128},
        {34 * 256, 256, 3 * 256, 30 * 256, 7 * 256, 25.0 / 256},
        {31 * 128, 128, 0, 30 * 128, 7 * 128, 25.0 / 128},
        // Part of a second more: it prints too, a little closer together.
        {34 * 128 + 60, 128, 3 * 128, 30 * 128 + 60, 7 * 130, 750.0 / (30 * 128 + 60)},
        // Shorter than 31 s: from the first sample, still 25 mm per second.
        {20 * 128, 128, 0, 19 * 128, 7 * 128, 25.0 / 128},
        {30 * 256 + 10, 256, 0, 29 * 256 + 10, 7 * 256, 25.0 / 256},
        // Nothing to print.
        {128, 128, 0, 0, 7 * 128, 25.0 / 128},
        {1000, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const PrintedWindow w = PrintedWindowOf(c.samples, c.rate);
        EXPECT_EQ(w.first, c.first) << c.samples;
        EXPECT_EQ(w.count, c.count) << c.samples;
        EXPECT_EQ(w.rowPoints, c.rowPoints) << c.samples;
        EXPECT_DOUBLE_EQ(w.stepMm, c.stepMm) << c.samples;
    }
}

TEST(EcgPageLayout, ThirtyFourSecondsPrintFourRowsOfSevenSecondsAndOneOfTwo) {
    std::vector<std::int16_t> filtered(34 * 128, 0);
    filtered[3 * 128] = 109;  // the first printed sample, one millivolt
    const PrintScale scale;   // 600 dpi
    const auto rows = LayOutPrintedTrace(filtered, 128, 109, 2, scale);
    ASSERT_EQ(rows.size(), 5u);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(rows[k].size(), 7u * 128) << k;
    EXPECT_EQ(rows[4].size(), 2u * 128 - 2);  // the last two points are not drawn

    // f = trunc(5 mm) = 118 pixels; rows 6 f below the grid top, then 7 f.
    const auto baselines = PrintedBaselines(scale);
    EXPECT_EQ(baselines[0], static_cast<int>(74 * kPixelsPerMm600 + 6 * 118));
    EXPECT_EQ(baselines[1] - baselines[0], 7 * 118);
    EXPECT_NEAR(baselines[4] / kPixelsPerMm600, 244, 0.2);
    for (std::size_t k = 0; k < rows.size(); ++k) {
        EXPECT_DOUBLE_EQ(rows[k].front().x, 16 * kPixelsPerMm600);
        EXPECT_DOUBLE_EQ(rows[k][1].y, baselines[k]);
    }
    // 25 mm per second: a full row ends one step short of 191 mm.
    EXPECT_NEAR(rows[0].back().x / kPixelsPerMm600, 16 + 175 - 25.0 / 128, 1e-9);
    EXPECT_NEAR(rows[4].back().x / kPixelsPerMm600, 16 + (2 * 128 - 3) * 25.0 / 128, 1e-9);
    // 10 mm per millivolt at zoom level 2, 20 mm at level 4.
    EXPECT_NEAR((baselines[0] - rows[0][0].y) / kPixelsPerMm600, 10, 1e-9);
    const auto zoomed = LayOutPrintedTrace(filtered, 128, 109, 4, scale);
    EXPECT_NEAR((baselines[0] - zoomed[0][0].y) / kPixelsPerMm600, 20, 1e-9);
}

TEST(EcgPageLayout, TheMillivoltLabelKeepsOffTheFirstRow) {
    // Under the pulse at levels 1 and 2, as designed; from level 3 on that
    // place is on the first row (baseline near 104 mm), so it goes above.
    struct Case {
        int zoom;
        double y;
        bool above;
    } const cases[] = {{1, 83.5, false}, {2, 91, false}, {3, 80.5, true}, {4, 83, true}};
    for (const Case& c : cases) {
        const CalibrationLabel label = CalibrationLabelMm(c.zoom);
        EXPECT_DOUBLE_EQ(label.x, 21) << c.zoom;
        EXPECT_DOUBLE_EQ(label.y, c.y) << c.zoom;
        EXPECT_EQ(label.above, c.above) << c.zoom;
    }
}

TEST(EcgPageLayout, APrinterOfAnotherResolutionGetsTheSamePage) {
    const PrintScale low{300, 300};
    EXPECT_DOUBLE_EQ(low.X(25.4), 300);
    EXPECT_DOUBLE_EQ(low.Dots(12), 6);  // line widths keep their thickness on paper
    std::vector<std::int16_t> filtered(34 * 128, 0);
    const auto rows = LayOutPrintedTrace(filtered, 128, 109, 2, low);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_NEAR(rows[0].back().x / low.X(1), 16 + 175 - 25.0 / 128, 1e-9);
    EXPECT_NEAR(PrintedBaselines(low)[0] / low.X(1), 104, 0.2);
}

// The rows of an image that hold a pixel of `colour` in column x.
std::pair<int, int> VerticalExtent(const QImage& image, int x, QRgb colour) {
    int top = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        if (image.pixel(x, y) == colour) {
            if (top < 0) top = y;
            bottom = y;
        }
    return {top, bottom};
}

QImage RenderPage(const EcgPage& page, double dpi) {
    QImage image(static_cast<int>(210 / 25.4 * dpi), static_cast<int>(297 / 25.4 * dpi),
                 QImage::Format_RGB32);
    image.setDotsPerMeterX(static_cast<int>(std::lround(dpi / 0.0254)));
    image.setDotsPerMeterY(static_cast<int>(std::lround(dpi / 0.0254)));
    image.fill(Qt::white);
    QPainter painter(&image);
    EcgPagePainter().Paint(painter, page);
    return image;
}

TEST(EcgPagePainter, CalibrationPulseIsOneMillivoltAtTheZoomLevel) {
    const double dpi = 200;
    const double pxPerMm = dpi / 25.4;
    for (const auto& [zoom, heightMm] : {std::pair{4, 20.0}, {2, 10.0}, {1, 5.0}}) {
        EcgPage page;
        page.zoom = zoom;
        const QImage image = RenderPage(page, dpi);
        // The rising edge at 23.5 mm, 12 dots wide at 600 dpi (4 here).
        const auto [top, bottom] =
            VerticalExtent(image, static_cast<int>(23.5 * pxPerMm), 0xFFFA0000);
        ASSERT_GE(top, 0) << zoom;
        const double measured = (bottom - top + 1 - 4) / pxPerMm;  // less the line width
        EXPECT_NEAR(measured, heightMm, 0.3) << zoom;
        EXPECT_NEAR((bottom + top) / 2.0 / pxPerMm, 74 + 10 * zoom / 2.0, 0.3) << zoom;
    }
}

TEST(EcgPagePainter, GridHasMillimetreLinesAndSecondLinesOnlyUpright) {
    const double dpi = 254;  // 10 pixels per millimetre
    const QImage image = RenderPage(EcgPage{}, dpi);
    const auto count = [&](auto pixelAt, int from, int to, QRgb colour) {
        int lines = 0;
        bool inside = false;
        for (int i = from; i < to; ++i) {
            const bool hit = pixelAt(i) == colour;
            lines += hit && !inside;
            inside = hit;
        }
        return lines;
    };
    // Along a row of the grid (the page has no trace): 8 second lines, the
    // other 28 five-mm lines and the 140 one-mm lines, each in its colour.
    const int y = 1503;  // 150.3 mm
    const auto row = [&](int x) { return image.pixel(x, y); };
    EXPECT_EQ(count(row, 0, image.width(), 0xFFFA82C8), 8);
    EXPECT_EQ(count(row, 0, image.width(), 0xFFFAAADC), 36 - 8);
    EXPECT_EQ(count(row, 0, image.width(), 0xFFFAD2F0), 176 - 36);
    // Down a column between second lines: no 25-mm colour at all.
    const int x = 18 * 10 + 3;
    const auto column = [&](int yy) { return image.pixel(x, yy); };
    EXPECT_EQ(count(column, 0, image.height(), 0xFFFA82C8), 0);
    EXPECT_EQ(count(column, 740, 2745, 0xFFFAAADC), 41);
    EXPECT_EQ(count(column, 740, 2745, 0xFFFAD2F0), 201 - 41);
}

// Everything a doctor reads beside the trace stays off the grid: a page
// with every addition, long and in a script of its own, has the same grid
// and trace pixels as one whose additions are all empty.
TEST(EcgPagePainter, TheDoctorsLinesLeaveTheTraceAreaAsItIs) {
    constexpr double kDpi = 300;
    EcgPage page;
    page.samplesPerSecond = 128;
    page.filtered.assign(34 * 128, 0);
    for (std::size_t i = 0; i < page.filtered.size(); i += 100) page.filtered[i] = 400;
    page.zoom = 4;  // the tallest calibration pulse and trace
    EcgPage bare = page;

    page.recorder = records::EcgVerdict{72, {records::EcgFinding::AbnormalWaveform}};
    page.analysis = records::EcgVerdict{
        71,
        {records::EcgFinding::IrregularRhythm, records::EcgFinding::AbnormalRhythm,
         records::EcgFinding::AbnormalWaveform, records::EcgFinding::UnstableSignal}};
    page.statistics = analysis::RhythmStatistics{31, 60, 72, 95, 833, 40.5, 22.1, 12.5};
    page.note = QString(400, QChar(0x0628));  // a long note in Arabic letters
    page.footer = {3, 12, QDate(2026, 12, 13)};
    EcgPageTexts full;
    full.locale = QLocale(QLocale::Arabic);
    EcgPageTexts empty;
    empty.verdicts = {};
    for (QString* text :
         {&empty.paperSpeedGain, &empty.zoomFactor, &empty.filterZeroPhase, &empty.filterStandard,
          &empty.filterLowCut, &empty.statisticsLine, &empty.statisticsDetail, &empty.note,
          &empty.pageOfPages, &empty.printedOn})
        *text = QString();

    const auto render = [&](const EcgPage& p, const EcgPageTexts& texts) {
        QImage image(static_cast<int>(210 / 25.4 * kDpi), static_cast<int>(297 / 25.4 * kDpi),
                     QImage::Format_RGB32);
        image.setDotsPerMeterX(static_cast<int>(std::lround(kDpi / 0.0254)));
        image.setDotsPerMeterY(static_cast<int>(std::lround(kDpi / 0.0254)));
        image.fill(Qt::white);
        QPainter painter(&image);
        EcgPagePainter(texts).Paint(painter, p);
        return image;
    };
    const QImage with = render(page, full);
    const QImage without = render(bare, empty);
    const PrintScale s{kDpi, kDpi};
    // The grid from its top to its bottom line, both lines included.
    const int top = static_cast<int>(std::floor(s.Y(ecgpage::kGridTop))) - 2;
    const int bottom = static_cast<int>(std::ceil(s.Y(ecgpage::kGridBottom))) + 2;
    int differing = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = 0; x < with.width(); ++x) differing += with.pixel(x, y) != without.pixel(x, y);
    EXPECT_EQ(differing, 0);
    // The additions are there: the pages differ elsewhere.
    EXPECT_NE(with, without);
}

TEST(EcgPrintValues, HeartRateUserAndRecordingTime) {
    records::RecordTrailer trailer;
    trailer.bytes[47] = 72;
    EXPECT_EQ(HeartRateText(trailer), QStringLiteral("72"));
    trailer.bytes[30] = 1;  // the recorder could not measure
    EXPECT_EQ(HeartRateText(trailer), QStringLiteral("--"));
    trailer.bytes[30] = 0;
    trailer.bytes[47] = 0;
    EXPECT_EQ(HeartRateText(trailer), QStringLiteral("--"));

    users::UserRecord record;
    record.setFirstName("Ada");
    record.setLastName("Lovelace");
    record.bytes[60] = 2;
    record.setBirthIndexes(115, 11, 9);
    record.setHeightIndex(130);
    record.setWeightIndex(60);
    const EcgPrintUser user = EcgPrintUser::Of(record);
    EXPECT_EQ(user.name, QStringLiteral("Ada Lovelace"));
    EXPECT_EQ(user.genderCode, 2);
    EXPECT_EQ(user.birthDate, QDate(2015, 12, 10));
    EXPECT_EQ(user.heightCm, 170);
    EXPECT_EQ(user.weightKg, 70);
    record.setBirthIndexes(115, 1, 30);  // 31 February, from a damaged file
    EXPECT_FALSE(EcgPrintUser::Of(record).birthDate.has_value());

    const QLocale c = QLocale::c();
    const records::RecordedAt at{"2017", "03", "09", "08", "05", "10"};
    EXPECT_EQ(RecordedFromText(at, c),
              c.toString(QDate(2017, 3, 9), QLocale::ShortFormat) + QStringLiteral("  08:05:10"));
    EXPECT_EQ(RecordedFromText({"2017", "02", "30", "08", "05", "10"}, c),
              QStringLiteral("2017-02-30  08:05:10"));
}

TEST(EcgPrintJob, PrintsReadableRecordsInOrderAndNamesTheOthers) {
    testing::TempDir dir;
    const auto a = testing::WriteRecord(dir / "a.edf", testing::EcgRecord(34, 128));
    const auto b = testing::WriteRecord(dir / "b.edf", testing::EcgRecord(40, 256, "ECG-01"));
    const auto missing = dir / "missing.edf";
    const std::vector<std::filesystem::path> paths{a, missing, b};
    EcgPrintJob job;
    job.loader = {.analyse = true, .write = false};

    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    EcgPrintReport report;
    {
        QPdfWriter writer(&pdf);
        writer.setResolution(600);
        report = PrintEcgPages(writer, paths, job);
    }
    EXPECT_EQ(report.pagesPrinted, 2);
    ASSERT_EQ(report.failures.size(), 1u);
    EXPECT_EQ(report.failures[0].path, missing);
    EXPECT_TRUE(pdf.data().startsWith("%PDF"));

    // Nothing readable: the device is never started and nothing is written.
    QBuffer empty;
    empty.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&empty);
        const std::vector<std::filesystem::path> none{missing};
        EXPECT_EQ(PrintEcgPages(writer, none, job).pagesPrinted, 0);
    }
    EXPECT_TRUE(empty.data().isEmpty());
}

}  // namespace
}  // namespace halvaro::ecgview
