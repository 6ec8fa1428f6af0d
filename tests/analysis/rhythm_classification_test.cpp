/*
 * Checks the rhythm classification helpers on hand-built inputs. They are the RR irregularity
 * figure, the local variability of an interval sequence, the ectopy grade from beat classes and
 * two flags, and the reason AnalyseRecording gives when a synthetic strip cannot be analysed. Each
 * test runs a table of cases in a loop and tags every failure with its case, so one bad row does
 * not hide the others. The unanalysable cases also require FindingWords to turn such a result into
 * exactly one phrase.
 */
#include <gtest/gtest.h>

#include <vector>

#include "analysis/findings_text.h"
#include "analysis/rhythm_analyser.h"
#include "analysis/rhythm_analysis.h"
#include "analysis/synthetic_ecg.h"

namespace halvaro::analysis {
namespace {

TEST(RrIrregularity, MeanDeviationInPerMilleOfTheMean) {
    // Each row pairs a sequence with the expected whole per-mille figure, truncated: 200 × 1000 /
    // 3 / 700 is 95.2 and is expected as 95. Rows whose mean is below 1, a negative mean included,
    // expect 0.
    const struct {
        std::vector<std::int16_t> values;
        int expected;
    } cases[] = {
        {{800, 800, 800, 800, 800, 800, 800, 800, 800, 800}, 0},
        // mean 700; deviations 100, 0, 100: 200 * 1000 / 3 / 700
        {{600, 700, 800}, 95},
        // mean 750; 1000 after 500 is a compensatory pause: it and the 500
        // before it count 0, so 250 + 250 remain: 500 * 1000 / 4 / 750
        {{1000, 500, 1000, 500}, 166},
        {{0, 0, 0}, 0},  // mean below 1
        {{-5, 2}, 0},
    };
    // The cases carry no name, so a failure is labelled by the sequence's length and first value.
    for (const auto& c : cases)
        EXPECT_EQ(RrIrregularity(c.values.data(), static_cast<int>(c.values.size())), c.expected)
            << c.values.size() << " values from " << c.values[0];
    // A null pointer with a count of zero must also give 0, so the function cannot read or divide
    // when it has no values.
    EXPECT_EQ(RrIrregularity(nullptr, 0), 0);
}

TEST(LocalVariability, SuccessiveDifferencesAsAPercentageOfTheNeighbourhood) {
    const std::vector<std::int16_t> steady(12, 900);
    // A constant sequence has no successive differences, so it gives 0.
    EXPECT_EQ(LocalVariability(steady.data(), 12, 12), 0);
    // Every position sees k = 1..3: sum 400, differences 200, so 50 each.
    const std::vector<std::int16_t> bump = {100, 200, 100, 100};
    EXPECT_EQ(LocalVariability(bump.data(), 4, 4), 50);
    // The values are the same and only the third argument is halved, so the expected result
    // doubles from 50 to 100.
    EXPECT_EQ(LocalVariability(bump.data(), 4, 2), 100);  // the divisor is the caller's
    // A zero neighbourhood sum takes the differences themselves.
    const std::vector<std::int16_t> zeros = {5, 0, 0};
    EXPECT_EQ(LocalVariability(zeros.data(), 3, 1), 15);
}

TEST(GradeEctopy, GradesRunsPatternsAndCounts) {
    // The rows expect grade 1 for no ectopic beats (classes 0 and 13 count as none). They expect 2
    // for one or two isolated beats of class 5 or 8, and 3 for three isolated beats or a pair of
    // class 8. They expect 4 for a pair of class 5, bigeminy, trigeminy, six isolated beats of
    // either class, or either flag set on an all-normal sequence.
    const struct {
        const char* name;
        std::vector<std::uint8_t> classes;
        bool irregular, fastEctopic;
        int grade;
    } cases[] = {
        {"all normal", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, false, false, 1},
        {"unusable and unclassified beats are no ectopy", {1, 0, 1, 13, 1, 1}, false, false, 1},
        {"one class 5", {1, 1, 1, 5, 1, 1, 1, 1}, false, false, 2},
        {"one class 8", {1, 1, 8, 1, 1, 1, 1, 1}, false, false, 2},
        {"two class 5 apart", {1, 5, 1, 1, 1, 5, 1, 1}, false, false, 2},
        {"two successive class 5", {1, 1, 5, 5, 1, 1, 1, 1}, false, false, 4},
        {"three class 5 apart", {1, 1, 1, 5, 1, 1, 1, 1, 5, 1, 1, 1, 1, 5, 1}, false, false, 3},
        {"two successive class 8", {1, 1, 8, 8, 1, 1}, false, false, 3},
        {"three class 8 apart", {8, 1, 1, 1, 8, 1, 1, 1, 8, 1}, false, false, 3},
        {"bigeminy", {1, 1, 5, 1, 5, 1, 1, 1}, false, false, 4},
        {"trigeminy", {1, 1, 5, 1, 1, 5, 1, 1, 1, 1}, false, false, 4},
        {"six class 5 apart",
         {1, 1, 1, 5, 1, 1, 1, 5, 1, 1, 1, 5, 1, 1, 1, 5, 1, 1, 1, 5, 1, 1, 1, 5},
         false,
         false,
         4},
        {"six class 8 apart",
         {1, 1, 1, 8, 1, 1, 1, 8, 1, 1, 1, 8, 1, 1, 1, 8, 1, 1, 1, 8, 1, 1, 1, 8},
         false,
         false,
         4},
        {"irregular rhythm", {1, 1, 1, 1}, true, false, 4},
        {"fast abnormal beat", {1, 1, 1, 1}, false, true, 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GradeEctopyOf(c.classes, c.irregular, c.fastEctopic), c.grade) << c.name;
}

// "Not analysable" comes with its reason, for strips made to fail one way.
TEST(Unanalysable, SaysWhy) {
    // Builds a 30-s strip at 256 per second with seed 2, scaled by the given units per mV and
    // carrying the given noise in mV.
    const auto strip = [](SyntheticRhythm rhythm, double unitsPerMv, double noiseMv) {
        SyntheticEcgOptions o = SyntheticStrip(rhythm, 256, 2, 30000, unitsPerMv);
        o.noiseMv = noiseMv;
        return GenerateSyntheticEcg(o);
    };
    // Each strip fails one way. A scale of 109 × 0.08 units per mV brings a 1-mV R peak down to
    // about 8.7 units. 7680 samples of the constant 5 are 30 s of flat line at 256 per second. 1.5
    // mV of noise is laid on a normal strip. A clean strip is declared at 250 per second.
    const struct {
        const char* what;
        std::vector<std::int16_t> samples;
        int rate;
        UnanalysableReason reason;
        const char* word;
    } cases[] = {
        {"0.08 mV test signal", strip(SyntheticRhythm::Normal, 109 * 0.08, 0), 256,
         UnanalysableReason::LowAmplitude, "not analysable (amplitude too low)"},
        {"flat line", std::vector<std::int16_t>(7680, 5), 256, UnanalysableReason::Flat,
         "not analysable (flat signal)"},
        {"noise", strip(SyntheticRhythm::Normal, 109, 1.5), 256, UnanalysableReason::Noise,
         "not analysable (too much noise)"},
        {"250 per second", strip(SyntheticRhythm::Normal, 109, 0), 250, UnanalysableReason::Rate,
         "not analysable (sampling rate not supported)"},
    };
    for (const auto& c : cases) {
        // Only the samples and the declared rate are set; every other input field keeps its
        // default.
        AnalysisInput input;
        input.samples = c.samples;
        input.samplesPerSecond = c.rate;
        const AnalysisResult r = AnalyseRecording(input);
        EXPECT_TRUE(r.unanalysable) << c.what;
        EXPECT_EQ(r.unanalysableReason, c.reason) << c.what;
        // An unanalysable result must produce its one reason phrase and no other finding beside
        // it.
        EXPECT_EQ(FindingWords(r), std::vector<std::string>{c.word}) << c.what;
    }
}

}  // namespace
}  // namespace halvaro::analysis
