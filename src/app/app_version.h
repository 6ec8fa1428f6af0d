#pragma once

namespace halvaro::app {

// The software version shown by the splash and the About window.
inline constexpr const char* kSoftwareVersion = "2.20.35";

// What the About window says of the program's origin and terms.
inline constexpr const char* kCopyright = "\u00A9 2026 The Halvaro developers";
inline constexpr const char* kLicence = "GPL-3.0-or-later";
// The program has no public home page yet, so the About window names none
// rather than showing an address that leads nowhere.

}  // namespace halvaro::app
