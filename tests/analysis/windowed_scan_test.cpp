// The windowed scan of long recordings and the rhythm statistics.
#include <gtest/gtest.h>

#include <cmath>

#include "analysis/recording_scan.h"
#include "analysis/rhythm_analysis.h"
#include "analysis/rhythm_statistics.h"
#include "analysis/synthetic_ecg.h"
#include "analysis/windowed_scan.h"
#include "support/foreign_edf.h"
#include "support/temp_dir.h"

namespace halvaro::analysis {
namespace {

using testing::ForeignChannel;
using testing::TempDir;

// A recording of `minutes` of sinus rhythm at 70 per minute with, 10 s into
// the given minutes, a 3.5-s pause, a run of wide premature beats and a
// minute of irregular intervals.
std::vector<std::int16_t> LongRecording(int minutes, int pauseAt, int ectopicAt, int irregularAt) {
    std::vector<SyntheticBeat> beats;
    int ms = 0;
    const auto add = [&](const std::vector<SyntheticBeat>& more) {
        for (const auto& b : more) {
            beats.push_back(b);
            ms += b.rrMs;
        }
    };
    bool paused = false, ectopic = false, irregular = false;
    const auto due = [&](int at, bool& done) {
        if (done || ms / 60000 != at || ms % 60000 < 10000) return false;
        return done = true;
    };
    while (ms < minutes * 60000) {
        if (due(pauseAt, paused)) {
            add({{3500, NormalBeat()}});
            add(RegularBeats(70, 80));
        } else if (due(ectopicAt, ectopic)) {
            add(EctopicBeats(70, 2));
            add({{480, WideEctopicBeat()}, {480, WideEctopicBeat()}, {480, WideEctopicBeat()}});
            add(RegularBeats(70, 60));
        } else if (due(irregularAt, irregular)) {
            add(RandomIntervalBeats(450, 1100, 80, 7));
        } else {
            add(RegularBeats(70, 1));
        }
    }
    SyntheticEcgOptions o;
    o.samplesPerSecond = 256;
    o.durationMs = minutes * 60000 + 12000;  // a 12-s window at the end
    o.beats = beats;
    o.noiseMv = 0.01;
    o.wanderMv = 0.05;
    return GenerateSyntheticEcg(o);
}

TEST(WindowedScan, EveryWindowEqualsAnalysingItAlone) {
    struct Case {
        int minutes, pauseAt, ectopicAt, irregularAt, threads;
    };
    for (const Case c : {Case{5, 1, 3, -1, 1}, Case{12, 9, 2, 5, 2}, Case{30, 20, 11, 27, 2}}) {
        SCOPED_TRACE(c.minutes);
        const auto samples = LongRecording(c.minutes, c.pauseAt, c.ectopicAt, c.irregularAt);
        WindowScanOptions options;
        options.threads = c.threads;
        options.firstWindowSeconds = 60;
        std::vector<WindowOutcome> seen;
        std::vector<AnalysisResult> results;
        WindowScanner scanner(options, [&](const WindowOutcome& w) {
            seen.push_back(w);
            results.push_back(w.result ? *w.result : AnalysisResult{});
        });
        // Pieces of an odd size, so windows straddle them.
        for (std::size_t at = 0; at < samples.size(); at += 10007)
            scanner.Push(
                std::span(samples).subspan(at, std::min<std::size_t>(10007, samples.size() - at)));
        scanner.Finish();

        ASSERT_EQ(seen.size(), static_cast<std::size_t>(c.minutes * 2 + 1));
        for (std::size_t w = 0; w + 1 < seen.size(); ++w) {
            AnalysisInput input;
            input.samples = std::span(samples).subspan(w * kWindowSamples, kWindowSamples);
            input.samplesPerSecond = 256;
            EXPECT_EQ(results[w], AnalyseRecording(input)) << "window " << w;
            EXPECT_EQ(seen[w].startSeconds, 60 + 30.0 * w);
            EXPECT_FALSE(seen[w].tooShort);
        }
        // 12 s left: analysed as a strip of 12 s, not padded to 30.
        const WindowOutcome& last = seen.back();
        EXPECT_FALSE(last.tooShort);
        EXPECT_DOUBLE_EQ(last.lengthSeconds, 12);

        // The findings land in the windows where they were put.
        const auto window = [&](int minute) {
            return results[static_cast<std::size_t>(minute * 2)];
        };
        EXPECT_TRUE(window(c.pauseAt).pauseFinding);
        EXPECT_GE(window(c.ectopicAt).ectopyGrade, 3);
        EXPECT_FALSE(window(0).pauseFinding);
        EXPECT_EQ(window(0).ectopyGrade, 1);
    }
}

TEST(WindowedScan, AWindowUnderTenSecondsAtTheEndIsTooShort) {
    const auto samples =
        GenerateSyntheticEcg(SyntheticStrip(SyntheticRhythm::Normal, 256, 1, 39000));
    std::vector<WindowOutcome> seen;
    WindowScanner scanner({}, [&](const WindowOutcome& w) { seen.push_back(w); });
    scanner.Push(samples);
    scanner.Finish();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NE(seen[0].result, nullptr);
    EXPECT_TRUE(seen[1].tooShort);
    EXPECT_EQ(seen[1].result, nullptr);
    EXPECT_DOUBLE_EQ(seen[1].lengthSeconds, 9);
}

TEST(RhythmStatistics, MatchHandComputedValues) {
    const std::vector<std::int32_t> intervals = {800, 810, 790, 820, 780, 800, 850, 750, 800, 800};
    RhythmStatisticsAccumulator acc;
    acc.AddRun(intervals);
    const auto s = acc.Statistics();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->intervals, 10);
    EXPECT_DOUBLE_EQ(s->meanRrMs, 800);
    EXPECT_NEAR(s->sdnnMs, 25.8199, 1e-4);
    EXPECT_NEAR(s->rmssdMs, 45.2155, 1e-4);
    EXPECT_NEAR(s->pnn50Percent, 11.1111, 1e-4);  // 1 of 9 differences (850 -> 750)
    EXPECT_NEAR(s->heartRateMin, 70.5882, 1e-4);
    EXPECT_NEAR(s->heartRateMean, 75.0705, 1e-4);
    EXPECT_DOUBLE_EQ(s->heartRateMax, 80);

