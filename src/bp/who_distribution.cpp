/*
 * Adds the class counts of the shown periods, turns them into truncated percentages and gives the
 * rounding remainder to the class with the largest percentage.
 */
#include "bp/who_distribution.h"

namespace halvaro::bp {

WhoDistribution ComputeWhoDistribution(const records::WhoCounts& counts,
                                       const PeriodFilter& shown) {
    WhoDistribution d;
    for (std::size_t p = 0; p < kDayPeriodCount; ++p) {
        if (!shown[p]) continue;
        for (std::size_t c = 0; c < kWhoClassCount; ++c) d.counts[c] += counts[p][c];
    }
    for (const int c : d.counts) d.total += c;
    if (d.total == 0) return d;
    std::size_t largest = 0;
    for (std::size_t c = 0; c < kWhoClassCount; ++c) {
        d.percentages[c] = d.counts[c] * 100 / d.total;
        // The strict comparison keeps the first class on a tie. Example: counts 1, 1, 1 give 33
        // each, and class 0 becomes 100 - 66 = 34.
        if (d.percentages[c] > d.percentages[largest]) largest = c;
    }
    int others = 0;
    for (std::size_t c = 0; c < kWhoClassCount; ++c)
        if (c != largest) others += d.percentages[c];
    d.percentages[largest] = 100 - others;
    return d;
}

}  // namespace halvaro::bp
