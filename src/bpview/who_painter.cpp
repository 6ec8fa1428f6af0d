/*
 * Draws the WHO charts. Paint may lay down the panel's picture first, then the ring and the bars,
 * all inside save and restore so the caller's painter settings are left as they were. DrawRing
 * gives every class with a nonzero percentage a slice and then punches out the centre with a white
 * disc. DrawBars scales each class count against the largest.
 */
#include "bpview/who_painter.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "bpview/bp_colours.h"
#include "widgets/pictures.h"

namespace halvaro::bpview {

void WhoPainter::Paint(QPainter& p, bool background) const {
    p.save();
    if (background) p.drawPixmap(0, 0, widgets::LoadPicture(widgets::Picture::bp_view3_bg));
    DrawRing(p);
    DrawBars(p);
    p.restore();
}

void WhoPainter::DrawRing(QPainter& p) const {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    const int used = static_cast<int>(std::count_if(
        who_.percentages.begin(), who_.percentages.end(), [](int q) { return q > 0; }));
    // Angles grow clockwise on screen; Qt's grow counter-clockwise.
    double angle = -45;
    const QPointF centre = ring_.centre;
    const qreal radius = ring_.outerRadius;
    const QRectF outer(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    for (std::size_t c = 0; c < bp::kWhoClassCount; ++c) {
        const int q = who_.percentages[c];
        if (q == 0) continue;
        // The gaps are taken out before sharing: with two classes at 50% each, share is 178, each
        // slice sweeps 176 degrees, and the slices are 4 degrees apart, 360 in all.
        const double share = (360.0 - 2 * used) * q / 100.0;
        QPainterPath slice(centre);
        // Both angles are negated because Qt's angles grow counter-clockwise; each slice starts 2
        // degrees after angle.
        slice.arcTo(outer, -(angle + 2), -(share - 2));
        slice.closeSubpath();
        p.setBrush(QColor::fromRgba(kWhoChartColours[c]));
        p.drawPath(slice);
        angle += share + 2;
    }
    p.setBrush(Qt::white);
    p.drawEllipse(centre, ring_.innerRadius, ring_.innerRadius);
    p.restore();
}

void WhoPainter::DrawBars(QPainter& p) const {
    const int h = height_;
    p.fillRect(QRect(421, h - 189, 231, 2), QColor::fromRgba(0xFFDDDDDD));
    const int largest = *std::max_element(who_.counts.begin(), who_.counts.end());
    if (largest <= 0) return;
    for (int k = 0; k < bp::kWhoClassCount; ++k) {
        const int count = who_.counts[static_cast<std::size_t>(k)];
        // The largest count reaches y 50, and a count of 0 gives h - 188, which is skipped below;
        // each bar is 22 pixels wide, 33 apart, and ends on the grey baseline at h - 189.
        const int top = (largest - count) * (h - 238) / largest + 50;
        if (top >= h - 188) continue;
        p.fillRect(QRect(QPoint(442 + 33 * k, top), QPoint(463 + 33 * k, h - 189)),
                   QColor::fromRgba(kWhoChartColours[static_cast<std::size_t>(k)]));
    }
}

}  // namespace halvaro::bpview
