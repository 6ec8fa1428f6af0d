// halvaro-cli filter: the samples of a recording after the display filter
// chain, one per line, as the strip display and the printout draw them.
#include <fmt/format.h>

#include <cstdio>
#include <iostream>
#include <optional>

#include "analysis/filter_chain.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "cli/sample_text.h"
#include "records/recording_loader.h"

namespace halvaro::cli {

namespace {

using records::DisplayChain;

// Filled by the command-line options below. Either file or samplesFile is set, never both; rate
// matters only with samplesFile, and an empty chain keeps the chain the input brings.
struct FilterOptions {
    std::string file;
    std::string samplesFile;
    int rate = 0;
    std::string chain;
};

struct Input {
    std::vector<std::int16_t> samples;
    int rate = 0;
    // Sample text keeps this default because LoadSampleText never sets a chain, though RunFilter
    // refuses --samples without --chain anyway.
    DisplayChain chain = DisplayChain::Standard;  // the recorder's, for a record file
};

Result<Input> LoadRecordFile(const std::string& path) {
    // Read only: the analysis is skipped and nothing is written back.
    auto loaded = records::OpenRecording(path, {.analyse = false, .write = false});
    if (!loaded) return loaded.error();
    if (loaded->recording.channels.empty())
        return MakeError(ErrorCode::BadLayout, path + ": the file holds no signal");
    // Only the first signal is filtered; its samples are moved out of the loaded recording, which
    // is discarded on return.
    records::EDF_CHANNEL& channel = loaded->recording.channels.front();
    if (channel.samplesPerSecond <= 0)
        return MakeError(ErrorCode::BadLayout,
                         path + ": the first signal has no sampling rate (record duration 0)");
    return Input{std::move(channel.samples), channel.samplesPerSecond, loaded->display.chain};
}

Result<Input> LoadSampleText(const std::string& path, int rate) {
    auto samples = ReadSampleText16(path);
    if (!samples) return samples.error();
    Input in;
    in.rate = rate;
    in.samples = std::move(samples).value();
    return in;
}

Status RunFilter(const FilterOptions& o) {
    // The equality holds both when neither source is given and when both are, so exactly one
    // source passes.
    if (o.file.empty() == o.samplesFile.empty())
        return MakeError(ErrorCode::InvalidArgument, "give either a record file or --samples");
    if (!o.samplesFile.empty() && o.rate != 128 && o.rate != 256)
        return MakeError(ErrorCode::InvalidArgument, "--samples needs --rate 128 or 256");
    if (!o.samplesFile.empty() && o.chain.empty())
        return MakeError(ErrorCode::InvalidArgument,
                         "--samples needs --chain ecg01 or --chain standard");

    auto input = o.file.empty() ? LoadSampleText(o.samplesFile, o.rate) : LoadRecordFile(o.file);
    if (!input) return input.error();
    // An explicit --chain overrides the recorder's chain of a record file; an empty one keeps it.
    DisplayChain chain = input->chain;
    if (o.chain == "ecg01") chain = DisplayChain::Ecg01ZeroPhase;
    if (o.chain == "standard") chain = DisplayChain::Standard;
    // A record file may state any positive rate: such a rate only warns, and the chosen chain
    // still runs on the samples.
    if (input->rate != 128 && input->rate != 256)
        PrintError(fmt::format(
            "warning: the chains are made for 128 and 256 samples per second, not {}: {}",
            input->rate,
            chain == DisplayChain::Ecg01ZeroPhase ? "the zero-phase chain gives a flat trace"
                                                  : "only the low-cut stage runs"));

    auto& samples = input->samples;
    // Both chains rewrite the samples in place at the input's rate.
    if (chain == DisplayChain::Ecg01ZeroPhase)
        analysis::FilterChainEcg01(samples, input->rate);
    else
        analysis::FilterChainStandard(samples, input->rate);

    std::string text;
    // Seven bytes cover the longest line, "-32768" plus its newline, so the text is not
    // reallocated for any sample count.
    text.reserve(samples.size() * 7);
    for (const std::int16_t s : samples) {
        text += std::to_string(s);
        text += '\n';
    }
    // The whole text goes out in one write and is flushed before the command reports success.
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    return Ok();
}

}  // namespace

void RegisterFilterCommand(CLI::App& app, int& exitCode) {
    auto* cmd = app.add_subcommand(
        "filter", "Print the samples of a recording after the display filter chain, one per line.");
    // Shared so the options outlive this function; the callback holds a copy of the pointer and
    // reads them after parsing.
    auto o = std::make_shared<FilterOptions>();
    cmd->add_option("file", o->file, "a record file (its first signal is filtered)");
    auto* samples = cmd->add_option("--samples", o->samplesFile,
                                    "samples in recorder units, one per line (CSV: first column)");
    cmd->add_option("--rate", o->rate, "samples per second of --samples: 128 or 256")
        ->needs(samples);
    cmd->add_option("--chain", o->chain,
                    "ecg01 (zero-phase) or standard (causal); a record file defaults to its "
                    "recorder's chain")
        ->check(CLI::IsMember({"ecg01", "standard"}));
    // exitCode is captured by reference, so it must outlive the parse that runs this callback.
    cmd->callback([o, &exitCode] {
        if (auto done = RunFilter(*o); !done) {
            PrintError(done.error().message);
            exitCode = kExitBadInput;
            return;
        }
        exitCode = 0;
    });
}

}  // namespace halvaro::cli
