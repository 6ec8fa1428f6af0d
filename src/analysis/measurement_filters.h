// The three measurement filters of the beat measurement, direct-form-I IIR
// filters in double precision. Each keeps its last three inputs (16-bit)
// and its last three outputs (double, unrounded); the output handed on is
// truncated toward zero to 16 bits.
//
//   k = 0  high-pass, -3 dB near 0.5 Hz, gain 0.964 above   (order 1)
//   k = 1  low-pass, -3 dB near 25.7 Hz                       (order 3)
//   k = 2  slow-wave filter: peak near 0.8 Hz, zero at 3.2 Hz, gain 0.1
//          above 10 Hz                                        (order 2)
#pragma once

#include <array>
#include <cstdint>

namespace halvaro::analysis {

class MeasurementFilters {
public:
    static constexpr int kCount = 3;

    void Reset();

    // y[n] = b0 x[n] + sum over k = 1..order of (b_k x[n-k] - a_k y[n-k]).
    // A filter number outside 0..2 passes the sample through.
    std::int16_t MeasurementFilter(int k, std::int16_t x);

private:
    struct State {
        std::array<std::int16_t, 3> x{};  // x[n-1], x[n-2], x[n-3]
        std::array<double, 3> y{};        // y[n-1], y[n-2], y[n-3]
    };
    std::array<State, kCount> state_{};
};

}  // namespace halvaro::analysis
