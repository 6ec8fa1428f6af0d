/*
 * Runs halvaro-cli analyse and detect on a synthetic normal-rhythm ECG, given either as a text
 * file with one sample per line or inside a record file built by the fixtures. The JSON answers
 * are checked for their keys, a heart rate near 72 and an analysis block printed as hex. For a
 * record file, the test also compares that block byte for byte with the trailer after --write, and
 * a run without --write must leave the file unchanged. Bad input must end with status 2, a message
 * on stderr and nothing on stdout.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "analysis/synthetic_ecg.h"
#include "cli/cli_support.h"
#include "records/record_file.h"
#include "support/record_fixtures.h"

namespace halvaro::testing {
namespace {

using nlohmann::json;

std::string SampleText(const std::vector<std::int16_t>& samples) {
    std::string text;
    for (const auto v : samples) text += std::to_string(v) + "\n";
    return text;
}

// The argument goes to the generator as the sample rate, so each caller passes the same number to
// --rate.
std::vector<std::int16_t> Sinus(int rate) {
    return analysis::GenerateSyntheticEcg(
        analysis::SyntheticStrip(analysis::SyntheticRhythm::Normal, rate, 1));
}

TEST(CliAnalyse, SamplesGiveTheFindingsTheBeatsAndTheAnalysisBlock) {
    TempDir dir;
    WriteText(dir / "s.txt", SampleText(Sinus(256)));
    const RunResult r =
        RunCli("analyse --json --samples " + ShellQuote((dir / "s.txt").string()) + " --rate 256");
    ASSERT_EQ(r.status, 0) << r.err;
    const json all = json::parse(r.out);
    EXPECT_TRUE(all["recorder"].is_null());  // samples have no recorder
    const json& j = all["analysis"];
    EXPECT_EQ(j["heartRate"], j["meanHeartRate"]);
    EXPECT_EQ(j["findings"], json::array({"none"}));
    for (const char* key : {"meanHeartRate", "rhythmFinding", "waveformFinding", "pauseFinding",
                            "irregularRhythm", "ectopyGrade", "unanalysable", "unstableSignal",
                            "beatCount", "analysedCount", "firstAnalysedBeat", "firstBeatAfter3s"})
        EXPECT_TRUE(j.contains(key)) << key;
    EXPECT_NEAR(j["meanHeartRate"].get<int>(), 72, 1);
    EXPECT_EQ(j["unanalysable"], false);
    ASSERT_EQ(j["beats"].size(), j["beatCount"].get<std::size_t>());
    for (const char* key :
         {"rPosition", "rrMs", "beatClass", "qrsWidthMs", "rAmplitude", "sAmplitude", "rShare",
          "qrsArea", "noiseRatio", "turningPoints", "baselineJump"})
        EXPECT_TRUE(j["beats"][0].contains(key)) << key;
    const std::string block = j["analysisBlock"];
    ASSERT_EQ(block.size(), 2u * 723);
    // The first two hex digits are the block's first byte, which is expected to hold the mean
    // heart rate.
    EXPECT_EQ(std::stoi(block.substr(0, 2), nullptr, 16), j["meanHeartRate"].get<int>());
    // Each byte takes two hex digits, so the field at trailer byte 277 starts 2 * 19 = 38
    // characters into a block that begins at byte 258.
    EXPECT_EQ(block.substr(2 * (277 - 258), 4), "8000");  // 128, little-endian

    // The text form carries the same findings.
    const RunResult text =
        RunCli("analyse --samples " + ShellQuote((dir / "s.txt").string()) + " --rate 256");
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("meanHeartRate:"), std::string::npos);
    EXPECT_EQ(text.out.find("recorder"), std::string::npos);
    EXPECT_NE(text.out.find("analysisBlock:"), std::string::npos);
}

TEST(CliAnalyse, ARecordFileIsOnlyRewrittenWithWrite) {
    TempDir dir;
    records::RecordContent content = EcgRecord(30, 256);
    content.samples = Sinus(256);
    // Header fields of the recorder's own answer, which is reported under "recorder", apart from
    // the test's analysis.
    content.measurementHeader[47] = 90;  // the recorder says 90 bpm and a pause
    content.measurementHeader[50] = 1;
    const auto path = WriteRecord(dir / "101530.edf", content);
    const auto before = FileBytes(path);

    const RunResult dry = RunCli("analyse --json " + ShellQuote(path.string()));
    ASSERT_EQ(dry.status, 0) << dry.err;
    // Without --write the file must stay identical, byte for byte.
    EXPECT_EQ(FileBytes(path), before);
    // Each answer under the name of its source.
    const json answers = json::parse(dry.out);
    EXPECT_EQ(answers["recorder"]["heartRate"], 90);
    EXPECT_EQ(answers["recorder"]["findings"], json::array({"pause"}));
    EXPECT_NEAR(answers["analysis"]["heartRate"].get<int>(), 72, 1);
    EXPECT_EQ(answers["analysis"]["findings"], json::array({"none"}));

    const RunResult written = RunCli("analyse --json --write " + ShellQuote(path.string()));
    ASSERT_EQ(written.status, 0) << written.err;
    const auto after = FileBytes(path);
    ASSERT_EQ(after.size(), before.size());
    // The write keeps the file size, so the trailer starts at the same offset as before.
    const std::size_t trailer = after.size() - records::kTrailerSize;
    // The trailer byte just past the analysis block is expected to become 1 once the block is
    // written.
    EXPECT_EQ(after[trailer + 981], 1);
    // The block printed is the block stored.
    const std::string block = json::parse(written.out)["analysis"]["analysisBlock"];
    std::string stored;
    // Bytes 258 to 980 are 723 bytes, matching the 2 * 723 hex digits checked above; {:02x} gives
    // lowercase hex.
    for (std::size_t i = 258; i <= 980; ++i) stored += fmt::format("{:02x}", after[trailer + i]);
    EXPECT_EQ(block, stored);
    // The dry run printed the same block, so the analysis does not depend on whether it is
    // written.
    EXPECT_EQ(answers["analysis"]["analysisBlock"], block);
}

TEST(CliDetect, PrintsTheSampleIndexAndDelayOfEveryBeat) {
    TempDir dir;
    WriteText(dir / "s.txt", SampleText(Sinus(128)));
    const RunResult r = RunCli("detect --samples " + ShellQuote((dir / "s.txt").string()));
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    int index = 0, delay = 0, count = 0, previous = -1;
    // Each output line is a sample index followed by a delay; reading stops at the end or at the
    // first token that is not a number.
    while (lines >> index >> delay) {
        if (count == 0) {
            EXPECT_EQ(delay, 50);  // the first report after learning
        }
        // Beats must come in strictly increasing sample order.
        EXPECT_GT(index, previous);
        previous = index;
        ++count;
    }
    EXPECT_GT(count, 30);  // 72 per minute over 30 s, less the learned beats
}

TEST(CliAnalyse, BadInputExitsWithStatusTwoAndAMessage) {
    TempDir dir;
    // 40000 is beyond the range of std::int16_t, and "abc" is not a number.
    WriteText(dir / "big.txt", "0\n40000\n");
    WriteText(dir / "words.txt", "0\n1\nabc\n");
    WriteText(dir / "ok.txt", "0\n1\n2\n");
    const std::string cases[] = {
        "analyse " + ShellQuote((dir / "missing.edf").string()),
        "analyse --samples " + ShellQuote((dir / "big.txt").string()) + " --rate 128",
        "analyse --samples " + ShellQuote((dir / "words.txt").string()) + " --rate 128",
        "analyse --samples " + ShellQuote((dir / "ok.txt").string()) + " --rate 250",
        "analyse --samples " + ShellQuote((dir / "ok.txt").string()),
        "analyse --samples " + ShellQuote((dir / "ok.txt").string()) +
            " --rate 128 --digital-min 10 --digital-max -10",
        "analyse",
        "detect --samples " + ShellQuote((dir / "big.txt").string()),
    };
    for (const auto& args : cases) {
        const RunResult r = RunCli(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_FALSE(r.err.empty()) << args;
        // A failure must print nothing on stdout, not even partial findings.
        EXPECT_TRUE(r.out.empty()) << args;
    }
}

}  // namespace
}  // namespace halvaro::testing
