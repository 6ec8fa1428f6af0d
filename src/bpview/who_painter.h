// The WHO panel's charts drawn onto a given painter in the W x H box of
// the panel's picture: the ring of the class percentages (slices from -45
// degrees, clockwise, 4 degrees apart) and the bars of the class counts.
// The ring's place and size come from a RingGeometry, so that a printed
// page draws the same ring in its own dots.
#pragma once

#include <QPointF>

#include "bp/who_distribution.h"

class QPainter;

namespace halvaro::bpview {

struct RingGeometry {
    QPointF centre{179, 120};
    qreal outerRadius = 75;
    qreal innerRadius = 38;
};

class WhoPainter {
public:
    WhoPainter(const bp::WhoDistribution& who, int width, int height, RingGeometry ring = {})
        : who_(who), width_(width), height_(height), ring_(ring) {}

    void Paint(QPainter& p, bool background = true) const;
    void DrawRing(QPainter& p) const;
    void DrawBars(QPainter& p) const;

private:
    const bp::WhoDistribution& who_;
    int width_, height_;
    RingGeometry ring_;
};

}  // namespace halvaro::bpview
