/*
 * Draws the one-page BP report. LoadBpReport collects every figure from the day cache into
 * BpReportData for the chosen date, range and periods. BpReportPainter::Paint takes a PrintScale
 * from the painter's device, wraps it in Page so that positions are given in millimetres from the
 * sheet's top-left corner, and then calls the header, trend, period legend, WHO, statistics and
 * footer painters in that order. The trend and statistics charts themselves are drawn by
 * TrendPainter and StatisticsPainter from geometries filled in here. Each section sets its own
 * font and pen before drawing, so no section relies on what an earlier one left behind.
 */
#include "bpview/bp_report_page.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

#include "bpview/bp_colours.h"
#include "bpview/bp_view_state.h"
#include "bpview/statistics_painter.h"
#include "bpview/who_painter.h"
#include "widgets/date_text.h"
#include "widgets/pictures.h"

namespace halvaro::bpview {

namespace {

constexpr double kLeft = 16;  // the header's left margin
// A4 rounded to inches; Page multiplies these by the device's dpi and truncates, so at 600 dpi the
// page is 4980 x 7020 pixels.
constexpr double kInchesWide = 8.3, kInchesHigh = 11.7;
constexpr double kLogoX = 168, kLogoY = 10;
// The logo's size is given in dots and converted through Page::Dots; position in millimetres
// through X and Y.
constexpr double kLogoWidthDots = 719, kLogoHeightDots = 250;
// Used by SectionTitle: each title's bottom sits this many millimetres above its frame.
constexpr double kTitleGap = 2.2;  // a section title's bottom above its frame
constexpr QRgb kInk = 0xFF000000;
constexpr QRgb kFrameColour = 0xFF7F7F7F;
constexpr QRgb kCellColour = 0xFFF0F0F0;
// The WHO explanation reads at 5.9:1 on white paper.
constexpr QRgb kNoteColour = 0xFF646464;
constexpr QRgb kGuidelineHighColour = 0xFFA61B18;
// WHO class names in the legend: small, but legible on paper.
constexpr double kClassNamePoints = 7;
constexpr QRgb kLegendValueColour = 0xFF505050;
constexpr QRgb kComparisonValueColour = 0xFF3165A4;

// Marker radius of the printed trend in millimetres: week, month, year.
constexpr double kMarkerMm[] = {1.5, 0.6, 1.0};

// The page in the device's pixels: millimetres from its top-left corner,
// lengths given in dots at 600 dpi, and the A4 page's own size.
struct Page {
    // The page width and height are whole pixels; FromRight and FromBottom measure inwards from
    // these edges.
    ecgview::PrintScale s;
    double width, height;

