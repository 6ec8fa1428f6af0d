// The checks a settings dialog runs on its fields before anything is sent to
// the monitor, and the date and time it sends. Free of any user-interface
// type, so that the table of cases is tested on its own.
//
// The checks run in a fixed order and the first failure decides the message.
// The first four (something entered at all) apply on both routes; the rest
// (numbers, identifier length, limits) only on the direct route, because the
// dongle route sends neither the limits nor the identifier.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "device/link_state.h"

namespace halvaro::app {

// The text fields the checks look at, as the dialog holds them.
struct SettingsFields {
    std::string identifier;
    std::string tachycardia;
    std::string bradycardia;
    std::string pause;
};

enum class SettingsCheck {
    IdentifierEmpty,
    TachycardiaEmpty,
    BradycardiaEmpty,
    PauseEmpty,
    TachycardiaNotWholeNumber,
    BradycardiaNotWholeNumber,
    PauseNotWholeNumber,
    IdentifierNotEightCharacters,
    PauseAboveFive,
    PauseBelowTwo,
    TachycardiaAbove190,
    BradycardiaBelow30,
    TachycardiaBelowBradycardia,
};

enum class SettingsRoute { Direct, Dongle };

// Bounds of the rhythm limits the monitors accept (inclusive).
inline constexpr int kPauseMin = 2, kPauseMax = 5;
inline constexpr int kTachycardiaMax = 190;
inline constexpr int kBradycardiaMin = 30;
inline constexpr std::size_t kIdentifierLength = 8;

// The first check that fails, or nothing when the fields may be sent.
std::optional<SettingsCheck> FirstFailedSettingsCheck(const SettingsFields& fields,
                                                      SettingsRoute route);

// A whole number other than 0 (an optional sign, then decimal digits, no
// blanks), as the limit fields must hold; nothing otherwise.
std::optional<int> NonZeroWholeNumber(std::string_view text);

// The date and time a settings write sends.
using LocalDateTime = device::CivilTime;
// Either the PC's clock as it is now, or the manual date with the hour and
// minute lists' indexes and second 0.
struct ManualDateTime {
    int year = 2000, month = 1, day = 1;
    int hourIndex = 0, minuteIndex = 0;
};
LocalDateTime SettingsDateTime(bool synchronizeWithPc, const LocalDateTime& pcNow,
                               const ManualDateTime& manual);
using device::ApplyDateTime;

}  // namespace halvaro::app
