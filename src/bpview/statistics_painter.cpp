/*
 * Paints the statistics chart: grid lines and value labels for a blood-pressure band above a pulse
 * band, then for each of the four day periods a coloured bar from average DIA to average SYS, a
 * square at the average pulse, and the three numbers. YBp and YPulse turn values into y positions
 * in the two bands. Paint brackets all its drawing in save and restore, so pens and fonts it sets
 * do not carry over to the caller.
 */
#include "bpview/statistics_painter.h"

#include <QFontMetrics>
#include <QPainter>

#include "bpview/bp_colours.h"
#include "bpview/chart_text.h"
#include "widgets/pictures.h"

namespace halvaro::bpview {

// For the panel's 709 x 394 table, the right edge is 708 and the four columns share 239 pixels
// from x 469. The BP band runs from y 32 down 157 pixels to 189, where the pulse band starts and
// runs its default 98 pixels to 287.
StatisticsChartGeometry StatisticsChartGeometry::Screen(int width, int height) {
    StatisticsChartGeometry g;
    g.right = width - 1;
    g.columnsWidth = width - 470;
    g.bpHeight = height - 237;
    g.pulseTop = height - 205;
    g.labelFont = ChartFont(11);
    g.valueFont = ChartFont(11);
    return g;
}

// bpMax maps to bpTop and 40 maps to bpTop + bpHeight. With bpMax 200, bpHeight 157 and bpTop 32,
// the value 120 lands near 80 * 157 / 160 + 32, about y 110.
double StatisticsPainter::YBp(int v) const {
    return (stats_.bpMax - v) * g_.bpHeight / (stats_.bpMax - 40) + g_.bpTop;
}

// The same linear mapping for pulse: pulseMax sits at pulseTop and pulseFloor at the bottom edge
// of the pulse band.
double StatisticsPainter::YPulse(int v) const {
    return g_.pulseHeight * (stats_.pulseMax - v) / (stats_.pulseMax - g_.pulseFloor) + g_.pulseTop;
}

void StatisticsPainter::Paint(QPainter& p, bool background) const {
    p.save();
    if (background) p.drawPixmap(0, 0, widgets::LoadPicture(widgets::Picture::bp_view2_bg));
    const QFontMetrics labelMetrics(g_.labelFont, p.device());
    const QPen grid(QColor::fromRgba(kGridColour), g_.lineWidth);
    const QPen axis(QColor::fromRgba(kAxisColour), g_.lineWidth);
    const QPen tick(QColor::fromRgba(g_.tickColour), g_.lineWidth);
    // The box is 60 text heights wide and ends at labelRight, so right alignment puts every number
    // flush against that edge whatever its length.
    const auto label = [&](double y, int value, bool pulse) {
        p.setFont(g_.labelFont);
        p.setPen(QColor::fromRgba(kAxisColour));
        const int textHeight = labelMetrics.height();
        const bool top = pulse && g_.pulseLabelsTopAligned;
        const double boxHeight = g_.labelBoxHeight > 0 ? g_.labelBoxHeight : textHeight;
        p.drawText(
            QRectF(g_.labelRight - 60 * textHeight, y - textHeight / 2, 60 * textHeight, boxHeight),
            Qt::AlignRight | (top ? Qt::AlignTop : Qt::AlignVCenter) | Qt::TextDontClip,
            QString::number(value));
    };
    const auto line = [&](double y) {
        p.setPen(grid);
        p.drawLine(QLineF(g_.left, y, g_.right, y));
        p.setPen(tick);
        p.drawLine(QLineF(g_.left, y, g_.left - g_.tickLength, y));
    };

    // There is one grid step per 20 units. bpMax 200 gives 8 steps and labels 200 down to 60, with
    // lines only at the seven inner steps. The value 40 is left to the pulse band, and a bpMax
    // under 60 draws no steps.
    const int nBp = (stats_.bpMax - 40) / 20;
    for (int i = 0; i < nBp; ++i) {
        const int y = static_cast<int>(static_cast<double>(g_.bpHeight) * i / nBp + g_.bpTop);
        if (i > 0) line(y);
        label(y, (stats_.bpMax - 40) / nBp * (nBp - i) + 40, false);
    }
    const int floor = g_.pulseFloor;
    const int nPulse = (stats_.pulseMax - floor) / 20;
    // Starting at 1 leaves the pulse band's top, shared with the BP band's bottom, unlabelled.
    // pulseFloorLine adds the last step, so pulseMax 120 over floor 40 gives 100, 80, 60 and 40.
    for (int i = 1; i < nPulse || (g_.pulseFloorLine && i == nPulse); ++i) {
        const int y =
            static_cast<int>(static_cast<double>(g_.pulseHeight) * i / nPulse + g_.pulseTop);
        line(y);
        label(y, (stats_.pulseMax - floor) / nPulse * (nPulse - i) + floor, true);
    }

    const QFontMetrics valueMetrics(g_.valueFont, p.device());
    const int textHeight = valueMetrics.height();
    p.setFont(g_.valueFont);
    const int plotWidth = g_.columnsWidth;
    for (int period = 0; period < bp::kDayPeriodCount; ++period) {
        const auto& s = stats_.periods[static_cast<std::size_t>(period)];
        const int sys = s[bp::kSystolic].average, dia = s[bp::kDiastolic].average,
                  pulse = s[bp::kPulse].average;
        // A DIA average under 40 counts as a period without readings, and its column stays blank.
        if (dia < 40) continue;
        const double columnLeft = period * plotWidth / 4 + g_.left;
        const double columnRight = (period + 1) * plotWidth / 4 + g_.left;
        // Columns are whole-unit quarters of the width. With 239 pixels, period 1 starts at 469 +
        // 59 and its centre is 469 + 59 + 29 = 557.
        const double centre = static_cast<int>(period * plotWidth / 4 + plotWidth / 8 + g_.left);
        const QColor colour = QColor::fromRgba(kPeriodColours[static_cast<std::size_t>(period)]);
        const double barTop = YBp(sys), barBottom = YBp(dia);
        p.fillRect(QRectF(centre + g_.barLeft, barTop, g_.barWidth, barBottom - barTop), colour);
        const double columnWidth = columnRight - columnLeft;
        p.setPen(axis);
        p.drawText(QRectF(columnLeft, barTop - g_.valueGap - textHeight, columnWidth, textHeight),
                   Qt::AlignCenter | Qt::TextDontClip, QString::number(sys));
        p.drawText(QRectF(columnLeft, barBottom + g_.valueGap, columnWidth, textHeight),
                   Qt::AlignCenter | Qt::TextDontClip, QString::number(dia));
        if (pulse >= g_.pulseFloor) {
            const double y = YPulse(pulse);
            // barLeft is negative, so this centres the square on the pulse value just as the bar
            // is centred on the column.
            const double squareTop = y + g_.barLeft;
            p.fillRect(QRectF(centre + g_.barLeft, squareTop, g_.barWidth, g_.barWidth), colour);
            p.drawText(
                QRectF(columnLeft, squareTop - g_.valueGap - textHeight, columnWidth, textHeight),
                Qt::AlignCenter | Qt::TextDontClip, QString::number(pulse));
        }
    }
    p.restore();
}

}  // namespace halvaro::bpview
