// Random and extreme sample streams: the analysis never reads or writes
// outside its buffers (run these under the address and undefined-behaviour
// sanitizers) and every result stays in its range.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "analysis_support.h"
#include "records/analysis_block.h"
#include "records/record_trailer.h"

namespace halvaro::analysis {
namespace {

using Samples = std::vector<std::int16_t>;

// Holds every result to the bounds it must keep, whatever the input: an unanalysable result
// carries no ectopy grade and no rhythm flags, and each beat's class and measurements stay within
// fixed limits. Writing the result into a record trailer last lets the sanitizers catch any write
// beyond the trailer's bytes.
void ExpectInRange(const std::string& name, const AnalysisResult& r) {
    SCOPED_TRACE(name);
    EXPECT_LE(r.ectopyGrade, 4);
    EXPECT_LE(r.waveformFinding, 1);
    EXPECT_LT(r.analysedCount, kBeatTableSize);
    EXPECT_GE(r.beatCount, 0);
    if (r.unanalysable) {
        EXPECT_EQ(r.ectopyGrade, 0);
        EXPECT_FALSE(r.irregularRhythm);
        EXPECT_FALSE(r.rhythmFinding);
    }
    // Every slot in beats is checked, not just the first beatCount, so unused slots must hold
    // in-range values too.
    for (const BeatSlot& b : r.beats) {
        EXPECT_TRUE(b.beatClass == 0 || b.beatClass == 1 || b.beatClass == 5 || b.beatClass == 8 ||
                    b.beatClass == 13)
            << int{b.beatClass};
        EXPECT_GE(b.noiseRatio, 0);
        EXPECT_LE(b.noiseRatio, 120);
        EXPECT_GE(b.turningPoints, 0);
        EXPECT_LE(b.turningPoints, 120);
        EXPECT_LE(std::abs(b.rShare), 120);
        EXPECT_GE(b.qrsWidthMs, 0);
        EXPECT_LE(b.qrsWidthMs, 148);  // at most 19 samples
        EXPECT_LE(b.qrsArea, 32000);
        EXPECT_LE(b.rrMs, 32000);
    }
    records::RecordTrailer t;
    records::WriteAnalysisBlock(r, t.bytes);
}

// A fixed seed gives the same stream on every run; the distribution is inclusive, so low and high
// themselves can occur.
Samples Random(std::size_t n, std::uint32_t seed, int low, int high) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> value(low, high);
    Samples s(n);
    for (auto& v : s) v = static_cast<std::int16_t>(value(random));
    return s;
}

Samples Square(std::size_t n, int period, int low, int high) {
    Samples s(n);
    // The first half of each period is high and the rest low: period 4 gives high, high, low, low,
    // and period 2 alternates on every sample. An odd period gets the shorter high half, so 5
    // gives two highs and three lows.
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<std::int16_t>(static_cast<int>(i) % period < period / 2 ? high : low);
    return s;
}

TEST(AnalysisFuzz, RandomAndExtremeStreamsStayInRange) {
    // 7680 samples are 60 s at 128 per second, or 30 s at 256.
    const std::size_t n = 7680;
    std::vector<std::pair<std::string, Samples>> streams = {
        {"empty", {}},
        {"one sample", {12}},
        {"alternating full scale", Square(n, 2, -32767, 32767)},
        {"alternating extremes", Square(n, 2, -32768, 32767)},
    };
    // The same extremes at a range of periods, from two samples per level up to 500.
    for (const int period : {4, 10, 64, 100, 128, 300, 1000})
        streams.push_back(
            {"square wave " + std::to_string(period), Square(n, period, -32768, 32767)});
    for (const std::uint32_t seed : {1u, 2u, 3u}) {
        streams.push_back(
            {"random full scale " + std::to_string(seed), Random(n, seed, -32768, 32767)});
        // The same seeds reused over a narrow range, so the same random pattern is seen both near
        // zero and at full scale.
        streams.push_back({"random small " + std::to_string(seed), Random(n, seed, -40, 40)});
    }
    // A random walk with large steps, and an ECG sprinkled with lost samples.
    Samples walk(n);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> step(-3000, 3000);
    int level = 0;
    for (auto& v : walk)
        v = static_cast<std::int16_t>(level = std::clamp(level + step(random), -32768, 32767));
    streams.push_back({"random walk", walk});
    Samples marked = GenerateSyntheticEcg(SyntheticStrip(SyntheticRhythm::Ectopic, 128, 1));
    // From sample 300 onwards, every 397th sample becomes 30000, the value treated as a lost
    // sample.
    for (std::size_t i = 300; i < marked.size(); i += 397) marked[i] = 30000;
    streams.push_back({"lost samples", marked});
    Samples huge =
        GenerateSyntheticEcg(SyntheticStrip(SyntheticRhythm::Irregular, 128, 2, 30000, 300));
    streams.push_back({"clipping ECG", huge});

    // Each stream runs at both accepted rates and under four pairs of digital limits: full scale,
    // a narrow range, reversed limits with the minimum above the maximum, and both zero.
    for (const auto& [name, samples] : streams)
        for (const int rate : {128, 256})
            for (const auto& [low, high] : {std::pair{-32768, 32767}, std::pair{-3500, 3500},
                                            std::pair{100, -100}, std::pair{0, 0}}) {
                AnalysisInput input;
                input.samples = samples;
                input.samplesPerSecond = rate;
                input.digitalMinimum = static_cast<std::int16_t>(low);
                input.digitalMaximum = static_cast<std::int16_t>(high);
                input.pauseThresholdSeconds = 0;
                ExpectInRange(name + " at " + std::to_string(rate) + ", limits " +
                                  std::to_string(low) + ".." + std::to_string(high),
                              AnalyseRecording(input));
            }
}

// Long recordings: more than 200 analysed beats wrap the marks and make the
// recording unanalysable; gaps longer than 256 s wrap the 16-bit interval in
// samples, and 512 s the detector's 16-bit beat clock.
TEST(AnalysisFuzz, LongRecordingsWrapTheirCountersSafely) {
    SyntheticEcgOptions many = SyntheticStrip(SyntheticRhythm::Fast, 128, 3, 180000);
    // Three minutes of the fast rhythm give well over 200 beats, past the point where the marks
    // wrap.
    const AnalysisResult r = testing::Analyse(many);
    EXPECT_GT(r.beatCount, 300);
    EXPECT_TRUE(r.unanalysable);
    ExpectInRange("three minutes at 120", r);

    Samples gap = GenerateSyntheticEcg(SyntheticStrip(SyntheticRhythm::Normal, 128, 4, 30000));
    // 600 s at 128 samples per second is 76800 zero samples, past both the 256 s and the 512 s
    // wrap.
    gap.resize(gap.size() + 600 * 128, 0);  // ten silent minutes
    const Samples tail =
        GenerateSyntheticEcg(SyntheticStrip(SyntheticRhythm::Normal, 128, 5, 30000));
    gap.insert(gap.end(), tail.begin(), tail.end());
    ExpectInRange("ten minutes of silence", testing::Analyse(gap));
    // Read at 256 per second, the same samples last half as long: the gap is 300 s, past the 256 s
    // wrap but not the 512 s one.
    ExpectInRange("ten minutes of silence at 256", testing::Analyse(gap, 256));
}

}  // namespace
}  // namespace halvaro::analysis
