#include "analysis/windowed_scan.h"

#include <algorithm>
#include <thread>

#include "analysis/rhythm_analysis.h"

namespace halvaro::analysis {

namespace {
// Windows analysed together: about 1 MB of samples, a few ms of work each.
constexpr std::size_t kBatchWindows = 64;
}  // namespace

WindowScanner::WindowScanner(const WindowScanOptions& options, Sink sink)
    : options_(options), sink_(std::move(sink)) {
    options_.threads = std::max(1, options_.threads);
    batch_.reserve(kBatchWindows * kWindowSamples);
    results_.resize(kBatchWindows);
}

void WindowScanner::Push(std::span<const std::int16_t> samples) {
    const std::size_t full = kBatchWindows * kWindowSamples;
    while (!samples.empty()) {
        const std::size_t take = std::min(samples.size(), full - batch_.size());
        batch_.insert(batch_.end(), samples.begin(), samples.begin() + static_cast<long>(take));
        samples = samples.subspan(take);
        if (batch_.size() == full) AnalyseBatch(full);
    }
}

void WindowScanner::Finish() {
    AnalyseBatch(batch_.size());
}

void WindowScanner::AnalyseBatch(std::size_t samples) {
    const std::size_t windows = (samples + kWindowSamples - 1) / kWindowSamples;
    const std::size_t shortest = kShortestWindowSeconds * kScanRate;
    const auto windowSpan = [&](std::size_t w) {
        const std::size_t begin = w * kWindowSamples;
        return std::span<const std::int16_t>(batch_).subspan(
            begin, std::min(kWindowSamples, samples - begin));
    };
    const auto analyse = [&](std::size_t from, std::size_t to) {
        for (std::size_t w = from; w < to; ++w) {
            const auto span = windowSpan(w);
            if (span.size() < shortest) continue;
            AnalysisInput input;
            input.samples = span;
            input.samplesPerSecond = kScanRate;
            input.digitalMinimum = options_.digitalMinimum;
            input.digitalMaximum = options_.digitalMaximum;
            input.pauseThresholdSeconds = options_.pauseThresholdSeconds;
            results_[w] = AnalyseRecording(input);
        }
    };
    if (options_.threads > 1 && windows > 1) {
        // The analysis keeps its state in the analyser it creates, so
        // windows on different threads share nothing.
        const std::size_t half = windows / 2;
        std::thread other(analyse, half, windows);
        analyse(0, half);
        other.join();
    } else {
        analyse(0, windows);
    }
    for (std::size_t w = 0; w < windows; ++w) {
        const auto span = windowSpan(w);
        WindowOutcome out;
        out.index = nextIndex_;
        out.startSeconds =
            options_.firstWindowSeconds + static_cast<double>(nextIndex_) * kWindowSeconds;
        out.lengthSeconds = static_cast<double>(span.size()) / kScanRate;
        out.tooShort = span.size() < shortest;
        out.result = out.tooShort ? nullptr : &results_[w];
        sink_(out);
        ++nextIndex_;
    }
    batch_.clear();
}

}  // namespace halvaro::analysis
