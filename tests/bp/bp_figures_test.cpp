// The BP views' arithmetic on plain values: axes, separators, hit slots,
// statistics, comparison and WHO percentages.
#include <gtest/gtest.h>

#include "bp/default_range.h"
#include "bp/statistics.h"
#include "bp/trend.h"
#include "bp/who_distribution.h"
#include "support/record_fixtures.h"
#include "support/temp_dir.h"

namespace halvaro::bp {
namespace {

using namespace std::chrono;

TEST(TrendAxis, MaximaGrowInStepsOfTwentyAndLabelTheBands) {
    const struct {
        int largestSys, largestPulse, bpMax, pulseMax;
        std::vector<int> bpLabels, pulseLabels;
    } cases[] = {
        {180, 90, 200, 140, {200, 180, 160, 140, 120, 100, 80, 60}, {120, 100, 80, 60, 40}},
        {200, 140, 200, 140, {200, 180, 160, 140, 120, 100, 80, 60}, {120, 100, 80, 60, 40}},
        {213,
         141,
         220,
         160,
         {220, 200, 180, 160, 140, 120, 100, 80, 60},
         {140, 120, 100, 80, 60, 40}},
        {263,
         0,
         280,
         140,
         {280, 260, 240, 220, 200, 180, 160, 140, 120, 100, 80, 60},
         {120, 100, 80, 60, 40}},
    };
    for (const auto& c : cases) {
        // The BP maximum is at least 200 and otherwise rounds up to a multiple of 20 (213 → 220,
        // 263 → 280); the pulse maximum is at least 140 and rounds the same way (141 → 160, 0 →
        // 140). BP labels run down from the maximum to 60, and pulse labels run from 20 below the
        // pulse maximum down to 40, in steps of 20.
        const TrendAxis axis =
            MakeTrendAxis(BpAxisMaximum(c.largestSys), PulseAxisMaximum(c.largestPulse));
        EXPECT_EQ(axis.bpMax, c.bpMax) << c.largestSys;
        EXPECT_EQ(axis.pulseMax, c.pulseMax) << c.largestPulse;
        EXPECT_EQ(axis.bpLabels, c.bpLabels) << c.largestSys;
        EXPECT_EQ(axis.pulseLabels, c.pulseLabels) << c.largestPulse;
    }
}

TEST(TrendSeparators, MarkNewMonthsAndNewYears) {
    const struct {
        RangeMode mode;
        Date date;
        std::vector<int> boundaries;
    } cases[] = {
        {RangeMode::Month, 2017y / January / 20d, {12}},  // 1 February after 31 January
        {RangeMode::Week, 2017y / February / 25d, {4}},   // 1 March
        {RangeMode::Week, 2017y / March / 1d, {}},        // the first column is no boundary
        {RangeMode::Month, 2017y / February / 1d, {28}},  // 1 March, still inside
        {RangeMode::Year, 2017y / January / 1d, {}},      // December is the last column
        {RangeMode::Year, 2017y / March / 1d, {10}},      // after December
    };
    // Boundaries are column indexes. A month range from 20 January reaches 1 February at column
    // 12, and a week from 25 February reaches 1 March at 4. In year mode each column is a month
    // and only a new year is marked, so a range from March crosses into January at column 10 and
    // one from January has none.
    for (const auto& c : cases) {
        std::vector<int> boundaries;
        for (const TrendSeparator& s : TrendSeparators(c.mode, c.date))
            boundaries.push_back(s.boundary);
        EXPECT_EQ(boundaries, c.boundaries) << IsoDate(c.date);
    }
    const auto february = TrendSeparators(RangeMode::Month, 2017y / January / 20d);
    // Each separator also carries the first day of the new month or the number of the new year.
    EXPECT_EQ(february[0].newMonth, 2017y / February / 1d);
    EXPECT_EQ(TrendSeparators(RangeMode::Year, 2017y / March / 1d)[0].newYear, 2018);
}

TEST(TrendClicks, SlotsOpenTheirDayOrMonthAndPeriod) {
    const struct {
        RangeMode mode;
        int slot;
        Date date;
        int period;
    } cases[] = {
        {RangeMode::Week, 2 * 4 + 3, 2017y / March / 11d, records::kNight},
        {RangeMode::Month, 29 * 4 + 0, 2017y / April / 7d, records::kMorning},
        {RangeMode::Year, 10 * 4 + 2, 2018y / January / 9d, records::kEvening},
    };
    for (const auto& c : cases) {
        // A slot is column * 4 + period. For a week from 9 March, slot 11 is column 2, 11 March,
        // at night. For a month, slot 116 is column 29, 7 April. For a year, slot 42 is column 10,
        // January 2018, keeping the day of month 9.
        const AveragesTarget t = AveragesTargetOfSlot(c.mode, 2017y / March / 9d, c.slot);
        EXPECT_EQ(t.mode, c.mode);
        EXPECT_EQ(t.date, c.date) << c.slot;
        EXPECT_EQ(t.period, c.period);
    }
}

TEST(TrendLayout, DotsOfShownPeriodsWithBothPressuresAreHit) {
    TrendResult trend;
    trend.mode = RangeMode::Week;
    trend.date = 2017y / March / 9d;
    trend.columns.resize(7);
    trend.columns[2].periods[records::kNight] = {140.0f, 90.0f, 70.0f, 1};
    trend.columns[3].periods[records::kMorning] = {140.0f, 0.0f, 70.0f, 1};  // DIA 0: nothing
    trend.columns[4].periods[records::kEvening] = {150.0f, 95.0f, 0.0f, 1};  // no pulse point
    // Column 3 has no diastolic and gets no dot, while column 4 has no pulse and gets a dot
    // without a pulse point, so two dots remain.
    trend.axis = MakeTrendAxis(200, 140);
    const TrendLayout all = LayoutTrend(trend, kAllPeriods, 761, 437);
    ASSERT_EQ(all.dots.size(), 2u);
    EXPECT_FALSE(all.dots[1].yPulse.has_value());
    const TrendHitSlot& night = all.hits[2 * 4 + 3];
    ASSERT_TRUE(night.used);
    EXPECT_EQ(night.systolic, 140);
    // The SYS dot stands at y = (437 - 223) * (200 - 140) / 160 + 10 = 90;
    // the hit box reaches a marker radius (7) around both pressure dots.
    EXPECT_EQ(night.top, 90 - 7);
    const int centre = static_cast<int>(all.dots[0].x);
    EXPECT_EQ(night.left, centre - 7);
    EXPECT_EQ(night.bottom, all.dots[0].yDiastolic + 7);
    // One pixel inside the box finds slot 11; one pixel left of it finds no slot, reported as −2.
    EXPECT_EQ(HitSlotAt(all, night.left, night.top + 1), 2 * 4 + 3);
    EXPECT_EQ(HitSlotAt(all, night.left - 1, night.top), -2);
    // The pulse dot too: K / 2 - Q = 0 right of the pressure dots, Q = 3
    // above its point.
    EXPECT_EQ(night.pulse, 70);
    EXPECT_EQ(HitSlotAt(all, centre, *all.dots[0].yPulse - 3), 2 * 4 + 3);
    // The pulse box spans 8 rows starting 3 above the pulse point, so 8 rows lower is already
    // outside it.
    EXPECT_EQ(HitSlotAt(all, centre, *all.dots[0].yPulse - 3 + 8), -2);
    // Without a pulse point there is no pulse box.
    EXPECT_EQ(all.hits[4 * 4 + records::kEvening].pulse, 0);
    PeriodFilter noNight = kAllPeriods;
    noNight[records::kNight] = false;
    // Hiding the night period drops its dot and leaves the evening one.
    EXPECT_EQ(LayoutTrend(trend, noNight, 761, 437).dots.size(), 1u);
}

records::DayAverages Day(int period, float sys, float dia, float pulse) {
    // One period's averages with every count set to 1; the other periods stay zero.
    records::DayAverages d{};
    d[static_cast<std::size_t>(period)] = {sys, dia, pulse, 1, 1, 1};
    return d;
}

TEST(Statistics, TruncatedDailyAveragesGiveMaximumMinimumAndAverage) {
    const auto result = ComputeStatistics({Day(records::kMorning, 120.6f, 80.2f, 61.9f),
                                           Day(records::kMorning, 131.9f, 85.5f, 70.1f),
                                           Day(records::kEvening, 263.0f, 99.0f, 150.0f)});
    const auto& sys = result.periods[records::kMorning][kSystolic];
    // Daily averages are truncated before use: 131.9 counts as 131 and 120.6 as 120, so the
    // average is 251 / 2 = 125.
    EXPECT_EQ(sys.maximum, 131);
    EXPECT_EQ(sys.minimum, 120);
    EXPECT_EQ(sys.average, 125);
    EXPECT_EQ(sys.days, 2);
    EXPECT_EQ(result.periods[records::kMorning][kPulse].average, (61 + 70) / 2);
    // A period with no days gives 0 for maximum, minimum and average.
    for (const auto& q : result.periods[records::kNight]) {
        EXPECT_EQ(q.maximum, 0);
        EXPECT_EQ(q.minimum, 0);
        EXPECT_EQ(q.average, 0);
    }
    // The axis maxima follow the largest values across all periods: 263 → 280 and 150 → 160.
    EXPECT_EQ(result.bpMax, 280);
    EXPECT_EQ(result.pulseMax, 160);
}

TEST(Statistics, MorningEveningComparison) {
    const struct {
        int morning, evening;
        std::optional<int> difference, average;
    } cases[] = {
        {121, 134, -13, 127},
        {134, 121, 13, 127},
        {0, 130, {}, {}},
        {130, 0, {}, {}},
    };
    for (const auto& c : cases) {
        // The difference is morning minus evening, and the average truncates 255 / 2 to 127; a
        // zero on either side gives neither value.
        const ComparisonValue v = CompareMorningEvening(c.morning, c.evening);
        EXPECT_EQ(v.difference, c.difference) << c.morning << " " << c.evening;
        EXPECT_EQ(v.average, c.average);
    }
}

TEST(WhoDistribution, PercentagesAddUpToHundredWithTheRemainderToTheLargest) {
    const struct {
        std::array<int, 6> counts, percentages;
    } cases[] = {
        {{1, 1, 1, 0, 0, 0}, {34, 33, 33, 0, 0, 0}},
        {{199, 0, 0, 0, 0, 1}, {100, 0, 0, 0, 0, 0}},
        {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
        {{0, 1, 0, 2, 0, 0}, {0, 33, 0, 67, 0, 0}},
        {{1, 1, 1, 1, 1, 1}, {20, 16, 16, 16, 16, 16}},
    };
    // Each percentage is truncated, and the leftover points go to the largest count, ties to the
    // first. Three equal counts give 33 each plus 1 to the first. 199 of 200 truncates to 99 and
    // the lone reading to 0, giving 100 and 0. Six equal counts give 16 each, with all 4 leftover
    // points going to the first. No readings give all zeros.
    for (const auto& c : cases) {
        records::WhoCounts counts{};
        counts[records::kDaytime] = c.counts;
        const WhoDistribution d = ComputeWhoDistribution(counts, kAllPeriods);
        EXPECT_EQ(d.counts, c.counts);
        EXPECT_EQ(d.percentages, c.percentages);
    }
}

TEST(WhoDistribution, CountsOnlyTheShownPeriods) {
    records::WhoCounts counts{};
    counts[records::kMorning] = {2, 0, 0, 0, 0, 0};
    counts[records::kNight] = {0, 0, 0, 0, 3, 0};
    PeriodFilter noNight = kAllPeriods;
    noNight[records::kNight] = false;
    // Only the shown periods are summed: 2 without night, 5 with it and 0 with an empty filter.
    EXPECT_EQ(ComputeWhoDistribution(counts, noNight).total, 2);
    EXPECT_EQ(ComputeWhoDistribution(counts, kAllPeriods).total, 5);
    EXPECT_EQ(ComputeWhoDistribution(counts, {}).total, 0);
}

TEST(PeriodLetters, ParseTheCommandLineFilter) {
    // Letters are read case-insensitively, so "ne" sets the last two of the four periods; a
    // repeated or unknown letter, or no letter at all, gives an empty result.
    EXPECT_EQ(PeriodFilterFromLetters("MDEN"), kAllPeriods);
    EXPECT_EQ(PeriodFilterFromLetters("ne"), (PeriodFilter{false, false, true, true}));
    EXPECT_FALSE(PeriodFilterFromLetters("MM"));
    EXPECT_FALSE(PeriodFilterFromLetters("MX"));
    EXPECT_FALSE(PeriodFilterFromLetters(""));
}

}  // namespace
}  // namespace halvaro::bp

namespace halvaro::bp {
namespace {

TEST(DefaultRange, EndsOnTheGivenDay) {
    using namespace std::chrono;
    const struct {
        RangeMode mode;
        Date last, start;
    } cases[] = {
        {RangeMode::Week, 2017y / March / 11d, 2017y / March / 5d},
        {RangeMode::Month, 2017y / March / 11d, 2017y / February / 10d},
        {RangeMode::Year, 2017y / March / 11d, 2016y / April / 1d},
        {RangeMode::Year, 2016y / December / 31d, 2016y / January / 1d},
        {RangeMode::Week, 2016y / March / 2d, 2016y / February / 25d},
    };
    // The range ends on the given day. A week is 7 days, so 2 March 2016 reaches back to 25
    // February across 29 February; a month from 11 March reaches back to 10 February. A year
    // starts on the first of the month eleven months earlier, so 11 March 2017 gives 1 April 2016.
    for (const auto& c : cases) EXPECT_EQ(RangeStartEndingOn(c.mode, c.last), c.start);
}

// A year is read to the end of its twelfth month, 29 February or not, so
// that a reading on 31 December 2016 is in the year from January 2016.
TEST(DefaultRange, AYearReadsItsTwelveMonthsToTheEnd) {
    using namespace std::chrono;
    const struct {
        Date date;
        int days;
        Date last;
    } cases[] = {
        {2016y / January / 15d, 366, 2016y / December / 31d},
        {2015y / March / 1d, 366, 2016y / February / 29d},
        {2016y / March / 20d, 365, 2017y / February / 28d},
        {2017y / April / 1d, 365, 2018y / March / 31d},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RangeDayCount(RangeMode::Year, c.date), c.days);
        // The count runs from the first of the date's month, so 1 March 2015 to 29 February 2016
        // is 366 days; a month from 15 January 2016 is 30 days.
        EXPECT_EQ(RangeLastDay(RangeMode::Year, c.date), c.last);
    }
    EXPECT_EQ(RangeDayCount(RangeMode::Month, 2016y / January / 15d), 30);
}

TEST(DefaultRange, TheNewestDayWithAReadingThatCounts) {
    testing::TempDir dir;
    const auto bp = dir.path() / "BPM";
    // An empty store has no newest day.
    EXPECT_FALSE(NewestReadingDay(*std::make_unique<BpDayCache>(bp)).has_value());
    testing::WriteBpRecord(bp / "201611" / "20", "070000", 120, 80, 60);
    testing::WriteBpRecord(bp / "201703" / "11", "220000", 130, 85, 70);
    records::BpHeaderSpec failed;  // the monitor's failed reading
    failed.error = true;
    records::RecordContent content;
    content.measurementHeader = records::MakeBpMeasurementHeader(failed);
    testing::WriteRecord(bp / "201703" / "14" / "070000.edf", content);
    std::filesystem::create_directories(bp / "201704" / "02");  // empty
    std::filesystem::create_directories(bp / "209913" / "01");  // no month
    BpDayCache cache(bp);
    using namespace std::chrono;
    // Day folders sit under year-month folders. The newest day with a counting reading is 11
    // March, because 14 March holds only a failed reading, 2 April holds no record and 209913 is
    // not a real month.
    EXPECT_EQ(NewestReadingDay(cache), Date(2017y / March / 11d));
}

}  // namespace
}  // namespace halvaro::bp
