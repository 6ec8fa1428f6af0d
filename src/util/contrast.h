// Contrast between two colours as the accessibility guidelines measure it
// (relative luminance, ratio 1 to 21), and a colour darkened until a text
// drawn in it reads on a given background. Colours are 0xRRGGBB.
#pragma once

#include <cstdint>

namespace halvaro {

// The least contrast at which normal-sized text reads.
inline constexpr double kReadableContrast = 4.5;

double RelativeLuminance(std::uint32_t rgb);
double ContrastRatio(std::uint32_t first, std::uint32_t second);

// `rgb` with every channel scaled down by the same factor (the hue and the
// saturation stay) until it reaches `minimum` against `background`; `rgb`
// itself when it already does. Black at worst.
std::uint32_t DarkenedForText(std::uint32_t rgb, std::uint32_t background,
                              double minimum = kReadableContrast);

}  // namespace halvaro
