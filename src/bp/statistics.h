// The time-of-day statistics: per period and per quantity the maximum,
// minimum and average of the daily averages, as truncated integers, and the
// morning-evening comparison.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "bp/bp_range.h"
#include "records/bp_store.h"

namespace halvaro::bp {

struct QuantityStatistics {
    int maximum = 0;
    int minimum = 0;  // 0 when the period has no data
    int average = 0;  // the mean of the truncated daily averages of the days with data
    int days = 0;     // days with data
};

enum Quantity : int { kSystolic = 0, kDiastolic = 1, kPulse = 2 };
inline constexpr int kQuantityCount = 3;

using PeriodStatistics = std::array<QuantityStatistics, kQuantityCount>;

// Morning minus evening and their mean; nothing ("--") unless both
// averages are non-zero.
struct ComparisonValue {
    std::optional<int> difference;
    std::optional<int> average;
};

struct StatisticsResult {
    std::array<PeriodStatistics, kDayPeriodCount> periods{};
    ComparisonValue systolic;
    ComparisonValue diastolic;
    int bpMax = 200;  // the bar chart's axes
    int pulseMax = 140;
};

StatisticsResult ComputeStatistics(const std::vector<records::DayAverages>& days);
ComparisonValue CompareMorningEvening(int morning, int evening);

}  // namespace halvaro::bp
