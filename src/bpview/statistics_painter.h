// The bar chart of the period averages drawn onto a given painter: the BP
// and pulse bands with grid and labels, and per period a bar from the
// average DIA to the average SYS, a square at the average pulse and the
// three values. Where everything goes comes from a StatisticsChartGeometry:
// the statistics panel's, in pixels of its table picture, or a printed
// page's, in its dots.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include "bp/statistics.h"

class QPainter;

namespace halvaro::bpview {

struct StatisticsChartGeometry {
    double left = 469;     // the plot's left edge; columns start here
    double right = 0;      // where grid lines end
    int columnsWidth = 0;  // split into four period columns (whole units)
    double bpTop = 32;     // the BP band: value B at its top, 40 at its bottom
    int bpHeight = 0;
    double pulseTop = 0;  // the pulse band: value P at its top, pulseFloor at its bottom
    int pulseHeight = 98;
    int pulseFloor = 40;
    bool pulseFloorLine = true;  // a grid line and label at pulseFloor too
    double labelRight = 461;     // value labels end here
    bool pulseLabelsTopAligned = true;
    double labelBoxHeight = 20;  // 0: the text's height
    double tickLength = 3;
    QRgb tickColour = 0xFF000000;
    double lineWidth = 1;
    QFont labelFont;      // axis values
    QFont valueFont;      // the averages at the bars
    double barLeft = -5;  // bar and pulse square, from the column's centre
    double barWidth = 10;
    double valueGap = 4;  // between a bar or square and its value

    // The panel's chart in its table picture of W x H pixels.
    static StatisticsChartGeometry Screen(int width, int height);
};

class StatisticsPainter {
public:
    StatisticsPainter(const bp::StatisticsResult& stats, int width, int height)
        : StatisticsPainter(stats, StatisticsChartGeometry::Screen(width, height)) {}
    StatisticsPainter(const bp::StatisticsResult& stats, const StatisticsChartGeometry& geometry)
        : stats_(stats), g_(geometry) {}

    void Paint(QPainter& p, bool background = true) const;

private:
    double YBp(int value) const;
    double YPulse(int value) const;

    const bp::StatisticsResult& stats_;
    StatisticsChartGeometry g_;
};

}  // namespace halvaro::bpview
