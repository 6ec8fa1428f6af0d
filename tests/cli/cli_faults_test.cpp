// Crafted files and hostile text given to halvaro-cli: each ends with a
// coded message and status 2, never a crash, and nothing is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "cli/cli_support.h"
#include "records/record_trailer.h"
#include "support/record_fixtures.h"

namespace halvaro::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// An EDF whose signals all carry the same fields, followed by `dataBytes`
// zero bytes of samples.
struct CraftedEdf {
    int signals = 1;
    std::string patient;
    std::string records = "1", duration = "1";
    std::string label = "ECG", dimension = "uV";
    std::string physicalMinimum = "-3200", physicalMaximum = "3200";
    std::string digitalMinimum = "-2048", digitalMaximum = "2047";
    std::string samplesPerRecord = "256";
    std::size_t dataBytes = 512;

    std::vector<std::uint8_t> Bytes() const {
        const auto n = static_cast<std::size_t>(signals);
        std::string h(256 + 256 * n, ' ');
        const auto put = [&](std::size_t at, const std::string& text) {
            h.replace(at, text.size(), text);
        };
        put(0, "0");
        put(8, patient);
        put(168, "09.03.17");
        put(176, "10.15.30");
        put(236, records);
        put(244, duration);
        put(252, std::to_string(signals));
        std::size_t at = 256;
        for (const auto& [width, text] :
             std::initializer_list<std::pair<std::size_t, std::string>>{{16, label},
                                                                        {80, ""},
                                                                        {8, dimension},
                                                                        {8, physicalMinimum},
                                                                        {8, physicalMaximum},
                                                                        {8, digitalMinimum},
                                                                        {8, digitalMaximum},
                                                                        {80, ""},
                                                                        {8, samplesPerRecord}}) {
            for (std::size_t s = 0; s < n; ++s) put(at + width * s, text);
            at += width * n;
        }
        std::vector<std::uint8_t> out(h.begin(), h.end());
        out.resize(out.size() + dataBytes, 0);
        return out;
    }
};

std::size_t LineCount(const std::string& s) {
    return static_cast<std::size_t>(std::count(s.begin(), s.end(), '\n'));
}

std::string ImportEdf(const TempDir& dir, const fs::path& edf) {
    return "import --data-folder " + ShellQuote((dir / "DATA").string()) +
           " --user 'Anna Berg' --model ECG-02 --at 2020-02-01T10:00:00 --edf " +
           ShellQuote(edf.string());
}

// Every entry below `dir` other than the inputs the test wrote.
std::vector<fs::path> Written(const TempDir& dir, std::initializer_list<fs::path> inputs) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
        if (std::find(inputs.begin(), inputs.end(), entry.path()) == inputs.end())
            found.push_back(entry.path());
    return found;
}

TEST(CliFaults, SizesThatOverflowEndWithACodedErrorInEveryReader) {
    // 4096 signals x 2^26 samples x 2^26 data records wraps to 0 in 64 bits.
    TempDir dir;
    CraftedEdf crafted;
    crafted.signals = 4096;
    crafted.records = "67108864";
    crafted.samplesPerRecord = "67108864";
    crafted.dataBytes = 0;
    const fs::path file = dir / "overflow.edf";
    WriteBytes(file, crafted.Bytes());
    const auto before = FileBytes(file);
    for (const std::string& args : {"info " + ShellQuote(file.string()),
                                    "analyse " + ShellQuote(file.string()), ImportEdf(dir, file)}) {
        const RunResult r = RunCli(args);
        EXPECT_EQ(r.status, 2) << args << ": " << r.err;
        EXPECT_EQ(LineCount(r.err), 1u) << r.err;
        EXPECT_NE(r.err.find("67108864 data records"), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
    EXPECT_EQ(FileBytes(file), before);
    EXPECT_TRUE(Written(dir, {file}).empty());
}

TEST(CliFaults, ImportRefusesRatesAndScalesItCannotConvert) {
    TempDir dir;
    CraftedEdf hugeDuration;  // one sample in 99999999 s: far too slow for an ECG
    hugeDuration.duration = "99999999";
    hugeDuration.samplesPerRecord = "1";
    hugeDuration.dataBytes = 2;
    CraftedEdf slowChannel;  // 2 samples per second: 64-fold output from a small file
    slowChannel.samplesPerRecord = "2";
    slowChannel.records = "4096";
    slowChannel.dataBytes = 4 * 4096;
    CraftedEdf tooFast;  // 100000 per second: beyond what the converter takes
    tooFast.samplesPerRecord = "100000";
    tooFast.dataBytes = 200000;
    CraftedEdf infiniteScale;  // (1e308 - -1e308) overflows to infinity
    infiniteScale.physicalMinimum = "-1e308";
    infiniteScale.physicalMaximum = "1e308";
    CraftedEdf beyondVoltage;  // a finite scale, but values beyond a float
    beyondVoltage.dimension = "V";
    beyondVoltage.physicalMinimum = "-1e300";
    beyondVoltage.physicalMaximum = "1e300";
    const struct {
        const char* name;
        const CraftedEdf& edf;
        const char* message;
    } cases[] = {
        {"duration.edf", hugeDuration, "an ECG needs at least"},
        {"slow.edf", slowChannel, "an ECG needs at least"},
        {"fast.edf", tooFast, "cannot be resampled"},
        {"scale.edf", infiniteScale, "no usable scale"},
        {"voltage.edf", beyondVoltage, "beyond any voltage"},
    };
    for (const auto& c : cases) {
        const fs::path file = dir / c.name;
        WriteBytes(file, c.edf.Bytes());
        const RunResult r = RunCli(ImportEdf(dir, file));
        EXPECT_EQ(r.status, 2) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << c.name;
        EXPECT_FALSE(fs::exists(dir / "DATA")) << c.name;
    }
}

TEST(CliFaults, AnythingThrownEndsWithStatusTwoAndAMessage) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer reserves more address space than the limit allows";
#endif
    // A file larger than the memory the command may use: reading it throws.
    TempDir dir;
    const fs::path big = dir / "big.edf";
    WriteBytes(big, {});
    fs::resize_file(big, std::uintmax_t{3} << 30);  // sparse: takes no room
    const RunResult r = RunCommand("ulimit -v 1000000; exec " + ShellQuote(HALVARO_CLI) +
                                   " analyse " + ShellQuote(big.string()));
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("unexpected failure"), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty());
    // info reads the header and the end only: the same file is just a
    // damaged header to it.
    const RunResult info = RunCommand("ulimit -v 1000000; exec " + ShellQuote(HALVARO_CLI) +
                                      " info " + ShellQuote(big.string()));
    EXPECT_EQ(info.status, 2) << info.err;
    EXPECT_NE(info.err.find("is not a number"), std::string::npos) << info.err;
}

