// The display filter chains: what the strip display and the printout run
// over a copy of a recording before drawing it. The rhythm analysis never
// uses them.
//
//   FilterChainEcg01     zero-phase chain, for "ECG-01" recordings:
//                        low-cut backward then forward, IIR low-pass,
//                        60 Hz notch, 50 Hz notch
//   FilterChainStandard  causal chain, for every other recording:
//                        low-cut; at 256 per second also the FIR low-pass
//                        and the double mains notch, sample by sample
//
// Every stage hands the next one a 16-bit sample: its output is truncated
// toward zero and only the low 16 bits are kept (two's complement), so an
// output beyond the 16-bit range wraps instead of clipping. Feedback uses
// the unrounded outputs. Each chain call starts every stage it uses from
// zero history, so the result depends on nothing filtered before, and the
// stages live on the call's stack, so the chains may run on any thread.
//
// The numbers end up on paper and on screen in exactly this form; keep the
// order of every expression as written (the code is built without
// floating-point contraction).
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "analysis/sample_truncation.h"

namespace halvaro::analysis {

// First-order low-cut (high-pass) stage of the zero-phase chain.
//   K = tan(pi * fc / fs), g = 1 / (1 + K), d = (1 - K) * g
//   y[n] = d * x[n] - d * x[n-1] + g * y[n-1]
// (the feedback is g and the gain d: at 128 per second a single pass has
// its -3 dB point near 0.40 Hz and a high-frequency gain of about 0.971).
class Iirlowcutfilter {
public:
    // `cutoff` comes as single precision: 0.8f is 0.800000011920929.
    void Reset(float cutoff, int rate);
    std::int16_t Step(std::int16_t x);

    double d() const { return d_; }
    double g() const { return g_; }

private:
    double d_ = 0;
    double g_ = 0;
    std::int16_t x1_ = 0;
    double y1_ = 0;
};

// The causal chain's low-cut stage: the same step with its own state.
class Iirlowcutfilterti : public Iirlowcutfilter {};

// Direct-form I IIR low-pass: third order at 256 per second, second order
// at 128, unit gain at 0 Hz and -3 dB near 22 Hz. Any other rate has all
// coefficients 0, so every output is 0.
class Iirfilter {
public:
    struct Coefficients {
        std::array<double, 4> b;  // b0..b3
        std::array<double, 4> a;  // a[1]..a[3]; a[0] unused
    };
    static Coefficients CoefficientsFor(int rate);

    void Reset(int rate);
    std::int16_t Step(std::int16_t x);

private:
    Coefficients c_{};
    std::array<std::int16_t, 4> x_{};  // x_[k] = x[n-k], k = 1..3
    std::array<double, 4> y_{};        // y_[k] = y[n-k], k = 1..3
};

// Second-order mains notch with poles at radius r:
//   y[n] = x[n] + q x[n-1] + x[n-2] - q r y[n-1] - r r y[n-2],
//   q = -2 cos(2 pi f0 / fs), r = 0.99 in single precision.
class Notchfilter {
public:
    void Reset(float r, double notchFrequency, int rate);
    std::int16_t Step(std::int16_t x);

private:
    double q_ = 0;
    double qr_ = 0;
    double rr_ = 0;
    std::int16_t x1_ = 0, x2_ = 0;
    double y1_ = 0, y2_ = 0;
};

// 30-tap linear-phase FIR low-pass for 256 per second: -3 dB near 29.5 Hz,
// about 65 dB down at 50 and 60 Hz, gain 0.99944 at 0 Hz.
class Firfilterti {
public:
    static constexpr std::size_t kTaps = 30;
    static const std::array<double, kTaps> kCoefficients;

    void Reset();
    std::int16_t Step(std::int16_t x);

private:
    std::array<std::int16_t, kTaps> x_{};  // x_[k] = x[n-k], k = 1..29
};

// Two notch sections in series, 50 Hz then 60 Hz, all in single precision,
// designed for one fixed rate.
class Powernotchfilteringti {
public:
    void Reset(int designRate);
    std::int16_t Step(std::int16_t x);

private:
    struct Section {
        float q = 0, d = 0;
        float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    };
    std::array<Section, 2> sections_{};
};

// The chains filter `samples` in place; the buffer is the whole recording
// (or page) being shown. A rate other than 128 or 256 leaves the
// zero-phase chain's output flat and the causal chain at the low-cut stage.
void FilterChainEcg01(std::span<std::int16_t> samples, int rate);
void FilterChainStandard(std::span<std::int16_t> samples, int rate);

// The same with a count and a 16-bit rate; a count of 0 or less leaves the
// buffer untouched.
void FilterChainEcg01(std::int16_t* samples, std::int32_t count, std::int16_t rate);
void FilterChainStandard(std::int16_t* samples, std::int32_t count, std::int16_t rate);

}  // namespace halvaro::analysis
