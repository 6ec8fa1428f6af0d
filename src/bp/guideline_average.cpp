/*
 * Sums the counted morning and evening readings of six days ending on the given day and, from 12
 * readings on, gives their truncated means and whether either reaches the high limit.
 */
#include "bp/guideline_average.h"

namespace halvaro::bp {

GuidelineAverage ComputeGuidelineAverage(BpDayCache& cache, Date lastDay) {
    GuidelineAverage g;
    g.lastDay = lastDay;
    g.firstDay = AddDays(lastDay, -5);  // day 2 of the seven
    long long systolic = 0, diastolic = 0;
    // Covers days lastDay - 5 through lastDay; a day adds to `days` only when one of its readings
    // passes both filters.
    for (int d = 0; d < 6; ++d) {
        bool any = false;
        for (const BpReading& r : cache.Day(AddDays(g.firstDay, d))) {
            const int period = records::DayPeriodOfHour(r.hour);
            if (!CountsInFigures(r) || (period != records::kMorning && period != records::kEvening))
                continue;
            systolic += r.systolic;
            diastolic += r.diastolic;
            ++g.measurements;
            any = true;
        }
        if (any) ++g.days;
    }
    if (g.measurements < kGuidelineMinimumReadings) return g;
    // Example: 12 readings with a systolic sum of 1626 give 135, which is high.
    g.systolic = static_cast<int>(systolic / g.measurements);
    g.diastolic = static_cast<int>(diastolic / g.measurements);
    g.high = *g.systolic >= kGuidelineHighSystolic || *g.diastolic >= kGuidelineHighDiastolic;
    return g;
}

}  // namespace halvaro::bp
