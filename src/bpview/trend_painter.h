// The trend chart drawn onto a given painter, in a W x H box of the
// painter's units (pixels of the panel's bitmap, or millimetre-scaled on a
// printed page): background, axes with grid and labels, the day or month
// labels, month and year separators, SYS and DIA dots per period, the pulse
// line and its dots.
#pragma once

#include <QString>

#include <array>

#include "bp/trend.h"

class QPainter;

namespace halvaro::bpview {

struct TrendTexts {
    std::array<QString, 12> monthAbbreviations;  // "JAN" .. "DEC"
    std::array<QString, 12> monthNames;          // "January" .. "December"
    QString emptyRange;                          // shown when no dot is drawn
};

class TrendPainter {
public:
    TrendPainter(const bp::TrendResult& trend, const bp::TrendLayout& layout,
                 const TrendTexts& texts)
        : trend_(trend), layout_(layout), texts_(texts) {}

    // Everything; `background` false leaves out the panel's picture.
    void Paint(QPainter& p, bool background = true) const;
    void DrawTrendAxes(QPainter& p, int bpMax, int pulseMax) const;

private:
    void DrawColumnLabels(QPainter& p) const;
    void DrawSeparators(QPainter& p) const;
    void DrawDots(QPainter& p) const;
    float ColumnX(int s) const;

    const bp::TrendResult& trend_;
    const bp::TrendLayout& layout_;
    const TrendTexts& texts_;
};

}  // namespace halvaro::bpview
