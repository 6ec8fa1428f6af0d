// Reading blood-pressure measurements back from the folder tree, day by
// day. The date of a measurement is its folder, its time its file name;
// every record file of a "BPM" day folder (records/day_folder.h) counts as
// one measurement.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "records/day_folder.h"

namespace halvaro::records {

enum DayPeriod : int { kMorning = 0, kDaytime = 1, kEvening = 2, kNight = 3 };
inline constexpr int kDayPeriodCount = 4;

// Morning 5..8, daytime 9..17, evening 18..19, night all other hours.
int DayPeriodOfHour(int hour);
const char* DayPeriodText(int period);  // "Morning", "Daytime", "Evening", "Night"

using Date = std::chrono::year_month_day;

// <bp folder>/<yyyymm>/<dd>
std::filesystem::path DayFolder(const std::filesystem::path& bpFolder, Date day);

struct PeriodAverage {
    float systolic = 0;  // 0 when the period has no measurement
    float diastolic = 0;
    float pulse = 0;
    std::int32_t systolicCount = 0;  // the three counts are equal
    std::int32_t diastolicCount = 0;
    std::int32_t pulseCount = 0;
};
using DayAverages = std::array<PeriodAverage, kDayPeriodCount>;

// Averages per day and period over `days` consecutive days from `firstDay`.
// Sums run in single precision in file-name order; there is no rounding.
// Measurements the monitor flagged as failed take no part.
std::vector<DayAverages> LoadDailyPeriodAverages(const std::filesystem::path& bpFolder,
                                                 Date firstDay, int days);

using WhoCounts = std::array<std::array<std::int32_t, 6>, kDayPeriodCount>;  // [period][class-1]

WhoCounts CountWhoClassesByPeriod(const std::filesystem::path& bpFolder, Date firstDay, int days);

// One measurement as the day readers see it.
struct BpReading {
    std::string fileName;  // hhmmss.edf or hhmmss_N.edf
    int hour = 0;
    std::uint16_t systolic = 0;
    std::uint16_t diastolic = 0;
    std::uint8_t pulse = 0;
    std::uint8_t whoClassByte = 0;  // as stored; 0 reads as 1
    std::uint8_t errorFlag = 0;
};

// A measurement the monitor flagged as failed takes no part in any figure.
inline bool CountsInFigures(const BpReading& r) {
    return r.errorFlag == 0;
}
// The WHO class 1..6 of a measurement (0 stored reads as 1), 0 for none.
int WhoClassOf(const BpReading& r);

// One day's averages per period, and its WHO classes added to `counts`, from
// that day's readings in file-name order: the one computation behind both the
// folder readers here and the cached readers of the BP views.
DayAverages AverageDayByPeriod(const std::vector<BpReading>& readings);
void AddWhoClassesByPeriod(const std::vector<BpReading>& readings, WhoCounts& counts);

// The readable measurements of one day folder, sorted by file name, with
// what was left out and why: entries that are no record (see ListDayFolder)
// and record files that cannot be read or are shorter than a trailer. Only
// the head of each trailer is read.
struct BpDay {
    std::vector<BpReading> readings;
    std::vector<DayFolderProblem> problems;
    std::optional<std::string> folderError;  // the folder is there but unreadable
};
BpDay ReadBpDay(const std::filesystem::path& dayFolder);
// The readings alone.
std::vector<BpReading> ReadDayFolder(const std::filesystem::path& dayFolder);

}  // namespace halvaro::records
