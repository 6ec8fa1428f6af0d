// The two stages of the rhythm analysis and the state they share.
//
// Beat measurement walks the samples once at 128 per second: it feeds the
// QRS detector, keeps a 600-sample ring of the measurement signal (high-pass
// 0.5 Hz, low-pass 25.7 Hz), measures every reported beat in the ring
// (position, interval, amplitudes, width, area, noise before it) into the
// 200-slot beat table, and keeps recording-level counters, flags and sums.
// The rhythm classification then runs once over the analysed beats: it
// derives reference values from the recording's own beats, classes every
// analysed beat, decides the findings and grades the ectopy.
//
// Every integer keeps the width it is declared with here (the 16-bit
// interval in samples, the 8-bit analysed count, the signed 8-bit reference
// share); stored trailers depend on them. Every index into the ring, the
// beat table and the marks is reduced to its buffer whatever the samples.
#pragma once

#include <array>
#include <climits>
#include <cstdint>
#include <span>
#include <vector>

#include "analysis/analysis_result.h"
#include "analysis/measurement_filters.h"
#include "analysis/qrs_detector.h"

namespace halvaro::analysis {

inline constexpr int kMeasurementRingSize = 600;
using MeasurementRing = std::array<std::int16_t, kMeasurementRingSize>;

// What MeasureBeat finds out about one beat besides its peak.
struct BeatMeasurement {
    std::int16_t baseline = 0;
    std::int16_t rAmplitude = 0;
    std::int16_t sAmplitude = 0;
    std::int16_t rShare = 0;
    std::int16_t qrsArea = 0;
    std::int16_t qrsWidthMs = 0;
    std::int16_t noiseRatio = 0;
    std::int16_t turningPoints = 0;
};

// Value of the RR irregularity index: the mean absolute deviation of the
// intervals from their mean, in per mille of the mean; an interval more
// than 1.5 times its predecessor and that predecessor count as no deviation.
std::int16_t RrIrregularity(const std::int16_t* values, int n);

// Local variability of a row: per position, the summed absolute successive
// differences over the neighbourhood of +-5 as a percentage of the summed
// values; the positions' values summed and divided by `divisor`.
int LocalVariability(const std::int16_t* values, int n, int divisor);

// The ectopy grade of a sequence of beat classes: 4 for runs of class 5,
// bigeminy, trigeminy, an irregular rhythm, an abnormal beat less than
// 300 ms after the last, or more than 5 ectopic beats of either kind; 3 for
// more than 2 of either kind or a run of class 8; 1 for none; else 2.
std::uint8_t GradeEctopyOf(std::span<const std::uint8_t> classes, bool irregularRhythm,
                           bool fastEctopic);

// A window of a longer recording analysed with its context. The analyser is
// fed from some seconds before the window (the lead-in) to some seconds
// after it, with the delays of one detector that ran over the whole
// recording; indices count the samples fed to this analyser from 0.
//
// A beat belongs to the window that holds its main peak. Beats before the
// window are measured, so the first beat of the window has its interval,
// baseline and shape to compare with, but they are not analysed; beats
// after the window are left out altogether. A window that starts at the
// start of the recording has no lead-in: its first beats are judged as a
// strip's are, because the detector is still learning.
struct WindowContext {
    std::int32_t windowStart = 0;  // first sample of the window
    std::int32_t windowEnd = 0;    // first sample after it
    // Reference point of the last beat reported before sample 0 (0 when
    // there was none, as for a strip).
    std::int32_t previousReference = 0;
    // Beats reported from this sample on belong to the window even when
    // their peak lies before it: the window before had stopped listening.
    std::int32_t lateFrom = INT32_MAX;
    // A beat was reported before sample 0: the detector has learned and
    // the first beat of the window has a true interval.
    bool afterBeats = false;
};

// The QRS detector as the analysis drives it, for a whole recording at
// 128 per second: the first second is not fed, and saturated or lost
// samples hold it in reset. Gives the delay DetectQrs gives, or 0.
class DetectorFeed {
public:
    DetectorFeed(std::int16_t digitalMinimum, std::int16_t digitalMaximum)
        : digitalMinimum_(digitalMinimum), digitalMaximum_(digitalMaximum) {}
    std::uint16_t Feed(std::int16_t sample);
    // The same for each sample in turn, a block at a time where nothing
    // holds the detector.
    void FeedBlock(std::span<const std::int16_t> samples, std::uint16_t* delays);

private:
    bool Holds(int x) const;
    QrsDetector detector_;
    int digitalMinimum_, digitalMaximum_;
    int startSkip_ = 128;
    int saturationCount_ = 0;
};

// A beat that belongs to the window, in the analyser's sample indices.
struct WindowBeat {
    std::int32_t reference = 0;  // the detector's reference point, which the interval is taken from
    std::int32_t rPosition = 0;  // the main peak
    std::int32_t beatNumber = 0;  // its number in the analyser's beat table
    std::int16_t rrMs = 0;
};

class RhythmAnalyser {
public:
    RhythmAnalyser() { ResetAnalysis(); }

