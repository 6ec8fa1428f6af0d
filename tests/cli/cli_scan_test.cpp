// halvaro-cli scan and summary, run as a user would, and the commands that
// draw nothing staying clear of the Qt libraries.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "analysis/synthetic_ecg.h"
#include "cli/cli_support.h"
#include "config/app_config.h"
#include "records/record_tree.h"
#include "support/foreign_edf.h"
#include "support/record_fixtures.h"
#include "users/users_file.h"

namespace halvaro::testing {
namespace {

using json = nlohmann::json;

// Splits on '\n' and returns the lines without their terminators; text after the last newline is
// not returned, so "a\nb" gives only "a", and empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (std::size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
        lines.push_back(text.substr(at, nl - at));
    return lines;
}

// 95 s: a respiration channel and an ECG at 500 per second.
std::filesystem::path TwoChannelEdf(const TempDir& dir) {
    // Ectopic synthetic strip at 500 samples per second and 95000 ms long, so the ECG lambda below
    // can index up to sample 47499 without running past the vector.
    const auto ecg = analysis::GenerateSyntheticEcg(
        analysis::SyntheticStrip(analysis::SyntheticRhythm::Ectopic, 500, 5, 95000));
    ForeignChannel resp{.label = "Resp", .samplesPerRecord = 500};
    // Resp is a sawtooth from -500 to 499 that repeats every 1000 samples; as channel 1 it puts
    // the ECG at channel 2.
    resp.sample = [](std::int64_t i) { return static_cast<std::int16_t>(i % 1000 - 500); };
    ForeignChannel lead{.label = "ECG",
                        .physicalMinimum = -32768,
                        .physicalMaximum = 32767,
                        .samplesPerRecord = 500};
    // Scales each synthetic value by 1000/109 and rounds it, so a value of 109 is stored as 1000.
    lead.sample = [ecg](std::int64_t i) {
        return static_cast<std::int16_t>(
            std::lround(ecg[static_cast<std::size_t>(i)] * 1000.0 / 109));
    };
    const auto file = dir / "holter.edf";
    // 95 data records of 500 samples per channel make the 95 s the comment above names.
    WriteForeignEdf(file, {resp, lead}, 95);
    return file;
}

// 95 s cut into 30 s windows gives starts at 0, 30, 60 and 90 s; the last window holds only 5 s,
// so it is flagged tooShort and counted under that finding in the summary. The file's bytes are
// compared before and after the run to show that scanning leaves the file as it was.
TEST(CliScan, JsonHasEveryWindowTheBeatsAndTheSummary) {
    TempDir dir;
    const auto file = TwoChannelEdf(dir);
    const auto before = FileBytes(file);
    const RunResult r =
        RunCli("scan " + ShellQuote(file.string()) + " --channel ECG --json --beats");
    ASSERT_EQ(r.status, 0) << r.err;
    const json j = json::parse(r.out);
    // --channel ECG is resolved by label and reported as a 1-based number: Resp is 1 and ECG is 2.
    EXPECT_EQ(j["channel"], 2);
    EXPECT_EQ(j["samplesPerSecond"], 500.0);
    ASSERT_EQ(j["windows"].size(), 4u);
    const json& first = j["windows"][0];
    EXPECT_EQ(first["start"], 0.0);
    EXPECT_EQ(first["tooShort"], false);
    EXPECT_TRUE(first["pauseFinding"].is_boolean());
    EXPECT_GE(first["ectopyGrade"].get<int>(), 2);  // a wide beat in every fifth
    ASSERT_GT(first["beats"].size(), 20u);
    const json& beat = first["beats"][5];
    EXPECT_TRUE(beat["time"].is_number());
    EXPECT_TRUE(beat["class"].is_number_integer());
    const json& second = j["windows"][1];
    EXPECT_GE(second["beats"][0]["time"].get<double>(), 30.0);  // in the whole recording
    EXPECT_EQ(j["windows"][3]["tooShort"], true);               // 5 s left
    EXPECT_EQ(j["summary"]["windows"], 4);
    EXPECT_EQ(j["summary"]["windowsPerFinding"]["too short (under 10 s)"], 1);
    EXPECT_EQ(FileBytes(file), before);
}

// The figures of the summary come from the beats printed: times the
// intervals are measured between, and the classes.
TEST(CliScan, StatisticsCanBeRecomputedFromThePrintedBeats) {
    // Five minutes of an irregular rhythm at 256 per second, stored as a single channel labelled
    // in mV.
    TempDir dir;
    const auto ecg = analysis::GenerateSyntheticEcg(
        analysis::SyntheticStrip(analysis::SyntheticRhythm::Irregular, 256, 3, 5 * 60000));
    ForeignChannel lead{.label = "MLII", .dimension = "mV", .samplesPerRecord = 256};
    lead.physicalMinimum = -32.768;
    lead.physicalMaximum = 32.767;
    lead.sample = [ecg](std::int64_t i) {
        return static_cast<std::int16_t>(
            std::lround(ecg[static_cast<std::size_t>(i)] * 1000.0 / 109));
    };
    const auto file = dir / "five.edf";
    WriteForeignEdf(file, {lead}, 5 * 60);
    const RunResult r = RunCli("scan " + ShellQuote(file.string()) + " --json --beats");
    ASSERT_EQ(r.status, 0) << r.err;
    const json j = json::parse(r.out);

    // Replays over every printed beat, in order and across window boundaries, the rule the summary
    // is expected to follow; previousTime carries over from one window's last beat to the next
    // window's first.
    std::vector<double> intervals, differences;
    double previousTime = -1;
    bool previousNormal = false, previousQualified = false;
    double previousInterval = 0;
    for (const json& w : j["windows"]) {
        EXPECT_EQ(w["source"], "analysis");
        for (const json& b : w["beats"]) {
            const double t = b["time"];
            const bool normal = b["class"] == 1;
            // RR is the whole-millisecond floor of the gap to the previous beat: beats at 12.000 s
            // and 12.8325 s give 832. The recording's first beat has no previous beat, so its rrMs
            // is not checked.
            const double rr = previousTime < 0 ? 0 : std::floor((t - previousTime) * 1000);
            if (previousTime >= 0) {
                EXPECT_EQ(b["rrMs"], rr) << t;
            }
            // An interval counts only between two normal beats (class 1), and only if it lies
            // strictly between 0 and 3000 ms. A successive difference needs two such intervals in
            // a row, so one ectopic beat drops both intervals around it and every difference that
            // touches them.
            const bool qualifies = normal && previousNormal && rr > 0 && rr < 3000;
            if (qualifies) {
                intervals.push_back(rr);
                if (previousQualified) differences.push_back(rr - previousInterval);
            }
            previousTime = t;
            previousNormal = normal;
            previousQualified = qualifies;
            previousInterval = rr;
        }
    }
    ASSERT_GT(intervals.size(), 100u);
    double mean = 0;
    for (double v : intervals) mean += v;
    mean /= static_cast<double>(intervals.size());
    double squares = 0;
    for (double v : intervals) squares += (v - mean) * (v - mean);
    // SDNN divides by n-1. RMSSD and pNN50 divide by the number of differences, and pNN50 counts
    // only differences whose size is strictly greater than 50 ms.
    const double sdnn = std::sqrt(squares / static_cast<double>(intervals.size() - 1));
    double diffSquares = 0;
    int above50 = 0;
    for (double d : differences) {
        diffSquares += d * d;
        above50 += std::abs(d) > 50;
    }
    const double rmssd = std::sqrt(diffSquares / static_cast<double>(differences.size()));
    const double pnn50 = 100.0 * above50 / static_cast<double>(differences.size());

    const json& s = j["summary"]["statistics"];
    EXPECT_EQ(j["summary"]["source"], "analysis");
    EXPECT_EQ(s["intervals"], intervals.size());
    // A tolerance of 1e-9 leaves room for rounding only, so the program has to use these same
    // floored intervals and these formulas.
    EXPECT_NEAR(s["meanRrMs"].get<double>(), mean, 1e-9);
    EXPECT_NEAR(s["sdnnMs"].get<double>(), sdnn, 1e-9);
    EXPECT_NEAR(s["rmssdMs"].get<double>(), rmssd, 1e-9);
    EXPECT_NEAR(s["pnn50Percent"].get<double>(), pnn50, 1e-9);
}

// A window the analysis cannot analyse has no figures in either form, and
// says why.
TEST(CliScan, UnanalysableWindowsHaveNoFiguresAndAReason) {
    // Normal rhythm at 256 per second for 60 s with a low amplitude argument; the samples are
    // scaled by 10000/109, ten times the factor the other tests use.
    TempDir dir;
    const auto ecg = analysis::GenerateSyntheticEcg(analysis::SyntheticStrip(
        analysis::SyntheticRhythm::Normal, 256, 2, 60000, 109 * 0.08));  // 0.08 mV
    ForeignChannel lead{.label = "ECG", .samplesPerRecord = 256};
    lead.sample = [ecg](std::int64_t i) {
        return static_cast<std::int16_t>(
            std::lround(ecg[static_cast<std::size_t>(i)] * 10000.0 / 109));
    };
    const auto file = dir / "weak.edf";
    WriteForeignEdf(file, {lead}, 60);
    const RunResult asJson = RunCli("scan " + ShellQuote(file.string()) + " --json");
    ASSERT_EQ(asJson.status, 0) << asJson.err;
    // Index 1 is the second window, which starts at 30 s; its figures must be null, not zero.
    const json w = json::parse(asJson.out)["windows"][1];
    EXPECT_EQ(w["unanalysable"], true);
    EXPECT_TRUE(w["meanHeartRate"].is_null());
    EXPECT_TRUE(w["ectopyGrade"].is_null());
    EXPECT_TRUE(w["statistics"].is_null());
    EXPECT_EQ(w["unanalysableReason"], "amplitude too low");
    const RunResult csv = RunCli("scan " + ShellQuote(file.string()) + " --csv");
    ASSERT_EQ(csv.status, 0) << csv.err;
    EXPECT_EQ(Lines(csv.out)[2].rfind("30.0,0:00:30,30.0,,not analysable (amplitude too low),", 0),
              0u)
        << Lines(csv.out)[2];
}

// The windows table opens with a header that names every unit. A second table headed
// "Finding,Windows" follows with one count per finding, here the single too-short last window.
TEST(CliScan, CsvTablesCarryUnitsAndWords) {
    TempDir dir;
    const auto file = TwoChannelEdf(dir);
    const RunResult r = RunCli("scan " + ShellQuote(file.string()) + " --csv");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = Lines(r.out);
    ASSERT_GT(lines.size(), 6u);
    EXPECT_EQ(lines[0],
              "Start (s),Start (h:mm:ss),Length (s),Heart rate (bpm),Findings,Ectopic beats,"
              "NN intervals,HR min (bpm),HR mean (bpm),HR max (bpm),Mean RR (ms),SDNN (ms),"
              "RMSSD (ms),pNN50 (%)");
    EXPECT_EQ(lines[1].rfind("0.0,0:00:00,30.0,", 0), 0u) << lines[1];
    EXPECT_NE(r.out.find("Finding,Windows"), std::string::npos);
    EXPECT_NE(r.out.find("too short (under 10 s),1"), std::string::npos);
}

// Channel 1 is an EDF annotations channel and channel 2 has no sample function. Each must be
// rejected with status 2, with nothing on stdout and the reason on stderr.
TEST(CliScan, ChannelsThatAreNoEcgEndWithStatusTwo) {
    TempDir dir;
    ForeignChannel notes{.label = "EDF Annotations", .samplesPerRecord = 60};
    ForeignChannel flat{.label = "ECG", .samplesPerRecord = 128};
    WriteForeignEdf(dir / "odd.edf", {notes, flat}, 20);
    for (const std::string channel : {"1", "2"}) {
        const RunResult r =
            RunCli("scan " + ShellQuote((dir / "odd.edf").string()) + " --channel " + channel);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.out.empty());
        EXPECT_NE(r.err.find(channel == "1" ? "annotations" : "flat line"), std::string::npos)
            << r.err;
    }
}

