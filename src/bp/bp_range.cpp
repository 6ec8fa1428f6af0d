/*
 * Date arithmetic and text conversions for the BP range views. RangeStart, RangeDayCount and
 * RangeLastDay work together: the start is the date, or the first of its month in year mode, and
 * the last day is the start plus the count minus one. AddMonths keeps the day where the new month
 * allows it. The name tables are indexed by enum value or period number, so their order must match
 * the enum's and the periods'.
 */
#include "bp/bp_range.h"

#include <fmt/format.h>

#include <cctype>

namespace halvaro::bp {

using namespace std::chrono;

int RangeDayCount(RangeMode mode, Date date) {
    switch (mode) {
        case RangeMode::Week:
            return 7;
        case RangeMode::Month:
            return 30;
        case RangeMode::Year:
            break;
    }
    const Date start = RangeStart(mode, date);
    // The year count is the day distance to the same first-of-month twelve months on. From
    // 2023-03-01 to 2024-03-01 that is 366, and from 2024-03-01 to 2025-03-01 it is 365, so the
    // range's last day is 2025-02-28.
    return static_cast<int>((sys_days(AddMonths(start, 12)) - sys_days(start)).count());
}

Date RangeStart(RangeMode mode, Date date) {
    return mode == RangeMode::Year ? Date(date.year(), date.month(), day(1)) : date;
}

Date RangeLastDay(RangeMode mode, Date date) {
    return AddDays(RangeStart(mode, date), RangeDayCount(mode, date) - 1);
}

Date AddDays(Date date, int days) {
    return Date(sys_days(date) + std::chrono::days(days));
}

Date AddMonths(Date date, int months) {
    // Month arithmetic on year_month carries into the year: December plus one month gives January
    // of the next year.
    const year_month ym = year_month(date.year(), date.month()) + std::chrono::months(months);
    const Date last = Date(ym.year() / ym.month() / std::chrono::last);
    // The day is clamped to the new month's last day, so 2024-01-31 plus one month gives
    // 2024-02-29.
    return Date(ym.year(), ym.month(), std::min(date.day(), last.day()));
}

namespace {
// The position of each name is the RangeMode value it maps to, which RangeModeName and
// RangeModeFromName rely on.
constexpr std::string_view kRangeNames[] = {"week", "month", "year"};
constexpr std::string_view kPeriodKeys[] = {"morning", "daytime", "evening", "night"};
}  // namespace

std::string_view RangeModeName(RangeMode mode) {
    return kRangeNames[static_cast<int>(mode)];
}

std::optional<RangeMode> RangeModeFromName(std::string_view name) {
    for (int i = 0; i < 3; ++i)
        if (kRangeNames[i] == name) return static_cast<RangeMode>(i);
    return std::nullopt;
}

std::optional<int> PeriodFromName(std::string_view name) {
    for (int i = 0; i < kDayPeriodCount; ++i)
        if (kPeriodKeys[i] == name) return i;
    return std::nullopt;
}

std::string_view PeriodKey(int period) {
    // A period outside 0..3 gives an empty view rather than an index into the table.
    return period >= 0 && period < kDayPeriodCount ? kPeriodKeys[period] : std::string_view();
}

std::optional<PeriodFilter> PeriodFilterFromLetters(std::string_view letters) {
    static constexpr char kLetters[] = {'M', 'D', 'E', 'N'};
    if (letters.empty()) return std::nullopt;
    PeriodFilter filter{};
    for (const char c : letters) {
        const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        bool known = false;
        for (int p = 0; p < kDayPeriodCount; ++p) {
            if (kLetters[p] != upper) continue;
            // A letter seen twice, as in "MDm", makes the whole text invalid.
            if (filter[static_cast<std::size_t>(p)]) return std::nullopt;
            filter[static_cast<std::size_t>(p)] = known = true;
        }
        // Any character other than M, D, E or N in either case, e.g. "MX", makes the whole text
        // invalid.
        if (!known) return std::nullopt;
    }
    return filter;
}

std::optional<Date> ParseIsoDate(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    int parts[3] = {0, 0, 0};
    const std::size_t starts[3] = {0, 5, 8}, lengths[3] = {4, 2, 2};
    // Digits are accumulated per field from fixed positions, so "2024-03-05" gives 2024, 3 and 5.
    // Signs and spaces are refused.
    for (int i = 0; i < 3; ++i)
        for (std::size_t k = 0; k < lengths[i]; ++k) {
            const char c = text[starts[i] + k];
            if (c < '0' || c > '9') return std::nullopt;
            parts[i] = parts[i] * 10 + (c - '0');
        }
    const Date date{year(parts[0]), month(static_cast<unsigned>(parts[1])),
                    day(static_cast<unsigned>(parts[2]))};
    // Well-formed but impossible dates such as "2024-02-30" are refused here.
    if (!date.ok()) return std::nullopt;
    return date;
}

std::string IsoDate(Date date) {
    return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(date.year()),
                       static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
}

std::string SlashedDate(Date date) {
    return fmt::format("{:04}/{:02}/{:02}", static_cast<int>(date.year()),
                       static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
}

}  // namespace halvaro::bp
