// halvaro-cli analyse: the rhythm analysis of a record file or of samples
// in a text file, with the analysis block it writes into the trailer.
// halvaro-cli detect: the beats the QRS detector reports, sample by sample.
#include <fmt/format.h>

#include <iostream>
#include <iterator>
#include <limits>
#include <optional>

#include "analysis/qrs_detector.h"
#include "analysis/rhythm_analysis.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "cli/sample_text.h"
#include "records/analysis_block.h"
#include "records/ecg_verdicts.h"
#include "records/recording_loader.h"

namespace halvaro::cli {

namespace {

using nlohmann::ordered_json;

// The analysis block sits at offset 258 of the trailer's bytes; the text output numbers its lines
// from this offset.
constexpr std::size_t kBlockOffset = 258;
constexpr std::size_t kBlockSize = 723;  // offsets 258..980

// Rate 0 means --rate was not given; the digital range defaults to the full signed 16-bit range.
struct AnalyseOptions {
    std::string file;
    std::string samplesFile;
    int rate = 0;
    int pauseThreshold = 2;
    int digitalMin = std::numeric_limits<std::int16_t>::min();
    int digitalMax = std::numeric_limits<std::int16_t>::max();
    bool json = false;
    bool write = false;
};

// One source's answer in the words every table uses.
ordered_json VerdictJson(const records::EcgVerdict& v) {
    ordered_json j;
    // A missing heart rate is written as JSON null, not as a number.
    j["heartRate"] = v.heartRate ? ordered_json(*v.heartRate) : ordered_json(nullptr);
    j["findings"] = records::EcgFindingWords(v);
    return j;
}

// The recorder's verdict as stored in the trailer, beside the program's
// analysis with every detail behind it. Samples read from a text file have
// no recorder: "recorder" is null.
ordered_json ResultJson(const analysis::AnalysisResult& r, ByteSpan block,
                        const records::RecordTrailer& trailer, bool fromRecord) {
    ordered_json out;
    // Only a record file has a recorder; even then RecorderVerdictOf may return nothing, and
    // either way the key holds null.
    const auto recorder = fromRecord ? records::RecorderVerdictOf(trailer) : std::nullopt;
    out[std::string(records::kRecorderJsonKey)] =
        recorder ? VerdictJson(*recorder) : ordered_json(nullptr);
    // The program's verdict, in the same words as the recorder's, then every detail of the
    // analysis behind it.
    ordered_json j = VerdictJson(records::AnalysisVerdictOf(r, trailer));
    j["meanHeartRate"] = r.meanHeartRate;
    j["rhythmFinding"] = r.rhythmFinding;
    j["waveformFinding"] = r.waveformFinding;
    j["pauseFinding"] = r.pauseFinding;
    j["irregularRhythm"] = r.irregularRhythm;
    j["ectopyGrade"] = r.ectopyGrade;
    j["unanalysable"] = r.unanalysable;
    j["unstableSignal"] = r.unstableSignal;
    j["beatCount"] = r.beatCount;
    j["analysedCount"] = r.analysedCount;
    j["firstAnalysedBeat"] = r.firstAnalysedBeat;
    j["firstBeatAfter3s"] = r.firstBeatAfter3s;
    j["beats"] = ordered_json::array();
    // Only slots that exist in the beat table are listed: a larger beatCount lists kBeatTableSize
    // slots, a negative one lists none.
    const int slots = std::clamp(r.beatCount, 0, analysis::kBeatTableSize);
    for (int i = 0; i < slots; ++i) {
        const analysis::BeatSlot& b = r.beats[static_cast<std::size_t>(i)];
        ordered_json bj;
        bj["rPosition"] = b.rPosition;
        bj["rrMs"] = b.rrMs;
        bj["beatClass"] = b.beatClass;
        bj["qrsWidthMs"] = b.qrsWidthMs;
        bj["rAmplitude"] = b.rAmplitude;
        bj["sAmplitude"] = b.sAmplitude;
        bj["rShare"] = b.rShare;
        bj["qrsArea"] = b.qrsArea;
        bj["noiseRatio"] = b.noiseRatio;
        bj["turningPoints"] = b.turningPoints;
        bj["baselineJump"] = b.baselineJump;
        j["beats"].push_back(bj);
    }
    // PrintText reads this back as two hex characters per byte.
    j["analysisBlock"] = HexBytes(block.data(), block.size());
    out[std::string(records::kAnalysisJsonKey)] = std::move(j);
    return out;
}

// Text form: each source's findings as aligned lines, the beats as a table
// and the analysis block as 32 bytes a line with their trailer offsets.
void PrintText(const ordered_json& all) {
    const ordered_json& j = all[std::string(records::kAnalysisJsonKey)];
    // The summary drops the beats and the block, which are printed below in their own layouts, and
    // a null recorder, which would otherwise print as an empty entry.
    ordered_json summary = all;
    summary[std::string(records::kAnalysisJsonKey)].erase("beats");
    summary[std::string(records::kAnalysisJsonKey)].erase("analysisBlock");
    if (summary[std::string(records::kRecorderJsonKey)].is_null())
        summary.erase(std::string(records::kRecorderJsonKey));
    PrintResult(std::cout, summary, false);
    const auto& beats = j["beats"];
    if (!beats.empty()) {
        PrintLine(std::cout, "beats:");
        std::string header = "  slot";
        // Every beat is built with the same keys in the same order, so the first beat's keys head
        // columns that line up, each 13 characters wide.
        for (const auto& [key, v] : beats.front().items()) header += fmt::format(" {:>13}", key);
        PrintLine(std::cout, header);
        for (std::size_t i = 0; i < beats.size(); ++i) {
            std::string line = fmt::format("  {:>4}", i);
            for (const auto& [key, v] : beats[i].items()) line += fmt::format(" {:>13}", v.dump());
            PrintLine(std::cout, line);
        }
    }
    PrintLine(std::cout, "analysisBlock:");
    const std::string hex = j["analysisBlock"].get<std::string>();
    for (std::size_t at = 0; at < hex.size(); at += 64)
        PrintLine(std::cout, fmt::format("  {:>3}: {}", kBlockOffset + at / 2, hex.substr(at, 64)));
}

void Print(const ordered_json& j, bool asJson) {
    if (asJson)
        PrintResult(std::cout, j, true);
    else
        PrintText(j);
}

int RunAnalyseFile(const AnalyseOptions& o) {
    records::LoaderOptions options;
    options.write = o.write;
    // With --write, opening stores the analysis into the file; a failed store is reported through
    // saveError after the result is printed.
    auto loaded = records::OpenRecording(o.file, options);
    if (!loaded) {
        PrintError(loaded.error().message);
        return kExitBadInput;
    }
    const auto block = ByteSpan(loaded->trailer.bytes).subspan(kBlockOffset, kBlockSize);
    Print(ResultJson(loaded->analysis, block, loaded->trailer, true), o.json);
    if (loaded->saveError) {
        PrintError("the analysis could not be stored: " + loaded->saveError->message);
        return kExitBadInput;
    }
    return 0;
}

int RunAnalyseSamples(const AnalyseOptions& o) {
    // The options are plain ints, so the range is checked here: for example min 100 with max 50 is
    // rejected before any file is read.
    if (o.digitalMin < std::numeric_limits<std::int16_t>::min() || o.digitalMin > o.digitalMax ||
        o.digitalMax > std::numeric_limits<std::int16_t>::max()) {
        PrintError("--digital-min and --digital-max must be signed 16-bit values, min <= max");
        return kExitBadInput;
    }
    auto samples = ReadSampleText16(o.samplesFile);
    if (!samples) {
        PrintError(samples.error().message);
        return kExitBadInput;
    }
    analysis::AnalysisInput input;
    input.samples = *samples;
    input.samplesPerSecond = o.rate;
    input.digitalMinimum = static_cast<std::int16_t>(o.digitalMin);
    input.digitalMaximum = static_cast<std::int16_t>(o.digitalMax);
    input.pauseThresholdSeconds = o.pauseThreshold;
    const analysis::AnalysisResult result = analysis::AnalyseRecording(input);
    records::RecordTrailer trailer;
    // A fresh trailer receives the block, so the printed bytes come from this analysis alone and
    // there is no recorder verdict to show.
    records::WriteAnalysisBlock(result, trailer.bytes);
    const auto block = ByteSpan(trailer.bytes).subspan(kBlockOffset, kBlockSize);
    Print(ResultJson(result, block, trailer, false), o.json);
    return 0;
}

// The input is read and the beats are written a block at a time, so any
// length fits in the same memory.
int RunDetect(const std::string& path) {
    auto input = SampleTextStream::Open(path);
    if (!input) {
        PrintError(input.error().message);
        return kExitBadInput;
    }
    analysis::QrsDetector detector;
    std::vector<std::int16_t> block;
    std::vector<std::uint16_t> delays;
    std::string out;
    std::size_t index = 0;
    for (;;) {
        block.clear();
        // Up to 65536 samples are read at a time; a count of 0 ends the input.
        auto got = input->Next(block, 1 << 16);
        if (!got) {
            // On a read error, the beats already found are printed before the message.
            std::cout << out;
            std::cout.flush();
            PrintError(got.error().message);
            return kExitBadInput;
        }
        if (*got == 0) break;
        delays.resize(block.size());
        // The detector returns one delay per sample, nonzero where it reports a beat; index keeps
        // counting across blocks so positions stay absolute.
        detector.DetectBlock(block, delays.data());
        for (const std::uint16_t delay : delays) {
            if (delay != 0) fmt::format_to(std::back_inserter(out), "{} {}\n", index, delay);
            ++index;
        }
        // The buffer is written out once it passes 64 KiB, keeping memory bounded; the rest goes
        // out after the loop.
        if (out.size() > (1 << 16)) {
            std::cout << out;
            out.clear();
        }
    }
    PrintLines(std::cout, out);
    return 0;
}

}  // namespace

void RegisterAnalyseCommand(CLI::App& app, int& exitCode) {
    auto* cmd = app.add_subcommand(
        "analyse", "Run the rhythm analysis on a record file or on samples in a text file.");
    // The options live in a shared pointer that the callback captures, so they outlive this
    // function; CLI11 fills them when parsing.
    auto o = std::make_shared<AnalyseOptions>();
    auto* file = cmd->add_option("FILE", o->file, "record file (EDF with trailer)");
    auto* samples = cmd->add_option("--samples", o->samplesFile,
                                    "samples, one per line (CSV: first column), instead of FILE");
    // FILE and --samples cannot both be given; the options below tie --rate, the pause threshold
    // and the digital range to --samples, each digital bound to the other, and --write to FILE.
    file->excludes(samples);
    cmd->add_option("--rate", o->rate, "samples per second of --samples")
        ->check(CLI::IsMember({128, 256}))
        ->needs(samples);
    cmd->add_option("--pause-threshold", o->pauseThreshold,
                    "pause threshold in seconds (default 2)")
        ->check(CLI::Range(0, 255))
        ->needs(samples);
    auto* dmin = cmd->add_option("--digital-min", o->digitalMin, "digital minimum (default -32768)")
                     ->needs(samples);
    auto* dmax = cmd->add_option("--digital-max", o->digitalMax, "digital maximum (default 32767)")
                     ->needs(samples);
    dmin->needs(dmax);
    dmax->needs(dmin);
    cmd->add_flag("--json", o->json, "print JSON");
    cmd->add_flag("--write", o->write,
                  "store the results in the file as opening it in the program does")
        ->needs(file);
    cmd->callback([o, samples, file, &exitCode] {
        if (samples->count() > 0) {
            // A given --rate can only be 128 or 256, so 0 means it was left out.
            if (o->rate == 0) {
                PrintError("--samples needs --rate 128 or 256");
                exitCode = kExitBadInput;
                return;
            }
            exitCode = RunAnalyseSamples(*o);
        } else if (file->count() > 0) {
            exitCode = RunAnalyseFile(*o);
        } else {
            PrintError("give a record file or --samples FILE --rate 128|256");
            exitCode = kExitBadInput;
        }
    });
}

void RegisterDetectCommand(CLI::App& app, int& exitCode) {
    auto* cmd = app.add_subcommand(
        "detect", "Print the beats the QRS detector reports: sample index and delay D.");
    auto path = std::make_shared<std::string>();
    // The detector is given no rate; the help text expects samples at 128 per second.
    cmd->add_option("--samples", *path, "samples at 128 per second, one per line")->required();
    cmd->callback([path, &exitCode] { exitCode = RunDetect(*path); });
}

}  // namespace halvaro::cli
