/*
 * Paints the trend chart onto a given painter. TrendPainter reads the trend (its columns, range
 * mode, start date and axis maxima), a precomputed layout of dot positions and a geometry. Paint
 * draws in a fixed order: the background bands, then either the empty-range text alone or the
 * axes, column labels, month or year separators, dots and finally the frames. Because the frames
 * are drawn last, they lie over everything inside them. DrawEmptyRangeText is also used by the
 * statistics table.
 */
#include "bpview/trend_painter.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include "bpview/bp_colours.h"
#include "bpview/chart_text.h"
#include "widgets/pictures.h"

namespace halvaro::bpview {

namespace {

void FillCircle(QPainter& p, QPointF centre, qreal radius, QRgb colour) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(colour));
    p.drawEllipse(centre, radius, radius);
}

// Qt's default square cap would stretch each end of a thick line by half its width. The flat cap
// makes thick lines end exactly at their points.
QPen LinePen(QRgb colour, double width, Qt::PenStyle style = Qt::SolidLine) {
    QPen pen(QColor::fromRgba(colour), width, style);
    if (width > 1) pen.setCapStyle(Qt::FlatCap);
    return pen;
}

}  // namespace

void DrawEmptyRangeText(QPainter& p, const QRectF& area, const QString& text) {
    p.setFont(ChartFont(15));
    p.setPen(QColor::fromRgba(kCalmTextColour));
    p.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, text);
}

// Frame positions and marker sizes depend on the range mode, so week, month and year charts each
// get their own column layout and dot size.
TrendChartGeometry TrendChartGeometry::Screen(bp::RangeMode mode, int width, int height) {
    TrendChartGeometry g;
    g.frame = bp::ScreenTrendFrame(mode, width, height);
    g.bpGridRight = width - 28;
    g.pulseGridRight = width - 27;
    g.axisFont = ChartFont(11);
    g.columnLabelTop = height - 28;
    g.separatorFont = ChartFont(11);
    g.markerRadius = bp::GeometryOf(mode).markerRadius;
    g.pulseDotOffset = bp::GeometryOf(mode).pulseDotOffset;
    return g;
}

// This returns the x of boundary s between columns: 0 is the plot's left edge and n is its right
// edge. With plotWidth 600 and 30 columns, boundary 3 lies 60 units right of left + columnShift.
double TrendPainter::ColumnX(int s) const {
    const int n = static_cast<int>(trend_.columns.size());
    return static_cast<float>(g_.frame.plotWidth) * static_cast<float>(s) / static_cast<float>(n) +
           static_cast<float>(g_.frame.left + g_.columnShift);
}

void TrendPainter::Paint(QPainter& p, bool background) const {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    if (background) DrawBands(p);
    // A range with no dots shows only the notice, centred over both bands. No axes are drawn for
    // it.
    if (layout_.dots.empty() && g_.showEmptyText) {
        DrawEmptyRangeText(p,
                           QRectF(g_.frame.left, g_.frame.bpTop, g_.frame.plotWidth,
                                  BandsBottom() - g_.frame.bpTop),
                           texts_.emptyRange);
        p.restore();
        return;
    }
    DrawTrendAxes(p, trend_.axis.bpMax, trend_.axis.pulseMax);
    DrawColumnLabels(p);
    DrawSeparators(p);
    DrawDots(p);
    DrawFrames(p);
    p.restore();
}

void TrendPainter::DrawBands(QPainter& p) const {
    const int w = layout_.width, h = layout_.height;
    const QSize design = widgets::PictureSize(widgets::Picture::bp_view1_bg);
    // A size of zero or less, or exactly the picture's design size, uses the stored picture. Any
    // other size rebuilds the bands with rectangles.
    if (w <= 0 || h <= 0 || QSize(w, h) == design) {
        p.drawPixmap(0, 0, widgets::LoadPicture(widgets::Picture::bp_view1_bg));
        return;
    }
    // The same bands drawn for a larger chart: the blood-pressure band takes
    // the height, the pulse band keeps its 180 pixels, as the frame does.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRect(0, 0, w, h), QColor(0xFF, 0xFF, 0xFF));
    // For h 600, the BP band runs from y 10 to 387, and the pulse band from 387 to 567, which is h
    // - 33, just above the bottom axis line.
    p.fillRect(QRect(53, 10, w - 81, h - 223), QColor(0xFA, 0xFC, 0xFD));
    p.fillRect(QRect(53, h - 213, w - 80, 180), QColor(0xF6, 0xF9, 0xFA));
    p.setPen(QPen(QColor(0xE1, 0xE7, 0xEB), 1));
    p.drawLine(QPointF(53, h - 213.5), QPointF(w - 27, h - 213.5));
    p.setPen(QPen(QColor(0xC9, 0xD3, 0xD9), 1));
    p.drawLine(QPointF(53.5, 10), QPointF(53.5, h - 33));
    p.drawLine(QPointF(53, h - 32.5), QPointF(w - 27, h - 32.5));
    p.restore();
}

