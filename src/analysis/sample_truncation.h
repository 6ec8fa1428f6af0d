// Floating point to sample: truncate toward zero, keep the low 16 bits.
// Values beyond the 64-bit range (and NaN) cannot come out of the stable
// filters of the analysis; they give 0 rather than undefined behaviour.
#pragma once

#include <cmath>
#include <cstdint>

namespace halvaro::analysis {

inline std::int16_t TruncateToSample(double v) {
    if (!(std::fabs(v) < 9.0e18)) return 0;
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::int64_t>(v)));
}

// The low 16 bits of an integer, as a signed value.
inline std::int16_t Low16(long long v) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
}

}  // namespace halvaro::analysis
