#include "records/bp_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <algorithm>

#include "records/record_naming.h"
#include "records/record_trailer.h"
#include "util/text.h"

namespace halvaro::records {

int DayPeriodOfHour(int hour) {
    if (hour >= 5 && hour <= 8) return kMorning;
    if (hour >= 9 && hour <= 17) return kDaytime;
    if (hour >= 18 && hour <= 19) return kEvening;
    return kNight;
}

const char* DayPeriodText(int period) {
    static constexpr const char* kTexts[kDayPeriodCount] = {"Morning", "Daytime", "Evening",
                                                            "Night"};
    return period >= 0 && period < kDayPeriodCount ? kTexts[period] : "";
}

std::filesystem::path DayFolder(const std::filesystem::path& bpFolder, Date day) {
    const int year = static_cast<int>(day.year());
    const unsigned month = static_cast<unsigned>(day.month());
    const unsigned dayOfMonth = static_cast<unsigned>(day.day());
    return bpFolder / fmt::format("{:04}{:02}", year, month) / fmt::format("{:02}", dayOfMonth);
}

namespace {

// The measurement header fields the readers use sit in its first 72 bytes;
// reading only those keeps a year view at one small read per file.
constexpr std::size_t kHeadBytes = header::kRecordType + 1;

bool ReadTrailerHead(int dirFd, const char* name, std::uint8_t (&head)[kHeadBytes]) {
    const int fd = ::openat(dirFd, name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
              static_cast<std::uint64_t>(st.st_size) >= kTrailerSize;
    if (ok)
        ok = ::pread(fd, head, kHeadBytes, st.st_size - static_cast<off_t>(kTrailerSize)) ==
             static_cast<ssize_t>(kHeadBytes);
    ::close(fd);
    return ok;
}

}  // namespace

std::vector<BpReading> ReadDayFolder(const std::filesystem::path& dayFolder) {
    std::vector<BpReading> out;
    DIR* dir = ::opendir(dayFolder.c_str());
    if (dir == nullptr) return out;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name.size() != kRecordFileNameLength ||
            !EqualsIgnoringAsciiCase(name.substr(6), kRecordExtension))
            continue;
        const int hour = HourOfRecordName(name);
        if (hour < 0) continue;
        std::uint8_t head[kHeadBytes];
        if (!ReadTrailerHead(dirFd, entry->d_name, head)) continue;
        BpReading r;
        r.fileName = std::string(name);
        r.hour = hour;
        r.systolic = ReadU16LE(head, header::kSystolic);
        r.diastolic = ReadU16LE(head, header::kDiastolic);
        r.pulse = head[header::kPulse];
        r.whoClassByte = head[header::kWhoClass];
        r.errorFlag = head[header::kBpErrorFlag];
        out.push_back(std::move(r));
    }
    ::closedir(dir);
    // A fixed order keeps the single-precision sums the same on every file
    // system.
    std::sort(out.begin(), out.end(),
              [](const BpReading& a, const BpReading& b) { return a.fileName < b.fileName; });
    return out;
}

int WhoClassOf(const BpReading& r) {
    const int whoClass = r.whoClassByte == 0 ? 1 : r.whoClassByte;
    return whoClass <= 6 ? whoClass : 0;
}

DayAverages AverageDayByPeriod(const std::vector<BpReading>& readings) {
    std::array<float, kDayPeriodCount> sys{}, dia{}, pulse{};
    std::array<std::int32_t, kDayPeriodCount> count{};
    for (const BpReading& r : readings) {
        if (!CountsInFigures(r)) continue;
        const auto p = static_cast<std::size_t>(DayPeriodOfHour(r.hour));
        sys[p] += static_cast<float>(r.systolic);
        dia[p] += static_cast<float>(r.diastolic);
        pulse[p] += static_cast<float>(r.pulse);
        ++count[p];
    }
    DayAverages day{};
    for (std::size_t p = 0; p < kDayPeriodCount; ++p) {
        if (count[p] == 0) continue;
        PeriodAverage& a = day[p];
        const auto n = static_cast<float>(count[p]);
        a.systolic = sys[p] / n;
        a.diastolic = dia[p] / n;
        a.pulse = pulse[p] / n;
        a.systolicCount = a.diastolicCount = a.pulseCount = count[p];
    }
    return day;
}

void AddWhoClassesByPeriod(const std::vector<BpReading>& readings, WhoCounts& counts) {
    for (const BpReading& r : readings) {
        const int whoClass = WhoClassOf(r);
        if (whoClass == 0 || !CountsInFigures(r)) continue;
        ++counts[static_cast<std::size_t>(DayPeriodOfHour(r.hour))]
                [static_cast<std::size_t>(whoClass - 1)];
    }
}

std::vector<DayAverages> LoadDailyPeriodAverages(const std::filesystem::path& bpFolder,
                                                 Date firstDay, int days) {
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
    for (int d = 0; d < days; ++d, day += std::chrono::days{1})
        AddWhoClassesByPeriod(ReadDayFolder(DayFolder(bpFolder, Date(day))), counts);
    return counts;
}

}  // namespace halvaro::records
