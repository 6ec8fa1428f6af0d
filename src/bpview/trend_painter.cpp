#include "bpview/trend_painter.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include "bpview/bp_colours.h"
#include "bpview/chart_text.h"
#include "widgets/pictures.h"

namespace halvaro::bpview {

namespace {

constexpr int kLeft = 53;  // the plot's left edge

void FillCircle(QPainter& p, QPointF centre, qreal radius, QRgb colour) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(colour));
    p.drawEllipse(centre, radius, radius);
}

}  // namespace

void DrawEmptyRangeText(QPainter& p, const QRectF& area, const QString& text) {
    p.setFont(ChartFont(15));
    p.setPen(QColor::fromRgba(kCalmTextColour));
    p.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, text);
}

float TrendPainter::ColumnX(int s) const {
    const int n = static_cast<int>(trend_.columns.size());
    return static_cast<float>(layout_.width - 80) * static_cast<float>(s) / static_cast<float>(n) +
           54.0f;
}

void TrendPainter::Paint(QPainter& p, bool background) const {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    if (background) p.drawPixmap(0, 0, widgets::LoadPicture(widgets::Picture::bp_view1_bg));
    if (layout_.dots.empty()) {
        DrawEmptyRangeText(p, QRectF(kLeft, 10, layout_.width - 80, layout_.height - 43),
                           texts_.emptyRange);
        p.restore();
        return;
    }
    DrawTrendAxes(p, trend_.axis.bpMax, trend_.axis.pulseMax);
    DrawColumnLabels(p);
    DrawSeparators(p);
    DrawDots(p);
    p.restore();
}

void TrendPainter::DrawTrendAxes(QPainter& p, int bpMax, int pulseMax) const {
    const int w = layout_.width, h = layout_.height;
    const QFont font = ChartFont(11);
    const QFontMetrics metrics(font);
    const int textHeight = metrics.height();
    p.setFont(font);
    const QPen grid(QColor::fromRgba(kGridColour), 1);
    const QPen axis(QColor::fromRgba(kAxisColour), 1);
    const auto label = [&](int y, int value, Qt::Alignment vertical) {
        const QString text = QString::number(value);
        const int width = metrics.horizontalAdvance(text);
        p.setPen(axis);
        p.drawText(QRectF(kLeft - width - 20, y - textHeight / 2, 40, 20),
                   Qt::AlignHCenter | vertical, text);
    };
    const bool antialias = p.testRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::Antialiasing, false);

    const int nBp = (bpMax - 40) / 20;
    for (int i = 0; i < nBp; ++i) {
        const int y = static_cast<int>(static_cast<double>(h - 223) * i / nBp + 10);
        if (i > 0) {
            p.setPen(grid);
            p.drawLine(kLeft, y, w - 28, y);
            p.setPen(axis);
            p.drawLine(kLeft, y, kLeft - 4, y);
        }
        label(y, (bpMax - 40) / nBp * (nBp - i) + 40, Qt::AlignVCenter);
    }
    const int nPulse = (pulseMax - 20) / 20;
    for (int j = 1; j < nPulse; ++j) {
        const int y = static_cast<int>(180.0 * j / nPulse + (h - 213));
        p.setPen(grid);
        p.drawLine(kLeft, y, w - 27, y);
        p.setPen(axis);
        p.drawLine(kLeft, y, kLeft - 4, y);
        label(y, (pulseMax - 20) / nPulse * (nPulse - j) + 20, Qt::AlignTop);
    }
    p.setRenderHint(QPainter::Antialiasing, antialias);
}

void TrendPainter::DrawColumnLabels(QPainter& p) const {
    const int n = static_cast<int>(trend_.columns.size());
    const int h = layout_.height;
    const float halfColumn = static_cast<float>(layout_.width - 80) / static_cast<float>(2 * n);
    p.setFont(ChartFont(11));
    p.setPen(QColor::fromRgba(kAxisColour));
    const bool year = trend_.mode == bp::RangeMode::Year;
    const int firstMonth = static_cast<int>(static_cast<unsigned>(trend_.date.month()));
    for (int s = 1; s <= n; ++s) {
        const float x = ColumnX(s);
        const auto& column = trend_.columns[static_cast<std::size_t>(s - 1)];
        const QString text =
            year ? texts_.monthAbbreviations[static_cast<std::size_t>((firstMonth + s - 2) % 12)]
                 : QString::number(static_cast<unsigned>(column.date.day()));
        p.drawText(QRectF(x - halfColumn - 30, h - 28, 60, 20), Qt::AlignHCenter | Qt::AlignTop,
                   text);
        if (s < n) p.drawLine(QPointF(x, h - 33), QPointF(x, h - 29));
    }
}

void TrendPainter::DrawSeparators(QPainter& p) const {
    const int h = layout_.height;
    const QColor colour = QColor::fromRgba(kSeparatorColour);
    p.setFont(ChartFont(11));
    for (const bp::TrendSeparator& s : bp::TrendSeparators(trend_.mode, trend_.date)) {
        const float x = ColumnX(s.boundary);
        p.setPen(QPen(colour, 1, Qt::DashLine));
        p.drawLine(QPointF(x, 10), QPointF(x, h - 33));
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        const QPointF triangle[] = {{x + 7, 25}, {x + 7, 33}, {x + 11, 29}};
        p.drawPolygon(triangle, 3);
        const QString text = s.yearMark
                                 ? QString::number(s.newYear)
                                 : texts_.monthNames[static_cast<unsigned>(s.newMonth.month()) - 1];
        // A darker grey than the line so the month name stays readable.
        p.setPen(colour.darker(150));
        p.drawText(QRectF(x + 16, 22, 200, 20), Qt::AlignLeft | Qt::AlignTop, text);
    }
}

void TrendPainter::DrawDots(QPainter& p) const {
    const int k = bp::GeometryOf(trend_.mode).markerRadius;
    const int q = bp::GeometryOf(trend_.mode).pulseDotOffset;
    QPainterPath pulse;
    for (const bp::TrendDot& dot : layout_.dots) {
        const QRgb colour = kPeriodColours[static_cast<std::size_t>(dot.period)];
        const qreal x = static_cast<int>(dot.x);
        FillCircle(p, {x, static_cast<qreal>(dot.ySystolic)}, k, colour);
        FillCircle(p, {x, static_cast<qreal>(dot.yDiastolic)}, k, colour);
        if (!dot.yPulse) continue;
        const QPointF point(dot.x + static_cast<float>(k / 2), *dot.yPulse);
        if (pulse.elementCount() == 0)
            pulse.moveTo(point);
        else
            pulse.lineTo(point);
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor::fromRgba(kPulseLineColour), 1));
    p.drawPath(pulse);
    for (const bp::TrendDot& dot : layout_.dots) {
        if (!dot.yPulse) continue;
        FillCircle(p, {dot.x + static_cast<float>(k / 2 - q), static_cast<qreal>(*dot.yPulse - q)},
                   k, kPeriodColours[static_cast<std::size_t>(dot.period)]);
    }
}

}  // namespace halvaro::bpview
