#include "analysis/filter_chain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <vector>

#include "analysis/sample_truncation.h"

namespace halvaro::analysis {
namespace {

using Chain = void (*)(std::span<std::int16_t>, int);

std::vector<std::int16_t> Sine(double frequency, int rate, int seconds, double amplitude) {
    std::vector<std::int16_t> x(static_cast<std::size_t>(rate * seconds));
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<std::int16_t>(
            std::lround(amplitude * std::sin(2 * std::numbers::pi * frequency * i / rate)));
    return x;
}

std::vector<std::int16_t> Filtered(Chain chain, std::vector<std::int16_t> x, int rate) {
    chain(x, rate);
    return x;
}

int PeakIn(const std::vector<std::int16_t>& x, std::size_t from, std::size_t to) {
    int peak = 0;
    for (std::size_t i = from; i < to; ++i) peak = std::max(peak, std::abs(static_cast<int>(x[i])));
    return peak;
}

TEST(SampleTruncation, TruncatesTowardZeroAndKeepsTheLow16Bits) {
    const struct {
        double in;
        std::int16_t out;
    } cases[] = {
        {0.9, 0},
        {-0.9, 0},
        {-1.5, -1},
        {32767.9, 32767},
        {32768.0, -32768},
        {-32769.0, 32767},
        {65536.0, 0},
        {70000.5, 4464},
        {-70000.5, -4464},
        {1e12, 4096},  // 10^12 = 15258789 * 65536 + 4096
        // Beyond the 64-bit range the low 16 bits are still those of the
        // value: 2^63 + 12288.
        {9223372036854788096.0, 12288},
        {-9223372036854788096.0, -12288},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<double>::infinity(), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(TruncateToSample(c.in), c.out) << c.in;
}

TEST(FilterStages, LowCutCoefficientsFollowTheGainAndFeedbackAsDesigned) {
    // g = 1/(1+K) and d = (1-K) g, not the textbook (1-K)/(1+K) feedback.
    const struct {
        int rate;
        double g, d;
    } cases[] = {{128, 0.980741, 0.961481}, {256, 0.990278, 0.980555}};
    for (const auto& c : cases) {
        Iirlowcutfilter stage;
        stage.Reset(0.8f, c.rate);
        EXPECT_NEAR(stage.g(), c.g, 1e-6) << c.rate;
        EXPECT_NEAR(stage.d(), c.d, 1e-6) << c.rate;
        // The very first output is d * x[0].
        EXPECT_EQ(stage.Step(1000), static_cast<std::int16_t>(stage.d() * 1000)) << c.rate;
    }
}

TEST(FilterStages, LowPassStagesPassAConstantAtTheirStatedGain) {
    // Catches a wrong or unmirrored tap and a wrong feedback sign.
    auto settled = [](auto& stage, std::int16_t value) {
        std::int16_t out = 0;
        for (int i = 0; i < 2000; ++i) out = stage.Step(value);
        return out;
    };
    Firfilterti fir;
    fir.Reset();
    EXPECT_EQ(settled(fir, 10000), 9994);  // gain 0.99944
    for (int rate : {128, 256}) {
        Iirfilter iir;
        iir.Reset(rate);
        EXPECT_NEAR(settled(iir, 10000), 10000, 1) << rate;
    }
    Iirfilter other;
    other.Reset(200);
    EXPECT_EQ(settled(other, 10000), 0);
}

TEST(FilterChains, CountZeroLeavesTheBufferUntouched) {
    std::vector<std::int16_t> x = {5, -7, 300};
    for (std::int32_t count : {0, -1}) {
        FilterChainEcg01(x.data(), count, 256);
        FilterChainStandard(x.data(), count, 256);
        EXPECT_EQ(x, (std::vector<std::int16_t>{5, -7, 300}));
    }
    FilterChainEcg01(nullptr, 10, 256);
    FilterChainStandard(nullptr, 10, 256);
}

TEST(FilterChains, ConstantInputSettlesToZero) {
    for (Chain chain : {Chain{FilterChainEcg01}, Chain{FilterChainStandard}}) {
        for (int rate : {128, 256}) {
            const std::vector<std::int16_t> out =
                Filtered(chain, std::vector<std::int16_t>(30 * rate, 1000), rate);
            // The low-cut stage needs about three seconds to settle; the
            // zero-phase chain's backward pass leaves its transient at the end.
            EXPECT_EQ(PeakIn(out, 10 * rate, 20 * rate), 0) << rate;
        }
    }
    // At 128 per second the causal chain is the low-cut stage alone: its
    // first output is d * x[0] and it is 0 from about three seconds on.
    const std::vector<std::int16_t> out =
        Filtered(FilterChainStandard, std::vector<std::int16_t>(3840, 1000), 128);
    Iirlowcutfilterti stage;
    stage.Reset(0.8f, 128);
    EXPECT_EQ(out[0], static_cast<std::int16_t>(stage.d() * 1000));
    EXPECT_EQ(PeakIn(out, 3 * 128, out.size()), 0);
}

TEST(FilterChains, CausalChainAt128AndUnknownRatesIsTheLowCutStageOnly) {
    for (int rate : {128, 200}) {
        const auto input = Sine(50, rate, 10, 3000);  // 50 Hz: far above the low-cut corner
        std::vector<std::int16_t> expected = input;
        Iirlowcutfilterti stage;
        stage.Reset(0.8f, rate);
        for (auto& s : expected) s = stage.Step(s);
        EXPECT_EQ(Filtered(FilterChainStandard, input, rate), expected) << rate;
    }
}

TEST(FilterChains, ZeroPhaseChainIsFlatAtRatesOtherThan128And256) {
    for (int rate : {0, 100, 200, 512}) {
        const auto out = Filtered(FilterChainEcg01, Sine(5, std::max(rate, 1), 10, 3000), rate);
        EXPECT_EQ(PeakIn(out, 0, out.size()), 0) << rate;
    }
}

TEST(FilterChains, OutputDoesNotDependOnWhatWasFilteredBefore) {
    const auto a = Sine(7, 256, 5, 2000);
    const auto b = Sine(50, 256, 5, 30000);
    for (Chain chain : {Chain{FilterChainEcg01}, Chain{FilterChainStandard}}) {
        const auto first = Filtered(chain, a, 256);
        (void)Filtered(chain, b, 256);
        EXPECT_EQ(Filtered(chain, a, 256), first);
    }
}

TEST(FilterChains, OutputsBeyondTheSampleRangeWrap) {
    // A full-scale step: the low-cut stage answers d * 65535, which keeps
    // its low 16 bits and turns negative instead of clipping at 32767.
    std::vector<std::int16_t> x(4000, -32768);
    std::fill(x.begin() + 2000, x.end(), std::int16_t{32767});
    const auto out = Filtered(FilterChainStandard, x, 128);
    Iirlowcutfilterti stage;
    stage.Reset(0.8f, 128);
    const double unwrapped = stage.d() * 65535;  // the history has decayed to nothing
    ASSERT_GT(unwrapped, 32767);
    EXPECT_EQ(out[2000], TruncateToSample(unwrapped));
    EXPECT_LT(out[2000], 0);
}

// Amplitude out over amplitude in after the start-up transients, from 3 s
// to 3 s before the end (the zero-phase chain has transients at both ends).
double Gain(Chain chain, int rate, double frequency) {
    const double amplitude = 4000;
    const auto out = Filtered(chain, Sine(frequency, rate, 20, amplitude), rate);
    return PeakIn(out, 3 * rate, out.size() - 3 * rate) / amplitude;
}

TEST(FilterChains, MainsFrequenciesAreRemovedAndTheEcgBandKept) {
    const struct {
        const char* name;
        Chain chain;
        int rate;
        double frequency;
        double minGain, maxGain;
    } cases[] = {
        // -40 dB is a gain of 0.01.
        {"causal", FilterChainStandard, 256, 50, 0, 0.01},
        {"causal", FilterChainStandard, 256, 60, 0, 0.01},
        {"causal", FilterChainStandard, 256, 10, 0.9, 1.1},
        {"causal", FilterChainStandard, 256, 1, 0.9, 1.1},
        {"causal", FilterChainStandard, 128, 50, 0.9, 1.1},  // low-cut only
        {"zero-phase", FilterChainEcg01, 256, 50, 0, 0.01},
        {"zero-phase", FilterChainEcg01, 256, 60, 0, 0.01},
        {"zero-phase", FilterChainEcg01, 256, 10, 0.85, 1.1},
        {"zero-phase", FilterChainEcg01, 128, 50, 0, 0.01},
        {"zero-phase", FilterChainEcg01, 128, 60, 0, 0.01},
        {"zero-phase", FilterChainEcg01, 128, 10, 0.85, 1.1},
    };
    for (const auto& c : cases) {
        const double gain = Gain(c.chain, c.rate, c.frequency);
        EXPECT_GE(gain, c.minGain) << c.name << " " << c.rate << "/s " << c.frequency << " Hz";
        EXPECT_LE(gain, c.maxGain) << c.name << " " << c.rate << "/s " << c.frequency << " Hz";
    }
}

// The lag (in samples) at which the output best matches the input.
int LagOf(const std::function<void(std::span<std::int16_t>, int)>& chain, int rate,
          double frequency) {
    const auto in = Sine(frequency, rate, 20, 4000);
    auto out = in;
    chain(out, rate);
    int best = 0;
    double bestSum = -1e300;
    for (int lag = -40; lag <= 40; ++lag) {
        double sum = 0;
        for (std::size_t i = 5 * rate; i < in.size() - 5 * rate; ++i)
            sum += static_cast<double>(in[i]) * out[i + lag];
        if (sum > bestSum) bestSum = sum, best = lag;
    }
    return best;
}

TEST(FilterChains, ZeroPhaseLowCutPassesCancelEachOthersPhase) {
    // The zero-phase chain delays a 2 Hz wave exactly as much as its causal
    // low-pass and notches alone; a single low-cut pass would lead it.
    auto withoutLowCut = [](std::span<std::int16_t> x, int rate) {
        Iirfilter lowPass;
        lowPass.Reset(rate);
        Notchfilter notch60, notch50;
        notch60.Reset(0.99f, 60, rate);
        notch50.Reset(0.99f, 50, rate);
        for (auto& s : x) s = notch50.Step(notch60.Step(lowPass.Step(s)));
    };
    for (int rate : {128, 256}) {
        const int lag = LagOf(withoutLowCut, rate, 2);
        EXPECT_GT(lag, 0) << rate;
        EXPECT_EQ(LagOf(Chain{FilterChainEcg01}, rate, 2), lag) << rate;
    }
}

}  // namespace
}  // namespace halvaro::analysis
