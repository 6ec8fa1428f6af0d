// The range a BP view covers: a week, a month or a year from a start date,
// and which day periods are shown. Shared by the trend, the statistics, the
// WHO distribution, the report and the command line.
#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "records/bp_store.h"

namespace halvaro::bp {

using records::Date;
using records::kDayPeriodCount;

enum class RangeMode : int { Week = 0, Month = 1, Year = 2 };

// The four period flags, Morning, Daytime, Evening, Night.
using PeriodFilter = std::array<bool, kDayPeriodCount>;
inline constexpr PeriodFilter kAllPeriods{true, true, true, true};

// Days read for a range: 7, 30, or for a year the days of the twelve
// calendar months from the first of the date's month (365, or 366 when they
// hold a 29 February, so that the last month is read to its end).
int RangeDayCount(RangeMode mode, Date date);
// The first day read: the date itself, or in year mode the first of its
// month.
Date RangeStart(RangeMode mode, Date date);
// The last day read.
Date RangeLastDay(RangeMode mode, Date date);

Date AddDays(Date date, int days);
// The same day `months` later; a day past the new month's end becomes its
// last day.
Date AddMonths(Date date, int months);

std::string_view RangeModeName(RangeMode mode);  // "week", "month", "year"
std::optional<RangeMode> RangeModeFromName(std::string_view name);
// "morning", "daytime", "evening", "night" -> 0..3
std::optional<int> PeriodFromName(std::string_view name);
std::string_view PeriodKey(int period);
// Letters M, D, E, N in any order and case; empty text or a repeated or
// unknown letter gives nothing.
std::optional<PeriodFilter> PeriodFilterFromLetters(std::string_view letters);

// "yyyy-mm-dd"; nothing for any other text or an impossible date.
std::optional<Date> ParseIsoDate(std::string_view text);
std::string IsoDate(Date date);      // yyyy-mm-dd
std::string SlashedDate(Date date);  // yyyy/mm/dd, as the BP views show dates

}  // namespace halvaro::bp
