/*
 * Caches BP day folders keyed by days since the epoch. Each request stamps the folder's record
 * entries (name, size, modification time in nanoseconds) and reads the folder again only when that
 * stamp list differs from the one stored. Problems reports what the cached days held that is not a
 * reading. The free functions walk consecutive days through the same cache.
 */
#include "bp/day_cache.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "records/record_naming.h"
#include "util/text.h"

namespace halvaro::bp {

using namespace std::chrono;

std::vector<BpDayCache::EntryStamp> BpDayCache::StampFolder(const std::filesystem::path& folder) {
    std::vector<EntryStamp> stamps;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        // A folder that is there but unreadable differs from a missing one.
        if (errno != ENOENT) stamps.push_back({"", -1, 0});
        return stamps;
    }
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (!records::HasRecordExtension(name)) continue;
        struct stat st {};
        // Entries that vanish between readdir and fstatat are skipped. Symbolic links are stamped
        // as links, not as their targets.
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        stamps.push_back(
            {std::string(name), static_cast<std::int64_t>(st.st_size),
             static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec});
    }
    ::closedir(dir);
    // readdir's order is unspecified, so the entries are sorted for equal folders to give equal
    // lists.
    std::sort(stamps.begin(), stamps.end(),
              [](const EntryStamp& a, const EntryStamp& b) { return a.name < b.name; });
    return stamps;
}

const std::vector<BpReading>& BpDayCache::Day(Date day) {
    return DayWithProblems(day).readings;
}

const records::BpDay& BpDayCache::DayWithProblems(Date day) {
    const std::filesystem::path folder = records::DayFolder(bpFolder_, day);
    std::vector<EntryStamp> stamps = StampFolder(folder);
    // Days since the epoch: 1970-01-02 gives key 1. The key maps back to the date in Problems.
    const int key = static_cast<int>(sys_days(day).time_since_epoch().count());
    auto found = days_.find(key);
    if (found != days_.end() && found->second.stamps == stamps) return found->second.day;
    // operator[] inserts a new entry or reuses the stale one. Since std::map nodes do not move,
    // references returned for other days stay valid.
    CachedDay& cached = days_[key];
    cached.stamps = std::move(stamps);
    cached.day = records::ReadBpDay(folder);
    ++folderReads_;
    return cached.day;
}

std::vector<BpDayCache::Problem> BpDayCache::Problems() const {
    std::vector<Problem> out;
    // The map is ordered by key, so problems come out in date order.
    for (const auto& [key, cached] : days_) {
        const std::filesystem::path folder =
            records::DayFolder(bpFolder_, Date(sys_days(std::chrono::days(key))));
        if (cached.day.folderError) out.push_back({folder, *cached.day.folderError, true});
        for (const records::DayFolderProblem& p : cached.day.problems)
            out.push_back({folder / p.name, p.reason, false});
    }
    return out;
}

std::vector<records::DayAverages> LoadDailyPeriodAverages(BpDayCache& cache, Date firstDay,
                                                          int days) {
    // A negative day count gives an empty result.
    std::vector<records::DayAverages> out(static_cast<std::size_t>(std::max(days, 0)));
    sys_days day = sys_days(firstDay);
    for (auto& dayAverages : out) {
        dayAverages = records::AverageDayByPeriod(cache.Day(Date(day)));
        day += std::chrono::days{1};
    }
    return out;
}

records::WhoCounts CountWhoClassesByPeriod(BpDayCache& cache, Date firstDay, int days) {
    records::WhoCounts counts{};
    sys_days day = sys_days(firstDay);
    for (int d = 0; d < days; ++d, day += std::chrono::days{1})
        records::AddWhoClassesByPeriod(cache.Day(Date(day)), counts);
    return counts;
}

}  // namespace halvaro::bp
