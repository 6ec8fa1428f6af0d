// The measurements of BP day folders, read once and kept while the folder
// stays the same.
//
// A year view covers 365 day folders and every period box, range button or
// date change redraws it. The cache keeps each day's readings keyed by the
// folder's record entries, their sizes and modification times: a redraw
// that finds nothing changed lists the folders and compares, without
// opening a file. A changed, added or removed record file makes that day
// be read again, so the results are always those of a fresh read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bp/bp_range.h"
#include "records/bp_store.h"

namespace halvaro::bp {

using records::BpReading;

using records::CountsInFigures;
using records::WhoClassOf;

class BpDayCache {
public:
    explicit BpDayCache(std::filesystem::path bpFolder) : bpFolder_(std::move(bpFolder)) {}

    const std::filesystem::path& bpFolder() const { return bpFolder_; }

    // The readings of one day, sorted by file name (see records::ReadDayFolder).
    const std::vector<BpReading>& Day(Date day);
    // The same day with what its folder holds that is not a reading, and
    // whether the folder could be read at all.
    const records::BpDay& DayWithProblems(Date day);

    // What the days asked for so far held that is not a reading, in date
    // order: entries that are no record, records that cannot be read, and
    // day folders that cannot be read at all (`folderUnreadable`).
    struct Problem {
        std::filesystem::path path;
        std::string reason;
        bool folderUnreadable = false;
    };
    std::vector<Problem> Problems() const;

    // How many day folders were read from disk (a test's and a benchmark's
    // view of the cache).
    std::int64_t folderReads() const { return folderReads_; }

private:
    struct EntryStamp {
        std::string name;
        std::int64_t size = 0;
        std::int64_t modifiedNs = 0;
        bool operator==(const EntryStamp&) const = default;
    };
    struct CachedDay {
        std::vector<EntryStamp> stamps;
        records::BpDay day;
    };
    // The record entries of a folder, sorted by name; empty when the folder
    // is missing.
    static std::vector<EntryStamp> StampFolder(const std::filesystem::path& folder);

    std::filesystem::path bpFolder_;
    std::map<int, CachedDay> days_;  // keyed by days since the epoch
    std::int64_t folderReads_ = 0;
};

// Per-day, per-period averages over `days` days from `firstDay`, computed as
// the record store's folder reader does, from the cached days.
std::vector<records::DayAverages> LoadDailyPeriodAverages(BpDayCache& cache, Date firstDay,
                                                          int days);
// WHO class counts per period; class 0 counts as 1, classes above 6 and
// error-flagged readings nowhere.
records::WhoCounts CountWhoClassesByPeriod(BpDayCache& cache, Date firstDay, int days);

}  // namespace halvaro::bp
