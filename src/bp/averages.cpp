/*
 * Builds the averages window's listing for one day period. ListAverages picks the day folders to
 * read (every real day of the date's month in year mode, otherwise the date alone) and takes their
 * readings from the cache. It keeps only those whose hour falls in the requested period and turns
 * each into a row with its note text from NoteCellText. Failed readings stay in the rows but not
 * in the sums, so the averages cover counted readings only.
 */
#include "bp/averages.h"

#include <fmt/format.h>

#include "records/notes.h"
#include "records/record_tree.h"

namespace halvaro::bp {

using namespace std::chrono;

std::string NoteCellText(const std::filesystem::path& recordPath) {
    const auto note = records::ReadNote(records::NoteBesideRecord(recordPath));
    if (!note || note->empty()) return {};
    std::string out;
    std::size_t start = 0;
    const std::string& text = *note;
    // Splits on LF and drops one CR at a line's end, so "a\r\nb" and "a\nb" both give
    // "a\r\nb\r\n". A text ending in LF adds no empty last line, because start then equals the
    // size.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        out.append(line);
        out += "\r\n";
        start = end + 1;
    }
    return out;
}

AveragesListing ListAverages(BpDayCache& cache, RangeMode mode, Date date, int period) {
    AveragesListing listing;
    // Only year mode lists a whole month; week and month modes list the single date.
    listing.monthListing = mode == RangeMode::Year;
    listing.date = date;
    listing.period = period;
    const int y = static_cast<int>(date.year());
    const unsigned m = static_cast<unsigned>(date.month());
    listing.dateText = listing.monthListing ? fmt::format("{:04}/{:02}", y, m) : SlashedDate(date);

    std::vector<Date> folders;
    if (listing.monthListing) {
        // Days past the month's end have no folder.
        for (unsigned d = 1; d <= 31; ++d)
            if (const Date day{date.year(), date.month(), std::chrono::day(d)}; day.ok())
                folders.push_back(day);
    } else {
        folders.push_back(date);
    }
    // Sums of systolic, diastolic and pulse, kept wide so that a month of readings cannot overflow
    // before the division.
    long long sums[3] = {0, 0, 0};
    int counted = 0;
    for (const Date& day : folders)
        for (const BpReading& r : cache.Day(day)) {
            if (records::DayPeriodOfHour(r.hour) != period) continue;
            AverageRow row;
            // The first six characters of the file name are read as the time: a name starting
            // "083015" gives "08:30:15".
            const std::string hhmmss = r.fileName.substr(0, 6);
            const std::string time = fmt::format("{}:{}:{}", hhmmss.substr(0, 2),
                                                 hhmmss.substr(2, 2), hhmmss.substr(4, 2));
            // In the month listing the time is prefixed with month and day, e.g. month 3, day 7
            // gives "03/07 08:30:15".
            row.time = listing.monthListing ? fmt::format("{:02}/{:02} {}", m,
                                                          static_cast<unsigned>(day.day()), time)
                                            : time;
            row.clock = time;
            row.day = day;
            row.systolic = r.systolic;
            row.diastolic = r.diastolic;
            row.pulse = r.pulse;
            row.error = !CountsInFigures(r);
            row.note = NoteCellText(records::DayFolder(cache.bpFolder(), day) / r.fileName);
            if (!row.error) {
                sums[0] += r.systolic;
                sums[1] += r.diastolic;
                sums[2] += r.pulse;
                ++counted;
            }
            listing.rows.push_back(std::move(row));
        }
    // Integer division truncates: systolic sums of 251 over 2 counted readings give 125. With no
    // counted reading, averages stays empty.
    if (counted > 0)
        listing.averages =
            AverageValues{static_cast<int>(sums[0] / counted), static_cast<int>(sums[1] / counted),
                          static_cast<int>(sums[2] / counted)};
    return listing;
}

}  // namespace halvaro::bp
