// The windowed scan of long recordings and the rhythm statistics.
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <memory>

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
    // Appends the beats and advances ms by each interval, so ms is always the time at which the
    // next beat would be placed.
    const auto add = [&](const std::vector<SyntheticBeat>& more) {
        for (const auto& b : more) {
            beats.push_back(b);
            ms += b.rrMs;
        }
    };
    bool paused = false, ectopic = false, irregular = false;
    // An event is due only within its own minute, at least 10 s into it, and only once: the
    // assignment sets the flag as it returns true. A minute of -1 never equals ms / 60000, so that
    // event is left out. For example, ms = 130500 is 10.5 s into minute 2.
    const auto due = [&](int at, bool& done) {
        if (done || ms / 60000 != at || ms % 60000 < 10000) return false;
        return done = true;
    };
    // Single regular beats are added until an event is due, so each event starts at the first beat
    // past 10 s into its minute. Events are added whole, so the list can run past the last minute.
    while (ms < minutes * 60000) {
        if (due(pauseAt, paused)) {
            // The pause is one 3.5-s interval, followed by regular beats at 70 per minute.
            add({{3500, NormalBeat()}});
            add(RegularBeats(70, 80));
        } else if (due(ectopicAt, ectopic)) {
            add(EctopicBeats(70, 2));
            // Three wide beats 480 ms apart form the run, after two ectopic patterns at 70 per
            // minute.
            add({{480, WideEctopicBeat()}, {480, WideEctopicBeat()}, {480, WideEctopicBeat()}});
            add(RegularBeats(70, 60));
        } else if (due(irregularAt, irregular)) {
            // The irregular stretch draws intervals between 450 and 1100 ms.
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

// Everything a scan reported. Each window's result and beats are kept in their own lists, so the
// window records can be compared without them.
struct Scanned {
    std::vector<WindowOutcome> windows;
    std::vector<AnalysisResult> results;
    std::vector<ScanBeat> beats;
};

Scanned Scan(const std::vector<std::int16_t>& samples, std::size_t piece, int threads) {
    WindowScanOptions options;
    options.threads = threads;
    Scanned out;
    WindowScanner scanner(options, [&](const WindowOutcome& w) {
        out.windows.push_back(w);
        // The stored window copy drops its result pointer and beats. The result is copied by value
        // into results, and a default AnalysisResult stands in for a window without one, so
        // results keep one entry per window.
        out.windows.back().result = nullptr;
        out.windows.back().beats = {};
        out.results.push_back(w.result ? *w.result : AnalysisResult{});
        out.beats.insert(out.beats.end(), w.beats.begin(), w.beats.end());
        // Every beat reported with a window must have its peak inside that window's span.
        for (const ScanBeat& b : w.beats) {
            EXPECT_GE(b.peakSeconds, w.startSeconds);
            EXPECT_LT(b.peakSeconds, w.startSeconds + w.lengthSeconds);
        }
    });
    // Feeds the recording in pieces of `piece` samples, the last piece holding whatever is left,
    // so piece edges fall anywhere relative to window edges.
    for (std::size_t at = 0; at < samples.size(); at += piece)
        scanner.Push(std::span(samples).subspan(at, std::min(piece, samples.size() - at)));
    // The short tail window, if any, is reported only after Finish.
    scanner.Finish();
    return out;
}

// The reference points of every beat the detector reports, run over the
// whole recording as the scan runs it.
std::vector<double> DetectorBeats(const std::vector<std::int16_t>& samples) {
    // The detector is fed every second sample, so it runs at 128 per second.
    DetectorFeed feed(-32768, 32767);
    std::vector<double> seconds;
    for (std::size_t i = 0; i < samples.size(); i += 2) {
        const std::int64_t k = static_cast<std::int64_t>(i / 2);
        // A nonzero return reports a beat, timed at (k − d − 3) / 128 s. For example, d = 20 at k
        // = 1000 gives 977 / 128 ≈ 7.63 s.
        if (const std::uint16_t d = feed.Feed(samples[i]); d != 0)
            seconds.push_back(static_cast<double>(k - d - 3) / 128);
    }
    return seconds;
}

TEST(WindowedScan, EveryBeatIsReportedOnceAcrossWindowEdges) {
    // A beat every 0.8 s from 0.4 s: peaks at exactly 30 s, 90 s, 150 s, ...
    SyntheticEcgOptions o;
    o.samplesPerSecond = 256;
    o.durationMs = 12 * 60000 + 12000;
    o.beats = RegularBeats(75);
    o.noiseMv = 0.01;
    o.wanderMv = 0.05;
    const auto samples = GenerateSyntheticEcg(o);

    // The same recording is scanned in 10007-sample pieces on one thread, and in pieces of three
    // windows plus one sample on two threads. Results and beat counts must not depend on piece
    // size or thread count.
    const Scanned one = Scan(samples, 10007, 1);
    const Scanned two = Scan(samples, kWindowSamples * 3 + 1, 2);
    // 12 min 12 s is 24 windows of 30 s plus one of 12 s.
    ASSERT_EQ(one.windows.size(), 25u);
    EXPECT_EQ(one.results, two.results);
    ASSERT_EQ(one.beats.size(), two.beats.size());

    // The beats of the scan are the beats of one detector over the whole
    // recording: none lost or doubled at a window's edge.
    std::vector<double> scanned;
    // `seconds` is compared for exact equality with DetectorBeats, which computes times the same
    // way.
    for (const ScanBeat& b : one.beats) scanned.push_back(b.seconds);
    EXPECT_EQ(scanned, DetectorBeats(samples));

    // Against the truth: every beat after the detector's first seconds found
    // once, nothing else found.
    std::size_t matched = 0;
    // True peaks fall every 0.8 s from 0.4 s, up to half a second before the end. Past the first 4
    // s, each must have exactly one reported peak within 50 ms.
    for (double truth = 0.4; truth < o.durationMs / 1000.0 - 0.5; truth += 0.8) {
        const auto near = std::count_if(one.beats.begin(), one.beats.end(), [&](const ScanBeat& b) {
            return std::abs(b.peakSeconds - truth) < 0.05;
        });
        if (truth > 4) EXPECT_EQ(near, 1) << "beat at " << truth << " s";
        matched += static_cast<std::size_t>(near);
    }
    // Matches are counted for every true beat, early ones too, and must account for every reported
    // beat, so nothing was reported away from a real peak.
    EXPECT_EQ(matched, one.beats.size());

    // Every window but the short last one is analysed, and every interval
    // between windows counts: after the recording's first window all beats
    // are normal.
    for (std::size_t w = 0; w + 1 < one.windows.size(); ++w) {
        // The loop stops one short, so the 12-s last window is not held to these checks.
        EXPECT_FALSE(one.results[w].unanalysable) << "window " << w;
        // 75 per minute is one beat every 0.8 s.
        EXPECT_NEAR(one.results[w].meanHeartRate, 75, 1) << "window " << w;
    }
    // Beats in the first 30 s and past 12 minutes are not checked.
    for (const ScanBeat& b : one.beats)
        if (b.seconds > 30 && b.seconds < 12 * 60) {
            // 102 samples at 128 per second are 796.875 ms and 103 are 804.6875 ms, which the
            // check below expects as 796 and 804.
            EXPECT_EQ(b.beatClass, kClassNormal) << b.seconds;
            // 0.8 s is 102.4 samples at 128 per second.
            EXPECT_TRUE(b.rrMs == 796 || b.rrMs == 804) << b.seconds << ": " << b.rrMs;
        }
}

// Sensitivity and positive predictivity of the scan's beats against where
// the beats were put, on an hour of varied rhythm with noise and wander.
// For comparison it also prints what 30-s windows analysed from cold found.
TEST(WindowedScan, AnHourOfVariedRhythmIsFoundBeatForBeat) {
    std::vector<SyntheticBeat> beats;
    // Each of twelve blocks holds 200 beats at 70, two ectopic patterns at 72, 150 random
    // intervals between 420 and 1100 ms, 40 beats at 45 and 150 at 125. The seed for the random
    // intervals differs per block.
    for (int block = 0; block < 12; ++block) {
        const auto add = [&](const std::vector<SyntheticBeat>& more) {
            beats.insert(beats.end(), more.begin(), more.end());
        };
        add(RegularBeats(70, 200));
        add(EctopicBeats(72, 5));
        add(EctopicBeats(72, 5));
        add(RandomIntervalBeats(420, 1100, 150, static_cast<std::uint64_t>(block + 3)));
        add(RegularBeats(45, 40));
        add(RegularBeats(125, 150));
    }
    SyntheticEcgOptions o;
    o.samplesPerSecond = 256;
    o.durationMs = 3600 * 1000;
    o.beats = beats;
    o.noiseMv = 0.03;
    o.wanderMv = 0.15;
    const auto samples = GenerateSyntheticEcg(o);
    std::vector<double> truth;
    // Rebuilds the true peak times. The first beat is at firstBeatMs and each later one is one
    // interval further on, taking the list from its start again if it runs out. The times stop
    // half a second before the end.
    double ms = o.firstBeatMs;
    for (std::size_t b = 0; ms < o.durationMs - 500.0; ++b) {
        if (b > 0) ms += beats[b % beats.size()].rrMs;
        truth.push_back(ms / 1000);
    }

    // Greedy one-to-one matching of two time-ordered lists. A found time more than 0.15 s before
    // the current true beat is skipped as false. The first found time within 0.15 s of it is that
    // beat's hit and is used up. Se is hits over true beats and +P is hits over found beats, both
    // in percent.
    const auto score = [&](const std::vector<double>& found, double& se, double& pp) {
        std::size_t hit = 0, j = 0;
        for (const double t : truth) {
            while (j < found.size() && found[j] < t - 0.15) ++j;
            if (j < found.size() && found[j] <= t + 0.15) {
                ++hit;
                ++j;
            }
        }
        se = 100.0 * static_cast<double>(hit) / static_cast<double>(truth.size());
        pp = 100.0 * static_cast<double>(hit) / static_cast<double>(found.size());
    };
    std::vector<double> continuous;
    // The continuous scan uses 65536-sample pieces on two threads.
    for (const ScanBeat& b : Scan(samples, 65536, 2).beats) continuous.push_back(b.peakSeconds);
    std::vector<double> cold;
    // Each 30-s window is analysed alone, with its beats placed at the window start plus rPosition
    // / 128 s. Only the first kBeatTableSize beats of a window are read, even when beatCount is
    // higher.
    for (std::size_t w = 0; w * kWindowSamples < samples.size(); ++w) {
        AnalysisInput input;
        input.samples = std::span(samples).subspan(
            w * kWindowSamples, std::min(kWindowSamples, samples.size() - w * kWindowSamples));
        input.samplesPerSecond = 256;
        const AnalysisResult r = AnalyseRecording(input);
        for (int i = 0; i < std::min(r.beatCount, kBeatTableSize); ++i)
            cold.push_back(30.0 * static_cast<double>(w) +
                           r.beats[static_cast<std::size_t>(i)].rPosition / 128.0);
    }
    double se = 0, pp = 0, coldSe = 0, coldPp = 0;
    score(continuous, se, pp);
    score(cold, coldSe, coldPp);
    std::cout << "beats " << truth.size() << ": scan Se " << se << " %, +P " << pp
              << " %; windows from cold Se " << coldSe << " %, +P " << coldPp << " %\n";
    // Only the scan's figures must reach 99.8 %; the cold figures face no threshold.
    EXPECT_GE(se, 99.8);
    EXPECT_GE(pp, 99.8);
}

TEST(WindowedScan, FindingsLandInTheirWindows) {
    struct Case {
        int minutes, pauseAt, ectopicAt, irregularAt;
    };
    // Each case gives a length in minutes and the minutes of the pause, the ectopic run and the
    // irregular stretch; -1 leaves that event out.
    for (const Case c : {Case{5, 1, 3, -1}, Case{12, 9, 2, 5}}) {
        SCOPED_TRACE(c.minutes);
        const auto samples = LongRecording(c.minutes, c.pauseAt, c.ectopicAt, c.irregularAt);
        const Scanned s = Scan(samples, 10007, 2);
        // Two 30-s windows per minute plus the 12-s tail; for example, 5 minutes gives 11 windows.
        ASSERT_EQ(s.windows.size(), static_cast<std::size_t>(c.minutes * 2 + 1));
        // 12 s left: analysed as a window of 12 s, not padded to 30.
        EXPECT_FALSE(s.windows.back().tooShort);
        EXPECT_DOUBLE_EQ(s.windows.back().lengthSeconds, 12);
        // Window 2m starts at minute m. Every event starts 10 s into its minute, so it begins
        // inside that window.
        const auto window = [&](int minute) {
            return s.results[static_cast<std::size_t>(minute * 2)];
        };
        EXPECT_TRUE(window(c.pauseAt).pauseFinding);
        // The run of three wide beats must raise the grade to at least 3.
        EXPECT_GE(window(c.ectopicAt).ectopyGrade, 3);
        // Neither case puts an event in minute 0, so its first window must show no pause and grade
        // 1.
        EXPECT_FALSE(window(0).pauseFinding);
        EXPECT_EQ(window(0).ectopyGrade, 1);
        for (std::size_t w = 0; w < s.windows.size(); ++w)
            EXPECT_EQ(s.windows[w].startSeconds, 30.0 * static_cast<double>(w));
    }
}

TEST(WindowedScan, AWindowUnderTenSecondsAtTheEndIsTooShort) {
    // 39 s at 256 per second: one 30-s window and 9 s left over.
    const auto samples =
        GenerateSyntheticEcg(SyntheticStrip(SyntheticRhythm::Normal, 256, 1, 39000));
    std::vector<WindowOutcome> seen;
    WindowScanner scanner({}, [&](const WindowOutcome& w) { seen.push_back(w); });
    scanner.Push(samples);
    scanner.Finish();
    // The 9-s remainder is still reported, flagged too short and without a result.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NE(seen[0].result, nullptr);
    EXPECT_TRUE(seen[1].tooShort);
    EXPECT_EQ(seen[1].result, nullptr);
    EXPECT_DOUBLE_EQ(seen[1].lengthSeconds, 9);
}

TEST(RhythmStatistics, MatchHandComputedValues) {
    // The mean is 800. The squared deviations sum to 6000, and 6000 / 9 = 666.7 gives an SDNN of
    // 25.8199, so n − 1 is the divisor. The nine successive differences square to 18400, and 18400
    // / 9 gives an RMSSD of 45.2155.
    const std::vector<std::int32_t> intervals = {800, 810, 790, 820, 780, 800, 850, 750, 800, 800};
    RhythmStatisticsAccumulator acc;
    acc.AddRun(intervals);
    const auto s = acc.Statistics();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->intervals, 10);
    EXPECT_DOUBLE_EQ(s->meanRrMs, 800);
    EXPECT_NEAR(s->sdnnMs, 25.8199, 1e-4);
    EXPECT_NEAR(s->rmssdMs, 45.2155, 1e-4);
    // The differences of exactly 50 (800 to 850, 750 to 800) are not counted, so only a difference
    // above 50 counts.
    EXPECT_NEAR(s->pnn50Percent, 11.1111, 1e-4);  // 1 of 9 differences (850 -> 750)
    // 60000 / 850 = 70.5882 and 60000 / 750 = 80.
    EXPECT_NEAR(s->heartRateMin, 70.5882, 1e-4);
    // 75.0705 is the mean of the ten beat rates 60000 / RR, not 60000 / 800.
    EXPECT_NEAR(s->heartRateMean, 75.0705, 1e-4);
    EXPECT_DOUBLE_EQ(s->heartRateMax, 80);

    // Split in two runs: the same intervals, one difference fewer.
    RhythmStatisticsAccumulator split;
    // The 780-to-800 difference across the split is lost, leaving eight. The one difference over
    // 50 is still there, so 1 / 8 = 12.5 %, and SDNN still uses all ten intervals.
    split.AddRun(std::span(intervals).first(5));
    split.AddRun(std::span(intervals).subspan(5));
    EXPECT_NEAR(split.Statistics()->sdnnMs, 25.8199, 1e-4);
    EXPECT_NEAR(split.Statistics()->pnn50Percent, 12.5, 1e-9);

    // Nine intervals give no statistics, where the ten above do.
    RhythmStatisticsAccumulator few;
    few.AddRun(std::span(intervals).first(9));
    EXPECT_FALSE(few.Statistics());
}

TEST(RhythmStatistics, OnlyIntervalsBetweenTwoNormalBeatsCount) {
    AnalysisResult r;
    r.firstAnalysedBeat = 198;  // wraps round the table
    r.analysedCount = 14;
    const std::uint8_t classes[14] = {1, 1, 1, 5, 1, 1, 1, 1, 1, 1, 1, 1, 8, 1};
    // Beat u of the strip sits in slot (198 + u) % kBeatTableSize. Beat 3 is class 5 with a 500-ms
    // interval, and beat 12 is class 8.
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
    // Nine counted intervals are too few for statistics.
    EXPECT_FALSE(acc.Statistics());
    // The same beat table marked unanalysable adds nothing.
    r.unanalysable = true;
    RhythmStatisticsAccumulator none;
    none.AddStrip(r);
    EXPECT_EQ(none.intervalCount(), 0);
}

TEST(RecordingScan, TheChannelAskedForIsScannedAtFiveHundredPerSecond) {
    TempDir dir;
    // The ECG is 95 s at 500 per second, seed 3.
    auto ecg = GenerateSyntheticEcg(SyntheticStrip(SyntheticRhythm::Normal, 500, 3, 95000));
    ForeignChannel resp{.label = "Resp", .samplesPerRecord = 500};
    // The other channel is a 0.25-Hz sine of amplitude 3000 that stands before the ECG lead.
    resp.sample = [](std::int64_t i) {
        return static_cast<std::int16_t>(3000 * std::sin(2 * M_PI * 0.25 * i / 500.0));
    };
    ForeignChannel lead{.label = "ECG II", .samplesPerRecord = 500};
    // 109 units per mV -> 0.1 uV per digit: 10000 / 109 digits per unit.
    lead.sample = [&](std::int64_t i) {
        return static_cast<std::int16_t>(
            std::lround(ecg[static_cast<std::size_t>(i)] * 10000.0 / 109 / 10));
    };
    // With the physical range equal to the digital range, one digit is one physical unit. The
    // samples above are ECG units × 1000 / 109, for example 109 units becomes 1000.
    lead.physicalMinimum = -32768;
    lead.physicalMaximum = 32767;  // 1 uV per digit
    const auto file = dir / "two.edf";
    testing::WriteForeignEdf(file, {resp, lead}, 95);

    // The channel is asked for by number from 1, by label in another case, or not at all; each
    // must pick index 1, counted from 0.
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
        // 95 s leaves a 5-s last window, too short for a result, which shows as -1.
        EXPECT_EQ(rates[3], -1);
        ASSERT_TRUE(summary->statistics.Statistics());
        // 60000 / 72 ≈ 833 ms, the interval at the rate the windows report.
        EXPECT_NEAR(summary->statistics.Statistics()->meanRrMs, 833, 10);
    }

    // --from and --to: windows start where the stretch starts.
    std::vector<double> starts;
    // 20 to 75 s is 55 s: a window at 20 s and a 25-s one at 50 s, timed in recording seconds.
    auto part = ScanEdfRecording({.file = file, .channel = "2", .fromSeconds = 20, .toSeconds = 75},
                                 [&](const WindowOutcome& w) { starts.push_back(w.startSeconds); });
    ASSERT_TRUE(part);
    EXPECT_EQ(starts, (std::vector<double>{20, 50}));
}