// This uses the same 20-unit steps as the statistics chart, but the pulse band starts at 20 and
// has no line at its floor. For example, pulseMax 140 gives lines labelled 120 down to 40.
void TrendPainter::DrawTrendAxes(QPainter& p, int bpMax, int pulseMax) const {
    const bp::TrendFrame& f = g_.frame;
    const double left = f.left;
    const QFontMetrics metrics(g_.axisFont, p.device());
    const int textHeight = metrics.height();
    p.setFont(g_.axisFont);
    const QPen grid = LinePen(kGridColour, g_.lineWidth);
    const QPen axis = LinePen(g_.tickColour, g_.lineWidth);
    const auto label = [&](double y, int value, bool pulse) {
        const QString text = QString::number(value);
        p.setPen(QColor::fromRgba(kAxisColour));
        p.setOpacity(g_.labelOpacity);
        // A configured labelRight right-aligns every label to that x inside a box 1000 wide.
        // Without it, each label is centred in a 40-wide box placed 20 units past its own text
        // width left of the plot.
        if (g_.labelRight) {
            p.drawText(QRectF(*g_.labelRight - 1000, y - 500, 1000, 1000),
                       Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip, text);
        } else {
            const int width = metrics.horizontalAdvance(text);
            p.drawText(QRectF(left - width - 20, y - textHeight / 2, 40, 20),
                       Qt::AlignHCenter | (pulse ? Qt::AlignTop : Qt::AlignVCenter), text);
        }
        p.setOpacity(1);
    };
    // Grid lines are drawn without antialiasing so they stay one pixel sharp. The caller's setting
    // is put back at the end.
    const bool antialias = p.testRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::Antialiasing, false);

    const int nBp = (bpMax - 40) / 20;
    for (int i = 0; i < nBp; ++i) {
        const int y = static_cast<int>(static_cast<double>(f.bpHeight) * i / nBp + f.bpTop);
        if (i > 0) {
            p.setPen(grid);
            p.drawLine(QLineF(left, y, g_.bpGridRight, y));
            p.setPen(axis);
            p.drawLine(QLineF(left, y, left - g_.tickLength, y));
        }
        label(y, (bpMax - 40) / nBp * (nBp - i) + 40, false);
    }
    const int nPulse = (pulseMax - 20) / 20;
    for (int j = 1; j < nPulse; ++j) {
        const int y =
            static_cast<int>(static_cast<double>(f.pulseHeight) * j / nPulse + f.pulseTop);
        p.setPen(grid);
        p.drawLine(QLineF(left, y, g_.pulseGridRight, y));
        p.setPen(axis);
        p.drawLine(QLineF(left, y, left - g_.tickLength, y));
        label(y, (pulseMax - 20) / nPulse * (nPulse - j) + 20, true);
    }
    p.setRenderHint(QPainter::Antialiasing, antialias);
}

void TrendPainter::DrawFrames(QPainter& p) const {
    if (g_.frameWidth <= 0) return;
    const bp::TrendFrame& f = g_.frame;
    p.setBrush(Qt::NoBrush);
    QPen pen = LinePen(kPulseLineColour, g_.frameWidth);
    // Mitred joins keep the frame corners square at thick widths.
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.drawRect(QRectF(f.left, f.bpTop, f.plotWidth, f.pulseTop - f.bpTop));
    p.drawRect(QRectF(f.left, f.pulseTop, f.plotWidth, BandsBottom() - f.pulseTop));
}

void TrendPainter::DrawColumnLabels(QPainter& p) const {
    const int n = static_cast<int>(trend_.columns.size());
    const double bottom = BandsBottom();
    // The label's box is moved left by half a column from boundary s, which centres the text in
    // the column that ends there.
    const float halfColumn = g_.frame.plotWidth / static_cast<float>(2 * n);
    p.setFont(g_.axisFont);
    const bool year = trend_.mode == bp::RangeMode::Year;
    const int firstMonth = static_cast<int>(static_cast<unsigned>(trend_.date.month()));
    const QPen tick = LinePen(g_.tickColour, g_.lineWidth);
    for (int s = 1; s <= n; ++s) {
        const double x = ColumnX(s);
        const auto& column = trend_.columns[static_cast<std::size_t>(s - 1)];
        // In year mode, column 1 is the month of the trend's date, and later columns wrap through
        // December. For example, a November start gives index (11 + 3 - 2) % 12 = 0, January, in
        // column 3.
        const QString text =
            year ? texts_.monthAbbreviations[static_cast<std::size_t>((firstMonth + s - 2) % 12)]
                 : QString::number(static_cast<unsigned>(column.date.day()));
        p.setPen(QColor::fromRgba(kAxisColour));
        p.setOpacity(g_.labelOpacity);
        p.drawText(QRectF(x - halfColumn - 500, g_.columnLabelTop, 1000, 20),
                   Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip, text);
        p.setOpacity(1);
        p.setPen(tick);
        // Ticks go only under inner boundaries. The right end of the plot gets none.
        if (s < n) p.drawLine(QPointF(x, bottom), QPointF(x, bottom + g_.columnTickLength));
    }
}

