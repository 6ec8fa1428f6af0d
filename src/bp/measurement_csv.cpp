/*
 * Builds the CSV text by walking each day of the range through the day cache and keeping readings
 * of the shown periods. Each reading is formatted with its note, read from the reading's file in
 * the day folder and cleaned into one quoted field by NoteField.
 */
#include "bp/measurement_csv.h"

#include <fmt/format.h>

#include "bp/averages.h"

namespace halvaro::bp {

const char* WhoClassText(int whoClass) {
    static constexpr const char* kTexts[] = {"Optimal", "Normal", "High Normal",
                                             "Stage1",  "Stage2", "Stage3"};
    // Classes are 1-based: 1 gives "Optimal", 6 "Stage3"; 0 and anything outside 1..6 give an
    // empty field.
    return whoClass >= 1 && whoClass <= 6 ? kTexts[whoClass - 1] : "";
}

namespace {

// A note becomes one quoted field: its lines joined by a blank, quotes
// doubled.
std::string NoteField(const std::string& cellText) {
    // A line break becomes one blank, never two in a row, and CR is dropped; trailing blanks are
    // then cut. Example: the lines ab and x"y give the field "ab x""y".
    std::string joined;
    for (const char c : cellText) {
        if (c == '\r') continue;
        if (c == '\n') {
            if (!joined.empty() && joined.back() != ' ') joined += ' ';
            continue;
        }
        joined += c;
    }
    while (!joined.empty() && joined.back() == ' ') joined.pop_back();
    // An empty or blank-only note yields an empty field, so the line ends with a bare comma.
    if (joined.empty()) return {};
    std::string out = "\"";
    for (const char c : joined) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

}  // namespace

std::string MeasurementCsv(BpDayCache& cache, RangeMode mode, Date date,
                           const PeriodFilter& shown) {
    std::string out = std::string(kMeasurementCsvHeader) + "\n";
    const Date start = RangeStart(mode, date);
    for (int d = 0; d < RangeDayCount(mode, date); ++d) {
        const Date day = AddDays(start, d);
        for (const BpReading& r : cache.Day(day)) {
            const int period = records::DayPeriodOfHour(r.hour);
            if (!shown[static_cast<std::size_t>(period)]) continue;
            const std::string& n = r.fileName;
            const std::string note =
                NoteField(NoteCellText(records::DayFolder(cache.bpFolder(), day) / n));
            // The time is the file name's first six characters taken in pairs as hours, minutes
            // and seconds; error is 1 for a reading CountsInFigures rejects.
            out += fmt::format("{},{}:{}:{},{},{},{},{},{},{},{}\n", IsoDate(day), n.substr(0, 2),
                               n.substr(2, 2), n.substr(4, 2), PeriodKey(period), r.systolic,
                               r.diastolic, r.pulse, WhoClassText(WhoClassOf(r)),
                               CountsInFigures(r) ? 0 : 1, note);
        }
    }
    return out;
}

}  // namespace halvaro::bp