// One signal as an EDF at `rate`, 1 uV per digit.
std::filesystem::path ForeignCopy(const TempDir& dir, int rate, int seconds) {
    SyntheticEcgOptions o = SyntheticStrip(SyntheticRhythm::Irregular, rate, 4, seconds * 1000);
    // The lambda holds the samples through a shared pointer, so they outlive this function's
    // locals wherever the channel is copied.
    const auto ecg = std::make_shared<std::vector<std::int16_t>>(GenerateSyntheticEcg(o));
    ForeignChannel lead{.label = "II", .dimension = "mV", .samplesPerRecord = rate};
    lead.physicalMinimum = -32.768;
    lead.physicalMaximum = 32.767;
    // The samples are converted to microvolts, units × 1000 / 109, to match the range of ±32.768
    // mV.
    lead.sample = [ecg](std::int64_t i) {
        return static_cast<std::int16_t>(
            std::lround((*ecg)[static_cast<std::size_t>(i)] * 1000.0 / 109));
    };
    const auto file = dir / ("copy" + std::to_string(rate) + ".edf");
    testing::WriteForeignEdf(file, {lead}, seconds);
    return file;
}

TEST(RecordingScan, CopiesAtThreeHundredSixtyAndFiveHundredGiveTheSameBeats) {
    TempDir dir;
    std::vector<std::vector<double>> beats;
    // The 360-per-second copy is beats[0], the one the others are compared with.
    for (const int rate : {360, 500, 256}) {
        std::vector<double> seconds;
        auto summary = ScanEdfRecording({.file = ForeignCopy(dir, rate, 200), .toSeconds = {}},
                                        [&](const WindowOutcome& w) {
                                            for (const ScanBeat& b : w.beats)
                                                seconds.push_back(b.seconds);
                                        });
        ASSERT_TRUE(summary) << summary.error().message;
        EXPECT_EQ(summary->channelLabel, "II");  // in volts, so an ECG lead
        beats.push_back(seconds);
    }
    // 200 s of rhythm must yield more than 200 beats.
    ASSERT_GT(beats[0].size(), 200u);
    for (std::size_t copy : {1u, 2u}) {
        ASSERT_EQ(beats[copy].size(), beats[0].size()) << copy;
        // Each beat of the 500 and 256 copies must lie within one 128-per-second sample of the
        // matching 360-copy beat, plus rounding slack.
        for (std::size_t i = 0; i < beats[0].size(); ++i)
            EXPECT_LE(std::abs(beats[copy][i] - beats[0][i]), 1.0 / 128 + 1e-9)
                << "beat " << i << " of copy " << copy;
    }
}