// Builds a store in the layout that summary reads: a data-path file pointing at the temporary
// folder, a users file whose first entry is Anna Berg, and records under DATA/<first
// last>/ECG/yyyymm/dd/hhmmss.edf.
TEST(CliSummary, OneLinePerRecordInTimeOrderAndNothingWritten) {
    TempDir dir;
    const auto paths = config::AppPathsFor(dir.path());
    std::filesystem::create_directories(paths.applicationFolder);
    WriteText(paths.dataPathFile(), dir.path().string() + "/");
    users::UserRecord anna;
    anna.setFirstName("Anna");
    anna.setLastName("Berg");
    ASSERT_TRUE(users::AppendUser(paths.usersFile(), anna));
    const auto ecg = dir.path() / "DATA" / "Anna Berg" / "ECG";
    // Each call writes a default ECG record whose samples are a synthetic strip of the given
    // rhythm at 256 per second, creating the month and day folders first.
    const auto record = [&](const std::string& where, analysis::SyntheticRhythm rhythm) {
        auto c = EcgRecord();
        c.samples = analysis::GenerateSyntheticEcg(analysis::SyntheticStrip(rhythm, 256, 2));
        std::filesystem::create_directories((ecg / where).parent_path());
        return WriteRecord(ecg / where, c);
    };
    // Written out of order; listed by time.
    const auto late = record("201703/10/080000.edf", analysis::SyntheticRhythm::Slow);
    const auto early = record("201703/09/101530.edf", analysis::SyntheticRhythm::Normal);
    // The February record falls before --from 2017-03-01 and must be left out, leaving two data
    // lines after the header.
    record("201702/28/235959.edf", analysis::SyntheticRhythm::Fast);
    // The note holds a comma and CRLF line breaks. In the CSV it must come out as one quoted
    // field, with the inner break turned into a space and the trailing one dropped.
    WriteText(records::NoteBesideRecord(early), "after stairs,\r\nslight dizziness\r\n");
    const auto before = FileBytes(late);

    const RunResult r = RunCli("summary --documents " + ShellQuote(dir.path().string()) +
                               " --user-index 0 --csv --from 2017-03-01");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 3u) << r.out;
    EXPECT_EQ(lines[0],
              "Date,Time,Model,Heart rate (bpm),Findings,Ectopic beats,NN intervals,"
              "HR min (bpm),HR mean (bpm),HR max (bpm),Mean RR (ms),SDNN (ms),RMSSD (ms),"
              "pNN50 (%),Note");
    EXPECT_EQ(lines[1].rfind("2017-03-09,10:15:30,ECG-02,71,none,none,31,72,72,72,832,", 0), 0u)
        << lines[1];
    EXPECT_NE(lines[1].find(",\"after stairs, slight dizziness\""), std::string::npos) << lines[1];
    EXPECT_EQ(lines[2].rfind("2017-03-10,08:00:00,ECG-02,", 0), 0u) << lines[2];
    EXPECT_NE(lines[2].find("slow heart rate"), std::string::npos) << lines[2];
    // Summary must read records without rewriting them, and must not create a note beside a record
    // that has none.
    EXPECT_EQ(FileBytes(late), before);
    EXPECT_FALSE(std::filesystem::exists(records::NoteBesideRecord(late)));

    // 30 February is no date, so --to is refused with status 2 and a message that names the
    // option.
    const RunResult bad = RunCli("summary --documents " + ShellQuote(dir.path().string()) +
                                 " --user-index 0 --to 2017-02-30");
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("--to must be a date"), std::string::npos);
}

// The commands that draw nothing run without the Qt libraries: the
// program does not even name them.
TEST(CliWithoutQt, HalvaroCliNeedsNoQtLibrary) {
    // Skips rather than fails where readelf is absent. readelf -d prints the dynamic section,
    // where each shared library the program needs is a NEEDED entry; at least one must appear,
    // showing the output was read, and none may name libQt.
    if (std::system("command -v readelf >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "readelf is not installed";
    const RunResult r = RunCommand("readelf -d " + ShellQuote(HALVARO_CLI));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("NEEDED"), std::string::npos);
    EXPECT_EQ(r.out.find("libQt"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace halvaro::testing
