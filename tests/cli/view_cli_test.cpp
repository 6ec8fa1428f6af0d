// halvaro-cli filter and render-strip, run as a user would.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sstream>

#include "analysis/filter_chain.h"
#include "cli/cli_support.h"
#include "support/record_fixtures.h"

namespace halvaro::testing {
namespace {

// Reads whitespace-separated integers until the first one that fails to parse, narrowing each to
// int16.
std::vector<std::int16_t> ParseLines(const std::string& text) {
    std::vector<std::int16_t> values;
    std::istringstream in(text);
    for (int v; in >> v;) values.push_back(static_cast<std::int16_t>(v));
    return values;
}

// One value per line, each ending in a newline: the form the --samples file takes and the filter
// prints.
std::string Lines(const std::vector<std::int16_t>& values) {
    std::string text;
    for (const auto v : values) text += std::to_string(v) + "\n";
    return text;
}

TEST(CliFilter, SamplesComeOutThroughTheChosenChain) {
    TempDir dir;
    const auto samples = EcgRecord(4, 256).samples;
    WriteText(dir / "samples.txt", Lines(samples));
    // Each chain name with a rate and the library function whose output it must match; standard
    // runs at both 256 and 128.
    const struct {
        const char* chain;
        int rate;
        void (*filter)(std::span<std::int16_t>, int);
    } cases[] = {{"ecg01", 256, analysis::FilterChainEcg01},
                 {"standard", 256, analysis::FilterChainStandard},
                 {"standard", 128, analysis::FilterChainStandard}};
    for (const auto& c : cases) {
        auto expected = samples;
        // Filtering a copy in place gives the expected output to compare with the command's.
        c.filter(expected, c.rate);
        const RunResult r =
            RunCli("filter --samples " + ShellQuote((dir / "samples.txt").string()) + " --rate " +
                   std::to_string(c.rate) + " --chain " + c.chain);
        ASSERT_EQ(r.status, 0) << c.chain << ": " << r.err;
        EXPECT_EQ(r.out, Lines(expected)) << c.chain << " " << c.rate;
    }
}

TEST(CliFilter, RecordFileUsesItsRecordersChainAndStaysUntouched) {
    TempDir dir;
    // A record file's model picks the chain: ECG-01 gets the ecg01 chain, the other model here the
    // standard one, both at 256.
    for (const char* model : {"ECG-01", "ECG-02"}) {
        const auto content = EcgRecord(5, 256, model);
        const auto path = WriteRecord(dir / "101530.edf", content);
        const auto before = FileBytes(path);
        auto expected = content.samples;
        if (std::string(model) == "ECG-01")
            analysis::FilterChainEcg01(expected, 256);
        else
            analysis::FilterChainStandard(expected, 256);
        const RunResult r = RunCli("filter " + ShellQuote(path.string()));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(ParseLines(r.out), expected) << model;
        // The file's bytes after filtering equal those before.
        EXPECT_EQ(FileBytes(path), before) << model;
    }
}

TEST(CliFilter, BadInputGivesOneMessageAndNoSamples) {
    TempDir dir;
    // 40000 does not fit in 16 bits; short.edf holds only eight characters.
    WriteText(dir / "wide.txt", "1\n2\n40000\n");
    WriteText(dir / "ok.txt", "1\n2\n3\n");
    WriteText(dir / "short.edf", "0       ");
    const std::string wide = ShellQuote((dir / "wide.txt").string());
    const std::string ok = ShellQuote((dir / "ok.txt").string());
    // Missing and short records, an out-of-range sample, a missing rate, a rate of 200, a missing
    // or unknown chain, a record and --samples together, and no input at all: each must fail with
    // status 2, a message and nothing on stdout.
    const std::string cases[] = {
        "filter " + ShellQuote((dir / "missing.edf").string()),
        "filter " + ShellQuote((dir / "short.edf").string()),
        "filter --samples " + wide + " --rate 256 --chain standard",
        "filter --samples " + ok + " --chain standard",
        "filter --samples " + ok + " --rate 200 --chain standard",
        "filter --samples " + ok + " --rate 256",
        "filter --samples " + ok + " --rate 256 --chain other",
        "filter " + ShellQuote((dir / "short.edf").string()) + " --samples " + ok +
            " --rate 256 --chain standard",
        "filter",
    };
    for (const std::string& args : cases) {
        const RunResult r = RunCli(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_FALSE(r.err.empty()) << args;
        EXPECT_TRUE(r.out.empty()) << args;
    }
}

#ifdef HALVARO_RENDER_STRIP

// texts: the table a language loads, for review without the program.
TEST(CliTexts, PrintsTheTableTheProgramLoads) {
    // The table for 1031 is reported as its own and free of problems, and values keep their
    // leading blank in JSON.
    const RunResult json = RunCli("texts --language 1031 --json");
    ASSERT_EQ(json.status, 0) << json.err;
    const auto table = nlohmann::json::parse(json.out);
    EXPECT_EQ(table["language"], 1031);
    EXPECT_EQ(table["own_table"], true);
    EXPECT_EQ(table["texts"]["TextDataList"], "Messungen");
    EXPECT_EQ(table["texts"]["TextKeyBeep"], " Tastenton");
    EXPECT_TRUE(table["problems"].empty());

    // Plain: the table form, blanks at either end escaped; an identifier
    // without a table gives English and says so.
    const RunResult english = RunCli("texts");
    ASSERT_EQ(english.status, 0) << english.err;
    // In plain output a blank at either end of a value is written as \s, as Key Beep's leading
    // blank and the running error's trailing blank show.
    EXPECT_NE(english.out.find("\nTextKeyBeep=\\sKey Beep\n"), std::string::npos);
    EXPECT_NE(english.out.find("\nTextRunningError=Program Running Error, Error Code :\\s\n"),
              std::string::npos);
    // An identifier with no table still succeeds, falling back to English and saying so on the
    // first line; a language given as a word is refused.
    const RunResult unknown = RunCli("texts --language 4242");
    ASSERT_EQ(unknown.status, 0) << unknown.err;
    EXPECT_EQ(unknown.out.substr(0, unknown.out.find('\n')),
              "# 4242 has no table of its own: English");
    EXPECT_NE(unknown.out.find("\nTextDataList=Data List\n"), std::string::npos);
    EXPECT_NE(RunCli("texts --language Deutsch").status, 0);
}

// Width and height from a PNG's header chunk.
std::pair<int, int> PngSize(const std::filesystem::path& path) {
    // A PNG begins with an 8-byte signature whose bytes 1 to 3 spell PNG, then the IHDR chunk's
    // length and type, so width and height are the big-endian 32-bit values at offsets 16 and 20;
    // a shorter file or another format gives 0 x 0.
    const auto b = FileBytes(path);
    if (b.size() < 24 || b[1] != 'P' || b[2] != 'N' || b[3] != 'G') return {0, 0};
    auto be32 = [&](std::size_t at) {
        return b[at] << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
    };
    return {be32(16), be32(20)};
}

TEST(CliRenderStrip, DrawsThePanelForAnyChartWidthWithoutTouchingTheRecord) {
    TempDir dir;
    const auto path = WriteRecord(dir / "101530.edf", EcgRecord(32, 256));
    const auto before = FileBytes(path);
    // Zoom and paper colour leave the picture size as it is, while --width sets the chart width;
    // both in the default and in the 1000 case the panel is 48 pixels wider than the chart (713 to
    // 761, 1000 to 1048).
    const struct {
        const char* options;
        int width, height;
    } cases[] = {
        {"", 761, 521},  // the main window's panel around a 713 x 427 chart
        {" --zoom 4 --paper green", 761, 521},
        {" --zoom 1 --width 1000", 1048, 694},
    };
    for (const auto& c : cases) {
        const auto out = dir / "strip.png";
        const RunResult r = RunCli("render-strip " + ShellQuote(path.string()) + " -o " +
                                   ShellQuote(out.string()) + c.options);
        ASSERT_EQ(r.status, 0) << c.options << ": " << r.err;
        EXPECT_EQ(r.err, "") << c.options;
        EXPECT_EQ(PngSize(out), std::make_pair(c.width, c.height)) << c.options;
        // Removed so that the next case cannot pass on a leftover picture.
        std::filesystem::remove(out);
    }
    // Rendering only reads the record.
    EXPECT_EQ(FileBytes(path), before);
}

TEST(CliRenderStrip, BadInputLeavesNoPicture) {
    TempDir dir;
    WriteText(dir / "short.edf", "0       ");
    const auto good = WriteRecord(dir / "101530.edf", EcgRecord(32, 256));
    const auto out = dir / "strip.png";
    const std::string o = " -o " + ShellQuote(out.string());
    // A missing or short record, zoom 5, an unknown paper colour, a width of 20, an unknown
    // extension and an output folder that does not exist.
    const std::string cases[] = {
        ShellQuote((dir / "missing.edf").string()) + o,
        ShellQuote((dir / "short.edf").string()) + o,
        ShellQuote(good.string()) + o + " --zoom 5",
        ShellQuote(good.string()) + o + " --paper blue",
        ShellQuote(good.string()) + o + " --width 20",
        ShellQuote(good.string()) + " -o " + ShellQuote((dir / "strip.xyz").string()),
        ShellQuote(good.string()) + " -o " +
            ShellQuote((dir / "no" / "such" / "strip.png").string()),
    };
    for (const std::string& args : cases) {
        const RunResult r = RunCli("render-strip " + args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_FALSE(r.err.empty()) << args;
    }
    // Only the two record files remain: no case left a picture behind, not even strip.xyz.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}

#endif

}  // namespace
}  // namespace halvaro::testing
