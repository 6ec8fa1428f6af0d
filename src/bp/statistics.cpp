/*
 * Reduces a list of daily period averages to a maximum, minimum and mean per period and quantity.
 * It then compares the morning and evening means and sizes the bar chart's axes from the largest
 * period means. Zero stands for no data: it never sets a minimum and never counts as a day.
 */
#include "bp/statistics.h"

#include <algorithm>

#include "bp/trend.h"

namespace halvaro::bp {

namespace {
// Far above any pressure: a minimum still here has seen no data.
constexpr int kNoMinimum = 0x77777777;
}  // namespace

ComparisonValue CompareMorningEvening(int morning, int evening) {
    // Example: morning 135 and evening 125 give difference 10 and mean 130; a zero on either side
    // gives two empty values.
    if (morning == 0 || evening == 0) return {};
    return {morning - evening, (morning + evening) / 2};
}

StatisticsResult ComputeStatistics(const std::vector<records::DayAverages>& days) {
    StatisticsResult result;
    std::array<std::array<int, kQuantityCount>, kDayPeriodCount> sums{};
    for (auto& period : result.periods)
        for (auto& q : period) q.minimum = kNoMinimum;
    for (const auto& day : days)
        for (std::size_t p = 0; p < kDayPeriodCount; ++p) {
            const float values[kQuantityCount] = {day[p].systolic, day[p].diastolic, day[p].pulse};
            for (std::size_t q = 0; q < kQuantityCount; ++q) {
                QuantityStatistics& s = result.periods[p][q];
                const float v = values[q];
                if (static_cast<float>(s.maximum) < v) s.maximum = static_cast<int>(v);
                if (static_cast<float>(s.minimum) > v && v > 0) s.minimum = static_cast<int>(v);
                // The sum is already whole, so truncating after each step adds only the whole part
                // of a positive v.
                sums[p][q] = static_cast<int>(static_cast<float>(sums[p][q]) + v);
                if (v > 0) ++s.days;
            }
        }
    for (std::size_t p = 0; p < kDayPeriodCount; ++p) {
        PeriodStatistics& period = result.periods[p];
        // A period counts as empty when any of its quantities kept a minimum above 300; then every
        // minimum of that period is set to 0.
        const bool empty = std::any_of(period.begin(), period.end(),
                                       [](const QuantityStatistics& q) { return q.minimum > 300; });
        for (std::size_t q = 0; q < kQuantityCount; ++q) {
            if (empty) period[q].minimum = 0;
            // The mean divides by the days with a non-zero value only. Example: a sum of 250 over
            // 2 days gives 125.
            if (period[q].days > 0) period[q].average = sums[p][q] / period[q].days;
        }
    }
    result.systolic = CompareMorningEvening(result.periods[records::kMorning][kSystolic].average,
                                            result.periods[records::kEvening][kSystolic].average);
    result.diastolic = CompareMorningEvening(result.periods[records::kMorning][kDiastolic].average,
                                             result.periods[records::kEvening][kDiastolic].average);
    // Axis maxima come from the period means, not the single-day maxima, and take every period.
    int largestSystolic = 0, largestPulse = 0;
    for (const PeriodStatistics& period : result.periods) {
        largestSystolic = std::max(largestSystolic, period[kSystolic].average);
        largestPulse = std::max(largestPulse, period[kPulse].average);
    }
    result.bpMax = BpAxisMaximum(largestSystolic);
    result.pulseMax = PulseAxisMaximum(largestPulse);
    return result;
}

}  // namespace halvaro::bp
