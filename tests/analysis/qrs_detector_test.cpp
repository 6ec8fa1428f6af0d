#include "analysis/qrs_detector.h"

#include <gtest/gtest.h>

#include "analysis/synthetic_ecg.h"

#include <vector>

namespace halvaro::analysis {
namespace {

struct Report {
    int index;  // sample at which the beat was reported
    int delay;  // D
    int reference() const { return index - delay - 3; }
};

std::vector<Report> Detect(const std::vector<std::int16_t>& samples) {
    QrsDetector detector;
    std::vector<Report> reports;
    for (std::size_t i = 0; i < samples.size(); ++i)
        if (const int d = detector.DetectQrs(samples[i]); d != 0)
            reports.push_back({static_cast<int>(i), d});
    return reports;
}

// A triangular spike peaking at `at`, 7 samples wide.
void AddSpike(std::vector<std::int16_t>& s, int at, int height) {
    const double shape[] = {0.3, 0.7, 1.0, 0.7, 0.3};
    for (int k = 0; k < 5; ++k) {
        const auto i = static_cast<std::size_t>(at - 2 + k);
        if (i < s.size()) s[i] = static_cast<std::int16_t>(s[i] + height * shape[k]);
    }
}

std::vector<std::int16_t> Spikes(int count, int first, int spacing, int height, int length) {
    std::vector<std::int16_t> s(static_cast<std::size_t>(length), 0);
    for (int k = 0; k < count; ++k) AddSpike(s, first + k * spacing, height);
    return s;
}

TEST(QrsDetector, FlatInputNeverReportsABeat) {
    for (const std::int16_t level : {0, 1000, -32768, 32767}) {
        const std::vector<std::int16_t> flat(5000, level);
        EXPECT_TRUE(Detect(flat).empty()) << level;
    }
}

TEST(QrsDetector, TheFirstTwoLearnedPeaksAreNotReportedTheThirdComesWithDelay50) {
    const int first = 50, spacing = 100;
    const auto reports = Detect(Spikes(30, first, spacing, 1000, 3100));
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports[0].delay, 50);
    const int third = first + 2 * spacing;
    EXPECT_GT(reports[0].index, third);
    EXPECT_LT(reports[0].index, third + spacing);
    EXPECT_NEAR(reports[0].reference(), third, 15);
    // From then on every spike is reported once, each about one spacing on.
    EXPECT_EQ(reports.size(), 28u);
    for (std::size_t k = 1; k < reports.size(); ++k)
        EXPECT_NEAR(reports[k].reference() - reports[k - 1].reference(), spacing, 2) << k;
}

TEST(QrsDetector, ALargerPeakWithin32SamplesReplacesThePendingOneASmallerIsDropped) {
    const int spacing = 128;
    for (const bool largerSecond : {true, false}) {
        std::vector<std::int16_t> s = Spikes(12, 40, spacing, 1000, 12 * spacing + 300);
        // After the learning phase, a pair 20 samples apart in place of one spike.
        const int pairAt = 40 + 10 * spacing;
        AddSpike(s, pairAt + 20, largerSecond ? 1400 : 600);
        const auto reports = Detect(s);
        const auto near = [&](int at) {
            return std::count_if(reports.begin(), reports.end(), [&](const Report& r) {
                return std::abs(r.reference() - at) < 40;
            });
        };
        EXPECT_EQ(near(pairAt + 10), 1) << largerSecond;  // one beat for the pair
        for (const Report& r : reports) {
            if (std::abs(r.reference() - pairAt - 10) >= 40) continue;
            EXPECT_NEAR(r.reference(), largerSecond ? pairAt + 20 : pairAt, 15) << largerSecond;
        }
    }
}

TEST(QrsDetector, SearchBackPromotesAStoredNoisePeakWhenBeatsStop) {
    const int spacing = 100, first = 40, count = 12;
    std::vector<std::int16_t> s = Spikes(count, first, spacing, 1000, 2400);
    const int lastBeat = first + (count - 1) * spacing;
    const int small = lastBeat + 60;  // below the threshold, above half of it
    AddSpike(s, small, 300);
    const auto reports = Detect(s);
    ASSERT_FALSE(reports.empty());
    const Report& promoted = reports.back();
    EXPECT_NEAR(promoted.reference(), small, 15);
    // It comes only once no beat has come for 1.5 intervals.
    EXPECT_GT(promoted.index, lastBeat + spacing * 3 / 2);
    EXPECT_GT(promoted.delay, 50);
}

TEST(QrsDetector, ResetReturnsToTheLearningPhase) {
    QrsDetector detector;
    const auto s = Spikes(20, 40, 100, 1000, 2000);
    for (const auto v : s) detector.DetectQrs(v);
    EXPECT_FALSE(detector.learning());
    detector.ResetQrsDetector();
    EXPECT_TRUE(detector.learning());
    EXPECT_EQ(detector.threshold(), 0);
    // The same input after the reset gives the same reports as a new detector.
    std::vector<Report> again;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (const int d = detector.DetectQrs(s[i]); d != 0)
            again.push_back({static_cast<int>(i), d});
    const auto fresh = Detect(s);
    ASSERT_EQ(again.size(), fresh.size());
    for (std::size_t k = 0; k < fresh.size(); ++k) {
        EXPECT_EQ(again[k].index, fresh[k].index);
        EXPECT_EQ(again[k].delay, fresh[k].delay);
    }
}

// The block path gives every sample the delay the sample path gives, over
// signals that reach the search-back, the re-seeding after silence and the
// integrator's ceiling, cut into blocks of odd sizes.
TEST(QrsDetector, BlocksGiveTheSameDelaysAsSamples) {
    std::vector<std::vector<std::int16_t>> signals;
    for (const auto rhythm : {SyntheticRhythm::Normal, SyntheticRhythm::Irregular,
                              SyntheticRhythm::Ectopic, SyntheticRhythm::Slow})
        signals.push_back(GenerateSyntheticEcg(SyntheticStrip(rhythm, 128, 7, 120000)));
    std::vector<std::int16_t> wild(128 * 120, 0);  // silence, spikes, full swings
    for (std::size_t i = 0; i < wild.size(); ++i) {
        if (i > 6000 && i < 9000) wild[i] = static_cast<std::int16_t>(i % 2 ? 32767 : -32768);
        if (i > 9000 && i % 97 == 0) wild[i] = static_cast<std::int16_t>(200 + i % 1000);
    }
    signals.push_back(wild);
    for (std::size_t n = 0; n < signals.size(); ++n) {
        const auto& samples = signals[n];
        QrsDetector one;
        std::vector<std::uint16_t> expected;
        for (const auto v : samples) expected.push_back(one.DetectQrs(v));
        for (const std::size_t piece : {std::size_t{1}, std::size_t{37}, samples.size()}) {
            QrsDetector block;
            std::vector<std::uint16_t> delays(samples.size());
            for (std::size_t at = 0; at < samples.size(); at += piece)
                block.DetectBlock(
                    std::span(samples).subspan(at, std::min(piece, samples.size() - at)),
                    delays.data() + at);
            EXPECT_EQ(delays, expected) << "signal " << n << ", blocks of " << piece;
        }
    }
}

}  // namespace
}  // namespace halvaro::analysis
