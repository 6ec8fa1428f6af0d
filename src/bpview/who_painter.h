// The WHO panel's charts drawn onto a given painter in the W x H box of
// the panel's picture: the ring of the class percentages (slices from -45
// degrees, clockwise, 4 degrees apart) and the bars of the class counts.
#pragma once

#include "bp/who_distribution.h"

class QPainter;

namespace halvaro::bpview {

class WhoPainter {
public:
    WhoPainter(const bp::WhoDistribution& who, int width, int height)
        : who_(who), width_(width), height_(height) {}

    void Paint(QPainter& p, bool background = true) const;
    void DrawRing(QPainter& p) const;
    void DrawBars(QPainter& p) const;

private:
    const bp::WhoDistribution& who_;
    int width_, height_;
};

}  // namespace halvaro::bpview
