// Beat measurement: the per-sample stage of the rhythm analysis.
#include <algorithm>
#include <cstdlib>

#include "analysis/rhythm_analyser.h"
#include "analysis/sample_truncation.h"

namespace halvaro::analysis {

namespace {

// A sample equal to this is replaced by 0 and starts the same hold as a saturated sample.
constexpr int kMarkerSample = 30000;    // a lost sample, as the recorder marks it
// A sample counts as saturated when it is strictly less than 10 away from either digital limit.
constexpr int kSaturationMargin = 10;   // this close to a digital limit is saturated
// Each held sample restarts this count, so the hold lasts 38 samples after the last lost or
// saturated sample.
constexpr int kSaturationSamples = 38;  // samples the detector is held in reset
// After a hold, this many beats still get noisy marks and no baseline jump.
constexpr int kRecoveryBeats = 2;
// The signal stays unstable for 51 samples after the slow-wave sum last exceeded its limit.
constexpr int kUnstableSamples = 51;
constexpr double kSlowWaveLimit = 1562.4;
constexpr int kSlowWaveTick = 4;

// A modulo that is never negative: Wrap(-1, 200) is 199 and Wrap(203, 200) is 3.
int Wrap(long long index, int size) {
    const long long i = index % size;
    return static_cast<int>(i < 0 ? i + size : i);
}

}  // namespace

// Must run before each recording. Every slot starts as not classified (13), not unusable, and any
// window set earlier is dropped.
void RhythmAnalyser::ResetAnalysis() {
    r_ = AnalysisResult{};
    for (BeatSlot& beat : r_.beats) {
        beat = BeatSlot{};
        beat.beatClass = kClassNotClassified;
    }
    s_ = State{};
    detector_.ResetQrsDetector();
    filters_.Reset();
    windowed_ = false;
    window_ = WindowContext{};
    windowBeats_.clear();
}

// The limits and the pause threshold are not touched by ResetAnalysis, so they carry over to later
// recordings.
void RhythmAnalyser::SetRecording(std::int16_t digitalMinimum, std::int16_t digitalMaximum,
                                  int pauseThresholdSeconds) {
    digitalMinimum_ = digitalMinimum;
    digitalMaximum_ = digitalMaximum;
    pauseThresholdSeconds_ = pauseThresholdSeconds;
}

// Maps the u-th analysed beat to its table slot; with firstAnalysedBeat 198, u = 5 gives slot 3.
int RhythmAnalyser::SlotOfAnalysed(int u) const {
    return Wrap(static_cast<long long>(r_.firstAnalysedBeat) + u, kBeatTableSize);
}

std::uint16_t DetectorFeed::Feed(std::int16_t sample) {
    // The same rules as the analysis applies to its own detector.
    int x = sample;
    // Saturation is handled before the start skip, so a hold that begins during the skip still
    // counts down.
    if (x == kMarkerSample) {
        saturationCount_ = kSaturationSamples;
        x = 0;
    } else if (digitalMaximum_ - x < kSaturationMargin || x - digitalMinimum_ < kSaturationMargin) {
        saturationCount_ = kSaturationSamples;
    }
    if (saturationCount_ > 0) {
        detector_.ResetQrsDetector();
        --saturationCount_;
    }
    if (startSkip_ > 0) {
        --startSkip_;
        return 0;
    }
    return detector_.DetectQrs(static_cast<std::int16_t>(x));
}

// True for exactly the samples that would start a hold in Feed.
bool DetectorFeed::Holds(int x) const {
    return x == kMarkerSample || digitalMaximum_ - x < kSaturationMargin ||
           x - digitalMinimum_ < kSaturationMargin;
}

// delays needs room for samples.size() entries. Runs of samples that need no hold go to
// DetectBlock; a held sample and the 37 after it go through Feed one at a time.
void DetectorFeed::FeedBlock(std::span<const std::int16_t> samples, std::uint16_t* delays) {
    std::size_t i = 0;
    while (i < samples.size()) {
        if (startSkip_ > 0 || saturationCount_ > 0 || Holds(samples[i])) {
            delays[i] = Feed(samples[i]);
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        while (j < samples.size() && !Holds(samples[j])) ++j;
        detector_.DetectBlock(samples.subspan(i, j - i), delays + i);
        i = j;
    }
}

bool RhythmAnalyser::CheckSaturation(int& x) {
    State& s = s_;
    // Saturated or lost samples hold the detector in reset.
    if (x == kMarkerSample) {
        // The hold counts from the latest held sample; recoveryBeats is refreshed on each held
        // sample for the same reason.
        s.saturationCount = kSaturationSamples;
        x = 0;
    } else if (digitalMaximum_ - x < kSaturationMargin || x - digitalMinimum_ < kSaturationMargin) {
        s.saturationCount = kSaturationSamples;
    }
    if (s.saturationCount > 0) {
        // Saturation counts against the recording only once a beat has been detected.
        if (r_.beatCount > 0) r_.recordingClean = false;
        s.recoveryBeats = kRecoveryBeats;
        --s.saturationCount;
        return true;
    }
    return false;
}

void RhythmAnalyser::AnalyseSample(std::int16_t sample) {
    State& s = s_;
    int x = sample;
    if (CheckSaturation(x)) detector_.ResetQrsDetector();

    // The first second is not fed to the detector.
    std::uint16_t delay = 0;
    // The measurement below still runs during the skip, so the measurement ring and slow-wave
    // state are filled before the first beat.
    if (s.startSkip > 0)
        --s.startSkip;
    else
        delay = detector_.DetectQrs(static_cast<std::int16_t>(x));
    MeasureSample(x, delay);
}

void RhythmAnalyser::SetWindow(const WindowContext& window) {
    window_ = window;
    windowed_ = true;
    s_.previousReference = window.previousReference;
    windowBeats_.clear();
}

// The delay comes from a detector outside the analyser, so the hold result is not used for a reset
// here; the hold still refreshes the recovery count.
void RhythmAnalyser::AnalyseSampleWithDelay(std::int16_t sample, std::uint16_t delay) {
    int x = sample;
    CheckSaturation(x);
    MeasureSample(x, delay);
}

void RhythmAnalyser::MeasureSample(int x, std::uint16_t delay) {
    State& s = s_;
    const std::int16_t m =
        filters_.MeasurementFilter(1, filters_.MeasurementFilter(0, static_cast<std::int16_t>(x)));
    // A window's movement is its own, not its lead-in's.
    if (s.haveMeasurement && (!windowed_ || r_.sampleCount >= window_.windowStart)) {
        // Movement is the summed absolute change between consecutive filtered samples; the first
        // measured sample also sets the lowest and highest values.
        s.movementSum += std::abs(m - s.previousMeasurement);
        if (s.movementSamples++ == 0) s.lowestMeasurement = s.highestMeasurement = m;
        s.lowestMeasurement = std::min<int>(s.lowestMeasurement, m);
        s.highestMeasurement = std::max<int>(s.highestMeasurement, m);
    }
    s.previousMeasurement = m;
    s.haveMeasurement = true;

    // Slow waves (baseline wander, movement): a decaying sum of the slow-wave
    // filter's output, sampled every 4th sample into a ring of 12.
    s.slowAccumulator += filters_.MeasurementFilter(2, m);
    if (++s.slowTick == kSlowWaveTick) {
        s.slowTick = 0;
        // The accumulator is quartered and kept, so older input decays. slowSum stays equal to the
        // sum of the 12 ring entries, because each write subtracts the entry it replaces.
        s.slowAccumulator /= 4;
        const auto at = static_cast<std::size_t>(s.slowIndex);
        s.slowSum += s.slowAccumulator - s.slowRing[at];
        s.slowRing[at] = s.slowAccumulator;
        s.slowIndex = (s.slowIndex + 1) % static_cast<int>(s.slowRing.size());
    }
    // unstableNow is true for the sample that sets the count and for the 50 samples after it.
    if (std::abs(s.slowSum) > kSlowWaveLimit) s.unstableCount = kUnstableSamples;
    s.unstableNow = s.unstableCount >= 1;
    if (s.unstableCount > 0) --s.unstableCount;

    // The ring position is advanced before the store, so it always holds the newest sample, which
    // MeasureBeat reads as lag 0.
    s.ringPosition = (s.ringPosition + 1) % kMeasurementRingSize;
    s.ring[static_cast<std::size_t>(s.ringPosition)] = m;

    // sampleCount is also incremented at the end of RecordBeat, so during RecordBeat it is the
    // index of the current sample.
    if (delay == 0) {
        ++r_.sampleCount;
        return;
    }
    RecordBeat(delay);
}

void RhythmAnalyser::RecordBeat(std::uint16_t delay) {
    State& s = s_;
    AnalysisResult& r = r_;

    // Step 8: position, interval and measurement.
    const std::int32_t reference = r.sampleCount - delay - 3;
    // With sampleCount 1000 and delay 20 the reference is 977; the interval is the distance from
    // the previous kept reference, which SetWindow may have seeded.
    const std::int16_t rrSamples = Low16(static_cast<long long>(reference) - s.previousReference);
    // What measuring changes, for a beat that turns out to lie past the
    // window and is left out.
    const std::int16_t measureBaseline = s.measureBaseline;
    const int negativeBeats = s.negativeBeats, positiveBeats = s.positiveBeats;
    const int wideAfterShort = s.wideAfterShort;
    BeatMeasurement mb;
    const int peakLag = MeasureBeat(s.ring, s.ringPosition, delay, rrSamples, mb);
    const auto rPosition =
        static_cast<std::int32_t>(static_cast<long long>(r.sampleCount) - peakLag - 3);
    bool ownBeat = false;  // a beat of the window, not of its lead-in
    if (windowed_) {
        // previousReference, the slot and beatCount stay as they were, so the next beat's interval
        // still runs from the last kept beat.
        if (rPosition >= window_.windowEnd) {
            s.measureBaseline = measureBaseline;
            s.negativeBeats = negativeBeats;
            s.positiveBeats = positiveBeats;
            s.wideAfterShort = wideAfterShort;
            ++r.sampleCount;
            return;
        }
        // A beat belongs to the window if its R lies inside it or if it was detected at or after
        // lateFrom.
        ownBeat = rPosition >= window_.windowStart || r.sampleCount >= window_.lateFrom;
    }
    s.previousReference = reference;

    BeatSlot& beat = r.beats[static_cast<std::size_t>(s.slot)];
    beat.rPosition = rPosition;
    // The conversion is samples to ms at 128 per second: 100 samples give 781 ms, and 4096 samples
    // or more hit the 32000 cap.
    beat.rrMs = Low16(std::min(rrSamples * 1000 / 128, 32000));
    if (ownBeat) windowBeats_.push_back({reference, rPosition, r.beatCount, beat.rrMs});
    beat.qrsArea = mb.qrsArea;
    beat.qrsWidthMs = mb.qrsWidthMs;
    beat.noiseRatio = mb.noiseRatio;
    beat.turningPoints = mb.turningPoints;
    beat.rAmplitude = mb.rAmplitude;
    beat.sAmplitude = mb.sAmplitude;
    beat.rShare = mb.rShare;
    const int rrMs = beat.rrMs;
    const int pp = beat.rAmplitude - beat.sAmplitude;

    // A beat is clean unless its turning points and noise say otherwise.
    bool clean = !((beat.turningPoints >= 5 && beat.noiseRatio >= 31) || beat.noiseRatio >= 70);

    // Step 10: the run of beats with a steady share of R in the QRS.
    const int share = beat.rShare;
    // Once a run longer than 5 has fixed runMeanShare, each beat within 5 of that mean is counted.
    if (s.runMeanRecorded && std::abs(share - s.runMeanShare) < 5) ++s.matchingShapes;
    // The run grows while the share is nonzero and within 4 of the previous beat's share; a zero
    // share or a larger step resets all three sums.
    if (share != 0 && std::abs(share - s.previousRShare) <= 4) {
        ++s.shapeRun;
        s.shapeRunShareSum += share;
        s.shapeRunPpSum += pp;
    } else {
        s.shapeRun = s.shapeRunShareSum = s.shapeRunPpSum = 0;
    }
    if (s.shapeRun > s.longestShapeRun) {
        s.longestShapeRun = s.shapeRun;
        s.longestShareSum = s.shapeRunShareSum;
        s.longestPpSum = s.shapeRunPpSum;
        if (s.shapeRun > 5 && !s.runMeanRecorded) {
            s.runMeanRecorded = true;
            s.runMeanShare = s.shapeRunShareSum / s.shapeRun;
            s.matchingShapes = s.shapeRun;
        }
    }

    // Step 11. In a window with a lead-in the detector has long learned:
    // the analysis starts at the window's first beat and every interval
    // counts.
    const std::int32_t beatNumber = r.beatCount;
    // In a lead-in window the first own beat starts the analysis at once, and firstBeatAfter3s is
    // the beat before it.
    const bool leadIn = windowed_ && window_.afterBeats;
    if (leadIn) {
        if (ownBeat && !s.analysisStarted) {
            s.analysisStarted = true;
            s.firstAfter3sSet = true;
            r.firstAnalysedBeat = Low16(beatNumber);
            r.firstBeatAfter3s = Low16(beatNumber - 1);
        }
    } else if (!s.firstAfter3sSet && reference > 383) {
        // 384 samples is 3 s at 128 per second.
        s.firstAfter3sSet = true;
        r.firstBeatAfter3s = Low16(beatNumber);
    }
    // Otherwise the analysis starts at the first stable beat after 2 s (256 samples) whose
    // interval is at least 500 ms; after 5 s (640 samples) the interval no longer matters.
    if (!leadIn && (!windowed_ || ownBeat) && !s.analysisStarted && reference > 256 &&
        !s.unstableNow && (rrMs >= 500 || reference > 640)) {
        s.analysisStarted = true;
        r.firstAnalysedBeat = Low16(beatNumber);
    }

    // Only a QRS of a plausible width counts towards the width statistics.
    const bool widthQualified = beat.qrsWidthMs >= 21 && beat.qrsWidthMs <= 79;

    // Step 13: analysed beats only.
    if (s.analysisStarted) {
        // Intervals over 1750 ms are counted, and their sum is capped at 32000.
        if (rrMs > 1750) {
            ++s.longIntervals;
            s.longIntervalSum = std::min(s.longIntervalSum + rrMs, 32000);
        }
        if (beat.noiseRatio > 70) {
            ++s.noisyBeats;
            clean = false;
        }

        // Marks are indexed by analysed-beat number modulo 200, not by table slot.
        const int index = r.analysedCount % kBeatTableSize;
        const bool havePrevious = r.analysedCount > 0;
        const int previousIndex = Wrap(index - 1, kBeatTableSize);
        auto& marks = r.beatMarks;
        marks[static_cast<std::size_t>(index)] = kMarkUnconfirmed;
        // For example, a previous peak-to-peak of 100 and a current one of 60 differ by 40, which
        // is more than 30, so both beats are marked as an amplitude jump.
        const bool jumped = havePrevious && std::abs(s.previousPeakToPeak - pp) > pp / 2;
        if (jumped) {
            marks[static_cast<std::size_t>(index)] = kMarkAmplitudeJump;
            marks[static_cast<std::size_t>(previousIndex)] = kMarkAmplitudeJump;
        }
        // A noisy mark overwrites a jump mark on the same beat.
        if (beat.turningPoints > 8 && beat.noiseRatio > 45) {
            marks[static_cast<std::size_t>(index)] = kMarkNoisy;
            clean = false;
        }
        // havePrevious keeps the first analysed beat from marking index 199, which belongs to no
        // beat yet.
        if (havePrevious && s.recoveryBeats > 0) {
            marks[static_cast<std::size_t>(index)] = kMarkNoisy;
            marks[static_cast<std::size_t>(previousIndex)] = kMarkNoisy;
            clean = false;
        }

        // baselineJump is -1 while unstable or recovering; only stable beats can raise the
        // waveform, pause and long-interval findings.
        if (s.unstableNow || s.recoveryBeats > 0) {
            beat.baselineJump = -1;
        } else {
            beat.baselineJump = Low16(std::abs(s.previousBaseline - mb.baseline));
            if (clean && jumped && pp > 279) r.waveformFinding = 1;
            // Outside a lead-in, intervals count only from the third analysed beat on and after 7
            // s (896 samples). An interval above the threshold but at most 6000 ms is a pause, and
            // 6001 ms or more makes the recording unanalysable.
            if (leadIn || (beatNumber > r.firstAnalysedBeat + 1 && reference > 896)) {
                if (rrMs < 6001 && rrMs > pauseThresholdSeconds_ * 1000)
                    r.pauseFinding = true;
                else if (rrMs >= 6001)
                    MarkUnanalysable(UnanalysableReason::LongInterval);
                s.largestChange = std::max(s.largestChange, std::abs(rrMs - s.previousRrMs));
            }
        }

        // Regular intervals exclude long ones and short ones that shorten.
        const bool isLong =
            rrMs > 2000 || (s.previousSteady && rrMs - s.previousRrMs > s.previousRrMs / 2 &&
                            s.previousRrMs >= 500);
        // After a steady 800 ms, 1300 ms is long, since 500 > 400; after 480 ms, 420 ms is below
        // 432 and so short. Either one keeps the interval out of the regular sums.
        const bool regular =
            !(isLong || (rrMs < 500 && rrMs < static_cast<int>(0.9 * s.previousRrMs)));
        s.intervalSum += rrMs;
        if (regular) {
            s.regularSum += rrMs;
            ++s.regularCount;
        }
        if (widthQualified) {
            s.widthSum += beat.qrsWidthMs;
            s.areaSum += beat.qrsArea;
            ++s.widthCount;
        }

        // A beat that is not clean closes the current run without joining it.
        if (clean) {
            s.runIntervalSum += rrMs;
            ++s.runCount;
            if (widthQualified) {
                s.runWidthSum += beat.qrsWidthMs;
                s.runAreaSum += beat.qrsArea;
                ++s.runWidthCount;
            }
        } else {
            CloseCleanRun();
        }

        // The 200th analysed beat wraps the count to 0 and makes the recording unanalysable for
        // noise.
        r.analysedCount = static_cast<std::uint8_t>(r.analysedCount + 1);
        if (r.analysedCount == kBeatTableSize) {
            r.analysedCount = 0;
            MarkUnanalysable(UnanalysableReason::Noise);
        }

        // The three counts add up over the recording rather than over consecutive beats, and one
        // tiny beat raises all three; the 11th beat below a limit sets its flag.
        if (pp < 18 && ++s.tinyBeats > 10) MarkUnanalysable(UnanalysableReason::LowAmplitude);
        if (pp < 46 && ++s.veryLowBeats > 10) r.veryLowAmplitude = true;
        if (pp < 93 && ++s.lowBeats > 10) {
            r.lowAmplitude = true;
            s.lowAmplitudeSeen = true;
        }
    }

    // Move on to the next slot and keep what the next beat compares against.
    ++r.beatCount;
    // The slot and beatCount advance for every kept beat, analysed or not.
    s.slot = (s.slot + 1) % kBeatTableSize;
    s.previousBaseline = mb.baseline;
    if (s.recoveryBeats > 0) --s.recoveryBeats;
    // Steady means the change is under an eighth of the new interval: 800 ms after 850 ms is
    // steady, since 50 < 100.
    s.previousSteady = std::abs(rrMs - s.previousRrMs) < rrMs / 8;
    s.previousRrMs = beat.rrMs;
    s.previousPeakToPeak = pp;
    s.previousRShare = beat.rShare;
    ++r.sampleCount;
}

// Runs whose intervals add up to more than 2500 ms promote their marks: unconfirmed ones to usable
// and jump marks to usable after jump, while noisy marks stay. The run is the last runCount
// analysed beats before analysedCount; with analysedCount 50 and 4 beats these are indexes 46 to
// 49.
void RhythmAnalyser::CloseCleanRun() {
    State& s = s_;
    if (s.runIntervalSum > 2500) {
        // The run lasted long enough: its beats become usable.
        const int count = std::min(s.runCount, kBeatTableSize);
        for (int k = 0; k < count; ++k) {
            auto& mark = r_.beatMarks[static_cast<std::size_t>(
                Wrap(static_cast<long long>(r_.analysedCount) - count + k, kBeatTableSize))];
            if (mark == kMarkUnconfirmed)
                mark = kMarkUsable;
            else if (mark == kMarkAmplitudeJump)
                mark = kMarkUsableAfterJump;
        }
        // Width and area sums reach the clean totals only for runs that passed the length test;
        // every run's sums are then cleared.
        s.cleanWidthSum += s.runWidthSum;
        s.cleanAreaSum += s.runAreaSum;
        s.cleanWidthCount += s.runWidthCount;
    }
    s.runIntervalSum = 0;
    s.runCount = 0;
    s.runWidthSum = s.runAreaSum = 0;
    s.runWidthCount = 0;
}

// Lags count back from the newest sample. Returns the lag of the main peak, which RecordBeat turns
// into the R position.
int RhythmAnalyser::MeasureBeat(const MeasurementRing& ring, int position, int delay,
                                std::int16_t rrSamples, BeatMeasurement& out) {
    // The sample `lag` positions before `position`, for any lag.
    const auto at = [&](long long lag) -> int {
        return ring[static_cast<std::size_t>(Wrap(position - lag, kMeasurementRingSize))];
    };

    // 1. The QRS window: extremes and steepest slopes, the earlier on ties.
    const int windowStart = delay + 12;
    // With delay 20 the window runs from lag 32 down to lag 9. Strict comparisons keep the earlier
    // sample on ties.
    const int windowEnd = std::max(delay - 12, 0) + 1;
    int highest = at(windowStart), highestLag = windowStart;
    int lowest = highest, lowestLag = windowStart;
    // A slope is a sample minus the sample before it, so a positive slope rises in time.
    int rise = highest - at(windowStart + 1), riseLag = windowStart;
    int fall = rise, fallLag = windowStart;
    for (int lag = windowStart - 1; lag >= windowEnd; --lag) {
        const int v = at(lag);
        if (v > highest) {
            highest = v;
            highestLag = lag;
        }
        if (v < lowest) {
            lowest = v;
            lowestLag = lag;
        }
        const int slope = v - at(lag + 1);
        if (slope > rise) {
            rise = slope;
            riseLag = lag;
        }
        if (slope < fall) {
            fall = slope;
            fallLag = lag;
        }
    }

    // 2. Onset: going back from the earlier steepest slope, the first three
    //    samples within a tolerance that widens from 3 to 37.
    const int steepest = std::max(riseLag, fallLag);
    // range[k] is the spread of the three samples from steepest + k back to steepest + k + 2.
    constexpr int kSearch = 15;
    std::array<int, kSearch> range{};
    for (int k = 0; k < kSearch; ++k) {
        const int j = steepest + k;
        const int a = at(j), b = at(j + 1), c = at(j + 2);
        range[static_cast<std::size_t>(k)] = std::max({a, b, c}) - std::min({a, b, c});
    }
    int onset = steepest + 7;
    // The lowest tolerance wins over nearness; the onset is the middle sample of the matching
    // triple. With range[4] = 2, tolerance 3 finds k = 4 and the onset is steepest + 5. If no
    // spread is below 37, the onset is steepest + 7.
    for (int tolerance = 3; tolerance <= 37; ++tolerance) {
        const auto hit =
            std::find_if(range.begin(), range.end(), [&](int v) { return v < tolerance; });
        if (hit != range.end()) {
            onset = steepest + static_cast<int>(hit - range.begin()) + 1;
            break;
        }
    }

    // 3. Baseline at the onset, unless it jumped while the peak sits on it.
    int baseline = at(onset);
    // The stored baseline is updated either way, which is why RecordBeat saves it before
    // measuring.
    if (std::abs(baseline - s_.measureBaseline) > 89 && std::abs(highest - baseline) < 9)
        baseline = s_.measureBaseline;
    s_.measureBaseline = static_cast<std::int16_t>(baseline);
    out.baseline = static_cast<std::int16_t>(baseline);

    // 4. Amplitudes and the main peak.
    out.rAmplitude = Low16(highest - baseline);
    out.sAmplitude = Low16(lowest - baseline);
    // The beat is negative when the trough is at least as deep as the peak is high: r 40 and s -40
    // sum to 0.
    const bool negative = out.rAmplitude + out.sAmplitude < 1;
    const int peak = negative ? lowestLag : highestLag;
    if (negative)
        ++s_.negativeBeats;
    else
        ++s_.positiveBeats;
    const int peakToPeak = out.rAmplitude - out.sAmplitude;
    if (peakToPeak != 0) {
        // With r 60 and s -40 the peak-to-peak is 100, so the share is 60.
        const int share = 100 * out.rAmplitude / peakToPeak;
        out.rShare = static_cast<std::int16_t>(std::abs(share) > 120 ? 0 : share);
    }

    // 5. Width and area: samples at least 4 away from the baseline, on each
    //    side of the peak up to 9 samples.
    const auto distance = [&](int lag) {
        const int v = at(lag);
        return negative ? baseline - v : v - baseline;
    };
    int area = 0, count = 0;
    // u = 0 takes the peak itself and then walks into older samples; the second loop walks into
    // newer ones. Each side stops at the first sample closer than 4, so at most 19 samples give
    // 148 ms, and 6 samples give 46 ms.
    for (int u = 0; u <= 9; ++u) {
        const int d = distance(peak + u);
        if (d < 4) break;
        area += d;
        ++count;
    }
    for (int u = 1; u <= 9; ++u) {
        const int d = distance(peak - u);
        if (d < 4) break;
        area += d;
        ++count;
    }
    out.qrsArea = static_cast<std::int16_t>(std::min(area, 32000));
    out.qrsWidthMs = static_cast<std::int16_t>(count * 1000 / 128);
    // Over 120 ms takes 16 or more samples; under 51 samples is an interval below about 400 ms.
    if (out.qrsWidthMs > 120 && rrSamples < 51) ++s_.wideAfterShort;

    // 6. Noise over the stretch from 60 % of the interval before the beat to
    //    just before it: range and significant turning points.
    int start = static_cast<int>(0.6 * rrSamples + delay);
    // With 100 interval samples and delay 20, the scan runs from lag 80 down to lag 40; if the
    // start falls below delay + 20, nothing is scanned and the ratio stays 0.
    if (start > 600) start = 599;
    int maximum = 0, minimum = 0;
    bool any = false;
    int previousSlope = 0, lastTurn = 0, turns = 0;
    for (int lag = start; lag >= delay + 20; --lag) {
        const int v = at(lag);
        if (!any || v > maximum) maximum = v;
        if (!any || v < minimum) minimum = v;
        any = true;
        const int slope = v - at(lag + 1);
        // A turn is a zero or a change of sign after a nonzero slope; it counts only when more
        // than 18 away from the previous turn's value, which starts at 0.
        if (previousSlope != 0 && (slope == 0 || (slope > 0) != (previousSlope > 0))) {
            if (std::abs(v - lastTurn) > 18) ++turns;
            lastTurn = v;
        }
        previousSlope = slope;
    }

    // 7. Noise relative to the beat's amplitude.
    int ratio = 0;
    // For example, a spread of 30 against a peak-to-peak of 150 gives a ratio of 20.
    if (peakToPeak > 0 && turns > 0)
        ratio = std::clamp(100 * (maximum - minimum) / peakToPeak, 0, 120);
    out.noiseRatio = static_cast<std::int16_t>(ratio);
    out.turningPoints = static_cast<std::int16_t>(std::min(turns, 120));
    return peak;
}

}  // namespace halvaro::analysis
