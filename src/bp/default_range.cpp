/*
 * Finds the newest day that holds a counted reading by scanning the BP folder's six-digit month
 * folders, then their two-digit day folders, both in descending name order. The days are read
 * through the cache. RangeStartEndingOn gives the start of a range whose last day is given, so a
 * view can open ending on that newest day.
 */
#include "bp/default_range.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

namespace halvaro::bp {

namespace {

namespace fs = std::filesystem;

// The folder's sub-folders whose names are `length` digits, newest first.
std::vector<std::string> DigitFoldersNewestFirst(const fs::path& folder, std::size_t length) {
    std::vector<std::string> names;
    std::error_code ec;
    // An unreadable or missing folder ends the loop quietly, giving no names.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        // An entry whose type cannot be read counts as no folder.
        if (!it->is_directory(typeError)) continue;
        std::string name = it->path().filename().string();
        if (name.size() == length &&
            std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            names.push_back(std::move(name));
    }
    // Sorting backwards puts fixed-length digit names in descending numeric order, e.g. "202406"
    // before "202405".
    std::sort(names.rbegin(), names.rend());
    return names;
}

}  // namespace

std::optional<Date> NewestReadingDay(BpDayCache& cache) {
    for (const std::string& month : DigitFoldersNewestFirst(cache.bpFolder(), 6)) {
        const std::chrono::year year(std::stoi(month.substr(0, 4)));
        const std::chrono::month monthOfYear(static_cast<unsigned>(std::stoi(month.substr(4, 2))));
        for (const std::string& dayName : DigitFoldersNewestFirst(cache.bpFolder() / month, 2)) {
            const Date day(year, monthOfYear,
                           std::chrono::day(static_cast<unsigned>(std::stoi(dayName))));
            // Names such as "00", or "31" in a 30-day month, are skipped.
            if (!day.ok()) continue;
            const std::vector<BpReading>& readings = cache.Day(day);
            // A day holding only failed readings does not count, and the search goes on to older
            // days.
            if (std::any_of(readings.begin(), readings.end(), CountsInFigures)) return day;
        }
    }
    return std::nullopt;
}

Date RangeStartEndingOn(RangeMode mode, Date last) {
    switch (mode) {
        case RangeMode::Week:
        case RangeMode::Month:
            // A week ending 2024-03-10 starts 6 days earlier, on 2024-03-04.
            return AddDays(last, 1 - RangeDayCount(mode, last));
        case RangeMode::Year:
            break;
    }
    const Date first(last.year(), last.month(), std::chrono::day(1));
    // A year ending 2024-06-20 starts on 2023-07-01, covering the twelve months through June.
    return AddMonths(first, -11);
}

}  // namespace halvaro::bp
