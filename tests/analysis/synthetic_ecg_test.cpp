/*
 * Checks the synthetic ECG generator that the analysis tests build their strips from. The same
 * options must give the same samples, and another seed must give different ones. R peaks must fall
 * at the set intervals with an amplitude of 1 mV. The ectopic pattern must keep the full two-beat
 * span. Options with no sampling rate or a negative duration must give an empty signal.
 */
#include "analysis/synthetic_ecg.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace halvaro::analysis {
namespace {

TEST(SyntheticEcg, IsDeterministicForASeedAndDiffersBetweenSeeds) {
    const SyntheticEcgOptions a = SyntheticStrip(SyntheticRhythm::Irregular, 256, 1);
    EXPECT_EQ(GenerateSyntheticEcg(a), GenerateSyntheticEcg(a));
    EXPECT_NE(GenerateSyntheticEcg(a),
              GenerateSyntheticEcg(SyntheticStrip(SyntheticRhythm::Irregular, 256, 2)));
}

TEST(SyntheticEcg, PlacesRPeaksAtTheIntervalsGiven) {
    SyntheticEcgOptions options;
    options.samplesPerSecond = 256;
    options.durationMs = 10000;
    options.firstBeatMs = 500;
    options.beats = RegularBeats(60);
    const auto s = GenerateSyntheticEcg(options);
    ASSERT_EQ(s.size(), 2560u);
    // The R peak is the largest sample of each second, 1 mV at 109 units.
    for (int beat = 0; beat < 9; ++beat) {
        // The first beat is at 500 ms, which is sample 128 at 256 per second, and one beat follows
        // each second. So beat n peaks at sample 128 + 256n, the middle of second n.
        const auto first = s.begin() + beat * 256;
        const auto peak = std::max_element(first, first + 256);
        EXPECT_EQ(peak - s.begin(), 128 + beat * 256) << beat;
        EXPECT_NEAR(*peak, 109, 3) << beat;
    }
}

TEST(SyntheticEcg, EctopicPatternKeepsTheCompensatoryPause) {
    // Five beats at 60 per minute, with beat 3 premature at 0.6 of the 1000-ms interval.
    const auto beats = EctopicBeats(60, 5, 0.6);
    ASSERT_EQ(beats.size(), 5u);
    EXPECT_EQ(beats[3].rrMs, 600);
    EXPECT_EQ(beats[3].shape.pMv, 0);
    EXPECT_GT(beats[3].shape.qrsWidthMs, NormalBeat().qrsWidthMs);
    // The premature beat comes after 600 ms, and the next interval makes up the difference, so the
    // two together still span two normal intervals of 1000 ms.
    EXPECT_EQ(beats[3].rrMs + beats[4].rrMs, 2000);
}

TEST(SyntheticEcg, RefusesImpossibleOptions) {
    SyntheticEcgOptions options;
    options.samplesPerSecond = 0;
    // Both a rate of zero and a negative duration give an empty signal rather than an error.
    EXPECT_TRUE(GenerateSyntheticEcg(options).empty());
    options.samplesPerSecond = 128;
    options.durationMs = -5;
    EXPECT_TRUE(GenerateSyntheticEcg(options).empty());
}

}  // namespace
}  // namespace halvaro::analysis
