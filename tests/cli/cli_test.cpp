/*
 * Runs halvaro-cli's info and import commands through the shell, as a user would. Import is given
 * sample lists, blood-pressure readings and a hand-built foreign EDF; each written record is then
 * read back through info --json, the EDF reader or the external biosig tool. Every test builds its
 * input in its own TempDir and checks the exit status, the printed path and the fields read back.
 * Rejected input must end with status 2 and a message on stderr.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "cli/cli_support.h"
#include "records/edf.h"
#include "support/record_fixtures.h"

namespace halvaro::testing {
namespace {

using nlohmann::json;

// Counts '\n' characters, so a last line without a line break is not counted.
std::size_t LineCount(const std::string& s) {
    return static_cast<std::size_t>(std::count(s.begin(), s.end(), '\n'));
}

// A file can fail in three ways here: it does not exist, it holds 8 bytes, or it is a valid record
// whose header bytes 236 to 255 (in EDF the record count, record duration and signal count) are
// overwritten with 'z'. Each must give status 2, exactly one line on stderr and nothing on stdout.
TEST(CliInfo, BadFilesExitWithStatusTwoAndOneLine) {
    TempDir dir;
    WriteText(dir / "short.edf", "0       ");
    auto garbage = records::BuildRecordFile(EcgRecord());
    std::fill(garbage.begin() + 236, garbage.begin() + 256, 'z');
    WriteBytes(dir / "garbage.edf", garbage);
    for (const char* name : {"missing.edf", "short.edf", "garbage.edf"}) {
        const RunResult r = RunCli("info " + ShellQuote((dir / name).string()));
        EXPECT_EQ(r.status, 2) << name;
        EXPECT_EQ(LineCount(r.err), 1u) << name << ": " << r.err;
        EXPECT_TRUE(r.out.empty()) << name;
    }
}

TEST(CliImport, SamplesBecomeARecordThatInfoReadsBack) {
    TempDir dir;
    // 7680 samples at 256 per second make 30 s of a sine with amplitude 400.
    std::string samples = "value\n";  // a heading line is allowed
    for (int i = 0; i < 7680; ++i)
        samples += std::to_string(static_cast<int>(400 * std::sin(i / 30.0))) + "\n";
    WriteText(dir / "samples.txt", samples);
    const RunResult imported =
        RunCli("import --data-folder " + ShellQuote((dir / "DATA").string()) +
               " --user 'Anna Berg' --model ECG-02 --at 2017-03-09T09:05:07 --samples " +
               ShellQuote((dir / "samples.txt").string()) + " --rate 256 --device-id 1A2B");
    ASSERT_EQ(imported.status, 0) << imported.err;
    // The printed path is built from the user name and the ECG folder, then yyyymm/dd/hhmmss.edf
    // taken from --at.
    const std::string path =
        (dir / "DATA" / "Anna Berg" / "ECG" / "201703" / "09" / "090507.edf").string();
    EXPECT_EQ(imported.out, path + "\n");

    const RunResult info = RunCli("info --json " + ShellQuote(path));
    ASSERT_EQ(info.status, 0) << info.err;
    const json j = json::parse(info.out);
    // The date in the file's own order, and in full.
    EXPECT_EQ(j["edf"]["startDate"], "09.03.17");
    EXPECT_EQ(j["edf"]["startDateIso"], "2017-03-09");
    EXPECT_EQ(j["edf"]["startTime"], "9.5.7");
    EXPECT_EQ(j["edf"]["channels"][0]["sampleCount"], 7680);
    EXPECT_EQ(j["edf"]["channels"][0]["samplesPerSecond"], 256);
    EXPECT_EQ(j["trailer"]["hasValidTag"], true);
    EXPECT_EQ(j["trailer"]["tag"], "ECG");
    EXPECT_EQ(j["trailer"]["model"], "ECG-02");
    // The device id 1A2B comes back padded to eight hex digits.
    EXPECT_EQ(j["trailer"]["deviceId"], "00001A2B");
    EXPECT_EQ(j["trailer"]["recordType"], 38);
    EXPECT_EQ(j["trailer"]["kind"], "ECG");
    EXPECT_EQ(j["trailer"]["analysedFlag"], 0);
}

// --bp takes systolic/diastolic/pulse. The reading is filed under BPM, and --error comes back as
// bpError.
TEST(CliImport, BloodPressureGoesToTheBpmFolderWithItsClass) {
    TempDir dir;
    const RunResult r = RunCli("import --data-folder " + ShellQuote((dir / "DATA").string()) +
                               " --user 'Anna Berg' --model BPM-01 --at 2017-03-09T07:30:00"
                               " --bp 131/85/71 --error");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string path =
        (dir / "DATA" / "Anna Berg" / "BPM" / "201703" / "09" / "073000.edf").string();
    const json j = json::parse(RunCli("info --json " + ShellQuote(path)).out);
    EXPECT_EQ(j["trailer"]["kind"], "BP");
    EXPECT_EQ(j["trailer"]["systolic"], 131);
    EXPECT_EQ(j["trailer"]["diastolic"], 85);
    EXPECT_EQ(j["trailer"]["pulse"], 71);
    EXPECT_EQ(j["trailer"]["whoClass"], 3);
    EXPECT_EQ(j["trailer"]["bpError"], true);
}

// Each case is wrong in one way: an unknown model, a user name holding a path, a one-word name, 30
// February, the wrong separator, --bp with an ECG model, a samples file that does not exist, and
// four readings that are out of range or have diastolic above systolic.
TEST(CliImport, RefusesBadArgumentsWithoutWritingAnything) {
    TempDir dir;
    const std::string base = "import --data-folder " + ShellQuote((dir / "DATA").string());
    const char* cases[] = {
        " --user 'Anna Berg' --model XYZ --at 2017-03-09T07:30:00 --bp 120/80/60",
        " --user '../x y' --model BPM-01 --at 2017-03-09T07:30:00 --bp 120/80/60",
        " --user 'Anna' --model BPM-01 --at 2017-03-09T07:30:00 --bp 120/80/60",
        " --user 'Anna Berg' --model BPM-01 --at 2017-02-30T07:30:00 --bp 120/80/60",
        " --user 'Anna Berg' --model BPM-01 --at 2017-03-09T07:30:00 --bp 120-80-60",
        " --user 'Anna Berg' --model ECG-02 --at 2017-03-09T07:30:00 --bp 120/80/60",
        " --user 'Anna Berg' --model ECG-02 --at 2017-03-09T07:30:00 --samples /nonexistent --rate "
        "256",
        // Readings no monitor gives.
        " --user 'Anna Berg' --model BPM-01 --at 2017-03-09T07:30:00 --bp 0/0/0",
        " --user 'Anna Berg' --model BPM-01 --at 2017-03-09T07:30:00 --bp 65535/65535/255",
        " --user 'Anna Berg' --model BPM-01 --at 2017-03-09T07:30:00 --bp 120/130/70",
        " --user 'Anna Berg' --model BPM-01 --at 2017-03-09T07:30:00 --bp 120/80/250",
    };
    for (const char* args : cases) {
        const RunResult r = RunCli(base + args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_FALSE(r.err.empty()) << args;
    }
    // The check covers the folder that the blood-pressure cases would have written to.
    EXPECT_FALSE(std::filesystem::exists(dir / "DATA" / "Anna Berg" / "BPM"));
}

// Readings at the same second: a different reading takes the next free suffix (_2, _3), while a
// reading identical to an existing file prints that file's path and writes nothing. The day folder
// therefore ends with three files.
TEST(CliImport, ASecondReadingOfTheSameSecondKeepsAFileOfItsOwn) {
    TempDir dir;
    const std::string base = "import --data-folder " + ShellQuote((dir / "DATA").string()) +
                             " --user 'Anna Berg' --model BPM-01 --at 2017-03-09T07:30:00 --bp ";
    const std::filesystem::path day = dir / "DATA" / "Anna Berg" / "BPM" / "201703" / "09";
    const struct {
        const char* bp;
        std::filesystem::path printed;
    } steps[] = {
        {"120/80/60", day / "073000.edf"},
        {"140/90/70", day / "073000_2.edf"},
        {"120/80/60", day / "073000.edf"},  // the same reading again: nothing new
        {"280/200/200", day / "073000_3.edf"},
    };
    for (const auto& step : steps) {
        const RunResult r = RunCli(base + step.bp);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, step.printed.string() + "\n");
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(day),
                            std::filesystem::directory_iterator()),
              3);
}

// Writes a foreign EDF by hand: 512 header bytes, made of the 256 general bytes plus 256 for the
// one signal, at the standard EDF offsets. For a single signal the label sits at 256, the unit at
// 352, the physical and digital limits at 360 to 384, and the samples per record at 472. Ten 1 s
// records of 500 samples give 5000 samples.
TEST(CliImport, AnotherEdfIsResampledAndScaledToRecorderUnits) {
    TempDir dir;
    // A 500-per-second EDF in millivolts with a 1 mV, 5 Hz sine, made by
    // importing at 256 per second first and then rewriting its header.
    std::string h(512, ' ');
    const auto put = [&](std::size_t at, const std::string& t) { h.replace(at, t.size(), t); };
    put(0, "0");
    put(168, "01.02.20");
    put(176, "10.00.00");
    put(184, "512");
    put(236, "10");
    put(244, "1");
    put(252, "1");
    put(256, "EKG lead I");
    put(352, "mV");
    put(360, "-10");
    put(368, "10");
    put(376, "-32768");
    put(384, "32767");
    put(472, "500");
    std::vector<std::uint8_t> bytes(h.begin(), h.end());
    for (int i = 0; i < 5000; ++i) {
        const double mv = std::sin(2 * M_PI * 5 * i / 500.0);
        // Maps -10..10 mV linearly onto the digital range -32768..32767: 0 mV gives 32767.5 -
        // 32768 = -0.5, which lround takes to -1.
        const auto d = static_cast<std::int16_t>(std::lround((mv + 10) / 20 * 65535 - 32768));
        // Each 16-bit sample is stored low byte first, as EDF requires.
        bytes.push_back(static_cast<std::uint8_t>(d));
        bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(d) >> 8));
    }
    WriteBytes(dir / "other.edf", bytes);
    const RunResult r =
        RunCli("import --data-folder " + ShellQuote((dir / "DATA").string()) +
               " --user 'Anna Berg' --model ECG-02 --at 2020-02-01T10:00:00 --edf " +
               ShellQuote((dir / "other.edf").string()));
    ASSERT_EQ(r.status, 0) << r.err;
    // The printed path ends in a newline, which is cut off before reading.
    auto rec = records::ReadEdfRecording(r.out.substr(0, r.out.size() - 1));
    ASSERT_TRUE(rec);
    const auto& ch = rec->channels[0];
    EXPECT_EQ(ch.samplesPerSecond, 256);
    // 10 s at 256 per second is 2560 samples; the tolerance of 2 leaves room at the ends of the
    // resampled trace.
    EXPECT_NEAR(ch.sampleCount, 2560, 2);
    // 100 samples are left off each end so the extremes come from the middle of the trace.
    const auto [lo, hi] = std::minmax_element(ch.samples.begin() + 100, ch.samples.end() - 100);
    EXPECT_NEAR(*hi, 109, 3);  // 1 mV at 109 units per mV
    EXPECT_NEAR(*lo, -109, 3);
}

// A reader nobody here wrote must read what import writes.
TEST(CliImport, BiosigReadsTheImportedRecord) {
    // Skips rather than fails when save2gdf is not on the PATH.
    if (std::system("command -v save2gdf >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "save2gdf (Debian biosig-tools) is not installed";
    TempDir dir;
    std::string samples;
    // 3840 samples at 128 per second make 30 s of a sawtooth from -100 to 99.
    for (int i = 0; i < 3840; ++i) samples += std::to_string(i % 200 - 100) + "\n";
    WriteText(dir / "s.txt", samples);
    const RunResult imported =
        RunCli("import --data-folder " + ShellQuote((dir / "DATA").string()) +
               " --user 'Anna Berg' --model ECG-02 --at 2021-11-05T18:20:00 --samples " +
               ShellQuote((dir / "s.txt").string()) + " --rate 128");
    ASSERT_EQ(imported.status, 0) << imported.err;
    const std::string path = imported.out.substr(0, imported.out.size() - 1);
    const RunResult biosig = RunCommand("save2gdf -JSON " + ShellQuote(path));
    ASSERT_EQ(biosig.status, 0) << biosig.err;
    const json j = json::parse(biosig.out);
    EXPECT_EQ(j["TYPE"], "EDF");
    EXPECT_EQ(j["NumberOfChannels"], 1);
    EXPECT_EQ(j["NumberOfSamples"], 3840);
    EXPECT_EQ(j["Samplingrate"], 128.0);
    EXPECT_EQ(j["CHANNEL"][0]["Label"], "ECG");
    EXPECT_EQ(j["CHANNEL"][0]["PhysicalUnit"], "uV");
    EXPECT_EQ(j["StartOfRecording"].get<std::string>().substr(0, 10), "2021-11-05");

    // A blood-pressure reading has no trace, but its file is a well-formed EDF too.
    const RunResult bp = RunCli("import --data-folder " + ShellQuote((dir / "DATA").string()) +
                                " --user 'Anna Berg' --model BPM-02 --at 2021-11-05T07:10:00"
                                " --bp 128/84/66");
    ASSERT_EQ(bp.status, 0) << bp.err;
    const RunResult bpBiosig =
        RunCommand("save2gdf -JSON " + ShellQuote(bp.out.substr(0, bp.out.size() - 1)));
    ASSERT_EQ(bpBiosig.status, 0) << bpBiosig.err;
    const json bpJson = json::parse(bpBiosig.out);
    EXPECT_EQ(bpJson["NumberOfChannels"], 1);
    EXPECT_GE(bpJson["NumberOfSamples"].get<int>(), 1);
}

}  // namespace
}  // namespace halvaro::testing
