// The statistics panel's bar chart drawn onto a given painter in the W x H
// box of the panel's table picture: the background, the BP and pulse bands
// with grid and labels, and per period a bar from the average DIA to the
// average SYS, a square at the average pulse and the three values.
#pragma once

#include <QString>

#include "bp/statistics.h"

class QPainter;

namespace halvaro::bpview {

class StatisticsPainter {
public:
    StatisticsPainter(const bp::StatisticsResult& stats, int width, int height)
        : stats_(stats), width_(width), height_(height) {}

    void Paint(QPainter& p, bool background = true) const;

private:
    int YBp(int value) const;
    int YPulse(int value) const;

    const bp::StatisticsResult& stats_;
    int width_, height_;
};

}  // namespace halvaro::bpview
