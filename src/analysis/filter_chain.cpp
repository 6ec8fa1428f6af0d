/*
 * Implements the display filter stages and the two chains that run them over a sample buffer in
 * place. Each stage class holds its own coefficients and history. Reset sets the coefficients and
 * zeroes the history, and Step takes one 16-bit sample, feeds back the unrounded output and
 * returns it truncated. The chain functions build their stages on the stack, reset them, then run
 * whole passes over the span in a fixed order, so each call starts from zero history.
 */
#include "analysis/filter_chain.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace halvaro::analysis {

namespace {

// Cutoff given to the low-cut stage in both chains; it reaches Reset in single precision.
constexpr float kLowCutFrequency = 0.8f;  // Hz
constexpr float kNotchRadius = 0.99f;
// The double mains notch is built for this rate, and FilterChainStandard runs that stage only when
// the recording's rate equals it.
constexpr int kPowerNotchDesignRate = 256;

}  // namespace

// --- low-cut --------------------------------------------------------------

void Iirlowcutfilter::Reset(float cutoff, int rate) {
    // Example at 128 per second: k ≈ 0.019638, so g ≈ 0.98074 and d ≈ 0.96148; an input
    // alternating +1 and -1 then comes out scaled by 2d / (1 + g) ≈ 0.971.
    const double k = std::tan(std::numbers::pi * static_cast<double>(cutoff) / rate);
    g_ = 1.0 / (1.0 + k);
    d_ = (1.0 - k) * g_;
    x1_ = 0;
    y1_ = 0;
}

std::int16_t Iirlowcutfilter::Step(std::int16_t x) {
    // d multiplies the difference x - x1, so a constant input gives 0 after the first step and the
    // output then decays as g * y1 with g below 1.
    const double y = d_ * x - d_ * x1_ + g_ * y1_;
    x1_ = x;
    y1_ = y;
    return TruncateToSample(y);
}

// --- IIR low-pass ---------------------------------------------------------

Iirfilter::Coefficients Iirfilter::CoefficientsFor(int rate) {
    // Only 256 and 128 have coefficients; at 128 the b[3] and a[3] entries are 0, so the stage is
    // second order.
    if (rate == 256)
        return {{0.012265935276236, 0.036797805828708, 0.036797805828708, 0.012265935276236},
                {0.0, -1.931160555767073, 1.364099493131264, -0.334811455154304}};
    if (rate == 128)
        return {{0.162786151578641, 0.325572303157282, 0.162786151578641, 0.0},
                {0.0, -0.580676405165314, 0.231821011479878, 0.0}};
    return {};
}

void Iirfilter::Reset(int rate) {
    // Coefficients are chosen only here, so a change of rate needs a Reset, which also clears both
    // histories.
    c_ = CoefficientsFor(rate);
    x_.fill(0);
    y_.fill(0);
}

std::int16_t Iirfilter::Step(std::int16_t x) {
    double acc = c_.b[0] * x;
    // Taps are summed from k = 3 down to 1, with b before a at each k; another order changes how
    // acc rounds.
    for (int k = 3; k >= 1; --k) {
        acc += c_.b[k] * x_[k];
        acc -= c_.a[k] * y_[k];
    }
    // The histories shift only after the sum, so x_[k] and y_[k] hold x[n-k] and y[n-k] at the
    // next step; slot 0 is never read.
    x_[3] = x_[2];
    x_[2] = x_[1];
    x_[1] = x;
    y_[3] = y_[2];
    y_[2] = y_[1];
    y_[1] = acc;
    return TruncateToSample(acc);
}

// --- single notch ---------------------------------------------------------

void Notchfilter::Reset(float r, double notchFrequency, int rate) {
    const double radius = r;
    // Example: 60 Hz at 256 per second is an angle of 1.4726 rad, cos ≈ 0.098, q ≈ -0.196. The
    // zeros sit on the unit circle at f0 and the poles sit at radius r on the same angle.
    q_ = -2.0 * std::cos(2.0 * std::numbers::pi * notchFrequency / rate);
    qr_ = q_ * radius;
    rr_ = radius * radius;
    x1_ = x2_ = 0;
    y1_ = y2_ = 0;
}

std::int16_t Notchfilter::Step(std::int16_t x) {
    const double y = x + q_ * x1_ + x2_ - qr_ * y1_ - rr_ * y2_;
    x2_ = x1_;
    x1_ = x;
    y2_ = y1_;
    y1_ = y;
    return TruncateToSample(y);
}

// --- FIR low-pass ---------------------------------------------------------

const std::array<double, Firfilterti::kTaps> Firfilterti::kCoefficients = {
    -0.00116099344304976, -0.0024543546278746,  -0.00232456796411217, 0.000946811677722512,
    0.00723612520134899,  0.0121837627573981,   0.00931475823452902,  -0.00543098622324019,
    -0.0271227842812678,  -0.0407433123093635,  -0.0270146604387576,  0.0250272327870547,
    0.107783316257282,    0.194122645227509,    0.249356881738338,    0.249356881738338,
    0.194122645227509,    0.107783316257282,    0.0250272327870547,   -0.0270146604387576,
    -0.0407433123093635,  -0.0271227842812678,  -0.00543098622324019, 0.00931475823452902,
    0.0121837627573981,   0.00723612520134899,  0.000946811677722512, -0.00232456796411217,
    -0.0024543546278746,  -0.00116099344304976,
};

