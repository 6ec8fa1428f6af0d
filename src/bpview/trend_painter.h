// The trend chart drawn onto a given painter: background, axes with grid
// and labels, the day or month labels, month and year separators, SYS and
// DIA dots per period, the pulse line and its dots. Where everything goes
// and how thick and large it is comes from a TrendChartGeometry: the
// panel's, in pixels of its bitmap, or a printed page's, in its dots.
#pragma once

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QString>

#include <array>
#include <optional>

#include "bp/trend.h"

class QPainter;

namespace halvaro::bpview {

struct TrendTexts {
    std::array<QString, 12> monthAbbreviations;  // "JAN" .. "DEC"
    std::array<QString, 12> monthNames;          // "January" .. "December"
    QString emptyRange;                          // shown when no dot is drawn
};

struct TrendChartGeometry {
    bp::TrendFrame frame;       // the plot and its two bands
    double bpGridRight = 0;     // where the BP band's grid lines end
    double pulseGridRight = 0;  // and the pulse band's
    double tickLength = 4;      // value ticks, left of the plot
    double lineWidth = 1;       // grid lines and ticks
    QRgb tickColour = 0xFF000000;
    QFont axisFont;  // value and column labels
    double labelOpacity = 1;
    // Value labels: the panel centres each on x = left - text width; a page
    // right-aligns them to this edge and centres the pulse ones vertically.
    std::optional<double> labelRight;
    double columnShift = 1;  // column boundaries: plotWidth s / N + left + shift
    double columnLabelTop = 0;
    double columnTickLength = 4;
    // Separators: the dashed line from the plot's top to the pulse band's
    // bottom, the triangle and the label, relative to the boundary's x and
    // the plot's top.
    double separatorWidth = 1;
    std::array<QPointF, 3> separatorTriangle{QPointF(7, 15), QPointF(7, 23), QPointF(11, 19)};
    QPointF separatorLabel{16, 12};
    QFont separatorFont;
    std::optional<QRgb> separatorLabelColour;  // else the line's colour, darker
    double separatorLabelOpacity = 1;
    bool separatorAtRightEnd = false;  // also after a last column that ends a month
    double markerRadius = 0;           // K
    double pulseDotOffset = 0;         // Q
    double pulseLineWidth = 1;
    double frameWidth = 0;      // > 0: each band outlined
    bool showEmptyText = true;  // "no measurements" over an empty chart

    // The panel's chart of W x H pixels.
    static TrendChartGeometry Screen(bp::RangeMode mode, int width, int height);
};

class TrendPainter {
public:
    TrendPainter(const bp::TrendResult& trend, const bp::TrendLayout& layout,
                 const TrendTexts& texts)
        : TrendPainter(trend, layout, texts,
                       TrendChartGeometry::Screen(trend.mode, layout.width, layout.height)) {}
    TrendPainter(const bp::TrendResult& trend, const bp::TrendLayout& layout,
                 const TrendTexts& texts, const TrendChartGeometry& geometry)
        : trend_(trend), layout_(layout), texts_(texts), g_(geometry) {}

    // Everything; `background` false leaves out the panel's picture.
    void Paint(QPainter& p, bool background = true) const;
    void DrawTrendAxes(QPainter& p, int bpMax, int pulseMax) const;

private:
    // The chart's background bands, at the chart's size.
    void DrawBands(QPainter& p) const;
    void DrawFrames(QPainter& p) const;
    void DrawColumnLabels(QPainter& p) const;
    void DrawSeparators(QPainter& p) const;
    void DrawDots(QPainter& p) const;
    double ColumnX(int s) const;
    double BandsBottom() const { return g_.frame.pulseTop + g_.frame.pulseHeight; }

    const bp::TrendResult& trend_;
    const bp::TrendLayout& layout_;
    const TrendTexts& texts_;
    TrendChartGeometry g_;
};

}  // namespace halvaro::bpview
