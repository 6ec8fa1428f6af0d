// Conversion of a signal in millivolts to the 256 samples per second every
// foreign recording is analysed at, with libsamplerate's fastest sinc
// converter: its pass band reaches 80 % of the lower Nyquist frequency
// (over 100 Hz from 256 per second) with about 97 dB of stop-band
// rejection, far more than a QRS complex needs. Fed in pieces of any size;
// the output does not depend on how the input is cut.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "util/result.h"

namespace halvaro::analysis {

inline constexpr int kForeignRecordingRate = 256;

class Resampler {
public:
    // `inputRate` in samples per second; at 256 the samples pass unchanged.
    static Result<Resampler> Create(double inputRate);
    Resampler(Resampler&&) noexcept;
    Resampler& operator=(Resampler&&) noexcept;
    ~Resampler();

    // Appends the output for `input` to `out`; `last` flushes the converter.
    Status Push(std::span<const float> input, bool last, std::vector<float>& out);

private:
    Resampler() = default;
    struct State;
    std::unique_ptr<State> state_;
    double ratio_ = 1;
};

}  // namespace halvaro::analysis