void Firfilterti::Reset() {
    x_.fill(0);
}

std::int16_t Firfilterti::Step(std::int16_t x) {
    // x_[0] is never read: the current sample uses kCoefficients[0], and x[n-1]..x[n-29] sit in
    // x_[1]..x_[29].
    double y = kCoefficients[0] * x;
    for (std::size_t k = kTaps - 1; k >= 1; --k) y += kCoefficients[k] * x_[k];
    // Moves x_[1..28] up one slot and drops x[n-29], then the current sample is stored as x[n-1].
    std::copy_backward(x_.begin() + 1, x_.end() - 1, x_.end());
    x_[1] = x;
    return TruncateToSample(y);
}

// --- double mains notch ---------------------------------------------------

void Powernotchfilteringti::Reset(int designRate) {
    // 6.2831855f is 2π rounded to single, and w * frequencies[s] is also formed in single
    // precision before the cosine.
    const float w = 6.2831855f / static_cast<float>(designRate);
    const float frequencies[2] = {50.0f, 60.0f};
    for (std::size_t s = 0; s < sections_.size(); ++s) {
        Section& section = sections_[s];
        section = Section{};
        // The cosine of a single-precision angle, rounded once to single.
        section.q = -2.0f * static_cast<float>(std::cos(static_cast<double>(w * frequencies[s])));
        // With d = 0.99 q, the d * y1 term in Step is the q r term, and 0.9801 there is r squared.
        section.d = 0.99f * section.q;
    }
}

std::int16_t Powernotchfilteringti::Step(std::int16_t x) {
    float v = x;
    // The 50 Hz section's output is the 60 Hz section's input.
    for (Section& s : sections_) {
        const float y = v + s.q * s.x1 + s.x2 - s.d * s.y1 - 0.9801f * s.y2;
        s.x2 = s.x1;
        s.x1 = v;
        s.y2 = s.y1;
        s.y1 = y;
        v = y;
    }
    return TruncateToSample(v);
}

// --- chains ---------------------------------------------------------------

void FilterChainEcg01(std::span<std::int16_t> samples, int rate) {
    if (samples.empty()) return;
    Iirlowcutfilter lowCut;
    lowCut.Reset(kLowCutFrequency, rate);
    Iirfilter lowPass;
    lowPass.Reset(rate);

    // Low-cut backward, then forward over the backward result: the two
    // passes cancel each other's phase shift. The intermediate buffer is
    // indexed by time, so the forward pass reads it first to last.
    std::vector<std::int16_t> backward(samples.size());
    // i runs from size-1 down to 0; the post-decrement in the test keeps the unsigned index from
    // going below 0.
    for (std::size_t i = samples.size(); i-- > 0;) backward[i] = lowCut.Step(samples[i]);
    // Clears the backward pass's history so the forward pass starts from zero.
    lowCut.Reset(kLowCutFrequency, rate);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = lowCut.Step(backward[i]);

    for (std::int16_t& s : samples) s = lowPass.Step(s);

    Notchfilter notch;
    notch.Reset(kNotchRadius, 60.0, rate);
    for (std::int16_t& s : samples) s = notch.Step(s);
    // Reset retunes the notch and clears the 60 Hz history, so the 50 Hz pass starts fresh over
    // the 60 Hz output.
    notch.Reset(kNotchRadius, 50.0, rate);
    for (std::int16_t& s : samples) s = notch.Step(s);
}

void FilterChainStandard(std::span<std::int16_t> samples, int rate) {
    if (samples.empty()) return;
    Firfilterti fir;
    fir.Reset();
    Powernotchfilteringti mains;
    mains.Reset(kPowerNotchDesignRate);
    Iirlowcutfilterti lowCut;
    lowCut.Reset(kLowCutFrequency, rate);

    // The low-cut covers the whole buffer before the rate check, so the buffer changes at every
    // rate.
    for (std::int16_t& s : samples) s = lowCut.Step(s);
    if (rate != 256) return;
    // The FIR output goes straight into the mains notch, one sample at a time in buffer order.
    for (std::int16_t& s : samples) s = mains.Step(fir.Step(s));
}

void FilterChainEcg01(std::int16_t* samples, std::int32_t count, std::int16_t rate) {
    // The null and sign checks come before the cast to size_t, where a negative count would turn
    // into a huge length.
    if (samples == nullptr || count <= 0) return;
    FilterChainEcg01(std::span(samples, static_cast<std::size_t>(count)), rate);
}

void FilterChainStandard(std::int16_t* samples, std::int32_t count, std::int16_t rate) {
    if (samples == nullptr || count <= 0) return;
    FilterChainStandard(std::span(samples, static_cast<std::size_t>(count)), rate);
}

}  // namespace halvaro::analysis