TEST(CliFaults, TextOutputEscapesWhatATerminalWouldActOn) {
    TempDir dir;
    CraftedEdf edf;
    edf.patient = "\x1b]0;owned\x07 \x1b[2J";  // retitles the window, clears the screen
    edf.label =
        "\x9b"
        "31m";                    // a one-byte CSI
    edf.dimension = "\xC2\xB5V";  // UTF-8 stays readable
    const fs::path file = dir / "escape.edf";
    WriteBytes(file, edf.Bytes());

    const RunResult text = RunCli("info " + ShellQuote(file.string()));
    ASSERT_EQ(text.status, 0) << text.err;
    for (const char raw : {'\x1b', '\x07', '\x9b'})
        EXPECT_EQ(text.out.find(raw), std::string::npos) << static_cast<int>(raw);
    EXPECT_NE(text.out.find("\\x1b]0;owned\\x07 \\x1b[2J"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("\\x9b31m"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("\xC2\xB5V"), std::string::npos) << text.out;

    // JSON keeps the text, escaped by the JSON writer.
    const RunResult asJson = RunCli("info --json " + ShellQuote(file.string()));
    ASSERT_EQ(asJson.status, 0) << asJson.err;
    EXPECT_EQ(asJson.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(json::parse(asJson.out)["edf"]["patientIdentification"], edf.patient);

    // Error messages quote header fields: escaped the same way.
    CraftedEdf bad;
    bad.records = "\x1b[2J";
    WriteBytes(dir / "bad.edf", bad.Bytes());
    const RunResult error = RunCli("info " + ShellQuote((dir / "bad.edf").string()));
    EXPECT_EQ(error.status, 2);
    EXPECT_EQ(error.err.find('\x1b'), std::string::npos) << error.err;
    EXPECT_NE(error.err.find("\\x1b[2J"), std::string::npos) << error.err;
}

TEST(CliFaults, InfoShowsATrailerOnlyWhereTheLoaderWouldTakeOne) {
    TempDir dir;
    const auto record = records::BuildRecordFile(EcgRecord(30, 256));
    // The last 2582 bytes are samples: no trailer.
    const auto bare =
        std::vector<std::uint8_t>(record.begin(), record.end() - records::kTrailerSize);
    // The header claims 100 samples more than there are, but a trailer follows.
    auto overCounted = record;
    const std::string count = "7780    ";
    std::copy(count.begin(), count.end(), overCounted.begin() + 472);
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool trailer;
    } cases[] = {{"record.edf", record, true},
                 {"bare.edf", bare, false},
                 {"overcounted.edf", overCounted, true}};
    for (const auto& c : cases) {
        WriteBytes(dir / c.name, c.bytes);
        const RunResult r = RunCli("info --json " + ShellQuote((dir / c.name).string()));
        ASSERT_EQ(r.status, 0) << c.name << ": " << r.err;
        const json j = json::parse(r.out);
        EXPECT_EQ(!j["trailer"].is_null(), c.trailer) << c.name;
        if (c.trailer) {
            EXPECT_EQ(j["trailer"]["hasValidTag"], true) << c.name;
        }
    }
}

}  // namespace
}  // namespace halvaro::testing
