// Every reading of a range as comma-separated text: one header line, then
// one line per reading in date and time order with its period, pressures,
// pulse, WHO class, error flag and note. Readings the monitor flagged as
// failed are listed with error 1 so a reader can leave them out.
#pragma once

#include <string>

#include "bp/bp_range.h"
#include "bp/day_cache.h"

namespace halvaro::bp {

inline constexpr const char* kMeasurementCsvHeader =
    "date,time,period,sys,dia,pulse,who,error,note";

// English class name of 1..6; empty for any other value.
const char* WhoClassText(int whoClass);

std::string MeasurementCsv(BpDayCache& cache, RangeMode mode, Date date,
                           const PeriodFilter& shown = kAllPeriods);

}  // namespace halvaro::bp
