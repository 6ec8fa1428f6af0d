// Floating point to sample: truncate toward zero, keep the low 16 bits
// (two's complement), so a value beyond the sample range wraps instead of
// clipping. Every stage of the display chains and of the analysis converts
// through this one function. A value that is not a number (a stage set up
// for a rate of 0) and infinity give 0.
#pragma once

#include <cmath>
#include <cstdint>

namespace halvaro::analysis {

inline std::int16_t TruncateToSample(double value) {
    if (std::isnan(value)) return 0;
    const double whole = std::trunc(value);
    std::int32_t low;
    if (whole > -2147483648.0 && whole < 2147483648.0) {
        low = static_cast<std::int32_t>(whole);
    } else {
        // Far outside any sample range; the remainder keeps the same low
        // 16 bits and is exact. Infinity has none and gives 0.
        const double rest = std::fmod(whole, 65536.0);
        if (std::isnan(rest)) return 0;
        low = static_cast<std::int32_t>(rest);
    }
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(low));
}

// The low 16 bits of an integer, as a signed value.
inline std::int16_t Low16(long long v) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
}

}  // namespace halvaro::analysis
