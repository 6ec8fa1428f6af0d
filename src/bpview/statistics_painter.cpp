#include "bpview/statistics_painter.h"

#include <QFontMetrics>
#include <QPainter>

#include "bpview/bp_colours.h"
#include "bpview/chart_text.h"
#include "widgets/pictures.h"

namespace halvaro::bpview {

namespace {
constexpr int kChartLeft = 469;
constexpr int kLabelRight = 461;
}  // namespace

int StatisticsPainter::YBp(int v) const {
    return (stats_.bpMax - v) * (height_ - 237) / (stats_.bpMax - 40) + 32;
}

int StatisticsPainter::YPulse(int v) const {
    return 98 * (stats_.pulseMax - v) / (stats_.pulseMax - 40) + height_ - 205;
}

void StatisticsPainter::Paint(QPainter& p, bool background) const {
    p.save();
    if (background) p.drawPixmap(0, 0, widgets::LoadPicture(widgets::Picture::bp_view2_bg));
    const int w = width_, h = height_;
    const QFont font = ChartFont(11);
    const QFontMetrics metrics(font);
    const int textHeight = metrics.height();
    p.setFont(font);
    const QPen grid(QColor::fromRgba(kGridColour), 1);
    const QPen axis(QColor::fromRgba(kAxisColour), 1);
    const auto label = [&](int y, int value, Qt::Alignment vertical) {
        p.setPen(axis);
        p.drawText(QRectF(kLabelRight - 60, y - textHeight / 2, 60, 20), Qt::AlignRight | vertical,
                   QString::number(value));
    };

    const int nBp = (stats_.bpMax - 40) / 20;
    for (int i = 0; i < nBp; ++i) {
        const int y = static_cast<int>(static_cast<double>(h - 237) * i / nBp + 32);
        if (i > 0) {
            p.setPen(grid);
            p.drawLine(kChartLeft, y, w - 1, y);
            p.setPen(axis);
            p.drawLine(kChartLeft, y, kChartLeft - 3, y);
        }
        label(y, (stats_.bpMax - 40) / nBp * (nBp - i) + 40, Qt::AlignVCenter);
    }
    const int nPulse = (stats_.pulseMax - 40) / 20;
    for (int i = 1; i <= nPulse; ++i) {
        const int y = static_cast<int>(98.0 * i / nPulse + (h - 205));
        p.setPen(grid);
        p.drawLine(kChartLeft, y, w - 1, y);
        p.setPen(axis);
        p.drawLine(kChartLeft, y, kChartLeft - 3, y);
        label(y, (stats_.pulseMax - 40) / nPulse * (nPulse - i) + 40, Qt::AlignTop);
    }

    const int plotWidth = w - 470;
    for (int period = 0; period < bp::kDayPeriodCount; ++period) {
        const auto& s = stats_.periods[static_cast<std::size_t>(period)];
        const int sys = s[bp::kSystolic].average, dia = s[bp::kDiastolic].average,
                  pulse = s[bp::kPulse].average;
        if (dia < 40) continue;
        const int columnLeft = period * plotWidth / 4 + kChartLeft;
        const int columnRight = (period + 1) * plotWidth / 4 + kChartLeft;
        const int o = period * plotWidth / 4 + plotWidth / 8;
        const QColor colour = QColor::fromRgba(kPeriodColours[static_cast<std::size_t>(period)]);
        const int barTop = YBp(sys), barBottom = YBp(dia);
        p.fillRect(QRect(QPoint(o + 464, barTop), QPoint(o + 473, barBottom - 1)), colour);
        const QRectF column(columnLeft, 0, columnRight - columnLeft, 0);
        p.setPen(axis);
        p.drawText(QRectF(column.left(), barTop - 4 - textHeight, column.width(), textHeight),
                   Qt::AlignCenter, QString::number(sys));
        p.drawText(QRectF(column.left(), barBottom + 4, column.width(), textHeight),
                   Qt::AlignCenter, QString::number(dia));
        if (pulse >= 40) {
            const int y = YPulse(pulse);
            p.fillRect(QRect(o + 464, y - 5, 10, 10), colour);
            p.drawText(QRectF(column.left(), y - 5 - 4 - textHeight, column.width(), textHeight),
                       Qt::AlignCenter, QString::number(pulse));
        }
    }
    p.restore();
}

}  // namespace halvaro::bpview
