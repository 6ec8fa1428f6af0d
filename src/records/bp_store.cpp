/*
 * Reads blood-pressure records from the dated day folders and sums them into per-period averages
 * and WHO class counts. ReadBpDay lists a day folder, reads the first bytes of each file's trailer
 * through one open directory handle, and turns them into readings; files that cannot be read
 * become problem entries instead of readings. The multi-day loaders walk consecutive days from a
 * first day and read each folder separately, so a year view opens one folder per day.
 */
#include "records/bp_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <algorithm>
#include <cerrno>

#include "records/record_naming.h"
#include "records/record_trailer.h"
#include "util/files.h"
#include "util/text.h"

namespace halvaro::records {

int DayPeriodOfHour(int hour) {
    // Hours 20 to 23, 0 to 4 and any value outside 0 to 23 fall through to night; hour 19 is
    // evening and hour 20 is night.
    if (hour >= 5 && hour <= 8) return kMorning;
    if (hour >= 9 && hour <= 17) return kDaytime;
    if (hour >= 18 && hour <= 19) return kEvening;
    return kNight;
}

const char* DayPeriodText(int period) {
    static constexpr const char* kTexts[kDayPeriodCount] = {"Morning", "Daytime", "Evening",
                                                            "Night"};
    // An out-of-range period gives an empty text instead of reading past the table.
    return period >= 0 && period < kDayPeriodCount ? kTexts[period] : "";
}

std::filesystem::path DayFolder(const std::filesystem::path& bpFolder, Date day) {
    const int year = static_cast<int>(day.year());
    const unsigned month = static_cast<unsigned>(day.month());
    const unsigned dayOfMonth = static_cast<unsigned>(day.day());
    // One folder per year and month, four-digit year then two-digit month, holding a zero-padded
    // two-digit folder per day.
    return bpFolder / fmt::format("{:04}{:02}", year, month) / fmt::format("{:02}", dayOfMonth);
}

namespace {

// The measurement header fields the readers use sit in its first 72 bytes;
// reading only those keeps a year view at one small read per file.
constexpr std::size_t kHeadBytes = header::kRecordType + 1;

// The head of the trailer of a record file in an open day folder, or why
// it cannot be had.
std::optional<std::string> ReadTrailerHead(int dirFd, const std::string& name,
                                           std::uint8_t (&head)[kHeadBytes]) {
    // Opened relative to the day folder's handle, with the size limits for blood-pressure records.
    auto opened = OpenForReading(dirFd, name, RecordReadLimits(RecordKind::Bp));
    if (!opened) return opened.error().message;
    const int fd = opened->fd;
    std::optional<std::string> problem;
    // A file shorter than the trailer has no trailer to read; otherwise only the trailer's first
    // kHeadBytes are read from where the trailer starts.
    if (opened->size < kTrailerSize)
        problem = "shorter than a record trailer (" + std::to_string(opened->size) + " bytes)";
    else if (!ReadFileBytesAt(fd, MutableByteSpan(head, kHeadBytes), opened->size - kTrailerSize))
        problem = "cannot be read: " + DescribeErrno(errno);
    ::close(fd);
    // An empty optional means head was filled.
    return problem;
}

}  // namespace

BpDay ReadBpDay(const std::filesystem::path& dayFolder) {
    BpDay out;
    DayFolderListing listing = ListDayFolder(dayFolder, RecordKind::Bp);
    out.problems = std::move(listing.problems);
    out.folderError = std::move(listing.error);
    // An empty listing returns before the folder is opened, keeping any listing problems and
    // error.
    if (listing.records.empty()) return out;
    const int dirFd = ::open(dayFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // If the folder cannot be opened, the whole day returns no readings but keeps the listing's
    // problems.
    if (dirFd < 0) {
        out.folderError = "Cannot open " + dayFolder.string() + ": " + DescribeErrno(errno);
        return out;
    }
    for (std::string& name : listing.records) {
        std::uint8_t head[kHeadBytes];
        // A file that fails to read is recorded with its name and skipped; the other files are
        // still read.
        if (auto problem = ReadTrailerHead(dirFd, name, head)) {
            out.problems.push_back({name, *problem});
            continue;
        }
        BpReading r;
        // The hour comes from the file name, not from the trailer.
        r.hour = ParseRecordFileName(name)->hour;
        // The name is moved out of the listing, which is not used again.
        r.fileName = std::move(name);
        r.systolic = ReadU16LE(head, header::kSystolic);
        r.diastolic = ReadU16LE(head, header::kDiastolic);
        r.pulse = head[header::kPulse];
        r.whoClassByte = head[header::kWhoClass];
        r.errorFlag = head[header::kBpErrorFlag];
        out.readings.push_back(std::move(r));
    }
    ::close(dirFd);
    // The listing is sorted by name: a fixed order keeps the single-precision
    // sums the same on every file system.
    return out;
}

std::vector<BpReading> ReadDayFolder(const std::filesystem::path& dayFolder) {
    return ReadBpDay(dayFolder).readings;
}

int WhoClassOf(const BpReading& r) {
    // A stored 0 counts as class 1; bytes above 6 give 0, which callers skip, so a byte of 7 is
    // left out of the class counts.
    const int whoClass = r.whoClassByte == 0 ? 1 : r.whoClassByte;
    return whoClass <= 6 ? whoClass : 0;
}

DayAverages AverageDayByPeriod(const std::vector<BpReading>& readings) {
    // Single-precision sums, added in listing order; the result can differ if the order changes.
    std::array<float, kDayPeriodCount> sys{}, dia{}, pulse{};
    std::array<std::int32_t, kDayPeriodCount> count{};
    for (const BpReading& r : readings) {
        // Readings that CountsInFigures rejects add to neither the sums nor the counts.
        if (!CountsInFigures(r)) continue;
        const auto p = static_cast<std::size_t>(DayPeriodOfHour(r.hour));
        sys[p] += static_cast<float>(r.systolic);
        dia[p] += static_cast<float>(r.diastolic);
        pulse[p] += static_cast<float>(r.pulse);
        ++count[p];
    }
    DayAverages day{};
    for (std::size_t p = 0; p < kDayPeriodCount; ++p) {
        // A period with no counted reading keeps the zero-initialised average with counts of 0.
        if (count[p] == 0) continue;
        PeriodAverage& a = day[p];
        const auto n = static_cast<float>(count[p]);
        a.systolic = sys[p] / n;
        a.diastolic = dia[p] / n;
        a.pulse = pulse[p] / n;
        // All three counts are the same because every counted reading adds to all three sums.
        a.systolicCount = a.diastolicCount = a.pulseCount = count[p];
    }
    return day;
}

// Adds to the caller's counts instead of resetting them, so successive days accumulate into one
// table.
void AddWhoClassesByPeriod(const std::vector<BpReading>& readings, WhoCounts& counts) {
    for (const BpReading& r : readings) {
        const int whoClass = WhoClassOf(r);
        // Class 0 from WhoClassOf and readings that do not count in the figures are both skipped;
        // class n is stored at column n - 1.
        if (whoClass == 0 || !CountsInFigures(r)) continue;
        ++counts[static_cast<std::size_t>(DayPeriodOfHour(r.hour))]
                [static_cast<std::size_t>(whoClass - 1)];
    }
}

std::vector<DayAverages> LoadDailyPeriodAverages(const std::filesystem::path& bpFolder,
                                                 Date firstDay, int days) {
    // A negative day count gives an empty result; each element holds one day's averages, the first
    // being firstDay.
    std::vector<DayAverages> out(static_cast<std::size_t>(std::max(days, 0)));
    std::chrono::sys_days day = std::chrono::sys_days(firstDay);
    for (auto& dayAverages : out) {
        dayAverages = AverageDayByPeriod(ReadDayFolder(DayFolder(bpFolder, Date(day))));
        day += std::chrono::days{1};
    }
    return out;
}

WhoCounts CountWhoClassesByPeriod(const std::filesystem::path& bpFolder, Date firstDay, int days) {
    WhoCounts counts{};
    std::chrono::sys_days day = std::chrono::sys_days(firstDay);
    // Zero or negative days read no folder and return all-zero counts.
    for (int d = 0; d < days; ++d, day += std::chrono::days{1})
        AddWhoClassesByPeriod(ReadDayFolder(DayFolder(bpFolder, Date(day))), counts);
    return counts;
}

}  // namespace halvaro::records
