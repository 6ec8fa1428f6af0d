/*
 * Runs the three measurement filters one sample at a time, each with its own history in state_,
 * which Reset zeroes.
 */
#include "analysis/measurement_filters.h"

#include "analysis/sample_truncation.h"

namespace halvaro::analysis {

namespace {

struct Coefficients {
    int order;
    std::array<double, 4> b;  // b0..b3
    std::array<double, 3> a;  // a1..a3
};

// Indexed by filter number. A lower-order filter pads its unused b and a entries with 0, and order
// stops the loop before them. Filter 0 has b1 = -b0, so it passes no DC.
constexpr std::array<Coefficients, MeasurementFilters::kCount> kFilters{{
    {1, {0.952079146700925, -0.952079146700925, 0, 0}, {-0.976039573350463, 0, 0}},
    {3,
     {0.103690209084985, 0.23791921371495, 0.23791921371495, 0.103690209084985},
     {-0.830642584280825, 0.665132884375698, -0.151271454495004}},
    {2,
     {0.098072450455525, -0.193730323438736, 0.098072450455525, 0},
     {-1.94802152150729, 0.950730721990568, 0}},
}};

}  // namespace

void MeasurementFilters::Reset() {
    state_ = {};
}

std::int16_t MeasurementFilters::MeasurementFilter(int k, std::int16_t x) {
    // A number out of range returns the sample without touching any state.
    if (k < 0 || k >= kCount) return x;
    const Coefficients& c = kFilters[static_cast<std::size_t>(k)];
    State& s = state_[static_cast<std::size_t>(k)];
    double y = c.b[0] * x;
    for (int i = 1; i <= c.order; ++i) {
        const auto h = static_cast<std::size_t>(i - 1);
        y += c.b[static_cast<std::size_t>(i)] * s.x[h] - c.a[h] * s.y[h];
    }
    // All three history slots shift even when order is lower.
    for (std::size_t i = 2; i > 0; --i) {
        s.x[i] = s.x[i - 1];
        s.y[i] = s.y[i - 1];
    }
    s.x[0] = x;
    s.y[0] = y;
    return TruncateToSample(y);
}

}  // namespace halvaro::analysis
