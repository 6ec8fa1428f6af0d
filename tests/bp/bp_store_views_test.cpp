// The BP views' figures over stores written by the import code: error
// readings, WHO classes, the year folding, the averages window, the
// guideline average, the CSV and the day cache.
#include <gtest/gtest.h>

#include <fstream>

#include "bp/averages.h"
#include "bp/guideline_average.h"
#include "bp/measurement_csv.h"
#include "bp/statistics.h"
#include "bp/trend.h"
#include "bp/who_distribution.h"
#include "records/notes.h"
#include "support/bp_fixtures.h"
#include "support/temp_dir.h"

namespace halvaro::bp {
namespace {

using namespace std::chrono;
using testing::BpImport;
using testing::ImportBp;

// Each test writes its readings through the import code into BPM under its own temporary folder.
class BpStoreTest : public ::testing::Test {
protected:
    std::filesystem::path bpFolder() const { return dir_.path() / "BPM"; }
    std::filesystem::path Import(BpImport r) { return ImportBp(dir_.path(), r); }
    testing::TempDir dir_;
};

TEST_F(BpStoreTest, ErrorFlaggedReadingsTakePartInNoFigure) {
    Import({.day = 9, .hour = 7, .sys = 130, .dia = 85, .pulse = 70});
    Import({.day = 9, .hour = 8, .sys = 60, .dia = 30, .pulse = 200, .who = 1, .error = true});
    Import({.day = 9, .hour = 19, .sys = 140, .dia = 90, .pulse = 66, .error = true});
    BpDayCache cache(bpFolder());
    const Date day = 2017y / March / 9d;

    // Both error readings drop out of the trend. The morning keeps one reading of 130, the evening
    // stays empty, and the error's pulse of 200 does not lift the pulse axis above 140.
    const TrendResult trend = ComputeTrend(cache, RangeMode::Week, day);
    EXPECT_FLOAT_EQ(trend.columns[0].periods[records::kMorning].systolic, 130.0f);
    EXPECT_EQ(trend.columns[0].periods[records::kMorning].count, 1);
    EXPECT_EQ(trend.columns[0].periods[records::kEvening].systolic, 0.0f);
    EXPECT_EQ(trend.axis.pulseMax, 140);

    const auto stats = ComputeStatistics(LoadDailyPeriodAverages(cache, day, 7));
    EXPECT_EQ(stats.periods[records::kMorning][kSystolic].minimum, 130);
    // With no valid evening reading there is no morning-evening difference.
    EXPECT_FALSE(stats.systolic.difference.has_value());

    const WhoDistribution who =
        ComputeWhoDistribution(CountWhoClassesByPeriod(cache, day, 7), kAllPeriods);
    EXPECT_EQ(who.total, 1);

    // The listing still shows the 8:00 error row, flagged, but its averages come from the 7:00
    // reading alone.
    const AveragesListing listing = ListAverages(cache, RangeMode::Week, day, records::kMorning);
    ASSERT_EQ(listing.rows.size(), 2u);
    EXPECT_TRUE(listing.rows[1].error);
    ASSERT_TRUE(listing.averages);
    EXPECT_EQ(listing.averages->systolic, 130);
    EXPECT_EQ(listing.averages->pulse, 70);

    const std::string csv = MeasurementCsv(cache, RangeMode::Week, day);
    // The CSV lists error readings too, with the error column set to 1.
    EXPECT_NE(csv.find("2017-03-09,08:00:00,morning,60,30,200,Optimal,1,"), std::string::npos)
        << csv;
}

TEST_F(BpStoreTest, WhoClassZeroIsOptimalAndNineIsInNoClass) {
    Import({.hour = 6, .who = 1});
    Import({.hour = 6, .minute = 1, .who = 1});
    // The import writes the class it is given; rewrite the byte as a monitor
    // might have stored it.
    const auto zero = Import({.hour = 6, .minute = 2, .who = 2});
    const auto nine = Import({.hour = 6, .minute = 3, .who = 2});
    const auto patch = [](const std::filesystem::path& p, std::uint8_t value) {
        std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(-static_cast<std::streamoff>(records::kTrailerSize) + 68, std::ios::end);
        f.put(static_cast<char>(value));
    };
    patch(zero, 0);
    patch(nine, 9);
    BpDayCache cache(bpFolder());
    const WhoDistribution d =
        ComputeWhoDistribution(CountWhoClassesByPeriod(cache, 2017y / March / 9d, 1), kAllPeriods);
    // Classes 1 and 0 both count as optimal, so three readings land in the first class; class 9 is
    // counted nowhere, which leaves the total at 3 rather than 4.
    EXPECT_EQ(d.counts[0], 3);
    EXPECT_EQ(d.total, 3);
}

TEST_F(BpStoreTest, YearViewWeighsEachDayByItsReadings) {
    // March: one day with two readings (avg 120), one day with one (150).
    Import({.month = 3, .day = 2, .hour = 6, .sys = 110, .dia = 70, .pulse = 60});
    Import({.month = 3, .day = 2, .hour = 7, .sys = 130, .dia = 80, .pulse = 70});
    Import({.month = 3, .day = 20, .hour = 6, .sys = 150, .dia = 95, .pulse = 80});
    Import({.year = 2018, .month = 2, .day = 27, .hour = 21, .sys = 213, .dia = 100, .pulse = 60});
    BpDayCache cache(bpFolder());
    const TrendResult trend = ComputeTrend(cache, RangeMode::Year, 2017y / March / 17d);
    ASSERT_EQ(trend.columns.size(), 12u);
    EXPECT_EQ(trend.columns[0].date, 2017y / March / 1d);
    const TrendCell& march = trend.columns[0].periods[records::kMorning];
    // Weighting by readings gives 130, where a plain mean of the two daily averages would give
    // 135.
    EXPECT_FLOAT_EQ(march.systolic, 130.0f);  // (120 * 2 + 150) / 3
    EXPECT_EQ(march.count, 3);
    // Column 11 is February 2018, and its 213 lifts the BP axis to 220.
    EXPECT_FLOAT_EQ(trend.columns[11].periods[records::kNight].systolic, 213.0f);
    EXPECT_EQ(trend.axis.bpMax, 220);
}

TEST_F(BpStoreTest, AveragesWindowListsTheDayOrTheMonthOfOnePeriod) {
    const auto first =
        Import({.day = 3, .hour = 18, .minute = 5, .sys = 121, .dia = 80, .pulse = 61});
    Import({.day = 3, .hour = 19, .sys = 130, .dia = 85, .pulse = 65});
    Import({.day = 3, .hour = 19, .minute = 30, .sys = 134, .dia = 88, .pulse = 70});
    Import({.day = 3, .hour = 20, .sys = 200, .dia = 100, .pulse = 90});  // night
    Import({.day = 7, .hour = 18, .minute = 12, .second = 40, .sys = 140, .dia = 90, .pulse = 72});
    ASSERT_TRUE(records::WriteNote(records::NotePathOf(first), "after coffee\nleft arm\n"));
    BpDayCache cache(bpFolder());

    const AveragesListing day =
        ListAverages(cache, RangeMode::Week, 2017y / March / 3d, records::kEvening);
    EXPECT_EQ(day.dateText, "2017/03/03");
    // Week mode lists one day: 18:05, 19:00 and 19:30 are evening, while 20:00 is night and stays
    // out.
    ASSERT_EQ(day.rows.size(), 3u);
    EXPECT_EQ(day.rows[0].time, "18:05:00");
    // The note's line ends come back as CR LF.
    EXPECT_EQ(day.rows[0].note, "after coffee\r\nleft arm\r\n");
    ASSERT_TRUE(day.averages);
    EXPECT_EQ(day.averages->systolic, 128);  // 385 / 3
    // Both truncated: 253 / 3 = 84 and 196 / 3 = 65.
    EXPECT_EQ(day.averages->diastolic, 84);
    EXPECT_EQ(day.averages->pulse, 65);

    const AveragesListing month =
        ListAverages(cache, RangeMode::Year, 2017y / March / 1d, records::kEvening);
    // Year mode lists the whole month, and each time carries its month and day.
    EXPECT_EQ(month.dateText, "2017/03");
    ASSERT_EQ(month.rows.size(), 4u);
    EXPECT_EQ(month.rows[3].time, "03/07 18:12:40");

    const AveragesListing none =
        ListAverages(cache, RangeMode::Week, 2017y / March / 4d, records::kEvening);
    EXPECT_TRUE(none.rows.empty());
    // A day without readings gives no rows and no averages.
    EXPECT_FALSE(none.averages.has_value());
}

TEST_F(BpStoreTest, GuidelineAverageTakesMorningAndEveningOfSixDays) {
    // 1..7 March: the 1st is left out; two mornings and two evenings a day
    // from the 2nd, one daytime reading that does not count, one error.
    for (int day = 1; day <= 7; ++day)
        for (const int hour : {6, 7, 18, 19})
            Import(
                {.day = day, .hour = hour, .sys = day == 1 ? 200 : 134 + (hour == 19), .dia = 84});
    Import({.day = 4, .hour = 12, .sys = 190, .dia = 120});
    Import({.day = 5, .hour = 8, .sys = 250, .dia = 130, .error = true});
    BpDayCache cache(bpFolder());
    const GuidelineAverage g = ComputeGuidelineAverage(cache, 2017y / March / 7d);
    // The first day is left out, so the six days from 2 to 7 March give 6 × 4 = 24 readings. The
    // noon reading is daytime and the 8:00 one is an error, so neither counts.
    EXPECT_EQ(g.firstDay, 2017y / March / 2d);
    EXPECT_EQ(g.days, 6);
    EXPECT_EQ(g.measurements, 24);
    EXPECT_EQ(g.systolic, 134);  // 134.25
    EXPECT_EQ(g.diastolic, 84);
    EXPECT_FALSE(g.high);

    Import({.day = 7, .hour = 19, .minute = 30, .sys = 160, .dia = 84});
    // One more evening reading of 160 makes 25 readings averaging 3382 / 25 = 135.28, which flags
    // the average as high.
    EXPECT_TRUE(ComputeGuidelineAverage(cache, 2017y / March / 7d).high);

    const GuidelineAverage few = ComputeGuidelineAverage(cache, 2017y / March / 2d);
    EXPECT_EQ(few.measurements, 8);  // 1 and 2 March
    // Ending on 2 March there are only eight readings, and no systolic average is given.
    EXPECT_FALSE(few.systolic.has_value());
}

TEST_F(BpStoreTest, CsvListsTheRangeWithAHeaderAndQuotedNotes) {
    const auto noted = Import({.day = 9, .hour = 6, .sys = 121, .dia = 79, .pulse = 60});
    Import({.day = 15, .hour = 22, .sys = 165, .dia = 101, .pulse = 75});
    Import({.day = 16, .hour = 22, .sys = 165, .dia = 101, .pulse = 75});  // outside the week
    ASSERT_TRUE(records::WriteNote(records::NotePathOf(noted), "said \"ok\"\nline two"));
    BpDayCache cache(bpFolder());
    // Rows come in date and time order. A note is quoted, with inner quotes doubled and its line
    // break turned into a space. 16 March lies past the week from 9 March.
    EXPECT_EQ(MeasurementCsv(cache, RangeMode::Week, 2017y / March / 9d),
              "date,time,period,sys,dia,pulse,who,error,note\n"
              "2017-03-09,06:00:00,morning,121,79,60,Normal,0,\"said \"\"ok\"\" line two\"\n"
              "2017-03-15,22:00:00,night,165,101,75,Stage2,0,\n");
    // A filter with night off drops the 22:00 row.
    EXPECT_EQ(MeasurementCsv(cache, RangeMode::Week, 2017y / March / 9d, {true, true, true, false}),
              "date,time,period,sys,dia,pulse,who,error,note\n"
              "2017-03-09,06:00:00,morning,121,79,60,Normal,0,\"said \"\"ok\"\" line two\"\n");
}

TEST_F(BpStoreTest, CacheRereadsOnlyChangedDaysAndGivesTheSameFigures) {
    testing::ImportRealisticBpLog(dir_.path(), 2017y / January / 1d, 40);
    BpDayCache cache(bpFolder());
    const Date start = 2017y / January / 1d;
    const TrendResult first = ComputeTrend(cache, RangeMode::Year, start);
    const auto readsAfterFirst = cache.folderReads();
    // A year from 1 January covers 365 day folders, each read once.
    EXPECT_EQ(readsAfterFirst, 365);
    const TrendResult again = ComputeTrend(cache, RangeMode::Year, start);
    // Repeating the same range reads no folder.
    EXPECT_EQ(cache.folderReads(), readsAfterFirst);
    EXPECT_FLOAT_EQ(again.columns[0].periods[0].systolic, first.columns[0].periods[0].systolic);

    // A new reading on one day: that day alone is read again, and the
    // figures are those of a fresh cache.
    Import({.year = 2017, .month = 1, .day = 5, .hour = 6, .minute = 59, .sys = 190, .dia = 110});
    const TrendResult changed = ComputeTrend(cache, RangeMode::Year, start);
    // Only the changed day is read again, and the resulting figures match those of a fresh cache.
    EXPECT_EQ(cache.folderReads(), readsAfterFirst + 1);
    BpDayCache fresh(bpFolder());
    const TrendResult expected = ComputeTrend(fresh, RangeMode::Year, start);
    EXPECT_FLOAT_EQ(changed.columns[0].periods[0].systolic,
                    expected.columns[0].periods[0].systolic);
    EXPECT_NE(changed.columns[0].periods[0].systolic, first.columns[0].periods[0].systolic);

    // A record removed is noticed as well.
    std::filesystem::remove_all(records::DayFolder(bpFolder(), 2017y / January / 5d));
    ComputeTrend(cache, RangeMode::Year, start);
    // Removing a day's folder also counts as a change and costs one more read.
    EXPECT_EQ(cache.folderReads(), readsAfterFirst + 2);
}

}  // namespace
}  // namespace halvaro::bp
