/*
 * Runs AnalyseRecording and RhythmAnalyser::MeasureBeat on synthetic strips and on hand-built
 * rings. The cases cover which sample rates are accepted, that 256 per second reduces to the even
 * samples at 128, and that each run starts from a cleared state. Others cover how lost or
 * saturated samples restart the detector, and where a pause ends and an unanalysable gap begins.
 * The MeasureBeat cases build a 600-sample ring directly, so they pin its amplitude, width, area
 * and noise arithmetic without involving the detector.
 */
#include <gtest/gtest.h>

#include <random>

#include "analysis/rhythm_analyser.h"
#include "analysis_support.h"

namespace halvaro::analysis {
namespace {

using testing::Analyse;
using testing::Around;
using testing::Strip;

TEST(AnalyseRecording, ARateOtherThan128Or256IsUnanalysableWithoutBeats) {
    const auto samples = GenerateSyntheticEcg(Strip(RegularBeats(60)));
    // Zero, negative, near-miss and doubled rates all give an empty unanalysable result, although
    // the samples are a clean 60-per-minute strip.
    for (const int rate : {0, -128, 100, 250, 512}) {
        const AnalysisResult r = Analyse(samples, rate);
        EXPECT_TRUE(r.unanalysable) << rate;
        EXPECT_EQ(r.beatCount, 0) << rate;
        EXPECT_EQ(r.meanHeartRate, 0) << rate;
        EXPECT_EQ(r.ectopyGrade, 0) << rate;
    }
}

TEST(AnalyseRecording, At256PerSecondItEqualsTheEvenSamplesAt128) {
    SyntheticEcgOptions options = SyntheticStrip(SyntheticRhythm::Ectopic, 256, 11);
    // Noise makes the odd samples differ from the even ones, so the equality checks that only the
    // even samples shape the result at 256 per second.
    options.noiseMv = 0.03;
    const auto at256 = GenerateSyntheticEcg(options);
    std::vector<std::int16_t> even;
    for (std::size_t i = 0; i < at256.size(); i += 2) even.push_back(at256[i]);
    const AnalysisResult fast = Analyse(at256, 256);
    const AnalysisResult slow = Analyse(even, 128);
    EXPECT_GT(fast.beatCount, 20);
    // The whole result is compared, every beat slot included, not just the counts.
    EXPECT_TRUE(fast == slow);
}

TEST(AnalyseRecording, EveryCallStartsFromAClearedState) {
    const auto irregular = GenerateSyntheticEcg(SyntheticStrip(SyntheticRhythm::Irregular, 128, 3));
    const auto normal = GenerateSyntheticEcg(Strip(RegularBeats(60)));
    const AnalysisResult first = Analyse(normal);
    // An irregular run between two identical runs must leave the second result unchanged.
    Analyse(irregular);
    EXPECT_TRUE(Analyse(normal) == first);

    // One analyser reused through ResetAnalysis, then AnalyseSample for each sample, then
    // ClassifyRhythm, must give exactly what the free function gives.
    RhythmAnalyser analyser;
    for (int round = 0; round < 2; ++round) {
        analyser.ResetAnalysis();
        for (const auto v : normal) analyser.AnalyseSample(v);
        analyser.ClassifyRhythm();
        EXPECT_TRUE(analyser.result() == first) << round;
    }
}

// A lost-sample marker or a sample at a digital limit holds the detector in
// reset for 38 samples, taints the recording, and the next beats recover.
TEST(AnalyseRecording, SaturatedAndLostSamplesRestartTheDetector) {
    const auto clean = GenerateSyntheticEcg(Strip(RegularBeats(60)));
    const AnalysisResult reference = Analyse(clean);
    ASSERT_TRUE(reference.recordingClean);
    // 1900 samples at 128 per second are about 14.8 s, so the bad sample lands between two R waves
    // of a beat each second.
    const int at = 1900;  // about 15 s in, between two beats
    const struct {
        const char* name;
        std::int16_t value;
        std::int16_t digitalMax;
    } cases[] = {
        {"marker", 30000, 32767},
        {"at the digital maximum", 3495, 3500},
    };
    for (const auto& c : cases) {
        auto samples = clean;
        samples[at] = c.value;
        AnalysisInput input;
        input.samples = samples;
        input.samplesPerSecond = 128;
        // The limits are symmetric: -32767..32767 for the marker case and -3500..3500 for the
        // saturation case.
        input.digitalMinimum = static_cast<std::int16_t>(-c.digitalMax);
        input.digitalMaximum = c.digitalMax;
        const AnalysisResult r = AnalyseRecording(input);
        EXPECT_FALSE(r.recordingClean) << c.name;
        EXPECT_LT(r.beatCount, reference.beatCount) << c.name;  // learning again
        bool recovering = false;
        for (int b = 0; b < r.beatCount; ++b) {
            const BeatSlot& beat = r.beats[static_cast<std::size_t>(b)];
            // No R wave may be found in the 37 samples that follow the bad one.
            EXPECT_FALSE(beat.rPosition > at && beat.rPosition < at + 38) << c.name;
            if (beat.rPosition > at && !recovering) {
                recovering = true;
                // The first beat found after the bad sample must carry a baseline jump of -1.
                EXPECT_EQ(beat.baselineJump, -1) << c.name;
            }
            // The marker is measured as 0, never as a 30000 spike.
            EXPECT_LT(beat.rAmplitude, 400) << c.name << " beat " << b;
        }
        EXPECT_TRUE(recovering) << c.name;
    }
}

// At 128 per second 768 samples are exactly 6000 ms; 769 are 6007 ms.
TEST(AnalyseRecording, SixThousandMillisecondsIsAPauseBeyondIsUnanalysable) {
    // A 6008 ms gap is expected back as 6007 ms, since 769 × 1000 / 128 = 6007.8 and the interval
    // is truncated to whole milliseconds.
    const struct {
        int gapMs, threshold;
        bool pause, unanalysable;
    } cases[] = {
        {3000, 2, true, false}, {3000, 5, false, false},
        {6000, 2, true, false}, {6000, 6, false, false},  // not longer than the threshold
        {6008, 2, false, true},
    };
    for (const auto& c : cases) {
        // Twelve beats at 60 per minute, one beat after the gap, then beats at 60 per minute until
        // 30 s.
        const auto options = Strip(Around(60, 12, {{c.gapMs, NormalBeat()}}));
        const AnalysisResult r = Analyse(options, c.threshold);
        EXPECT_EQ(r.pauseFinding, c.pause) << c.gapMs << " ms, threshold " << c.threshold;
        EXPECT_EQ(r.unanalysable, c.unanalysable) << c.gapMs << " ms, threshold " << c.threshold;
        bool found = false;
        for (int b = 0; b < r.beatCount; ++b)
            found = found ||
                    r.beats[static_cast<std::size_t>(b)].rrMs == (c.gapMs == 6008 ? 6007 : c.gapMs);
        EXPECT_TRUE(found) << c.gapMs;
    }
}

TEST(AnalyseRecording, FewerThanTenAnalysedBeatsIsUnanalysableAndKeepsTheStageOneFlags) {
    // 12 s with a 4 s pause: a handful of beats, one of them after the pause.
    const AnalysisResult r = Analyse(Strip(Around(60, 6, {{4000, NormalBeat()}}), 12000));
    EXPECT_LT(r.analysedCount, 10);
    EXPECT_TRUE(r.unanalysable);
    EXPECT_TRUE(r.pauseFinding);  // set by the measurement, left as it was
    EXPECT_EQ(r.meanHeartRate, 0);
    EXPECT_EQ(r.ectopyGrade, 0);
    // With classification skipped, every beat keeps its not-classified mark.
    for (int b = 0; b < r.beatCount; ++b)
        EXPECT_EQ(r.beats[static_cast<std::size_t>(b)].beatClass, kClassNotClassified);
}

// A ring at `level` with one triangular QRS whose top sits at lag 50.
MeasurementRing RingWithBeat(int level, int height, int position) {
    // The ring is filled with the level; the seven QRS samples are scaled so that the top reaches
    // level + height, and a negative height turns the triangle over.
    MeasurementRing ring;
    ring.fill(static_cast<std::int16_t>(level));
    const int shape[] = {100, 300, 450, 500, 450, 300, 100};  // lags 53 down to 47
    for (int k = 0; k < 7; ++k) {
        const int lag = 53 - k;
        // Adding 600 before the modulo keeps the index non-negative: position 10 and lag 50 give
        // index 560.
        ring[static_cast<std::size_t>((position - lag + 600) % 600)] =
            static_cast<std::int16_t>(level + shape[k] * height / 500);
    }
    return ring;
}

TEST(MeasureBeat, MeasuresAmplitudesWidthAreaAndNoise) {
    const int position = 10;  // the window wraps round the ring's end
    // Upright: 54 ms is seven samples at 128 per second (7000 / 128 = 54.7, truncated), and 2200
    // is the sum of the shape. Baseline held: the samples run 0, -200, -350, -400, -350, -200, 0
    // under a level of 100, giving R 100 and S -400. That makes a share of 100 / 500 = 20 %, five
    // samples or 39 ms, and an area of 1500.
    const struct {
        const char* name;
        int level, height;
        bool noisy;
        int peakLag, baseline, rAmplitude, sAmplitude, rShare, widthMs, area, turningPoints,
            noiseRatio;
    } cases[] = {
        {"upright", 0, 500, false, 50, 0, 500, 0, 100, 54, 2200, 0, 0},
        {"inverted", 0, -500, false, 50, 0, 0, -500, 0, 54, 2200, 0, 0},
        // The onset is 100 above the last baseline while the highest sample
        // sits on it: the last baseline (0) is kept.
        {"baseline held", 100, -500, false, 50, 0, 100, -400, 20, 39, 1500, 0, 0},
        // +-30 alternating from 60 % of the interval back to the beat:
        // every sample a turning point, 60 of range on 500 of amplitude.
        {"noisy stretch", 0, 500, true, 50, 0, 500, 0, 100, 54, 2200, 56, 12},
    };
    for (const auto& c : cases) {
        MeasurementRing ring = RingWithBeat(c.level, c.height, position);
        // Lags 70 to 127 are 58 samples of ±30: 56 turning points, every sample but the two ends,
        // and a noise ratio of 60 / 500 = 12 %.
        if (c.noisy)
            for (int lag = 70; lag <= 127; ++lag)
                ring[static_cast<std::size_t>((position - lag + 600) % 600)] =
                    static_cast<std::int16_t>(lag % 2 ? 30 : -30);
        RhythmAnalyser analyser;
        BeatMeasurement m;
        // A delay of 50 and an interval of 128 samples; the returned peak lag is 50 in each case,
        // the top of the triangle.
        const int peak = analyser.MeasureBeat(ring, position, 50, 128, m);
        EXPECT_EQ(peak, c.peakLag) << c.name;
        EXPECT_EQ(m.baseline, c.baseline) << c.name;
        EXPECT_EQ(m.rAmplitude, c.rAmplitude) << c.name;
        EXPECT_EQ(m.sAmplitude, c.sAmplitude) << c.name;
        EXPECT_EQ(m.rShare, c.rShare) << c.name;
        EXPECT_EQ(m.qrsWidthMs, c.widthMs) << c.name;
        EXPECT_EQ(m.qrsArea, c.area) << c.name;
        EXPECT_EQ(m.turningPoints, c.turningPoints) << c.name;
        EXPECT_EQ(m.noiseRatio, c.noiseRatio) << c.name;
    }
}

TEST(MeasureBeat, AFlatBeatHasNoShareAndNoNoiseRatio) {
    RhythmAnalyser analyser;
    BeatMeasurement m;
    // An all-zero ring at position 0 with an interval of 200: since R minus S is zero, the share
    // and the noise ratio are both expected to be 0.
    MeasurementRing flat{};
    analyser.MeasureBeat(flat, 0, 50, 200, m);
    EXPECT_EQ(m.rAmplitude - m.sAmplitude, 0);
    EXPECT_EQ(m.rShare, 0);
    EXPECT_EQ(m.noiseRatio, 0);
    EXPECT_EQ(m.qrsWidthMs, 0);
}

TEST(MeasureBeat, StaysInsideTheRingWhateverTheDelayAndInterval) {
    std::mt19937 random(5);
    std::uniform_int_distribution<int> value(-32768, 32767);
    MeasurementRing ring;
    // A random full-scale ring, measured with delays at and past the ring's 600 positions,
    // negative and zero intervals, and positions at both ends; each call must stay inside the ring
    // and keep every measurement in range.
    for (auto& v : ring) v = static_cast<std::int16_t>(value(random));
    RhythmAnalyser analyser;
    for (const int delay : {0, 1, 40, 587, 599, 600, 1000, 65535})
        for (const int rr : {-32768, -1, 0, 1, 50, 1000, 32767})
            for (const int position : {0, 1, 599}) {
                BeatMeasurement m;
                analyser.MeasureBeat(ring, position, delay, static_cast<std::int16_t>(rr), m);
                EXPECT_GE(m.noiseRatio, 0);
                EXPECT_LE(m.noiseRatio, 120);
                EXPECT_GE(m.turningPoints, 0);
                EXPECT_LE(m.turningPoints, 120);
                EXPECT_LE(std::abs(m.rShare), 120);
                EXPECT_GE(m.qrsWidthMs, 0);
            }
}

}  // namespace
}  // namespace halvaro::analysis
