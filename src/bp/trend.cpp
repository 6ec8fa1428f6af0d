/*
 * Builds the trend chart in three steps. ComputeTrend fills one column per day, or per calendar
 * month in the year view, and derives the axes. LayoutTrend turns a result and a frame into dot
 * positions and a hit table indexed column * 4 + period. HitSlotAt and AveragesTargetOfSlot then
 * map a pointer position back to a slot, and the slot to the averages it opens.
 */
#include "bp/trend.h"

#include <algorithm>
#include <cmath>

namespace halvaro::bp {

using namespace std::chrono;

int BpAxisMaximum(int largestSystolic) {
    // Example: a largest systolic of 213 gives 218 / 20 * 20 + 20 = 220, and 230 gives 240;
    // anything up to 200 keeps 200.
    return largestSystolic > 200 ? (largestSystolic + 5) / 20 * 20 + 20 : 200;
}

int PulseAxisMaximum(int largestPulse) {
    return largestPulse > 140 ? (largestPulse + 5) / 20 * 20 + 20 : 140;
}

TrendAxis MakeTrendAxis(int bpMax, int pulseMax) {
    TrendAxis axis;
    axis.bpMax = bpMax;
    axis.pulseMax = pulseMax;
    // With bpMax 200, nBp is 8 and the labels run 200, 180 ... 60; the band's bottom value of 40
    // gets no label.
    const int nBp = (bpMax - 40) / 20;
    for (int i = 0; i < nBp; ++i) axis.bpLabels.push_back((bpMax - 40) / nBp * (nBp - i) + 40);
    const int nPulse = (pulseMax - 20) / 20;
    // Starting at j = 1 leaves out the top value: for 140, nPulse is 6 and the labels run 120, 100
    // ... 40.
    for (int j = 1; j < nPulse; ++j)
        axis.pulseLabels.push_back((pulseMax - 20) / nPulse * (nPulse - j) + 20);
    return axis;
}

TrendRangeGeometry GeometryOf(RangeMode mode) {
    // Indexed by the mode's enumerator value, so the rows must stay in the enumerators' order;
    // each row gives columns, K, Q and tooltip shift.
    static constexpr TrendRangeGeometry kGeometry[] = {{7, 7, 3, 4}, {30, 3, 1, 2}, {12, 5, 3, 3}};
    return kGeometry[static_cast<int>(mode)];
}

namespace {

// Twelve calendar months from the first of the date's month: each day's
// averages weighted by its count.
std::vector<TrendColumn> YearColumns(BpDayCache& cache, Date date) {
    const Date start = RangeStart(RangeMode::Year, date);
    const auto days = LoadDailyPeriodAverages(cache, start, RangeDayCount(RangeMode::Year, start));
    struct Sum {
        float value = 0;
        float count = 0;
    };
    std::array<std::array<std::array<Sum, 3>, kDayPeriodCount>, 12> sums{};
    const int startMonth = static_cast<int>(static_cast<unsigned>(start.month()));
    sys_days day = sys_days(start);
    for (const auto& dayAverages : days) {
        const int month = static_cast<int>(static_cast<unsigned>(Date(day).month()));
        // Months count from the start month: with a March start, a January day lands in slot (1 -
        // 3 + 12) % 12 = 10.
        auto& monthSums = sums[static_cast<std::size_t>((month - startMonth + 12) % 12)];
        for (std::size_t p = 0; p < kDayPeriodCount; ++p) {
            const records::PeriodAverage& a = dayAverages[p];
            const float values[3] = {a.systolic, a.diastolic, a.pulse};
            const std::int32_t counts[3] = {a.systolicCount, a.diastolicCount, a.pulseCount};
            for (std::size_t q = 0; q < 3; ++q) {
                // Zero values are skipped so empty days do not dilute a month. Example: 120 over 2
                // readings and 130 over 3 give (240 + 390) / 5 = 126.
                if (!(values[q] > 0)) continue;
                monthSums[p][q].value += values[q] * static_cast<float>(counts[q]);
                monthSums[p][q].count += static_cast<float>(counts[q]);
            }
        }
        day += std::chrono::days{1};
    }
    std::vector<TrendColumn> columns(12);
    for (std::size_t m = 0; m < 12; ++m) {
        columns[m].date = AddMonths(start, static_cast<int>(m));
        for (std::size_t p = 0; p < kDayPeriodCount; ++p) {
            TrendCell& cell = columns[m].periods[p];
            float* targets[3] = {&cell.systolic, &cell.diastolic, &cell.pulse};
            for (std::size_t q = 0; q < 3; ++q) {
                const Sum& s = sums[m][p][q];
                *targets[q] = s.count > 0 ? s.value / s.count : 0.0f;
            }
            cell.count = static_cast<std::int32_t>(sums[m][p][0].count);
        }
    }
    return columns;
}

std::vector<TrendColumn> DayColumns(BpDayCache& cache, Date date, int count) {
    const auto days = LoadDailyPeriodAverages(cache, date, count);
    std::vector<TrendColumn> columns(days.size());
    for (std::size_t k = 0; k < days.size(); ++k) {
        columns[k].date = AddDays(date, static_cast<int>(k));
        for (std::size_t p = 0; p < kDayPeriodCount; ++p) {
            const records::PeriodAverage& a = days[k][p];
            TrendCell& cell = columns[k].periods[p];
            cell.systolic = a.systolic;
            cell.diastolic = a.diastolic;
            cell.pulse = a.pulse;
            cell.count = a.systolic > 0 ? a.systolicCount : 0;
        }
    }
    return columns;
}

}  // namespace

TrendResult ComputeTrend(BpDayCache& cache, RangeMode mode, Date date) {
    TrendResult trend;
    trend.mode = mode;
    trend.date = date;
    trend.columns = mode == RangeMode::Year ? YearColumns(cache, date)
                                            : DayColumns(cache, date, GeometryOf(mode).columns);
    int largestSystolic = 0, largestPulse = 0;
    for (const TrendColumn& column : trend.columns)
        for (const TrendCell& cell : column.periods) {
            largestSystolic = std::max(largestSystolic, static_cast<int>(cell.systolic));
            largestPulse = std::max(largestPulse, static_cast<int>(cell.pulse));
        }
    // The casts truncate, so a largest mean of 200.9 keeps the 200 axis.
    trend.axis = MakeTrendAxis(BpAxisMaximum(largestSystolic), PulseAxisMaximum(largestPulse));
    return trend;
}

TrendFrame ScreenTrendFrame(RangeMode mode, int width, int height) {
    TrendFrame f;
    f.left = 53;
    // The BP band ends where the pulse band begins: 10 + (height - 223) = height - 213. Example
    // for a height of 500: BP spans 10..287 and pulse spans 287..467.
    f.plotWidth = static_cast<float>(width - 80);
    f.dotShift = 2;
    f.bpTop = 10;
    f.bpHeight = static_cast<float>(height - 223);
    f.pulseTop = static_cast<float>(height - 213);
    f.pulseHeight = 180;
    f.markerRadius = static_cast<float>(GeometryOf(mode).markerRadius);
    f.pulseDotOffset = static_cast<float>(GeometryOf(mode).pulseDotOffset);
    return f;
}

TrendLayout LayoutTrend(const TrendResult& trend, const PeriodFilter& shown, int width,
                        int height) {
    TrendLayout layout = LayoutTrend(trend, shown, ScreenTrendFrame(trend.mode, width, height));
    layout.width = width;
    layout.height = height;
    return layout;
}

TrendLayout LayoutTrend(const TrendResult& trend, const PeriodFilter& shown,
                        const TrendFrame& frame) {
    TrendLayout layout;
    const int n = static_cast<int>(trend.columns.size());
    const int wholePlotWidth = static_cast<int>(frame.plotWidth);
    const float bpMax = static_cast<float>(trend.axis.bpMax);
    const float pulseMax = static_cast<float>(trend.axis.pulseMax);
    const auto yOf = [&](float v) {
        return static_cast<int>(frame.bpHeight * (bpMax - v) / (bpMax - 40.0f) + frame.bpTop);
    };
    // The hit table holds 30 columns, so any further column gets no dot.
    for (int k = 0; k < n && k < 30; ++k)
        for (int p = 0; p < kDayPeriodCount; ++p) {
            const TrendCell& cell =
                trend.columns[static_cast<std::size_t>(k)].periods[static_cast<std::size_t>(p)];
            // A column-period missing either pressure is skipped, and its hit slot stays unused.
            if (!shown[static_cast<std::size_t>(p)] || cell.systolic == 0 || cell.diastolic == 0)
                continue;
            TrendDot dot;
            dot.column = k;
            dot.period = p;
            // Example with plotWidth 720, n 7, column 2 and period 1: 205.7 + 53 + 25 (720 / 7 / 4
            // in whole units) + 2 = 285.7.
            dot.x = frame.plotWidth * static_cast<float>(k) / static_cast<float>(n) + frame.left +
                    static_cast<float>((p * wholePlotWidth) / n / 4) + frame.dotShift;
            // Example with bpMax 200 and bpHeight 277: a value of 120 gives 277 * 80 / 160 + 10 =
            // 148 after truncation.
            dot.ySystolic = yOf(cell.systolic);
            dot.yDiastolic = yOf(cell.diastolic);
            if (cell.pulse > 0)
                dot.yPulse = static_cast<int>(frame.pulseHeight * (pulseMax - cell.pulse) /
                                                  (pulseMax - 20.0f) +
                                              frame.pulseTop);
            // Every dot of the column-period answers the pointer, its whole
            // circle of radius K; the pulse dot stands K / 2 - Q right of
            // the pressure dots and Q above its point.
            TrendHitSlot& hit = layout.hits[static_cast<std::size_t>(k * 4 + p)];
            const int radius = static_cast<int>(frame.markerRadius);
            const int centre = static_cast<int>(dot.x);
            hit.used = true;
            hit.left = centre - radius;
            // Higher pressures have smaller y, so the box runs from the SYS dot down to the DIA
            // dot and covers the bar between them.
            hit.top = dot.ySystolic - radius;
            hit.right = centre + radius;
            hit.bottom = dot.yDiastolic + radius;
            hit.systolic = static_cast<int>(cell.systolic);
            hit.diastolic = static_cast<int>(cell.diastolic);
            if (dot.yPulse) {
                const int offset = static_cast<int>(frame.pulseDotOffset);
                const int pulseX =
                    static_cast<int>(dot.x + static_cast<float>(radius / 2 - offset));
                const int pulseY = *dot.yPulse - offset;
                hit.pulse = static_cast<int>(cell.pulse);
                hit.pulseLeft = pulseX - radius;
                hit.pulseTop = pulseY - radius;
                hit.pulseRight = pulseX + radius;
                hit.pulseBottom = pulseY + radius;
            }
            layout.dots.push_back(dot);
        }
    return layout;
}

std::vector<TrendSeparator> TrendSeparators(RangeMode mode, Date date) {
    std::vector<TrendSeparator> out;
    const int n = GeometryOf(mode).columns;
    const int month = static_cast<int>(static_cast<unsigned>(date.month()));
    for (int s = 1; s < n; ++s) {
        if (mode == RangeMode::Year) {
            // This tests whether column s - 1 is December. Example: an October date with s = 3
            // gives (10 + 3 - 2) % 12 = 11. Twelve months cross at most one year end, so year + 1
            // is the only label needed.
            if ((month + s - 2) % 12 == 11)
                out.push_back({s, true, {}, static_cast<int>(date.year()) + 1});
        } else if (const Date column = AddDays(date, s); column.day() == std::chrono::day(1)) {
            out.push_back({s, false, column, 0});
        }
    }
    return out;
}

int HitSlotAt(const TrendLayout& layout, int x, int y) {
    for (int slot = 0; slot < kTrendSlotCount; ++slot) {
        const TrendHitSlot& h = layout.hits[static_cast<std::size_t>(slot)];
        if (!h.used) continue;
        // Slots are tested in index order, so where boxes overlap the lower slot wins.
        if (h.left <= x && x <= h.right && h.top <= y && y <= h.bottom) return slot;
        if (h.pulse > 0 && h.pulseLeft <= x && x <= h.pulseRight && h.pulseTop <= y &&
            y <= h.pulseBottom)
            return slot;
    }
    return -2;
}

AveragesTarget AveragesTargetOfSlot(RangeMode mode, Date date, int slot) {
    // Inverts LayoutTrend's k * 4 + p index: slot 9 is column 2, period 1.
    const int column = slot / 4;
    const int period = slot % 4;
    if (mode == RangeMode::Year) return {RangeMode::Year, AddMonths(date, column), period};
    return {mode, AddDays(date, column), period};
}

}  // namespace halvaro::bp
