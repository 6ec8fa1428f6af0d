// Windowed analysis of a recording of any length at 256 samples per second:
// consecutive 30-second windows, each analysed by the rhythm analysis
// exactly as a strip of that length would be, so a window's result equals
// that of analysing its samples alone. A window at the end shorter than
// 10 seconds is reported as too short and not analysed.
//
// Samples arrive in pieces of any size; only one batch of windows is held
// at a time. The windows of a batch are independent and are analysed on up
// two threads when `threads` is above 1; results still reach the sink in
// order.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "analysis/analysis_result.h"

namespace halvaro::analysis {

inline constexpr int kScanRate = 256;
inline constexpr int kWindowSeconds = 30;
inline constexpr int kShortestWindowSeconds = 10;
inline constexpr std::size_t kWindowSamples = kScanRate * kWindowSeconds;

struct WindowOutcome {
    std::int64_t index = 0;    // 0 for the first window
    double startSeconds = 0;   // from the start of the recording
    double lengthSeconds = 0;  // 30 except perhaps for the last
    bool tooShort = false;     // under 10 s: not analysed, `result` is null
    const AnalysisResult* result = nullptr;
    // Time in the recording of a beat of `result` at 128 per second.
    double BeatSeconds(std::int32_t rPosition) const { return startSeconds + rPosition / 128.0; }
};

struct WindowScanOptions {
    double firstWindowSeconds = 0;  // where the first sample lies in the recording
    std::int16_t digitalMinimum = -32768;
    std::int16_t digitalMaximum = 32767;
    int pauseThresholdSeconds = 2;
    int threads = 1;
};

class WindowScanner {
public:
    using Sink = std::function<void(const WindowOutcome&)>;
    WindowScanner(const WindowScanOptions& options, Sink sink);

    void Push(std::span<const std::int16_t> samples);
    // Analyses what is left: the last window, or reports it too short.
    void Finish();

    std::int64_t windowCount() const { return nextIndex_; }

private:
    void AnalyseBatch(std::size_t samples);

    WindowScanOptions options_;
    Sink sink_;
    std::vector<std::int16_t> batch_;  // whole windows, then the one being filled
    std::vector<AnalysisResult> results_;
    std::int64_t nextIndex_ = 0;
};

}  // namespace halvaro::analysis
