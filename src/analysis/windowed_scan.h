// Continuous analysis of a recording of any length at 256 samples per
// second, reported in consecutive 30-second windows.
//
// The QRS detector runs once over the whole recording, as one stream, so no
// window starts with a detector that is still learning. Each window is then
// measured and classified by the rhythm analysis, as a strip is, from 6 s
// before it (the lead-in, measured but not reported) to 5 s after it (so a
// beat at the very end is still reported). A beat belongs to the window
// that holds its main peak: every beat is reported once, none is lost at a
// window's edge. The first window starts where the recording starts and is
// judged as a strip is. A window at the end shorter than 10 seconds is
// reported as too short: its beats are listed but not classified.
//
// Samples arrive in pieces of any size; only a batch of windows and their
// context is held at a time. Given the detector's output, windows are
// independent and are analysed on up to two threads when `threads` is
// above 1; results still reach the sink in order.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "analysis/analysis_result.h"
#include "analysis/rhythm_analyser.h"

namespace halvaro::analysis {

inline constexpr int kScanRate = 256;
inline constexpr int kWindowSeconds = 30;
inline constexpr int kShortestWindowSeconds = 10;
inline constexpr std::size_t kWindowSamples = kScanRate * kWindowSeconds;
// At the analysis rate of 128 per second: the lead-in covers the 600-sample
// measurement ring and lets the measurement filters settle; the lead-out
// covers the longest delay a beat can be reported with and still measured.
inline constexpr int kLeadInSamples = 6 * 128;
inline constexpr int kLeadOutSamples = 5 * 128;

// One beat as the scan reports it.
struct ScanBeat {
    // The detector's reference point, from the start of the recording: the
    // intervals, and so the rhythm statistics, are taken between these.
    double seconds = 0;
    double peakSeconds = 0;  // the main peak, which decides the window
    std::int16_t rrMs = 0;   // interval from the beat before, as the analysis measures it
    // The analysis' class; "not classified" (13) in a window that could
    // not be analysed and for the first beats of a recording.
    std::uint8_t beatClass = kClassNotClassified;
};

struct WindowOutcome {
    std::int64_t index = 0;    // 0 for the first window
    double startSeconds = 0;   // from the start of the recording
    double lengthSeconds = 0;  // 30 except perhaps for the last
    bool tooShort = false;     // under 10 s: not analysed, `result` is null
    const AnalysisResult* result = nullptr;
    std::span<const ScanBeat> beats;  // the window's beats, in order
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
    // Analyses what is left, the last window included.
    void Finish();

    std::int64_t windowCount() const { return nextIndex_; }

private:
    struct Analysed {
        AnalysisResult result;
        std::vector<ScanBeat> beats;
    };
    void AnalyseWindows(std::int64_t count);
    void AnalyseWindow(std::int64_t window, RhythmAnalyser& analyser, Analysed& out);
    std::int64_t PreviousReference(std::int64_t before) const;

    WindowScanOptions options_;
    Sink sink_;
    DetectorFeed feed_;
    std::int64_t received_ = 0;  // samples at 256 per second
    // The samples at 128 per second from `base_` on and the detector's
    // delay for each.
    std::int64_t base_ = 0;
    std::vector<std::int16_t> samples_;
    std::vector<std::uint16_t> delays_;
    std::int64_t droppedReference_ = -1;  // last reference of a dropped beat, -1 none
    std::vector<Analysed> analysed_;
    std::int64_t nextIndex_ = 0;
};

}  // namespace halvaro::analysis
