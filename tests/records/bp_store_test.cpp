/*
 * Checks how blood-pressure records filed under yyyymm/dd day folders are turned into figures per
 * period of the day. The hour in the hhmmss file name chooses night, morning, daytime or evening.
 * LoadDailyPeriodAverages averages systolic, diastolic and pulse per period over a run of
 * consecutive days, and CountWhoClassesByPeriod counts WHO classes per period. Records are written
 * with WriteBpRecord into a TempDir, and unreadable names or files must add nothing.
 */
#include "records/bp_store.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "records/record_naming.h"
#include "support/record_fixtures.h"

namespace halvaro::records {
namespace {

using namespace std::chrono;
using testing::TempDir;
using testing::WriteBpRecord;

constexpr Date kDay = 2017y / March / 9d;

TEST(DayPeriods, BoundariesFollowTheHourOfTheFileName) {
    const struct {
        const char* name;
        int period;
    } cases[] = {
        {"045959.edf", kNight},   {"050000.edf", kMorning}, {"085959.edf", kMorning},
        {"090000.edf", kDaytime}, {"175959.edf", kDaytime}, {"180000.edf", kEvening},
        {"195959.edf", kEvening}, {"200000.edf", kNight},   {"235959.edf", kNight},
        {"000000.edf", kNight},
    };
    // The cases pin the bounds: night runs until 04:59:59 and again from 20:00, morning is 05 to
    // 08, daytime is 09 to 17, and evening is 18 to 19.
    for (const auto& c : cases)
        EXPECT_EQ(DayPeriodOfHour(HourOfRecordName(c.name)), c.period) << c.name;
}

TEST(DailyAverages, TwoMorningMeasurementsAverageWithoutRounding) {
    TempDir dir;
    const auto day = DayFolder(dir.path(), kDay);
    EXPECT_EQ(day, dir.path() / "201703" / "09");
    WriteBpRecord(day, "070000", 120, 80, 60);
    WriteBpRecord(day, "081500", 131, 85, 71);
    WriteBpRecord(day, "190000", 150, 95, 80);
    const auto days = LoadDailyPeriodAverages(dir.path(), kDay, 1);
    ASSERT_EQ(days.size(), 1u);
    const PeriodAverage& morning = days[0][kMorning];
    // The average is taken as a float: (120 + 131) / 2 = 125.5, (80 + 85) / 2 = 82.5 and (60 + 71)
    // / 2 = 65.5.
    EXPECT_FLOAT_EQ(morning.systolic, 125.5f);
    EXPECT_FLOAT_EQ(morning.diastolic, 82.5f);
    EXPECT_FLOAT_EQ(morning.pulse, 65.5f);
    EXPECT_EQ(morning.systolicCount, 2);
    EXPECT_EQ(morning.pulseCount, 2);
    EXPECT_FLOAT_EQ(days[0][kEvening].systolic, 150.0f);
    // A period with no measurement reports 0 with a count of 0.
    EXPECT_EQ(days[0][kDaytime].systolic, 0.0f);
    EXPECT_EQ(days[0][kDaytime].systolicCount, 0);
}

TEST(DailyAverages, MissingDaysAndUnreadableFilesContributeNothing) {
    TempDir dir;
    const auto day = DayFolder(dir.path(), kDay);
    // This creates the 201703 month folder only, so March 10 has no day folder, and March 11 has
    // no folder at all.
    std::filesystem::create_directories(DayFolder(dir.path(), 2017y / March / 10d).parent_path());
    WriteBpRecord(day, "070000", 120, 80, 60);
    WriteBpRecord(day, "ab0000", 200, 100, 90);               // hour is not a number
    WriteBpRecord(day, "0700001", 200, 100, 90);              // 11 characters
    WriteBpRecord(day, "07000", 200, 100, 90);                // 9 characters
    // The name is valid but the 2000-byte content is too short to hold a trailer, so the file is
    // skipped.
    testing::WriteBytes(day / "071500.edf", Bytes(2000, 0));  // shorter than a trailer
    const auto days = LoadDailyPeriodAverages(dir.path(), kDay, 3);
    // One entry per requested day, even for days with no folder.
    ASSERT_EQ(days.size(), 3u);
    EXPECT_FLOAT_EQ(days[0][kMorning].systolic, 120.0f);
    EXPECT_EQ(days[0][kMorning].systolicCount, 1);
    for (int d = 1; d < 3; ++d)
        for (const auto& p : days[static_cast<std::size_t>(d)]) EXPECT_EQ(p.systolicCount, 0);
}

TEST(DailyAverages, MoreThanFiftyMeasurementsOfOnePeriodAreAllAveraged) {
    TempDir dir;
    const auto day = DayFolder(dir.path(), kDay);
    for (int i = 0; i < 60; ++i)
        WriteBpRecord(day, fmt::format("10{:02}00", i), i < 50 ? 100 : 160, 80, 60);
    const auto days = LoadDailyPeriodAverages(dir.path(), kDay, 1);
    EXPECT_EQ(days[0][kDaytime].systolicCount, 60);
    // (50 × 100 + 10 × 160) / 60 = 6600 / 60 = 110, so no cap at fifty drops the last ten.
    EXPECT_FLOAT_EQ(days[0][kDaytime].systolic, 110.0f);
}

TEST(DailyAverages, DaysAdvanceAcrossMonthEnds) {
    TempDir dir;
    WriteBpRecord(DayFolder(dir.path(), 2017y / April / 1d), "120000", 140, 90, 70);
    // Day 1 after March 31 must be April 1, whose record lands at index 1.
    const auto days = LoadDailyPeriodAverages(dir.path(), 2017y / March / 31d, 2);
    EXPECT_EQ(days[0][kDaytime].systolicCount, 0);
    EXPECT_EQ(days[1][kDaytime].systolicCount, 1);
}

TEST(WhoCounts, ClassZeroIsOptimalAndClassesAboveSixCountNowhere) {
    TempDir dir;
    const auto day = DayFolder(dir.path(), kDay);
    WriteBpRecord(day, "060000", 110, 70, 60, 0);
    WriteBpRecord(day, "063000", 110, 70, 60, 1);
    WriteBpRecord(day, "210000", 190, 120, 60, 6);
    WriteBpRecord(day, "220000", 190, 120, 60, 7);
    WriteBpRecord(DayFolder(dir.path(), 2017y / March / 10d), "100000", 145, 92, 60, 4);
    const WhoCounts counts = CountWhoClassesByPeriod(dir.path(), kDay, 2);
    // Class 0 at 06:00 and class 1 at 06:30 both count at index 0, so class k counts at index k -
    // 1 and class 0 joins class 1.
    EXPECT_EQ(counts[kMorning][0], 2);
    // Class 6 counts at index 5, while the class 7 reading at 22:00 counts nowhere. This leaves
    // the total of 4 out of 5 records.
    EXPECT_EQ(counts[kNight][5], 1);
    EXPECT_EQ(counts[kDaytime][3], 1);
    int total = 0;
    for (const auto& period : counts)
        for (const int c : period) total += c;
    EXPECT_EQ(total, 4);
}

TEST(WhoClasses, MonitorStyleClassOfPressures) {
    const struct {
        int sys, dia, who;
    } cases[] = {{119, 79, 1},  {120, 70, 2}, {125, 84, 2}, {130, 80, 3},
                 {135, 89, 3},  {140, 80, 4}, {120, 95, 4}, {165, 85, 5},
                 {150, 105, 5}, {180, 90, 6}, {110, 110, 6}};
    // The worse of the two pressures decides, for example 120/95 is class 4 by its diastolic alone
    // and 110/110 is class 6.
    for (const auto& c : cases)
        EXPECT_EQ(WhoClassOfPressures(c.sys, c.dia), c.who) << c.sys << "/" << c.dia;
}

}  // namespace
}  // namespace halvaro::records
