/*
 * Draws one ECG page with Qt on whatever device the painter targets, converting every millimetre
 * position to pixels through a PrintScale. Paint saves the painter and turns antialiasing on. It
 * then draws the header, grid, trace and details in that order and restores the painter. Each part
 * sets its own pen and font, so none depends on what the one before left behind. The sample
 * window, row baselines and calibration geometry come from the layout functions, and this file
 * turns them into rules, polylines and text. PaintUserDetails and PaintPageFooter take the texts
 * directly, so they can be called without an EcgPagePainter.
 */
#include "ecgview/ecg_page_painter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLineF>
#include <QLocale>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <QPointF>
#include <QSvgRenderer>

#include <utility>

#include "widgets/date_text.h"
#include "widgets/pictures.h"

namespace halvaro::ecgview {

namespace {

using namespace ecgpage;

// The logo is placed in millimetres but sized in 600-dpi dots through Dots: about 30.4 by 10.6 mm
// at any resolution.
constexpr double kLogoX = 160, kLogoY = 10;
constexpr double kLogoWidthDots = 719, kLogoHeightDots = 250;
constexpr double kCaptionX = 16, kValueX = 56;
constexpr double kRightCaptionX = 106, kRightValueX = 146;
constexpr double kBpmX = 167, kBpmY = 50;
constexpr double kTitleY = 26, kHeaderRuleY = 33, kDashedRuleY = 66, kFooterRuleY = 280;
constexpr double kTitlePoints = 16, kTextPoints = 12, kHeartRatePoints = 30;
constexpr double kHeaderRuleDots = 12, kFooterRuleDots = 4, kDashedRuleDots = 2;
// Line widths are in 600-dpi dots, so 5 dots is about 0.21 mm and 12 dots about 0.51 mm.
constexpr double kGridDots = 5, kTraceDots = 5, kCalibrationDots = 12;
// The additions for the doctor, kept off the grid (74 to 274 mm).
constexpr double kDetailPoints = 8, kVerdictPoints = 8.5;
// The statistics line at 274.8 mm falls between the grid's bottom at 274 mm and the footer rule at
// 280 mm.
constexpr double kSpeedY = 58, kFilterY = 61.8;
constexpr double kRecorderY = 66.6, kAnalysisY = 69.9;
constexpr double kStatisticsY = 274.8;
constexpr double kNoteY = 281.5, kFooterY = 285.5;

QFont PageFont(double points) {
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(points);
    font.setBold(true);  // bold from the title on, for every text of the page
    return font;
}

// A flat cap ends a line exactly at its end points, so the rules stop at 16 and 191 mm instead of
// running half a width past them.
QPen PagePen(std::uint32_t colour, double width, Qt::PenStyle style = Qt::SolidLine) {
    QPen pen(QColor::fromRgba(colour));
    pen.setWidthF(width);
    pen.setStyle(style);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

// Text whose top-left corner is at (x, y) millimetres.
void TextAt(QPainter& p, const PrintScale& s, double x, double y, const QString& text) {
    // The 1000 mm rectangle only anchors the top-left corner. TextDontClip and TextSingleLine keep
    // the text whole and on one line.
    p.drawText(QRectF(s.X(x), s.Y(y), s.X(1000), s.Y(1000)),
               Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip | Qt::TextSingleLine, text);
}

// A caption that must end before `rightMm` (where its value starts): a
// language whose words are longer gets a smaller size rather than running
// into the value.
void FittedTextAt(QPainter& p, const PrintScale& s, double x, double y, double rightMm,
                  const QString& text) {
    // Saving the painter's state keeps the shrunken font from carrying over to the value or to the
    // next caption.
    p.save();
    QFont font = p.font();
    // The font shrinks in 0.5 pt steps while the caption is wider than the room. It stops at 6 pt
    // whatever the width.
    const double room = s.X(rightMm) - s.X(x);
    while (font.pointSizeF() > 6 && QFontMetricsF(font, p.device()).horizontalAdvance(text) > room)
        font.setPointSizeF(font.pointSizeF() - 0.5);
    p.setFont(font);
    TextAt(p, s, x, y, text);
    p.restore();
}

// Regular text in one line from (x, y) millimetres, cut with an ellipsis
// where it would pass `right`.
void LineAt(QPainter& p, const PrintScale& s, double x, double y, double right,
            const QString& text) {
    // The metrics are taken for the painter's device, so widths and heights are in the same pixels
    // as the scale.
    const QFontMetricsF metrics(p.font(), p.device());
    const double width = s.X(right) - s.X(x);
    const QString shown = metrics.elidedText(text, Qt::ElideRight, width);
    // The box is 1.5 line heights tall so the descenders fit; the width is exactly the room up to
    // `right`.
    p.drawText(QRectF(s.X(x), s.Y(y), width, metrics.height() * 1.5),
               Qt::AlignLeading | Qt::AlignTop | Qt::TextSingleLine, shown);
}

QFont DetailFont(double points) {
    QFont font = PageFont(points);
    font.setBold(false);
    return font;
}

// The zoom as a factor of the normal size (level 2): "1.5" at level 3.
QString ZoomFactorText(int zoom) {
    // With 'g' and 2 significant digits, zoom 1 gives "0.5", zoom 3 gives "1.5" and zoom 4 gives
    // "2".
    return QString::number(zoom / 2.0, 'g', 2);
}

void RuleAt(QPainter& p, const PrintScale& s, double y, const QPen& pen) {
    p.setPen(pen);
    p.drawLine(QLineF(s.X(kLeft), s.Y(y), s.X(kRight), s.Y(y)));
}

QString Caption(const QString& text) {
    return text + QStringLiteral(" :");
}

QString BirthDateText(const EcgPrintUser& user, const QLocale& locale) {
    // Of sets birthDate only when the stored parts make a valid QDate.
    if (user.birthDate) return widgets::DateText(*user.birthDate, locale);
    // A stored day that is no calendar day (a damaged file) shows its parts.
    return QStringLiteral("%1-%2-%3").arg(user.birthYear).arg(user.birthMonth).arg(user.birthDay);
}

}  // namespace

// The record stores height, weight and birth date as indices, and Of adds each index to its
// minimum. The month and day indices start at 0, hence the + 1.
EcgPrintUser EcgPrintUser::Of(const users::UserRecord& record) {
    EcgPrintUser u;
    u.name = QString::fromStdString(record.displayName());
    u.genderCode = record.bytes[60];
    u.birthYear = users::kFirstBirthYear + record.birthYearIndex();
    u.birthMonth = record.birthMonthIndex() + 1;
    u.birthDay = record.birthDayIndex() + 1;
    // A stored 30 February fails isValid, so birthDate stays empty and BirthDateText prints the
    // raw parts.
    const QDate date(u.birthYear, u.birthMonth, u.birthDay);
    if (date.isValid()) u.birthDate = date;
    u.heightCm = users::kMinHeightCm + record.heightIndex();
    u.weightKg = users::kMinWeightKg + record.weightIndex();
    return u;
}

PrintScale PrintScaleOf(const QPainter& painter) {
    const QPaintDevice* device = painter.device();
    // A painter with no device gets the default 600 x 600 dpi scale.
    if (device == nullptr) return {};
    return {static_cast<double>(device->logicalDpiX()), static_cast<double>(device->logicalDpiY())};
}

void PaintUserDetails(QPainter& p, const PrintScale& s, const EcgPageTexts& texts,
                      const EcgPrintUser& user) {
    p.setPen(QColor::fromRgba(kInkColour));
    p.setFont(PageFont(kTextPoints));
    TextAt(p, s, kCaptionX, 35, Caption(texts.userName));
    TextAt(p, s, kValueX, 35, user.name);
    TextAt(p, s, kCaptionX, 40, Caption(texts.gender));
    // A gender code other than 0 or 1 still gets its caption, but the value is left blank.
    if (user.genderCode == 0 || user.genderCode == 1)
        TextAt(p, s, kValueX, 40, user.genderCode == 0 ? texts.male : texts.female);
    TextAt(p, s, kCaptionX, 45, Caption(texts.birthDate));
    TextAt(p, s, kValueX, 45, BirthDateText(user, texts.locale));
    TextAt(p, s, kCaptionX, 50, Caption(texts.height));
    TextAt(p, s, kValueX, 50, QStringLiteral("%1(%2)").arg(user.heightCm).arg(texts.cm));
    TextAt(p, s, kCaptionX, 55, Caption(texts.weight));
    TextAt(p, s, kValueX, 55, QStringLiteral("%1(%2)").arg(user.weightKg).arg(texts.kg));
    TextAt(p, s, kCaptionX, 60, Caption(texts.bmi));
    TextAt(p, s, kValueX, 60,
           QString::fromStdString(users::FormatBmi(users::Bmi(user.heightCm, user.weightKg))));
}

EcgPagePainter::EcgPagePainter(EcgPageTexts texts) : texts_(std::move(texts)) {}

void EcgPagePainter::Paint(QPainter& painter, const EcgPage& page) const {
    Paint(painter, page, PrintScaleOf(painter));
}

// The grid is drawn after the header and before the trace. This puts the calibration pulse and the
// trace on top of the pink lines.
void EcgPagePainter::Paint(QPainter& painter, const EcgPage& page, const PrintScale& scale) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    PaintHeader(painter, page, scale);
    PaintGrid(painter, scale);
    PaintTrace(painter, page, scale);
    PaintDetails(painter, page, scale);
    painter.restore();
}

void EcgPagePainter::PaintDetails(QPainter& p, const EcgPage& page, const PrintScale& s) const {
    p.save();
    p.setPen(QColor::fromRgba(kInkColour));
    p.setFont(DetailFont(kDetailPoints));
    // Paper speed and gain as the trace is drawn: 5 mm per millivolt per
    // zoom level.
    QString speed = texts_.paperSpeedGain.arg(kMmPerSecond).arg(5 * page.zoom);
    if (page.zoom != 2)
        speed += QStringLiteral(" \u00b7 ") + texts_.zoomFactor.arg(ZoomFactorText(page.zoom));
    LineAt(p, s, kRightCaptionX, kSpeedY, kRight, speed);
    // A zero-phase chain has its own text. Otherwise, rates below 256 samples per second are
    // labelled low-cut only.
    const bool fullChain = page.samplesPerSecond >= 256;
    const QString& filter = page.chain == records::DisplayChain::Ecg01ZeroPhase
                                ? texts_.filterZeroPhase
                            : fullChain ? texts_.filterStandard
                                        : texts_.filterLowCut;
    LineAt(p, s, kRightCaptionX, kFilterY, kRight, filter);

    // The two answers in bold, as the heart rate above them.
    p.setFont(PageFont(kVerdictPoints));
    if (page.recorder)
        LineAt(p, s, kLeft, kRecorderY, kRight,
               VerdictLine(texts_.verdicts, VerdictSource::Recorder, *page.recorder));
    // Without a recorder verdict, the analysis line moves up to the recorder's place so no blank
    // line is left.
    if (page.analysis)
        LineAt(p, s, kLeft, page.recorder ? kAnalysisY : kRecorderY, kRight,
               VerdictLine(texts_.verdicts, VerdictSource::Analysis, *page.analysis));

    p.setFont(DetailFont(kDetailPoints));
    // The mean RR is shown in whole milliseconds and the variability figures to one decimal. arg
    // with several strings fills the placeholders by number, so the detail text may order %1 to %4
    // as it likes.
    if (const auto& st = page.statistics) {
        const auto whole = [](double v) { return QString::number(v, 'f', 0); };
        const auto tenth = [](double v) { return QString::number(v, 'f', 1); };
        const QString line =
            texts_.statisticsLine.arg(whole(st->meanRrMs), tenth(st->sdnnMs), tenth(st->rmssdMs),
                                      tenth(st->pnn50Percent)) +
            QStringLiteral("  \u00b7  ") +
            texts_.statisticsDetail.arg(whole(st->heartRateMin), whole(st->heartRateMean),
                                        whole(st->heartRateMax), QString::number(st->intervals));
        LineAt(p, s, kLeft, kStatisticsY, kRight,
               texts_.verdicts.analysis + QStringLiteral(": ") + line);
    }
    // A note of only whitespace prints nothing. simplified folds line breaks into single spaces,
    // which LineAt's single line needs.
    if (!page.note.trimmed().isEmpty()) {
        QString note = page.note.simplified();
        LineAt(p, s, kLeft, kNoteY, kRight, texts_.note + QStringLiteral(": ") + note);
    }
    // The state is restored before the footer, which saves and sets its own.
    p.restore();
    PaintPageFooter(p, s, texts_, page.footer);
}

void PaintPageFooter(QPainter& p, const PrintScale& s, const EcgPageTexts& texts,
                     const PageFooter& footer) {
    p.save();
    p.setPen(QColor::fromRgba(kInkColour));
    p.setFont(DetailFont(kDetailPoints));
    const QFontMetricsF metrics(p.font(), p.device());
    // Both footer texts are drawn into this one box spanning the content width. Leading and
    // trailing alignment put them at opposite ends.
    const QRectF line(s.X(kLeft), s.Y(kFooterY), s.X(kRight) - s.X(kLeft), metrics.height() * 1.5);
    // A page count of 0 leaves out "Page n of m", and an invalid date leaves out the print date.
    if (footer.pageCount > 0)
        p.drawText(line, Qt::AlignLeading | Qt::AlignTop | Qt::TextSingleLine,
                   texts.pageOfPages.arg(footer.pageNumber).arg(footer.pageCount));
    if (footer.printedOn.isValid())
        p.drawText(line, Qt::AlignTrailing | Qt::AlignTop | Qt::TextSingleLine,
                   texts.printedOn.arg(widgets::LongDateText(footer.printedOn, texts.locale)));
    p.restore();
}

void EcgPagePainter::PaintHeader(QPainter& p, const EcgPage& page, const PrintScale& s) const {
    QSvgRenderer logo(widgets::PictureResourcePath(widgets::PictureName(widgets::Picture::logo)));
    // If the logo resource cannot be read, the logo is skipped and the rest of the header is still
    // drawn.
    if (logo.isValid())
        logo.render(
            &p, QRectF(s.X(kLogoX), s.Y(kLogoY), s.Dots(kLogoWidthDots), s.Dots(kLogoHeightDots)));

    p.setPen(QColor::fromRgba(kInkColour));
    p.setFont(PageFont(kTitlePoints));
    TextAt(p, s, kCaptionX, kTitleY, texts_.title);

    // All three horizontal rules are drawn here, including the footer rule at 280 mm.
    RuleAt(p, s, kHeaderRuleY, PagePen(kInkColour, s.Dots(kHeaderRuleDots)));
    RuleAt(p, s, kFooterRuleY, PagePen(kInkColour, s.Dots(kFooterRuleDots)));
    RuleAt(p, s, kDashedRuleY, PagePen(kInkColour, s.Dots(kDashedRuleDots), Qt::DashLine));

    PaintUserDetails(p, s, texts_, page.user);

    // The caption gets room up to 1 mm before the value column at 146 mm.
    FittedTextAt(p, s, kRightCaptionX, 40, kRightValueX - 1, Caption(texts_.recordedFrom));
    TextAt(p, s, kRightValueX, 40, page.recordedFrom);
    FittedTextAt(p, s, kRightCaptionX, 45, kRightValueX - 1, Caption(texts_.heartRate));
    // The heart rate is drawn at 30 pt, then the font goes back to 12 pt for "bpm" at 167 mm / 50
    // mm.
    p.setFont(PageFont(kHeartRatePoints));
    TextAt(p, s, kRightValueX, 45, page.heartRate);
    p.setFont(PageFont(kTextPoints));
    TextAt(p, s, kBpmX, kBpmY, texts_.bpm);
}

void EcgPagePainter::PaintGrid(QPainter& p, const PrintScale& s) const {
    // Grid lines sit on whole pixels, crisp at any resolution.
    p.save();
    // With antialiasing off, each line falls on whole pixels instead of being spread across two.
    p.setRenderHint(QPainter::Antialiasing, false);
    const double top = s.Y(kGridTop), bottom = s.Y(kGridBottom);
    const double left = s.X(kLeft), right = s.X(kRight);
    const auto vertical = [&](double mm) { p.drawLine(QLineF(s.X(mm), top, s.X(mm), bottom)); };
    const auto horizontal = [&](double mm) { p.drawLine(QLineF(left, s.Y(mm), right, s.Y(mm))); };
    p.setPen(PagePen(kMillimetreColour, s.Dots(kGridDots)));
    // Comparing the int k with the double limits gives 176 vertical and 201 horizontal 1-mm lines.
    // The later passes draw over them in darker colours (36 and 41 lines, then 8 verticals at 16,
    // 41, ..., 191 mm), so the order of the passes decides which colour shows.
    for (int k = 0; k <= kContentWidth; ++k) vertical(kLeft + k);
    for (int k = 0; k <= kGridHeight; ++k) horizontal(kGridTop + k);
    p.setPen(PagePen(kFiveMillimetreColour, s.Dots(kGridDots)));
    for (int k = 0; k <= kContentWidth / 5; ++k) vertical(kLeft + 5 * k);
    for (int k = 0; k <= kGridHeight / 5; ++k) horizontal(kGridTop + 5 * k);
    // Seconds: no horizontal 25-mm lines.
    p.setPen(PagePen(kTwentyFiveMillimetreColour, s.Dots(kGridDots)));
    for (int k = 0; k <= kContentWidth / 25; ++k) vertical(kLeft + 25 * k);
    p.restore();
}

void EcgPagePainter::PaintTrace(QPainter& p, const EcgPage& page, const PrintScale& s) const {
    QPen pulsePen = PagePen(kCalibrationColour, s.Dots(kCalibrationDots));
    // A square cap extends each segment by half its width, so the pulse's corners meet closed.
    pulsePen.setCapStyle(Qt::SquareCap);
    p.setPen(pulsePen);
    for (const MmSegment& m : CalibrationPulseMm(page.zoom))
        p.drawLine(QLineF(s.X(m.x1), s.Y(m.y1), s.X(m.x2), s.Y(m.y2)));
    p.setPen(QColor::fromRgba(kInkColour));
    p.setFont(PageFont(kTextPoints));
    const CalibrationLabel label = CalibrationLabelMm(page.zoom);
    const QString labelText = QStringLiteral("1mV");
    // The rectangle ends at label.y and reaches 1000 mm upward; bottom alignment sets the text's
    // baseline area on that line.
    if (label.above)
        p.drawText(QRectF(s.X(label.x), s.Y(label.y) - s.Y(1000), s.X(1000), s.Y(1000)),
                   Qt::AlignLeft | Qt::AlignBottom | Qt::TextDontClip | Qt::TextSingleLine,
                   labelText);
    else
        TextAt(p, s, label.x, label.y, labelText);

    QPen tracePen = PagePen(kInkColour, s.Dots(kTraceDots));
    tracePen.setCapStyle(Qt::RoundCap);
    tracePen.setJoinStyle(Qt::RoundJoin);
    p.setPen(tracePen);
    const auto rows =
        LayOutPrintedTrace(page.filtered, page.samplesPerSecond, page.gain, page.zoom, s);
    // One buffer is reused for every row; each row becomes a separate polyline, so rows are not
    // joined across the page.
    std::vector<QPointF> polyline;
    for (const auto& row : rows) {
        polyline.clear();
        polyline.reserve(row.size());
        for (const PagePoint& point : row) polyline.emplace_back(point.x, point.y);
        p.drawPolyline(polyline.data(), static_cast<int>(polyline.size()));
    }
}

}  // namespace halvaro::ecgview