    // Everything back to the start of a recording, the detector and the
    // three measurement filters included.
    void ResetAnalysis();

    // The recording's limits and the pause threshold (whole seconds).
    void SetRecording(std::int16_t digitalMinimum, std::int16_t digitalMaximum,
                      int pauseThresholdSeconds);

    // One sample at 128 per second.
    void AnalyseSample(std::int16_t sample);

    // Window analysis: set after ResetAnalysis, then fed with
    // AnalyseSampleWithDelay, which takes the detector's output for the
    // sample instead of running the analyser's own detector.
    void SetWindow(const WindowContext& window);
    void AnalyseSampleWithDelay(std::int16_t sample, std::uint16_t delay);
    // The beats of the window in order, also beyond what the table holds.
    const std::vector<WindowBeat>& windowBeats() const { return windowBeats_; }

    // Measures the beat the detector reported with delay `delay` in the ring
    // whose newest sample is at `position`; returns the lag of the beat's
    // main peak before that position.
    int MeasureBeat(const MeasurementRing& ring, int position, int delay, std::int16_t rrSamples,
                    BeatMeasurement& out);

    // The second stage, once after the last sample.
    void ClassifyRhythm();
    // 1..4 from the classes of the analysed beats.
    std::uint8_t GradeEctopy() const;

    // Marks the recording unanalysable; the first reason given is kept.
    void MarkUnanalysable(UnanalysableReason why) {
        r_.unanalysable = true;
        if (r_.unanalysableReason == UnanalysableReason::None) r_.unanalysableReason = why;
    }

    const AnalysisResult& result() const { return r_; }

private:
    int SlotOfAnalysed(int u) const;
    // Saturation bookkeeping of the analysis; true while the detector is
    // held in reset. Replaces a marker sample by 0.
    bool CheckSaturation(int& x);
    void MeasureSample(int x, std::uint16_t delay);
    void RecordBeat(std::uint16_t delay);
    void CloseCleanRun();

    // Results and the per-beat table.
    AnalysisResult r_;

    // Recording.
    int digitalMinimum_ = -32768;
    int digitalMaximum_ = 32767;
    int pauseThresholdSeconds_ = 2;

    QrsDetector detector_;
    MeasurementFilters filters_;

    bool windowed_ = false;  // a window with context, not a strip
    WindowContext window_;
    std::vector<WindowBeat> windowBeats_;

    // Everything below is cleared by ResetAnalysis.
    struct State {
        // Measurement ring and signal state.
        MeasurementRing ring{};
        int ringPosition = 0;
        bool haveMeasurement = false;
        std::int16_t previousMeasurement = 0;
        std::int64_t movementSum = 0;
        std::int64_t movementSamples = 0;                   // samples whose movement was summed
        int lowestMeasurement = 0, highestMeasurement = 0;  // over the same samples
        std::int32_t slowAccumulator = 0;
        int slowTick = 0;
        std::array<std::int32_t, 12> slowRing{};
        int slowIndex = 0;
        std::int32_t slowSum = 0;

        // Counters.
        int slot = 0;
        bool firstAfter3sSet = false;
        bool analysisStarted = false;  // the first analysed beat has come
        int startSkip = 128;
        int saturationCount = 0;
        int recoveryBeats = 0;
        int unstableCount = 0;
        bool unstableNow = false;
        bool lowAmplitudeSeen = false;

        // Per-beat carry-over.
        std::int32_t previousReference = 0;
        std::int16_t measureBaseline = 0;  // MeasureBeat's baseline of the last beat
        std::int16_t previousBaseline = 0;
        std::int16_t previousRrMs = 0;
        bool previousSteady = false;
        int previousPeakToPeak = 0;
        std::int16_t previousRShare = 0;

        // Steady-shape run.
        int shapeRun = 0, longestShapeRun = 0;
        std::int64_t shapeRunShareSum = 0, shapeRunPpSum = 0;
        std::int64_t longestShareSum = 0, longestPpSum = 0;
        bool runMeanRecorded = false;
        int runMeanShare = 0;
        int matchingShapes = 0;

        // Accumulators for the classification. The sums are 64-bit so that
        // no recording, however long, overflows them.
        int longIntervals = 0;    // intervals above 1750 ms
        int longIntervalSum = 0;  // capped at 32000
        int noisyBeats = 0;
        int largestChange = 0;
        std::int64_t intervalSum = 0;
        std::int64_t regularSum = 0;
        int regularCount = 0;
        std::int64_t widthSum = 0, areaSum = 0;
        int widthCount = 0;
        // The clean run in progress.
        std::int64_t runIntervalSum = 0;
        int runCount = 0;
        std::int64_t runWidthSum = 0, runAreaSum = 0;
        int runWidthCount = 0;
        // The width-qualified beats of the closed clean runs that became usable.
        std::int64_t cleanWidthSum = 0, cleanAreaSum = 0;
        int cleanWidthCount = 0;
        int tinyBeats = 0, veryLowBeats = 0, lowBeats = 0;
        int negativeBeats = 0, positiveBeats = 0;
        int wideAfterShort = 0;
    };
    State s_;
};

}  // namespace halvaro::analysis
