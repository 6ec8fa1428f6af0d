// The colours of the BP charts: one per day period (dots, bars, legends)
// and one per WHO class (ring and bars).
#pragma once

#include <QColor>

#include <array>

namespace halvaro::bpview {

inline constexpr std::array<QRgb, 4> kPeriodColours = {0xFF50C1EB, 0xFF3165A4, 0xFFDD6237,
                                                       0xFF9C3A2E};
inline constexpr std::array<QRgb, 6> kWhoChartColours = {0xFF7FAE42, 0xFF42A131, 0xFF39862E,
                                                         0xFFE4A945, 0xFFDF691A, 0xFFA61B18};
inline constexpr QRgb kGridColour = 0xFFEAEAEA;
inline constexpr QRgb kAxisColour = 0xFF000000;
inline constexpr QRgb kSeparatorColour = 0xFFC8C8C8;
inline constexpr QRgb kPulseLineColour = 0xFF7F7F7F;
inline constexpr QRgb kCalmTextColour = 0xFF5F6A72;  // 4.5:1 and more on the panels

}  // namespace halvaro::bpview
