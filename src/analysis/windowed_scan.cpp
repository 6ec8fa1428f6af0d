/*
 * Decimates a 256-per-second recording to every second sample and streams it once through the
 * detector feed, which writes a delay for each kept sample. The samples are then cut into
 * 30-second windows that are analysed in batches. Push keeps the samples and delays and starts a
 * batch whenever 32 windows plus their lead-out are held. Finish analyses whatever is left.
 * AnalyseWindows runs AnalyseWindow over a batch on one or two threads, reports the windows to the
 * sink in index order, and then erases the samples no later window reaches. PreviousReference
 * finds the last beat before a point, falling back to droppedReference_ once that beat's samples
 * are gone.
 */
#include "analysis/windowed_scan.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <thread>

namespace halvaro::analysis {

namespace {

// Windows analysed together: 16 minutes, a few hundred KB of context.
constexpr std::int64_t kBatchWindows = 32;
// A 30-second window is 30 × 256 = 7680 samples at the scan rate, which halves to 3840 at the
// analysis rate.
constexpr std::int64_t kWindowAnalysisSamples = kWindowSamples / 2;  // at 128 per second
// Sentinel for "no beat yet". The constructor starts droppedReference_ at this value, so
// PreviousReference returns it until a beat has been seen.
constexpr std::int64_t kNoBeat = std::numeric_limits<std::int64_t>::min();
// An interval longer than this many samples is the same to the analysis:
// far beyond the 6 s it accepts.
constexpr std::int64_t kLongestInterval = 30000;

}  // namespace

WindowScanner::WindowScanner(const WindowScanOptions& options, Sink sink)
    : options_(options),
      sink_(std::move(sink)),
      feed_(options.digitalMinimum, options.digitalMaximum),
      droppedReference_(kNoBeat) {
    // AnalyseWindows only tests for more than one thread, so zero or a negative count behaves as
    // one.
    options_.threads = std::max(1, options_.threads);
}

void WindowScanner::Push(std::span<const std::int16_t> samples) {
    // The analysis takes every second sample at 256 per second, counted
    // from the start of the recording as from the start of a strip.
    const std::size_t from = samples_.size();
    // received_ counts the scan-rate samples pushed before this piece, and its parity picks the
    // first one to keep. After 3 samples (0 and 2 kept), this piece starts at sample 3, so index 1
    // (sample 4) is the first kept.
    for (std::size_t i = received_ % 2 == 0 ? 0 : 1; i < samples.size(); i += 2)
        samples_.push_back(samples[i]);
    delays_.resize(samples_.size());
    // Only the newly kept samples are fed, and each gets its delay in the slot that matches it in
    // samples_.
    feed_.FeedBlock(std::span<const std::int16_t>(samples_).subspan(from), delays_.data() + from);
    received_ += static_cast<std::int64_t>(samples.size());
    const std::int64_t have = base_ + static_cast<std::int64_t>(samples_.size());
    for (;;) {
        // Counts the windows whose end plus lead-out is already held and that are not yet
        // analysed. With nextIndex_ 0 and 32 × 3840 + 640 samples held, (123520 − 640) / 3840
        // gives 32, which is exactly one batch. The loop allows one large piece to start several
        // batches.
        const std::int64_t ready = (have - kLeadOutSamples) / kWindowAnalysisSamples - nextIndex_;
        if (ready < kBatchWindows) break;
        AnalyseWindows(kBatchWindows);
    }
}

void WindowScanner::Finish() {
    const auto windowSamples = static_cast<std::int64_t>(kWindowSamples);
    // Rounds up, so a partial last window is still analysed. For 100000 samples that gives 14
    // windows, the last of only 160 samples, which is reported as too short.
    const std::int64_t windows = (received_ + windowSamples - 1) / windowSamples;
    while (nextIndex_ < windows) AnalyseWindows(std::min(kBatchWindows, windows - nextIndex_));
}

std::int64_t WindowScanner::PreviousReference(std::int64_t before) const {
    // Walks back from just before `before` to the oldest sample still held. A nonzero delay at
    // sample k marks a beat whose reference lies delay + 3 samples earlier.
    for (std::int64_t k = before - 1; k >= base_; --k) {
        const std::uint16_t delay = delays_[static_cast<std::size_t>(k - base_)];
        if (delay != 0) return k - delay - 3;
    }
    return droppedReference_;
}

void WindowScanner::AnalyseWindow(std::int64_t window, RhythmAnalyser& analyser, Analysed& out) {
    const auto windowSamples = static_cast<std::int64_t>(kWindowSamples);
    // Length at the scan rate. Only the last window can come out below 7680.
    const std::int64_t length = std::min(windowSamples, received_ - window * windowSamples);
    const bool tooShort = length < kShortestWindowSeconds * kScanRate;
    const std::int64_t start = window * kWindowAnalysisSamples;
    // Halves the length, rounding up, to the analysis rate: 7680 gives 3840 samples.
    const std::int64_t end = start + (length + 1) / 2;
    // Window 0 gets no lead-in, because the lead-in cannot reach before the recording starts.
    const std::int64_t first = std::max<std::int64_t>(0, start - kLeadInSamples);
    const std::int64_t have = base_ + static_cast<std::int64_t>(samples_.size());
    // In Finish the last windows may lack part of their lead-out, so the feed stops at the last
    // sample held.
    const std::int64_t stop = std::min(have, end + kLeadOutSamples);

    WindowContext context;
    // Every position handed to the analyser is counted from `first`, the first sample it is fed.
    context.windowStart = static_cast<std::int32_t>(start - first);
    context.windowEnd = static_cast<std::int32_t>(end - first);
    if (window > 0) context.lateFrom = static_cast<std::int32_t>(start + kLeadOutSamples - first);
    // The last beat before the lead-in lets the analyser measure the first interval. The distance
    // is capped at 30000 samples back so it fits in 32 bits: a beat 100000 samples earlier is
    // passed as −30000.
    if (const std::int64_t previous = PreviousReference(first); previous != kNoBeat) {
        context.afterBeats = true;
        context.previousReference =
            static_cast<std::int32_t>(std::max(previous - first, -kLongestInterval));
    }
    // One analyser serves several windows on a thread, so it is reset and set up again for each
    // window.
    analyser.ResetAnalysis();
    analyser.SetRecording(options_.digitalMinimum, options_.digitalMaximum,
                          options_.pauseThresholdSeconds);
    analyser.SetWindow(context);
    for (std::int64_t k = first; k < stop; ++k) {
        const auto at = static_cast<std::size_t>(k - base_);
        analyser.AnalyseSampleWithDelay(samples_[at], delays_[at]);
    }
    // A too-short window is measured but not classified. Its result is still copied.
    if (!tooShort) analyser.ClassifyRhythm();
    out.result = analyser.result();

    const AnalysisResult& r = out.result;
    const bool classified = !tooShort && !r.unanalysable;
    out.beats.clear();
    for (const WindowBeat& b : analyser.windowBeats()) {
        ScanBeat beat;
        // Beat positions are counted at the analysis rate from the recording's start, hence the
        // division by 128.
        beat.seconds = options_.firstWindowSeconds + static_cast<double>(first + b.reference) / 128;
        beat.peakSeconds =
            options_.firstWindowSeconds + static_cast<double>(first + b.rPosition) / 128;
        beat.rrMs = b.rrMs;
        // A class is copied only for beats inside the analysed range. It is read from the ring
        // table by beat number modulo its size. Every other beat keeps kClassNotClassified.
        const int u = b.beatNumber - r.firstAnalysedBeat;
        if (classified && r.firstAnalysedBeat >= 0 && u >= 0 && u < r.analysedCount)
            beat.beatClass =
                r.beats[static_cast<std::size_t>(b.beatNumber % kBeatTableSize)].beatClass;
        out.beats.push_back(beat);
    }
}

void WindowScanner::AnalyseWindows(std::int64_t count) {
    // The buffer only grows and is reused by every batch.
    if (static_cast<std::int64_t>(analysed_.size()) < count)
        analysed_.resize(static_cast<std::size_t>(count));
    // Each call makes its own analyser, so two threads never share one.
    const auto analyse = [&](std::int64_t from, std::int64_t to) {
        auto analyser = std::make_unique<RhythmAnalyser>();
        for (std::int64_t w = from; w < to; ++w)
            AnalyseWindow(nextIndex_ + w, *analyser, analysed_[static_cast<std::size_t>(w)]);
    };
    if (options_.threads > 1 && count > 1) {
        // Each thread has its own analyser; the samples are only read.
        const std::int64_t half = count / 2;
        std::thread other(analyse, half, count);
        analyse(0, half);
        other.join();
    } else {
        analyse(0, count);
    }

    const auto windowSamples = static_cast<std::int64_t>(kWindowSamples);
    for (std::int64_t w = 0; w < count; ++w) {
        const Analysed& a = analysed_[static_cast<std::size_t>(w)];
        // nextIndex_ rises on each pass, so every window gets its own length.
        const std::int64_t length = std::min(windowSamples, received_ - nextIndex_ * windowSamples);
        WindowOutcome out;
        out.index = nextIndex_;
        out.startSeconds =
            options_.firstWindowSeconds + static_cast<double>(nextIndex_) * kWindowSeconds;
        out.lengthSeconds = static_cast<double>(length) / kScanRate;
        out.tooShort = length < kShortestWindowSeconds * kScanRate;
        // result and beats point into analysed_, which the next batch overwrites. A sink must copy
        // anything it keeps.
        out.result = out.tooShort ? nullptr : &a.result;
        out.beats = a.beats;
        sink_(out);
        ++nextIndex_;
    }

    // Keep what the next window needs: its lead-in and what follows.
    const std::int64_t keep =
        std::max<std::int64_t>(0, nextIndex_ * kWindowAnalysisSamples - kLeadInSamples);
    if (keep > base_) {
        const std::int64_t drop =
            std::min<std::int64_t>(keep - base_, static_cast<std::int64_t>(samples_.size()));
        // Found before erasing, so the last beat among the dropped samples is still known to the
        // next window's PreviousReference.
        const std::int64_t last = PreviousReference(base_ + drop);
        droppedReference_ = last;
        samples_.erase(samples_.begin(), samples_.begin() + drop);
        delays_.erase(delays_.begin(), delays_.begin() + drop);
        base_ += drop;
    }
}

}  // namespace halvaro::analysis
