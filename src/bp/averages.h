// The averages window's content: every reading of one period on one day,
// or in one calendar month, with its note, and the integer averages.
//
// A reading the monitor flagged as failed is listed (marked) but left out
// of the averages. When nothing counts, there are no averages.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "bp/bp_range.h"
#include "bp/day_cache.h"

namespace halvaro::bp {

struct AverageRow {
    std::string time;   // "hh:mm:ss", or "mm/dd hh:mm:ss" in the month listing
    std::string clock;  // "hh:mm:ss" alone
    Date day;           // the day of the reading
    int systolic = 0;
    int diastolic = 0;
    int pulse = 0;
    bool error = false;
    std::string note;  // each line followed by CR LF
};

struct AverageValues {
    int systolic = 0;
    int diastolic = 0;
    int pulse = 0;
};

struct AveragesListing {
    bool monthListing = false;
    Date date;
    int period = 0;
    std::string dateText;  // "yyyy/mm" or "yyyy/mm/dd"
    std::vector<AverageRow> rows;
    std::optional<AverageValues> averages;  // sums / counted rows, truncated
};

// Mode Year lists the 31 day folders of the date's month; the other modes
// the date's own folder.
AveragesListing ListAverages(BpDayCache& cache, RangeMode mode, Date date, int period);

// The note file's lines, each followed by CR LF; empty without a note.
std::string NoteCellText(const std::filesystem::path& recordPath);

}  // namespace halvaro::bp
