// Where the BP views start before the user picks a date: on the newest
// reading, so that a week, a month or a year view opens on the latest data
// rather than on an empty stretch of the future.
#pragma once

#include <optional>

#include "bp/bp_range.h"
#include "bp/day_cache.h"

namespace halvaro::bp {

// The newest day that holds a reading counted in the figures (a reading the
// monitor flagged as failed is not), searched from the newest month and day
// folder back; nothing for a store without one.
std::optional<Date> NewestReadingDay(BpDayCache& cache);

// The start date of the range that ends on `last`: for a week and a month
// the 7 and 30 days ending on it, for a year the twelve calendar months
// ending with its month.
Date RangeStartEndingOn(RangeMode mode, Date last);

}  // namespace halvaro::bp
