/*
 * Measures the contrast between 0xRRGGBB colours by turning each channel into linear light,
 * weighting the channels into a luminance and comparing two luminances as a ratio. DarkenedForText
 * scales every channel by the same factor, in 1% steps from the full colour down, until that ratio
 * reaches the wanted minimum.
 */
#include "util/contrast.h"

#include <algorithm>
#include <cmath>

namespace halvaro {

namespace {

double Linear(std::uint32_t channel) {
    const double c = static_cast<double>(channel & 0xFFu) / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

std::uint32_t Scaled(std::uint32_t rgb, double factor) {
    const auto channel = [&](int shift) {
        const double c = static_cast<double>((rgb >> shift) & 0xFFu) * factor;
        return static_cast<std::uint32_t>(std::clamp(std::lround(c), 0L, 255L)) << shift;
    };
    return channel(16) | channel(8) | channel(0);
}

}  // namespace

double RelativeLuminance(std::uint32_t rgb) {
    return 0.2126 * Linear(rgb >> 16) + 0.7152 * Linear(rgb >> 8) + 0.0722 * Linear(rgb);
}

double ContrastRatio(std::uint32_t first, std::uint32_t second) {
    const double a = RelativeLuminance(first), b = RelativeLuminance(second);
    // Adding 0.05 to both keeps the ratio finite for black: white against black gives 1.05 / 0.05
    // = 21.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

std::uint32_t DarkenedForText(std::uint32_t rgb, std::uint32_t background, double minimum) {
    rgb &= 0xFFFFFFu;
    for (int step = 100; step >= 0; --step) {
        const std::uint32_t candidate = Scaled(rgb, step / 100.0);
        if (ContrastRatio(candidate, background) >= minimum) return candidate;
    }
    return 0;
}

}  // namespace halvaro