void TrendPainter::DrawSeparators(QPainter& p) const {
    const double top = g_.frame.bpTop, bottom = BandsBottom();
    const QColor colour = QColor::fromRgba(kSeparatorColour);
    const int n = static_cast<int>(trend_.columns.size());
    std::vector<bp::TrendSeparator> separators = bp::TrendSeparators(trend_.mode, trend_.date);
    // With separatorAtRightEnd, a closing separator is added at boundary n. In year mode it
    // appears when the last column is December and is labelled with the next year. Otherwise it
    // appears when the day after the last column starts a month, and carries that month.
    if (g_.separatorAtRightEnd && n > 0) {
        // The page also marks the end of the month (or year) its last column closes.
        const bp::Date last = trend_.columns.back().date;
        if (trend_.mode == bp::RangeMode::Year) {
            if (last.month() == std::chrono::December)
                separators.push_back({n, true, {}, static_cast<int>(last.year()) + 1});
        } else if (const bp::Date next = bp::AddDays(last, 1); next.day() == std::chrono::day(1)) {
            separators.push_back({n, false, next, 0});
        }
    }
    p.setFont(g_.separatorFont);
    for (const bp::TrendSeparator& s : separators) {
        const double x = ColumnX(s.boundary);
        p.setPen(LinePen(kSeparatorColour, g_.separatorWidth, Qt::DashLine));
        p.drawLine(QPointF(x, top), QPointF(x, bottom));
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        QPointF triangle[3];
        // The triangle's three corners are offsets from the separator's top point.
        for (std::size_t i = 0; i < 3; ++i) triangle[i] = QPointF(x, top) + g_.separatorTriangle[i];
        p.drawPolygon(triangle, 3);
        // A year mark shows the year number. A month mark shows the month's full name, found by
        // its month number minus 1.
        const QString text = s.yearMark
                                 ? QString::number(s.newYear)
                                 : texts_.monthNames[static_cast<unsigned>(s.newMonth.month()) - 1];
        // A darker grey than the line so the month name stays readable.
        p.setPen(g_.separatorLabelColour ? QColor::fromRgba(*g_.separatorLabelColour)
                                         : colour.darker(150));
        p.setOpacity(g_.separatorLabelOpacity);
        const QPointF at = QPointF(x, top) + g_.separatorLabel;
        p.drawText(QRectF(at.x(), at.y(), 2000, 20),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
        p.setOpacity(1);
    }
}

void TrendPainter::DrawDots(QPainter& p) const {
    const double k = g_.markerRadius;
    const double q = g_.pulseDotOffset;
    // K / 2 in whole units, as the panel has always placed the pulse point.
    const double halfK = static_cast<int>(k) / 2;
    // All pulse points are joined into one path, in the order of the dots. Dots without a pulse
    // add no point, so the line runs straight between the points on either side of them.
    QPainterPath pulse;
    for (const bp::TrendDot& dot : layout_.dots) {
        const QRgb colour = kPeriodColours[static_cast<std::size_t>(dot.period)];
        // Systolic and diastolic circles sit at the dot's x cut to whole units, while the pulse
        // point uses the unrounded x plus halfK.
        const qreal x = static_cast<int>(dot.x);
        FillCircle(p, {x, static_cast<qreal>(dot.ySystolic)}, k, colour);
        FillCircle(p, {x, static_cast<qreal>(dot.yDiastolic)}, k, colour);
        if (!dot.yPulse) continue;
        const QPointF point(dot.x + halfK, *dot.yPulse);
        if (pulse.elementCount() == 0)
            pulse.moveTo(point);
        else
            pulse.lineTo(point);
    }
    // FillCircle left a brush set, and the brush is cleared here so the pulse path is drawn as a
    // line instead of being filled. Drawing the path before the pulse circles puts the circles on
    // top of the line.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor::fromRgba(kPulseLineColour), g_.pulseLineWidth));
    p.drawPath(pulse);
    // Each pulse circle is shifted by pulseDotOffset up and to the left of its point on the line.
    for (const bp::TrendDot& dot : layout_.dots) {
        if (!dot.yPulse) continue;
        FillCircle(p, {dot.x + halfK - q, static_cast<qreal>(*dot.yPulse) - q}, k,
                   kPeriodColours[static_cast<std::size_t>(dot.period)]);
    }
}

}  // namespace halvaro::bpview
