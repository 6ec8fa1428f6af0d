#pragma once

namespace halvaro::app {

// The software version shown by the splash and the About window.
inline constexpr const char* kSoftwareVersion = "2.20.35";

}  // namespace halvaro::app
