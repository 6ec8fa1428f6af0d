// The recorder's verdict read from the measurement header, the program's
// from its analysis, and when the two are told apart.
#include <gtest/gtest.h>

#include <cstring>

#include "records/ecg_verdicts.h"

namespace halvaro::records {
namespace {

// Builds a trailer that names the ECG-02 model at header::kModel and then sets the given bytes,
// leaving all the others at their default.
RecordTrailer EcgTrailer(std::initializer_list<std::pair<std::size_t, std::uint8_t>> bytes) {
    RecordTrailer t;
    std::memcpy(t.bytes.data() + header::kModel, "ECG-02", 6);
    for (const auto& [at, value] : bytes) t.bytes[at] = value;
    return t;
}

TEST(RecorderVerdict, ReadFromTheMeasurementHeader) {
    using F = EcgFinding;
    struct Case {
        const char* name;
        RecordTrailer trailer;
        std::optional<int> rate;
        std::vector<EcgFinding> findings;
    } const cases[] = {
        {"normal", EcgTrailer({{47, 72}}), 72, {}},
        {"waveform and pause",
         EcgTrailer({{47, 72}, {50, 1}, {53, 1}}),
         72,
         {F::Pause, F::AbnormalWaveform}},
        {"rhythm", EcgTrailer({{47, 80}, {52, 3}}), 80, {F::AbnormalRhythm}},
        // The limits stored by the recorder judge the rate; equal is within.
        {"at the upper limit", EcgTrailer({{47, 90}, {48, 90}, {49, 50}}), 90, {}},
        {"above the upper limit",
         EcgTrailer({{47, 91}, {48, 90}, {49, 50}}),
         91,
         {F::FastHeartRate}},
        {"below the default lower limit", EcgTrailer({{47, 59}}), 59, {F::SlowHeartRate}},
        {"fast and slow flags",
         EcgTrailer({{47, 70}, {56, 1}, {57, 1}}),
         70,
         {F::FastHeartRate, F::SlowHeartRate}},
        {"quality 17", EcgTrailer({{47, 70}, {54, 17}}), 70, {F::UnstableSignal}},
        {"quality 16", EcgTrailer({{47, 70}, {54, 16}}), 70, {F::WeakSignal}},
        // A failed measurement has no figure, whatever else the bytes say.
        {"status set", EcgTrailer({{30, 1}, {47, 72}, {53, 1}}), std::nullopt, {F::NoResult}},
        {"rate 0", EcgTrailer({{47, 0}}), std::nullopt, {F::NoResult}},
    };
    // The cases set byte 47 to the rate and 48 and 49 to the upper and lower limits. 50 is the
    // pause, 52 the rhythm, 53 the waveform and 54 the signal quality. 56 and 57 are the fast and
    // slow flags, and a non-zero byte 30 marks a failed measurement.
    for (const Case& c : cases) {
        const auto v = RecorderVerdictOf(c.trailer);
        // Every trailer that names a model must give a verdict, even a failed one.
        ASSERT_TRUE(v.has_value()) << c.name;
        EXPECT_EQ(v->heartRate, c.rate) << c.name;
        // Findings are compared as ordered lists, so the order shown, such as Pause before
        // AbnormalWaveform, is part of what is checked.
        EXPECT_EQ(v->findings, c.findings) << c.name;
    }
    // A trailer the program made names no model: no verdict of a recorder.
    RecordTrailer made;
    // The rate byte alone, without a model name, is not enough for a verdict.
    made.bytes[47] = 72;
    EXPECT_FALSE(RecorderVerdictOf(made).has_value());
}

TEST(AnalysisVerdict, WordsAndTheDifferenceFromTheRecorder) {
    analysis::AnalysisResult r;
    r.meanHeartRate = 71;
    r.irregularRhythm = true;
    r.rhythmFinding = true;
    const RecordTrailer trailer = EcgTrailer({{47, 72}, {53, 1}});
    // The program's verdict is taken from the analysis: rate 71 and two rhythm findings, while
    // this trailer's recorder says 72 with an abnormal waveform.
    const EcgVerdict analysed = AnalysisVerdictOf(r, trailer);
    EXPECT_EQ(HeartRateCellOf(analysed), "71");
    EXPECT_EQ(EcgFindingsText(analysed), "irregular rhythm; abnormal rhythm");
    const auto recorder = RecorderVerdictOf(trailer);
    EXPECT_EQ(EcgFindingsText(*recorder), "abnormal waveform");
    // The verdicts differ in both rate and findings. With no recorder verdict there is nothing to
    // differ from.
    EXPECT_TRUE(VerdictsDiffer(recorder, analysed));
    EXPECT_FALSE(VerdictsDiffer(std::nullopt, analysed));
    // Same rate and same findings counts as no difference.
    EXPECT_FALSE(VerdictsDiffer(EcgVerdict{71, analysed.findings}, analysed));

    analysis::AnalysisResult none;
    none.unanalysable = true;
    none.meanHeartRate = 40;
    const EcgVerdict failed = AnalysisVerdictOf(none, trailer);
    // An unanalysable result shows no rate, even though meanHeartRate holds 40.
    EXPECT_EQ(HeartRateCellOf(failed), "");
    EXPECT_EQ(EcgFindingsText(failed), "not analysable");
    EXPECT_EQ(EcgFindingsText(EcgVerdict{70, {}}), "none");
}

}  // namespace
}  // namespace halvaro::records