    // Split in two runs: the same intervals, one difference fewer.
    RhythmStatisticsAccumulator split;
    split.AddRun(std::span(intervals).first(5));
    split.AddRun(std::span(intervals).subspan(5));
    EXPECT_NEAR(split.Statistics()->sdnnMs, 25.8199, 1e-4);
    EXPECT_NEAR(split.Statistics()->pnn50Percent, 12.5, 1e-9);

    RhythmStatisticsAccumulator few;
    few.AddRun(std::span(intervals).first(9));
    EXPECT_FALSE(few.Statistics());
}

TEST(RhythmStatistics, OnlyIntervalsBetweenTwoNormalBeatsCount) {
    AnalysisResult r;
    r.firstAnalysedBeat = 198;  // wraps round the table
    r.analysedCount = 14;
    const std::uint8_t classes[14] = {1, 1, 1, 5, 1, 1, 1, 1, 1, 1, 1, 1, 8, 1};
    for (int u = 0; u < 14; ++u) {
        BeatSlot& b = r.beats[static_cast<std::size_t>((198 + u) % kBeatTableSize)];
        b.beatClass = classes[u];
        b.rrMs = static_cast<std::int16_t>(u == 3 ? 500 : 1000);
    }
    RhythmStatisticsAccumulator acc;
    acc.AddStrip(r);
    // u = 1, 2, then 5..11: intervals into and out of an ectopic beat are
    // left out, as is the first beat's.
    EXPECT_EQ(acc.intervalCount(), 9);
    EXPECT_FALSE(acc.Statistics());
    r.unanalysable = true;
    RhythmStatisticsAccumulator none;
    none.AddStrip(r);
    EXPECT_EQ(none.intervalCount(), 0);
}

TEST(RecordingScan, TheChannelAskedForIsScannedAtFiveHundredPerSecond) {
    TempDir dir;
    auto ecg = GenerateSyntheticEcg(SyntheticStrip(SyntheticRhythm::Normal, 500, 3, 95000));
    ForeignChannel resp{.label = "Resp", .samplesPerRecord = 500};
    resp.sample = [](std::int64_t i) {
        return static_cast<std::int16_t>(3000 * std::sin(2 * M_PI * 0.25 * i / 500.0));
    };
    ForeignChannel lead{.label = "ECG II", .samplesPerRecord = 500};
    // 109 units per mV -> 0.1 uV per digit: 10000 / 109 digits per unit.
    lead.sample = [&](std::int64_t i) {
        return static_cast<std::int16_t>(
            std::lround(ecg[static_cast<std::size_t>(i)] * 10000.0 / 109 / 10));
    };
    lead.physicalMinimum = -32768;
    lead.physicalMaximum = 32767;  // 1 uV per digit
    const auto file = dir / "two.edf";
    testing::WriteForeignEdf(file, {resp, lead}, 95);

    for (const std::string channel : {"2", "ecg ii", ""}) {
        SCOPED_TRACE(channel);
        std::vector<std::int16_t> rates;
        auto summary = ScanEdfRecording(
            {.file = file, .channel = channel, .toSeconds = {}}, [&](const WindowOutcome& w) {
                rates.push_back(w.result ? w.result->meanHeartRate : -1);
            });
        ASSERT_TRUE(summary) << summary.error().message;
        EXPECT_EQ(summary->channel, 1u);
        EXPECT_EQ(summary->channelRate, 500);
        EXPECT_EQ(summary->channelSamples, 95 * 500);
        ASSERT_EQ(rates.size(), 4u);  // 30, 30, 30 and 5 s
        for (int w = 0; w < 3; ++w) EXPECT_NEAR(rates[static_cast<std::size_t>(w)], 72, 2);
        EXPECT_EQ(rates[3], -1);
        ASSERT_TRUE(summary->statistics.Statistics());
        EXPECT_NEAR(summary->statistics.Statistics()->meanRrMs, 833, 10);
    }

    // --from and --to: windows start where the stretch starts.
    std::vector<double> starts;
    auto part = ScanEdfRecording({.file = file, .channel = "2", .fromSeconds = 20, .toSeconds = 75},
                                 [&](const WindowOutcome& w) { starts.push_back(w.startSeconds); });
    ASSERT_TRUE(part);
    EXPECT_EQ(starts, (std::vector<double>{20, 50}));
}

TEST(RecordingScan, ChannelsThatAreNoEcgAreRefusedWithAReason) {
    TempDir dir;
    ForeignChannel notes{.label = "EDF Annotations", .samplesPerRecord = 60};
    ForeignChannel slow{.label = "SpO2", .samplesPerRecord = 50};
    slow.sample = [](std::int64_t i) { return static_cast<std::int16_t>(i % 7); };
    ForeignChannel flat{.label = "ECG", .samplesPerRecord = 256};
    flat.sample = [](std::int64_t) { return std::int16_t{12}; };
    const auto file = dir / "odd.edf";
    testing::WriteForeignEdf(file, {notes, slow, flat}, 40);
    const struct {
        std::string channel, says;
    } cases[] = {{"1", "annotations"},
                 {"SpO2", "at least 100"},
                 {"3", "flat line"},
                 {"4", "channels 1 to 3"},
                 {"Pleth", "no channel labelled"}};
    for (const auto& c : cases) {
        auto r = ScanEdfRecording({.file = file, .channel = c.channel, .toSeconds = {}},
                                  [](const WindowOutcome&) {});
        ASSERT_FALSE(r) << c.channel;
        EXPECT_NE(r.error().message.find(c.says), std::string::npos) << r.error().message;
    }
    // A header that claims more data records than the file holds.
    auto bytes = testing::FileBytes(file);
    bytes.resize(bytes.size() - 100);
    testing::WriteBytes(dir / "cut.edf", bytes);
    auto cut = ScanEdfRecording({.file = dir / "cut.edf", .channel = "3", .toSeconds = {}},
                                [](const WindowOutcome&) {});
    ASSERT_FALSE(cut);
    EXPECT_NE(cut.error().message.find("claims"), std::string::npos) << cut.error().message;
}

}  // namespace
}  // namespace halvaro::analysis
