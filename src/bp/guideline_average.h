// The home blood-pressure average that hypertension guidelines use: the
// morning and evening readings of the seven days that end on the range's
// last day, the first of those days left out. It is shown only when at
// least 12 readings remain, and is high at 135/85 mmHg or above.
//
// This is a figure of its own, next to (never part of) the statistics of
// the daily averages.
#pragma once

#include <optional>

#include "bp/bp_range.h"
#include "bp/day_cache.h"

namespace halvaro::bp {

inline constexpr int kGuidelineMinimumReadings = 12;
inline constexpr int kGuidelineHighSystolic = 135;
inline constexpr int kGuidelineHighDiastolic = 85;

struct GuidelineAverage {
    Date firstDay;  // the six days counted
    Date lastDay;
    int days = 0;          // days with at least one counted reading
    int measurements = 0;  // counted readings
    // Means of the readings, truncated (so "high" agrees with the exact
    // mean); nothing below 12 readings.
    std::optional<int> systolic;
    std::optional<int> diastolic;
    bool high = false;
};

GuidelineAverage ComputeGuidelineAverage(BpDayCache& cache, Date lastDay);

}  // namespace halvaro::bp