    explicit Page(const ecgview::PrintScale& scale)
        : s(scale),
          width(std::trunc(scale.dpiX * kInchesWide)),
          height(std::trunc(scale.dpiY * kInchesHigh)) {}
    double X(double mm) const { return s.X(mm); }
    double Y(double mm) const { return s.Y(mm); }
    double Dots(double dots) const { return s.Dots(dots); }
    // FromRight(27) is the x that lies 27 mm in from the right edge.
    double FromRight(double mm) const { return width - s.X(mm); }
    double FromBottom(double mm) const { return height - s.Y(mm); }
};

// If Arial is not installed, Qt substitutes a font, and text widths then follow that font.
QFont ReportFont(double points, bool bold) {
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// Flat caps and mitre joins make lines end exactly at their end points and frame corners stay
// square.
QPen Stroke(QRgb colour, double width, Qt::PenStyle style = Qt::SolidLine) {
    QPen pen(QColor::fromRgba(colour), width, style);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

// DrawReportText: the text with its top-left corner at (x, y) pixels.
void TextAt(QPainter& p, double x, double y, const QString& text) {
    // The 1e5-pixel box is larger than any page, so top-left alignment places the text at (x, y)
    // and it never wraps.
    p.drawText(QRectF(x, y, 1e5, 1e5),
               Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip | Qt::TextSingleLine, text);
}

// Centred horizontally between `left` and `right`, its top at `top`.
void CentredAt(QPainter& p, double left, double right, double top, const QString& text) {
    p.drawText(QRectF(left, top, right - left, 1e5),
               Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip | Qt::TextSingleLine, text);
}

// Centred both ways in the box.
void CentredIn(QPainter& p, const QRectF& box, const QString& text) {
    p.drawText(box, Qt::AlignCenter | Qt::TextDontClip | Qt::TextSingleLine, text);
}

// A section's title, centred over [left, right], its bottom 2.2 mm above
// the frame's top.
void SectionTitle(QPainter& p, const Page& page, double left, double right, double frameTopMm,
                  const QString& text) {
    // The metrics are taken on the painter's device, so the height is in the same pixels as the
    // page; the title's top is the frame top minus 2.2 mm minus one line height.
    const QFontMetricsF metrics(p.font(), p.device());
    CentredAt(p, left, right, page.Y(frameTopMm - kTitleGap) - metrics.height(), text);
}

// Text turned to read from bottom to top, centred on (x, y).
void UprightAt(QPainter& p, QPointF centre, const QString& text) {
    // After rotating by -90 degrees text runs upwards; the large box centred on the origin makes
    // AlignCenter centre the text on `centre`.
    p.save();
    p.translate(centre);
    p.rotate(-90);
    p.drawText(QRectF(-1e4, -1e4, 2e4, 2e4), Qt::AlignCenter | Qt::TextDontClip, text);
    p.restore();
}

void OutlinedCell(QPainter& p, const QRectF& cell, const QPen& pen, std::optional<QRgb> fill) {
    p.setPen(pen);
    // An empty `fill` leaves the cell unfilled and only outlined.
    p.setBrush(fill ? QBrush(QColor::fromRgba(*fill)) : QBrush(Qt::NoBrush));
    p.drawRect(cell);
}

// Where an upright unit caption is centred: at `mm`, or further left when
// the widest value label (right-aligned to `labelRight`) would touch it.
double UnitCaptionX(QPainter& p, const Page& page, double mm, double labelRight,
                    const QFont& labelFont, int widestValue) {
    const QFontMetricsF label(labelFont, p.device());
    const QFontMetricsF caption(p.font(), p.device());
    // With the labels right-aligned at `labelRight`, the widest label, e.g. "200", starts at
    // labelRight minus its width.
    const double labelLeft = labelRight - label.horizontalAdvance(QString::number(widestValue));
    // The caption is rotated, so half its line height is its half-width across; it stays at `mm`
    // unless that would bring it within 0.8 mm of the labels, and then moves left.
    return std::min(page.X(mm), labelLeft - page.X(0.8) - caption.height() / 2);
}

QString Caption(const QString& text) {
    // A title such as a heading becomes that heading followed by " :", with a space before the
    // colon.
    return text + QStringLiteral(" :");
}

// The guideline home average as the statistics screen words it, and the
// failed readings left out, in the header's right half (50 to 64 mm).
void PaintGuideline(QPainter& p, const Page& page, const BpReportTexts& t, const BpReportData& d) {
    // The column spans 106 to 191 mm; each line is elided at its right end to fit.
    const double left = page.X(kLeft + 90), right = page.X(kLeft + 175);
    // Each line box is 1.5 line heights tall and uses the metrics of the font current when the
    // line is drawn.
    const auto line = [&](double y, const QString& text) {
        const QFontMetricsF metrics(p.font(), p.device());
        p.drawText(QRectF(left, page.Y(y), right - left, metrics.height() * 1.5),
                   Qt::AlignLeading | Qt::AlignTop | Qt::TextSingleLine,
                   metrics.elidedText(text, Qt::ElideRight, right - left));
    };
    const bp::GuidelineAverage& g = d.guideline;
    // Without both ends of the guideline span nothing about the guideline is drawn; the
    // failed-readings line below is independent of it.
    if (g.firstDay.ok() && g.lastDay.ok()) {
        const QString days = widgets::DateText(ToQDate(g.firstDay), t.header.locale) +
                             QStringLiteral(" \u2013 ") +
                             widgets::DateText(ToQDate(g.lastDay), t.header.locale);
        p.setFont(ReportFont(10, true));
        // Red applies to the average line and the "high" line only; the basis line switches back
        // to black ink.
        p.setPen(QColor::fromRgba(g.high ? kGuidelineHighColour : kInk));
        // With both averages, the basis moves down from 54.5 to 58.5 mm when the extra "high" line
        // is present; otherwise the too-few text names the required minimum number of readings.
        if (g.systolic && g.diastolic) {
            line(50.5, t.guidelineAverage.arg(*g.systolic).arg(*g.diastolic));
            if (g.high) line(54.5, t.guidelineHigh);
            p.setFont(ReportFont(8, false));
            p.setPen(QColor::fromRgba(kInk));
            line(g.high ? 58.5 : 54.5, t.guidelineBasis.arg(days).arg(g.measurements));
        } else {
            line(50.5, t.guidelineTooFew.arg(bp::kGuidelineMinimumReadings));
            p.setFont(ReportFont(8, false));
            line(54.5, t.guidelineTooFewBasis.arg(days).arg(g.measurements));
        }
    }
    // Drawn at 61.8 mm, below the guideline lines and above the dashed rule at 66 mm.
    if (d.failedReadings > 0) {
        p.setFont(ReportFont(8, false));
        p.setPen(QColor::fromRgba(kInk));
        line(61.8, t.failedReadings.arg(d.failedReadings));
    }
}

// Under the trend: a swatch and the name of each day period drawn.
void PaintPeriodLegend(QPainter& p, const Page& page, const BpReportTexts& t,
                       const BpReportData& d) {
    // save/restore keeps the legend's 8-point font and pen from leaking into the sections drawn
    // afterwards.
    p.save();
    p.setFont(ReportFont(8, false));
    const QFontMetricsF metrics(p.font(), p.device());
    const double top = page.Y(172.5), swatch = page.X(2.2);
    double x = page.X(28);
    p.setPen(QColor::fromRgba(kInk));
    TextAt(p, x, top, t.dayPeriods + QStringLiteral(":"));
    x += metrics.horizontalAdvance(t.dayPeriods + QStringLiteral(":")) + page.X(3);
    // Periods switched off are skipped without leaving a gap, because `x` advances only for
    // periods that are drawn.
    for (std::size_t k = 0; k < t.periods.size(); ++k) {
        if (!d.periods[k]) continue;
        // The swatch is centred vertically on the line of text.
        const double middle = top + metrics.height() / 2;
        p.fillRect(QRectF(x, middle - swatch / 2, swatch, swatch),
                   QColor::fromRgba(kPeriodColours[k]));
        x += swatch + page.X(1.2);
        p.setPen(QColor::fromRgba(kInk));
        TextAt(p, x, top, t.periods[k]);
        // Each entry advances x by swatch + 1.2 mm + text width + 5 mm.
        x += metrics.horizontalAdvance(t.periods[k]) + page.X(5);
    }
    p.restore();
}

void PaintHeader(QPainter& p, const Page& page, const BpReportTexts& t, const BpReportData& d) {
    QSvgRenderer logo(widgets::PictureResourcePath(widgets::PictureName(widgets::Picture::logo)));
    // If the logo resource does not load, the rest of the header is still drawn.
    if (logo.isValid())
        logo.render(&p, QRectF(page.X(kLogoX), page.Y(kLogoY), page.Dots(kLogoWidthDots),
                               page.Dots(kLogoHeightDots)));
    p.setPen(QColor::fromRgba(kInk));
    p.setFont(ReportFont(16, true));
    TextAt(p, page.X(kLeft), page.Y(26), t.title);

    // Every rule runs from 16 to 191 mm: a thick one under the title at 33 mm, a dashed one under
    // the header at 66 mm, and one at 280 mm above the footer.
    const auto rule = [&](double y, double dots, Qt::PenStyle style) {
        p.setPen(Stroke(kInk, page.Dots(dots), style));
        p.drawLine(QLineF(page.X(kLeft), page.Y(y), page.X(kLeft + 175), page.Y(y)));
    };
    rule(33, 12, Qt::SolidLine);
    rule(66, 2, Qt::DashLine);
    rule(280, 4, Qt::SolidLine);

    ecgview::PaintUserDetails(p, page.s, t.header, d.user);
    // PaintUserDetails may change the pen and font, so both are set again afterwards.
    p.setPen(QColor::fromRgba(kInk));
    p.setFont(ReportFont(12, true));
    const QLocale& locale = t.header.locale;
    TextAt(p, page.X(kLeft + 90), page.Y(40), Caption(t.header.recordedFrom));
    // The range with both its ends, on a line of its own under the caption.
    TextAt(p, page.X(kLeft + 90), page.Y(45),
           widgets::DateText(ReportFirstDay(d), locale) + QStringLiteral(" \u2013 ") +
               widgets::DateText(ReportLastDay(d), locale) + QStringLiteral(" (") +
               t.ranges[static_cast<std::size_t>(d.mode)] + QStringLiteral(")"));
    PaintGuideline(p, page, t, d);
    p.setPen(QColor::fromRgba(kInk));
    p.setFont(ReportFont(10, true));
    TextAt(p, page.X(kLeft + 168), page.Y(166.5),
           QStringLiteral("(") + t.date + QStringLiteral(")"));
}

// With the page about 297 mm high, the BP plot runs from 77 to about 125 mm (172 mm from the
// bottom) and the pulse plot from there to about 166 mm (131 mm from the bottom).
TrendChartGeometry PageTrendGeometry(const Page& page, bp::RangeMode mode) {
    TrendChartGeometry g;
    bp::TrendFrame& f = g.frame;
    f.left = static_cast<float>(page.X(28));
    f.plotWidth = static_cast<float>(page.width - page.X(55));
    f.dotShift = static_cast<float>(page.X(0.4));
    f.bpTop = static_cast<float>(page.Y(77));
    f.pulseTop = static_cast<float>(page.FromBottom(172));
    f.bpHeight = f.pulseTop - f.bpTop;
    f.pulseHeight = static_cast<float>(page.FromBottom(131)) - f.pulseTop;
    // The radius is truncated to whole pixels; the pulse dots are offset by half of it.
    g.markerRadius = std::trunc(page.X(kMarkerMm[static_cast<int>(mode)]));
    f.markerRadius = static_cast<float>(g.markerRadius);
    g.pulseDotOffset = g.markerRadius / 2;
    // The BP grid stops one dot short of the plot's right edge, while the pulse grid reaches it.
    g.bpGridRight = f.left + f.plotWidth - page.Dots(1);
    g.pulseGridRight = f.left + f.plotWidth;
    g.tickLength = page.X(0.7);
    g.lineWidth = page.Dots(2);
    g.tickColour = kFrameColour;
    g.axisFont = ReportFont(10, true);
    g.labelOpacity = 0.5;
    g.labelRight = page.X(26);
    g.columnShift = 0;
    g.columnLabelTop = page.FromBottom(131) + page.Y(1.2);
    g.columnTickLength = page.Y(0.8);
    g.separatorWidth = page.Dots(2);
    g.separatorTriangle = {QPointF(page.X(1), page.Y(2.5)), QPointF(page.X(1), page.Y(4)),
                           QPointF(page.X(2), page.Y(3.25))};
    g.separatorLabel = QPointF(page.X(3), page.Y(1.8));
    g.separatorFont = ReportFont(10, true);
    g.separatorLabelColour = kInk;
    g.separatorLabelOpacity = 0.7;
    g.separatorAtRightEnd = true;
    g.pulseLineWidth = page.Dots(2);
    g.frameWidth = page.Dots(3);
    g.showEmptyText = false;
    return g;
}

void PaintTrend(QPainter& p, const Page& page, const BpReportTexts& t, const BpReportData& d) {
    const TrendChartGeometry g = PageTrendGeometry(page, d.mode);
    // The layout places only the periods switched on in d.periods within the frame built above.
    const bp::TrendLayout layout = bp::LayoutTrend(d.trend, d.periods, g.frame);
    TrendPainter(d.trend, layout, t.trend, g).Paint(p, false);

    p.setFont(ReportFont(12, true));
    p.setPen(QColor::fromRgba(kInk));
    SectionTitle(p, page, page.X(28), page.FromRight(27), 77, t.trendAnalysis);

    // The unit captions of the trend and, in the same step, of the statistics.
    p.setPen(QColor::fromRgba(kFrameColour));
    // These axis maxima are the widest numbers the labels can show, and they decide where the unit
    // captions fit.
    const int bpMax = d.trend.axis.bpMax, pulseMax = d.trend.axis.pulseMax;
    p.setFont(ReportFont(10, true));
    // The trend captions are centred at 18.5 mm unless the BP labels, right-aligned at 26 mm,
    // would reach them.
    const double trendX = UnitCaptionX(p, page, 18.5, page.X(26), g.axisFont, bpMax);
    UprightAt(p, {trendX, page.Y(100)}, t.bpUnit);
    UprightAt(p, {trendX, page.Y(142.5)}, t.pulseUnit);
    p.setFont(ReportFont(6, true));
    // Uses the same 10-point regular font and 129 mm right edge as the statistics labels
    // (g.labelFont, g.labelRight), taking the widest of all the maxima.
    const double statisticsX = UnitCaptionX(p, page, 122.5, page.X(129), ReportFont(10, false),
                                            std::max({bpMax, pulseMax, d.statistics.bpMax}));
    UprightAt(p, {statisticsX, page.Y(210)}, t.bpUnit);
    UprightAt(p, {statisticsX, page.Y(240)}, t.pulseUnit);
}

void PaintWho(QPainter& p, const Page& page, const BpReportTexts& t, const BpReportData& d) {
    // The frame spans from 27 mm to 94 mm from the right edge, and from 186 mm down to 25 mm from
    // the bottom.
    const double left = page.X(27), right = page.FromRight(94);
    const double top = page.Y(186), bottom = page.FromBottom(25);
    p.setFont(ReportFont(12, true));
    p.setPen(QColor::fromRgba(kInk));
    SectionTitle(p, page, left, right, 186, t.distributionAnalysis);

    // The ring is centred at (72, 217) mm with radii of 16.5 and 8.5 mm.
    const RingGeometry ring{QPointF(page.X(72), page.Y(217)), page.X(16.5), page.X(8.5)};
    WhoPainter(d.who, 0, 0, ring).DrawRing(p);

    p.setFont(ReportFont(10, true));
    p.setPen(QColor::fromRgba(kInk));
    // The classification heading is centred over the ring, with 500 dots of extra room on each
    // side.
    CentredAt(p, page.X(72 - 16.5) - page.Dots(500), page.X(72 + 16.5) + page.Dots(500),
              page.Y(237), t.classification);
    p.setFont(ReportFont(8, true));
    p.setPen(QColor::fromRgba(kNoteColour));
    const double noteX = page.X(72 - 16.5) - page.Dots(400);
    TextAt(p, noteX, page.Y(242), t.whoNote1);
    TextAt(p, noteX, page.Y(245), t.whoNote2);

    // The legend: classes 1-3 above, 4-6 below.
    const double cellWidth = (right - left) / 3;
    const double rowHeight = page.Y(11);
    const QPen outline = Stroke(kFrameColour, page.Dots(2));
    for (int c = 0; c < bp::kWhoClassCount; ++c) {
        const std::size_t k = static_cast<std::size_t>(c);
        const double cellLeft = left + (c % 3) * cellWidth;
        // Two rows of 11 mm start 47 mm from the bottom and so end exactly at the frame's bottom,
        // 25 mm from the bottom; class index 4 lands in column 1 of row 1.
        const double cellTop = page.FromBottom(47) + (c / 3) * rowHeight;
        OutlinedCell(p, QRectF(cellLeft, cellTop, cellWidth, rowHeight), outline, kCellColour);
        // A 1 x 1 mm square in the class's chart colour.
        p.fillRect(QRectF(cellLeft + page.X(5), cellTop + page.Y(2.2), page.X(1), page.Y(1)),
                   QColor::fromRgba(kWhoChartColours[k]));
        p.setFont(ReportFont(kClassNamePoints, true));
        p.setPen(QColor::fromRgba(kLegendValueColour));
        const QFontMetricsF nameMetrics(p.font(), p.device());
        TextAt(p, cellLeft + page.X(6.5), cellTop + page.Y(1.0),
               nameMetrics.elidedText(t.classes[k], Qt::ElideRight, cellWidth - page.X(7.5)));
        p.setFont(ReportFont(10, true));
        p.setPen(QColor::fromRgba(kLegendValueColour));
        TextAt(p, cellLeft + page.X(6.2), cellTop + page.Y(6),
               QStringLiteral("%1% (%2)").arg(d.who.percentages[k]).arg(d.who.counts[k]));
    }
    p.setFont(ReportFont(10, true));
    p.setPen(QColor::fromRgba(kLegendValueColour));
    // The total line sits just inside the top-left corner of the frame.
    TextAt(p, page.X(29.8), page.Y(188.8),
           t.total + QStringLiteral(":100% ") + t.of + QStringLiteral(" ") +
               QString::number(d.who.total));

    // The frame is drawn last, so its 3-dot line lies over the cell outlines.
    p.setBrush(Qt::NoBrush);
    p.setPen(Stroke(kFrameColour, page.Dots(3)));
    p.drawRect(QRectF(left, top, right - left, bottom - top));
}

void PaintStatistics(QPainter& p, const Page& page, const BpReportTexts& t, const BpReportData& d) {
    const double left = page.X(130);
    // ws is a whole number of pixels, and the integer division in columnX gives whole-pixel column
    // edges; ws = 1002 gives edges at 0, 250, 501, 751 and 1002, so the last column ends exactly
    // at left + ws.
    const int ws = static_cast<int>(std::trunc(page.width - page.X(158)));
    const auto columnX = [&](int i) { return left + i * ws / 4; };
    const double top = page.Y(186), headerBottom = page.Y(192.5);
    const double bpBottom = page.FromBottom(69), pulseBottom = page.FromBottom(47.5);
    const QPen outline = Stroke(kFrameColour, page.Dots(2));

    // The frame first, its period names still bold.
    for (int i = 0; i < bp::kDayPeriodCount; ++i) {
        const double x0 = columnX(i), x1 = columnX(i + 1);
        OutlinedCell(p, QRectF(x0, top, x1 - x0, headerBottom - top), outline, kCellColour);
        p.setFont(ReportFont(8, true));
        p.setPen(QColor::fromRgba(kFrameColour));
        CentredAt(p, x0, x1, top + page.Y(2.5), t.periods[static_cast<std::size_t>(i)]);
        OutlinedCell(p, QRectF(x0, headerBottom, x1 - x0, bpBottom - headerBottom), outline,
                     std::nullopt);
        OutlinedCell(p, QRectF(x0, bpBottom, x1 - x0, pulseBottom - bpBottom), outline,
                     std::nullopt);
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(Stroke(kFrameColour, page.Dots(3)));
    // A thicker outer frame is drawn over the thinner cell outlines.
    p.drawRect(QRectF(left, top, ws, pulseBottom - top));

    p.setFont(ReportFont(12, true));
    p.setPen(QColor::fromRgba(kInk));
    SectionTitle(p, page, left, left + ws, 186, t.statisticAnalysis);
    // From here on every text is regular.

    StatisticsChartGeometry g;
    g.left = left;
    g.right = page.FromRight(28);
    g.columnsWidth = ws;
    g.bpTop = headerBottom;
    // Heights are truncated to whole pixels; the pulse area starts at the truncated bottom of the
    // BP cells.
    g.bpHeight = static_cast<int>(std::trunc(page.height - page.Y(261.5)));
    g.pulseTop = std::trunc(bpBottom);
    g.pulseHeight = static_cast<int>(std::trunc(page.Y(21.5)));
    g.pulseFloor = 20;
    g.pulseFloorLine = false;
    g.labelRight = page.X(129);
    g.pulseLabelsTopAligned = false;
    g.labelBoxHeight = 0;
    g.tickLength = page.X(0.6);
    g.tickColour = kFrameColour;
    g.lineWidth = page.Dots(2);
    g.labelFont = ReportFont(10, false);
    g.valueFont = ReportFont(8, false);
    // Each bar is 2.1 mm wide and starts 1.05 mm before its x, so it is centred on it.
    g.barLeft = -page.X(1.05);
    g.barWidth = page.X(2.1);
    g.valueGap = page.Y(0.6);
    StatisticsPainter(d.statistics, g).Paint(p, false);

    // The morning-evening comparison.
    const double boxTop = page.FromBottom(46.4), titleBottom = page.FromBottom(40.3);
    const double headBottom = page.FromBottom(36.1), boxBottom = page.FromBottom(25);
    OutlinedCell(p, QRectF(left, boxTop, ws, titleBottom - boxTop), outline, kCellColour);
    p.setFont(ReportFont(10, false));
    p.setPen(QColor::fromRgba(kFrameColour));
    CentredIn(p, QRectF(left, boxTop, ws, titleBottom - boxTop), t.comparison);
    const QString heads[] = {t.difference, t.average};
    for (int j = 0; j < 2; ++j) {
        // The two halves split ws with integer division, like the period columns.
        const double x0 = left + j * ws / 2, x1 = left + (j + 1) * ws / 2;
        const QRectF head(x0, titleBottom, x1 - x0, headBottom - titleBottom);
        OutlinedCell(p, head, outline, std::nullopt);
        p.setFont(ReportFont(9, false));
        p.setPen(QColor::fromRgba(kFrameColour));
        CentredIn(p, head, heads[j]);
        OutlinedCell(p, QRectF(x0, headBottom, x1 - x0, boxBottom - headBottom), outline,
                     std::nullopt);
    }
    p.setPen(Stroke(kFrameColour, page.Dots(3)));
    // A short divider in each half, 315 dots right of the half's left edge, drawn between 263 and
    // 270 mm.
    for (const double x : {left + page.Dots(315), left + ws / 2 + page.Dots(315)})
        p.drawLine(QLineF(x, page.Y(263), x, page.Y(270)));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(left, boxTop, ws, boxBottom - boxTop));

    const QString sysCaption = t.sys + QStringLiteral("(") + t.mmHg + QStringLiteral(")");
    const QString diaCaption = t.dia + QStringLiteral("(") + t.mmHg + QStringLiteral(")");
    const double half = ws / 2;
    p.setFont(ReportFont(6, false));
    const double captionTop = page.FromBottom(34);
    // Each caption is centred between the two x values given; 130 mm and 142 mm centre the first
    // SYS caption on 136 mm.
    CentredAt(p, left, page.X(142), captionTop, sysCaption);
    CentredAt(p, left, page.X(170), captionTop, diaCaption);
    CentredAt(p, left, page.X(170) + half, captionTop, sysCaption);
    CentredAt(p, left, page.X(196) + half, captionTop, diaCaption);

    // A missing value prints as "--".
    const auto shown = [](const std::optional<int>& v) {
        return v ? QString::number(*v) : QStringLiteral("--");
    };
    p.setFont(ReportFont(15, false));
    p.setPen(QColor::fromRgba(kComparisonValueColour));
    const double valueTop = page.FromBottom(31);
    // Differences go in the left half and averages in the right half, shifted across by `half`.
    CentredAt(p, left, page.X(142), valueTop, shown(d.statistics.systolic.difference));
    CentredAt(p, left, page.X(170), valueTop, shown(d.statistics.diastolic.difference));
    CentredAt(p, left + half, page.X(142) + half, valueTop, shown(d.statistics.systolic.average));
    CentredAt(p, left + half, page.X(170) + half, valueTop, shown(d.statistics.diastolic.average));
}

}  // namespace

// Only the month abbreviations are filled in; every other field keeps the default set by
// TrendTexts.
TrendTexts EnglishTrendTexts() {
    TrendTexts t;
    static constexpr const char* kAbbreviations[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                     "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    for (std::size_t m = 0; m < 12; ++m)
        t.monthAbbreviations[m] = QString::fromLatin1(kAbbreviations[m]);
    return t;
}

BpReportData LoadBpReport(bp::BpDayCache& cache, const ecgview::EcgPrintUser& user, QDate date,
                          bp::RangeMode mode, const bp::PeriodFilter& periods) {
    BpReportData d;
    d.user = user;
    d.mode = mode;
    d.periods = periods;
    // For the year range the report's date becomes the range start; otherwise the chosen date is
    // kept, and ReportFirstDay/ReportLastDay recompute the span from it.
    const bp::Date start = bp::RangeStart(mode, ToDate(date));
    d.date = mode == bp::RangeMode::Year ? ToQDate(start) : date;
    const int days = bp::RangeDayCount(mode, start);
    d.trend = bp::ComputeTrend(cache, mode, start);
    // The counts are taken once and used twice: filtered by the chosen periods for the WHO chart,
    // and across all periods for d.readings.
    const records::WhoCounts counts = bp::CountWhoClassesByPeriod(cache, start, days);
    d.who = bp::ComputeWhoDistribution(counts, periods);
    d.readings = bp::ComputeWhoDistribution(counts, bp::kAllPeriods).total;
    d.statistics = bp::ComputeStatistics(bp::LoadDailyPeriodAverages(cache, start, days));
    // Failed readings are counted over every day of the range, whatever the period filter.
    for (int k = 0; k < days; ++k)
        for (const bp::BpReading& r : cache.Day(bp::AddDays(start, k)))
            if (!bp::CountsInFigures(r)) ++d.failedReadings;
    // The guideline average is computed up to the last day of the chosen range.
    d.guideline = bp::ComputeGuidelineAverage(cache, bp::RangeLastDay(mode, ToDate(date)));
    // A report of its own is one page; a longer document numbers it anew.
    d.footer = {1, 1, QDate::currentDate()};
    return d;
}

QDate ReportFirstDay(const BpReportData& d) {
    return ToQDate(bp::RangeStart(d.mode, ToDate(d.date)));
}

QDate ReportLastDay(const BpReportData& d) {
    return ToQDate(bp::RangeLastDay(d.mode, ToDate(d.date)));
}

void BpReportPainter::Paint(QPainter& painter, const BpReportData& data) const {
    // The scale is read from the painter's device, so screen previews and printers share one
    // layout.
    Paint(painter, data, ecgview::PrintScaleOf(painter));
}

void BpReportPainter::Paint(QPainter& painter, const BpReportData& data,
                            const ecgview::PrintScale& scale) const {
    const Page page(scale);
    // save/restore keeps the render hints and any state changes out of the caller's painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // The order matters: section titles and captions are drawn after their charts so they lie on
    // top of them.
    PaintHeader(painter, page, texts_, data);
    PaintTrend(painter, page, texts_, data);
    PaintPeriodLegend(painter, page, texts_, data);
    PaintWho(painter, page, texts_, data);
    PaintStatistics(painter, page, texts_, data);
    ecgview::PaintPageFooter(painter, scale, texts_.header, data.footer);
    painter.restore();
}

bool PrintBpReportPage(QPagedPaintDevice& device, const BpReportData& data,
                       const BpReportTexts& texts) {
    QPainter painter;
    // Returns false when the painter cannot start on the device; otherwise the result of end().
    if (!painter.begin(&device)) return false;
    BpReportPainter(texts).Paint(painter, data);
    return painter.end();
}

}  // namespace halvaro::bpview
