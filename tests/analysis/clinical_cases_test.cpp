// The analysis on synthetic strips that stand for typical recordings.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "analysis_support.h"
#include "records/recording_loader.h"
#include "support/record_fixtures.h"

namespace halvaro::analysis {
namespace {

using testing::Analyse;
using testing::Around;
using testing::Strip;

// Takes the options by value and returns the changed copy, so one Strip result can feed several
// rates and seeds. Noise and wander stay fixed at 0.02 mV and 0.1 mV, so within a test only the
// rate and the seed differ between runs.
SyntheticEcgOptions Noisy(SyntheticEcgOptions options, int rate, std::uint64_t seed) {
    options.samplesPerSecond = rate;
    options.noiseMv = 0.02;
    options.wanderMv = 0.1;
    options.seed = seed;
    return options;
}

// The beat table is a ring, so the analysed beats start at firstAnalysedBeat and wrap around. With
// a 200-entry table, a first beat at 198 and a count of 4, it reads entries 198, 199, 0 and 1.
// Each comparison adds 1 on a match and 0 otherwise.
int CountClass(const AnalysisResult& r, std::uint8_t cls) {
    int n = 0;
    for (int u = 0; u < r.analysedCount; ++u)
        n += r.beats[static_cast<std::size_t>((r.firstAnalysedBeat + u) % kBeatTableSize)]
                 .beatClass == cls;
    return n;
}

// With the defaults, a case that sets only heartRate still demands every finding off and an ectopy
// grade of exactly 1.
struct Expected {
    int heartRate = -1;  // -1: not checked; else within 1
    bool rhythm = false, waveform = false, pause = false, irregular = false;
    bool unanalysable = false, unstable = false;
    int minGrade = 1, maxGrade = 1;
    int minClass5 = 0;
};

// SCOPED_TRACE tags every failed expectation below with the case name, so a failure inside a loop
// shows which combination failed.
void Check(const std::string& name, const AnalysisResult& r, const Expected& e) {
    SCOPED_TRACE(name);
    if (e.heartRate >= 0) {
        EXPECT_NEAR(r.meanHeartRate, e.heartRate, 1);
    }
    EXPECT_EQ(r.rhythmFinding, e.rhythm);
    // waveformFinding is compared as nonzero, so any nonzero value meets an expected true.
    EXPECT_EQ(r.waveformFinding != 0, e.waveform);
    EXPECT_EQ(r.pauseFinding, e.pause);
    EXPECT_EQ(r.irregularRhythm, e.irregular);
    EXPECT_EQ(r.unanalysable, e.unanalysable);
    EXPECT_EQ(r.unstableSignal, e.unstable);
    EXPECT_GE(r.ectopyGrade, e.minGrade);
    EXPECT_LE(r.ectopyGrade, e.maxGrade);
    // Only a lower bound: extra changed-shape ectopic beats never fail a case.
    EXPECT_GE(CountClass(r, kClassEctopicChangedShape), e.minClass5);
}

// Two sample rates, four heart rates and two seeds give 16 strips, each expected to report its own
// rate within 1 per minute.
TEST(ClinicalCases, SinusRhythmGivesItsRateAndNoFinding) {
    for (const int rate : {128, 256})
        for (const int perMinute : {45, 60, 75, 120})
            for (const std::uint64_t seed : {1, 2}) {
                const auto r = Analyse(Noisy(Strip(RegularBeats(perMinute)), rate, seed));
                Check(fmt::format("{} per minute at {} per second, seed {}", perMinute, rate, seed),
                      r, {.heartRate = perMinute});
                EXPECT_EQ(CountClass(r, kClassEctopicNormalShape), 0);
                EXPECT_GE(CountClass(r, kClassNormal),
                          r.analysedCount - 1);  // the first may be noisy
            }
}

TEST(ClinicalCases, AThreeSecondGapIsAPause) {
    for (const int rate : {128, 256}) {
        const auto options = Noisy(Strip(Around(70, 10, {{3000, NormalBeat()}})), rate, 4);
        // The beat before the gap is followed by a long interval: a rhythm finding too.
        Check(fmt::format("pause at {}", rate), Analyse(options),
              {.heartRate = -1, .rhythm = true, .pause = true});
        // The same strip reports the pause by default but not with this threshold, so the gap's
        // length lies between the two thresholds.
        EXPECT_FALSE(Analyse(options, 4).pauseFinding);  // a 4-second threshold
    }
}

TEST(ClinicalCases, RandomIntervalsAreAnIrregularRhythm) {
    for (const std::uint64_t seed : {1, 2, 3, 4, 5}) {
        // No heart rate is checked here, only the findings and a grade of exactly 4, because the
        // mean rate depends on the random intervals.
        const auto options = Noisy(Strip(RandomIntervalBeats(400, 1000, 200, seed)), 256, seed);
        const auto r = Analyse(options);
        Check(fmt::format("seed {}", seed), r,
              {.rhythm = true, .irregular = true, .minGrade = 4, .maxGrade = 4});
    }
}

// Three ectopic spacings at two rates give six strips. Each must show both findings, a grade of 3
// or 4 and at least three changed-shape ectopic beats.
TEST(ClinicalCases, PrematureWideBeatsAreEctopicWithRhythmAndWaveformFindings) {
    for (const int every : {4, 5, 8})
        for (const int perMinute : {60, 75}) {
            const auto r = Analyse(Noisy(Strip(EctopicBeats(perMinute, every)), 256, 9));
            Check(fmt::format("one in {} at {} per minute", every, perMinute), r,
                  {.rhythm = true, .waveform = true, .minGrade = 3, .maxGrade = 4, .minClass5 = 3});
            // Only the wide beats are ectopic.
            for (int u = 0; u < r.analysedCount; ++u) {
                const auto& beat =
                    r.beats[static_cast<std::size_t>((r.firstAnalysedBeat + u) % 200)];
                if (beat.beatClass == kClassEctopicChangedShape) {
                    // The interval is 1000 ms at 60 per minute and 800 ms at 75, so a
                    // changed-shape beat under 700 ms must have come early.
                    EXPECT_LT(beat.rrMs, 700) << u;
                }
            }
        }
}

TEST(ClinicalCases, FlatOrVeryLowSignalsAreUnanalysable) {
    SyntheticEcgOptions low = Strip(RegularBeats(70));
    // Dividing the gain lowers the whole waveform, so the samples stay shaped like beats but are
    // too small to analyse.
    low.unitsPerMv = 10;  // 0.1 mV beats at the usual gain
    const struct {
        const char* name;
        std::vector<std::int16_t> samples;
    } cases[] = {
        {"flat", std::vector<std::int16_t>(7680, 0)},
        {"flat off zero", std::vector<std::int16_t>(7680, -1200)},
        {"very low", GenerateSyntheticEcg(low)},
    };
    for (const auto& c : cases) {
        const auto r = Analyse(c.samples);
        // When a strip is unanalysable, the grade must be 0 and the mean rate 0.
        Check(c.name, r, {.unanalysable = true, .minGrade = 0, .maxGrade = 0});
        EXPECT_EQ(r.meanHeartRate, 0) << c.name;
    }
}

TEST(ClinicalCases, HeavyBaselineWanderIsUnstable) {
    for (const double hz : {0.8, 1.5}) {
        SyntheticEcgOptions options = Strip(RegularBeats(60));
        // This wander is ten times what Noisy adds. An unstable signal must suppress every finding
        // and leave the grade at 0.
        options.wanderMv = 1.0;
        options.wanderHz = hz;
        const auto r = Analyse(options);
        EXPECT_TRUE(r.unstableSignal) << hz;
        EXPECT_EQ(r.ectopyGrade, 0) << hz;
        EXPECT_FALSE(r.rhythmFinding || r.waveformFinding || r.pauseFinding || r.irregularRhythm)
            << hz;
    }
}

// Opening a record file: the trailer the program creates carries the rate
// with the limits the result panel compares it with (100 and 60 per minute).
TEST(ClinicalCases, TheLoaderStoresTheRateBesideTheSlowAndFastLimits) {
    halvaro::testing::TempDir dir;
    const struct {
        int perMinute;
        bool slow, fast;
    } cases[] = {{45, true, false}, {75, false, false}, {120, false, true}};
    for (const auto& c : cases) {
        records::RecordContent content = halvaro::testing::EcgRecord(30, 256);
        content.samples = GenerateSyntheticEcg(Noisy(Strip(RegularBeats(c.perMinute)), 256, 1));
        auto bytes = records::BuildRecordFile(content);
        // Cutting off the trailer forces OpenRecording to create one.
        bytes.resize(bytes.size() - records::kTrailerSize);  // no trailer yet
        const auto path = dir / fmt::format("{}.edf", c.perMinute);
        halvaro::testing::WriteBytes(path, bytes);
        // With the default options the created trailer is written into the file, which is then
        // read back from disk.
        ASSERT_TRUE(records::OpenRecording(path));
        const auto after = halvaro::testing::FileBytes(path);
        const ByteSpan t = ByteSpan(after).last(records::kTrailerSize);
        // Byte 258 holds the measured rate and byte 47 a copy of it. The next lines compare that
        // copy with byte 49 as the slow limit and byte 48 as the fast limit.
        EXPECT_NEAR(t[258], c.perMinute, 1);
        EXPECT_EQ(t[47], t[258]);
        EXPECT_EQ(t[47] < t[49], c.slow) << c.perMinute;
        EXPECT_EQ(t[47] > t[48], c.fast) << c.perMinute;
        EXPECT_EQ(t[261], 2);  // analysable, stable, no ectopy
        EXPECT_EQ(t[264], 0);
        EXPECT_GT(t[265], 10);
        // Bytes 267 and 268 must each lie within 2 per minute of the strip's rate.
        EXPECT_NEAR(t[267], c.perMinute, 2);
        EXPECT_NEAR(t[268], c.perMinute, 2);
    }
}

// A file without a valid trailer has no pause threshold of its own: the
// analysis takes 2 seconds, never whatever sample byte sits where the
// threshold would be.
TEST(ClinicalCases, WithoutAValidTrailerThePauseThresholdIsTwoSeconds) {
    halvaro::testing::TempDir dir;
    records::RecordContent content = halvaro::testing::EcgRecord(30, 256);
    SyntheticEcgOptions options = Strip(RegularBeats(60));
    options.samplesPerSecond = 256;
    content.samples = GenerateSyntheticEcg(options);
    // Flat last 5 s: the byte where a trailer keeps the threshold reads 0.
    std::fill(content.samples.end() - 1400, content.samples.end(), std::int16_t{0});
    const struct {
        const char* name;
        bool keepTrailer;
        int storedThreshold;
        bool pause;
    } cases[] = {
        {"no trailer", false, 0, false},
        {"trailer with 2 s", true, 2, false},
        {"trailer with 0 s", true, 0, true},  // what the sample byte would have given
    };
    for (const auto& c : cases) {
        auto bytes = records::BuildRecordFile(content);
        // Byte 51 of the trailer holds the pause threshold, written here over the value
        // BuildRecordFile produced.
        if (c.keepTrailer)
            bytes[bytes.size() - records::kTrailerSize + 51] =
                static_cast<std::uint8_t>(c.storedThreshold);
        else
            bytes.resize(bytes.size() - records::kTrailerSize);
        const auto path = dir / (std::string(c.name) + ".edf");
        halvaro::testing::WriteBytes(path, bytes);
        // With write off the file on disk stays as built, so each case starts from its own bytes.
        auto loaded = records::OpenRecording(path, {.analyse = true, .write = false});
        ASSERT_TRUE(loaded) << c.name;
        EXPECT_EQ(loaded->analysis.pauseFinding, c.pause) << c.name;
        EXPECT_FALSE(loaded->analysis.unanalysable) << c.name;
        // Even the file without a trailer gets one in memory, and its byte 274 mirrors the pause
        // finding as 1 or 0.
        EXPECT_EQ(loaded->trailer.bytes[274], c.pause ? 1 : 0) << c.name;
    }
}

}  // namespace
}  // namespace halvaro::analysis
