// The trend chart's figures: per column (a day, or a calendar month in the
// year view) and per period the average SYS, DIA and pulse; the axis maxima
// and labels; and, for a chart of a given size, where each dot goes and the
// hit table that maps the mouse back to a column and period.
//
// All averages are single-precision like the daily averages they come from;
// the year view weights each day's average by its number of readings.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "bp/bp_range.h"
#include "bp/day_cache.h"

namespace halvaro::bp {

struct TrendCell {
    float systolic = 0;  // 0: no reading
    float diastolic = 0;
    float pulse = 0;
    std::int32_t count = 0;
};

struct TrendColumn {
    Date date;  // the day, or the first day of the month in the year view
    std::array<TrendCell, kDayPeriodCount> periods;
};

// Axes start at 200 mmHg and 140 per minute and grow in steps of 20.
struct TrendAxis {
    int bpMax = 200;
    int pulseMax = 140;
    std::vector<int> bpLabels;     // top to bottom: 200, 180, ... 60
    std::vector<int> pulseLabels;  // top to bottom: 120, 100, ... 40
};

// 200, or (largest + 5) / 20 * 20 + 20 when the largest value exceeds 200;
// the same with 140 for pulse.
int BpAxisMaximum(int largestSystolic);
int PulseAxisMaximum(int largestPulse);
TrendAxis MakeTrendAxis(int bpMax, int pulseMax);

struct TrendResult {
    RangeMode mode = RangeMode::Month;
    Date date;                         // the calendar date the view was drawn from
    std::vector<TrendColumn> columns;  // 7, 30 or 12
    TrendAxis axis;
};

// Axis maxima count every period, shown or not.
TrendResult ComputeTrend(BpDayCache& cache, RangeMode mode, Date date);

// A month boundary (week and month views: before the column of a month's
// first day, labelled with that month) or a year boundary (year view: after
// December, labelled with the next year). `boundary` s stands between
// columns s - 1 and s, for s = 1 .. columns - 1.
struct TrendSeparator {
    int boundary = 0;
    bool yearMark = false;
    Date newMonth;    // week and month views
    int newYear = 0;  // year view
};
std::vector<TrendSeparator> TrendSeparators(RangeMode mode, Date date);

// Columns, marker radius K, pulse-dot offset Q and tooltip shift of a range.
struct TrendRangeGeometry {
    int columns;
    int markerRadius;
    int pulseDotOffset;
    int tooltipShift;
};
TrendRangeGeometry GeometryOf(RangeMode mode);

// One drawn column-period of a chart W x H pixels.
struct TrendDot {
    int column = 0;
    int period = 0;
    float x = 0;  // the dots' left reference
    int ySystolic = 0;
    int yDiastolic = 0;
    std::optional<int> yPulse;  // no pulse point when the pulse average is 0
};

inline constexpr int kTrendSlotCount = 30 * kDayPeriodCount;
// Where the pointer finds a column-period: the box around its SYS and DIA
// dots and the bar between them, and the box around its pulse dot.
struct TrendHitSlot {
    bool used = false;
    int left = 0, top = 0, right = 0, bottom = 0;  // SYS dot's top to DIA dot's bottom
    int systolic = 0, diastolic = 0;
    int pulse = 0;  // 0: no pulse dot
    int pulseLeft = 0, pulseTop = 0, pulseRight = 0, pulseBottom = 0;
};

struct TrendLayout {
    int width = 0, height = 0;
    std::vector<TrendDot> dots;  // column order, then period order
    std::array<TrendHitSlot, kTrendSlotCount> hits{};
};

// Where a chart's plot lies, in the units of its drawing (pixels of the
// panel's bitmap, or dots of a printed page). A dot of column k and period
// p stands at x = plotWidth k / N + left + dotShift + ((p plotWidth) / N) / 4
// (the period offset in whole units); a value v of the BP band at
// y = bpTop + bpHeight (B - v) / (B - 40), of the pulse band at
// y = pulseTop + pulseHeight (P - v) / (P - 20), both truncated.
struct TrendFrame {
    float left = 53;
    float plotWidth = 0;
    float dotShift = 2;
    float bpTop = 10, bpHeight = 0;
    float pulseTop = 0, pulseHeight = 180;
    float markerRadius = 0;    // K: the radius of a dot's hit area
    float pulseDotOffset = 0;  // Q: the pulse dot's offset up and left
};
// The panel's frame for a chart W x H pixels.
TrendFrame ScreenTrendFrame(RangeMode mode, int width, int height);

// Dots of the shown periods whose SYS and DIA averages are both non-zero.
TrendLayout LayoutTrend(const TrendResult& trend, const PeriodFilter& shown, int width, int height);
TrendLayout LayoutTrend(const TrendResult& trend, const PeriodFilter& shown,
                        const TrendFrame& frame);

// The first slot one of whose boxes holds the point; -2 for none.
int HitSlotAt(const TrendLayout& layout, int x, int y);

// What a click on a slot opens: the averages of one day (week, month) or of
// one calendar month (year) and one period.
struct AveragesTarget {
    RangeMode mode;
    Date date;
    int period;
};
AveragesTarget AveragesTargetOfSlot(RangeMode mode, Date date, int slot);

}  // namespace halvaro::bp
