// The WHO distribution: readings per class over the shown periods, and
// integer percentages that always add up to 100.
#pragma once

#include <array>

#include "bp/bp_range.h"
#include "records/bp_store.h"

namespace halvaro::bp {

inline constexpr int kWhoClassCount = 6;

struct WhoDistribution {
    std::array<int, kWhoClassCount> counts{};       // Optimal .. Stage 3
    std::array<int, kWhoClassCount> percentages{};  // all 0 when total is 0
    int total = 0;
};

// Each percentage is count * 100 / total truncated; the class with the
// largest percentage (the first on a tie) takes what the others leave of 100.
WhoDistribution ComputeWhoDistribution(const records::WhoCounts& counts, const PeriodFilter& shown);

}  // namespace halvaro::bp