TEST(RecordingScan, WithoutAChannelNamedTheFirstLeadInVoltsIsTaken) {
    TempDir dir;
    const auto channel = [](std::string label, std::string dimension) {
        ForeignChannel c{.label = std::move(label), .dimension = std::move(dimension)};
        // A sawtooth of period 300 samples from 0 to 5980, so no channel is flat.
        c.sample = [](std::int64_t i) { return static_cast<std::int16_t>(i % 300 * 20); };
        return c;
    };
    // Neither unit nor label decides alone. Volt channels labelled EEG or Resp are passed over,
    // and a channel labelled II in mmHg is skipped for the next lead in volts. With no lead in
    // volts the scan is refused.
    const struct {
        std::vector<ForeignChannel> channels;
        int chosen;  // from 1; 0: refused
    } cases[] = {
        {{channel("ABP", "mmHg"), channel("MLII", "mV"), channel("V5", "mV")}, 2},
        {{channel("EEG Fpz-Cz", "uV"), channel("Resp", "uV"), channel("Lead I", "uV")}, 3},
        {{channel("II", "mmHg"), channel("ECG", "mV")}, 2},
        {{channel("ABP", "mmHg"), channel("Pleth", "NU"), channel("EEG C3", "uV")}, 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        const auto file = dir / ("c" + std::to_string(++n) + ".edf");
        testing::WriteForeignEdf(file, c.channels, 20);
        auto r = ScanEdfRecording({.file = file, .toSeconds = {}}, [](const WindowOutcome&) {});
        if (c.chosen > 0) {
            ASSERT_TRUE(r) << n << ": " << r.error().message;
            // The summary counts channels from 0, the cases from 1.
            EXPECT_EQ(r->channel + 1, static_cast<std::size_t>(c.chosen)) << n;
        } else {
            ASSERT_FALSE(r) << n;
            // Every channel listed, with its dimension, and the way out.
            for (const char* says :
                 {"1  \"ABP\"  mmHg  256/s", "2  \"Pleth\"  NU", "3  \"EEG C3\"", "--channel"})
                EXPECT_NE(r.error().message.find(says), std::string::npos) << r.error().message;
        }
    }
    // Asked for by number, a channel not in volts is refused the same way.
    auto bp = ScanEdfRecording({.file = dir / "c1.edf", .channel = "1", .toSeconds = {}},
                               [](const WindowOutcome&) {});
    // A channel asked for by number is refused when it is not in volts. The message names its unit
    // and lists the channel in volts that could be asked for instead.
    ASSERT_FALSE(bp);
    EXPECT_NE(bp.error().message.find("\"mmHg\", not a voltage"), std::string::npos)
        << bp.error().message;
    EXPECT_NE(bp.error().message.find("2  \"MLII\"  mV"), std::string::npos) << bp.error().message;
}

TEST(RecordingScan, ChannelsThatAreNoEcgAreRefusedWithAReason) {
    TempDir dir;
    // The annotation channel has no sample function.
    ForeignChannel notes{.label = "EDF Annotations", .samplesPerRecord = 60};
    // 50 per record is below the 100 per second that the message asks for.
    ForeignChannel slow{.label = "SpO2", .samplesPerRecord = 50};
    slow.sample = [](std::int64_t i) { return static_cast<std::int16_t>(i % 7); };
    // A constant 12 in every sample, refused as a flat line.
    ForeignChannel flat{.label = "ECG", .samplesPerRecord = 256};
    flat.sample = [](std::int64_t) { return std::int16_t{12}; };
    const auto file = dir / "odd.edf";
    testing::WriteForeignEdf(file, {notes, slow, flat}, 40);
    // Each case names a channel by number or label and a phrase its refusal must contain. They are
    // an annotation channel, a slow one, a flat one, a number past the last channel, and an absent
    // label.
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
    // Dropping the last 100 bytes leaves fewer data records than the header states.
    bytes.resize(bytes.size() - 100);
    testing::WriteBytes(dir / "cut.edf", bytes);
    auto cut = ScanEdfRecording({.file = dir / "cut.edf", .channel = "3", .toSeconds = {}},
                                [](const WindowOutcome&) {});
    ASSERT_FALSE(cut);
    EXPECT_NE(cut.error().message.find("claims"), std::string::npos) << cut.error().message;
}

}  // namespace
}  // namespace halvaro::analysis
