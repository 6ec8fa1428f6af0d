// halvaro-cli bp and averages over a store written by halvaro-cli import.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli/cli_support.h"

namespace halvaro::testing {
namespace {

using nlohmann::json;

// Each test gets its own TempDir, so every test starts from a store holding only the six readings
// imported in SetUp.
class BpCli : public ::testing::Test {
protected:
    void SetUp() override {
        // Two days: morning and evening on each, a night reading, and one
        // reading the monitor flagged as failed.
        const struct {
            const char* at;
            const char* bp;
            const char* extra;
        } readings[] = {
            {"2017-03-09T07:00:00", "121/80/61", ""},
            {"2017-03-09T19:10:00", "134/86/70", ""},
            {"2017-03-10T06:30:00", "131/84/66", ""},
            {"2017-03-10T18:30:00", "140/90/72", ""},
            {"2017-03-10T21:00:00", "150/95/72", ""},
            {"2017-03-10T07:30:00", "60/30/190", "--error"},
        };
        // The failed reading is imported with --error; the other readings have an empty extra,
        // which only leaves a trailing space.
        for (const auto& r : readings)
            ASSERT_EQ(RunCli(Args("import") + "--model BPM-01 --at " + r.at + " --bp " + r.bp +
                             " " + r.extra)
                          .status,
                      0);
    }
    std::string Args(const std::string& command) const {
        // The trailing space lets callers append options directly.
        return command + " --data-folder " + ShellQuote(dir_.path().string()) +
               " --user 'Ada Lovelace' ";
    }
    TempDir dir_;
};

TEST_F(BpCli, BpJsonCarriesEveryViewUnderItsKeys) {
    const RunResult r = RunCli(Args("bp") + "--from 2017-03-09 --range week --json");
    ASSERT_EQ(r.status, 0) << r.err;
    const json j = json::parse(r.out);
    // A week from 2017-03-09 gives seven days, one trend entry each.
    ASSERT_EQ(j["trend"].size(), 7u);
    const json& first = j["trend"][0];
    EXPECT_EQ(first["date"], "2017-03-09");
    EXPECT_EQ(first["morning"]["sys"], 121.0);
    EXPECT_EQ(first["morning"]["count"], 1);
    // A day without readings in a period still has that period, with count 0.
    EXPECT_EQ(first["night"]["count"], 0);
    // The failed 07:30 reading is in no figure.
    EXPECT_EQ(j["trend"][1]["morning"]["pulse"], 66.0);
    // Every reading stays far below these maxima, so the axis limits shown are not stretched by
    // the data.
    EXPECT_EQ(j["axis"]["bpMax"], 200);
    EXPECT_EQ(j["axis"]["pulseMax"], 140);
    EXPECT_EQ(j["axis"]["bpLabels"].front(), 200);
    const json& morningSys = j["statistics"]["morning"]["sys"];
    // Morning sys is 121 on the 9th and 131 on the 10th; the failed 60 is left out, so the average
    // is (121 + 131) / 2 = 126 over 2 days.
    EXPECT_EQ(morningSys["max"], 131);
    EXPECT_EQ(morningSys["min"], 121);
    EXPECT_EQ(morningSys["average"], 126);
    EXPECT_EQ(morningSys["days"], 2);
    EXPECT_EQ(j["statistics"]["daytime"]["pulse"]["min"], 0);
    // Evening sys is 134 and 140, average 137, so the difference is -11 and the mean (126 + 137) /
    // 2 = 131 in integer division.
    EXPECT_EQ(j["comparison"]["sys"]["difference"], 126 - 137);
    EXPECT_EQ(j["comparison"]["sys"]["average"], (126 + 137) / 2);
    // Five readings count; the failed one does not. The counts hold six classes, and their
    // percentages must add up to exactly 100.
    EXPECT_EQ(j["who"]["total"], 5);
    EXPECT_EQ(j["who"]["counts"].size(), 6u);
    int sum = 0;
    for (const auto& p : j["who"]["percentages"]) sum += p.get<int>();
    EXPECT_EQ(sum, 100);
    const json& g = j["guidelineAverage"];
    // 10 to 15 March: the morning and evening of the 10th, 12 needed.
    EXPECT_TRUE(g["sys"].is_null());
    // The two measurements are the morning and evening readings of the 10th; with fewer than 12,
    // sys is null and high is false.
    EXPECT_EQ(g["measurements"], 2);
    EXPECT_EQ(g["high"], false);
}

TEST_F(BpCli, PeriodsFilterTheTrendAndWhoButNotTheStatistics) {
    const RunResult r = RunCli(Args("bp") + "--from 2017-03-09 --range week --periods n --json");
    ASSERT_EQ(r.status, 0) << r.err;
    const json j = json::parse(r.out);
    EXPECT_FALSE(j["trend"][0].contains("morning"));
    EXPECT_TRUE(j["trend"][0].contains("night"));
    // Only the 21:00 reading on the 10th is at night, so the class totals drop to 1 while the
    // statistics still cover the morning.
    EXPECT_EQ(j["who"]["total"], 1);
    EXPECT_EQ(j["statistics"]["morning"]["sys"]["max"], 131);
}

TEST_F(BpCli, CsvListsEveryReadingAndMarksTheFailedOne) {
    const RunResult r = RunCli(Args("bp") + "--from 2017-03-09 --range month --csv");
    ASSERT_EQ(r.status, 0) << r.err;
    // The output must start with this header line; rfind at position 0 matches only a prefix.
    EXPECT_EQ(r.out.rfind("date,time,period,sys,dia,pulse,who,error,note\n", 0), 0u);
    // The failed reading is listed with error 1, and its class is still computed from 60/30.
    EXPECT_NE(r.out.find("2017-03-10,07:30:00,morning,60,30,190,Optimal,1,\n"), std::string::npos)
        << r.out;
    // One header line plus all six readings, the failed one included, gives seven newlines.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 7);
}

TEST_F(BpCli, AveragesOfADayAndOfAMonth) {
    RunResult r = RunCli(Args("averages") + "--date 2017-03-10 --period morning --json");
    ASSERT_EQ(r.status, 0) << r.err;
    json j = json::parse(r.out);
    // The morning of the 10th holds the 06:30 reading and the failed 07:30 one; the average uses
    // 131 only.
    ASSERT_EQ(j["rows"].size(), 2u);
    EXPECT_EQ(j["rows"][1]["error"], true);
    EXPECT_EQ(j["averages"]["sys"], 131);
    r = RunCli(Args("averages") + "--date 2017-03-10 --period morning --month --json");
    j = json::parse(r.out);
    ASSERT_EQ(j["rows"].size(), 3u);
    // With --month, the rows cover every morning in March, and the time shows month and day.
    EXPECT_EQ(j["rows"][0]["time"], "03/09 07:00:00");
    EXPECT_EQ(j["averages"]["sys"], 126);  // (121 + 131) / 2
    r = RunCli(Args("averages") + "--date 2017-03-11 --period morning --json");
    j = json::parse(r.out);
    // A day without readings gives no rows and a null average, not zero.
    EXPECT_TRUE(j["rows"].empty());
    EXPECT_TRUE(j["averages"]["sys"].is_null());
}

TEST_F(BpCli, BadInputGetsAMessageAndStatusTwo) {
    // In order: an impossible date, an unknown range, unknown period letters, an unknown period
    // name, and a user with nothing in the store.
    const std::string cases[] = {
        Args("bp") + "--from 2017-02-30 --range week",
        Args("bp") + "--from 2017-03-09 --range fortnight",
        Args("bp") + "--from 2017-03-09 --range week --periods MX",
        Args("averages") + "--date 2017-03-09 --period noon",
        "bp --data-folder " + ShellQuote(dir_.path().string()) +
            " --user 'No Body' --from 2017-03-09 --range week",
    };
    for (const auto& args : cases) {
        const RunResult r = RunCli(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_FALSE(r.err.empty()) << args;
    }
}

}  // namespace
}  // namespace halvaro::testing
