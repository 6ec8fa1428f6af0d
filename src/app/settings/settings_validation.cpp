/*
 * Checks the settings fields in a fixed order and reports only the first failure. It also chooses
 * between the PC's time and the manual one.
 */
#include "app/settings/settings_validation.h"

#include <charconv>

namespace halvaro::app {

std::optional<int> NonZeroWholeNumber(std::string_view text) {
    // from_chars takes no plus sign, so a single leading plus is dropped first. "+5" gives 5 and
    // "++5" fails. A leading minus is left for from_chars, so "-3" passes.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return std::nullopt;
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Out of range, trailing characters and 0 all fail alike.
    if (error != std::errc() || end != text.data() + text.size() || value == 0) return std::nullopt;
    return value;
}

std::optional<SettingsCheck> FirstFailedSettingsCheck(const SettingsFields& f,
                                                      SettingsRoute route) {
    using C = SettingsCheck;
    if (f.identifier.empty()) return C::IdentifierEmpty;
    if (f.tachycardia.empty()) return C::TachycardiaEmpty;
    if (f.bradycardia.empty()) return C::BradycardiaEmpty;
    if (f.pause.empty()) return C::PauseEmpty;
    // Over the dongle route only emptiness is checked; the numeric and length checks that follow
    // never run.
    if (route == SettingsRoute::Dongle) return std::nullopt;

    // All three fields must parse before the identifier length is checked, so a bad number is
    // reported ahead of a wrong identifier length.
    const auto tachycardia = NonZeroWholeNumber(f.tachycardia);
    if (!tachycardia) return C::TachycardiaNotWholeNumber;
    const auto bradycardia = NonZeroWholeNumber(f.bradycardia);
    if (!bradycardia) return C::BradycardiaNotWholeNumber;
    const auto pause = NonZeroWholeNumber(f.pause);
    if (!pause) return C::PauseNotWholeNumber;
    if (f.identifier.size() != kIdentifierLength) return C::IdentifierNotEightCharacters;
    if (*pause > kPauseMax) return C::PauseAboveFive;
    if (*pause < kPauseMin) return C::PauseBelowTwo;
    if (*tachycardia > kTachycardiaMax) return C::TachycardiaAbove190;
    if (*bradycardia < kBradycardiaMin) return C::BradycardiaBelow30;
    // Reached only once each limit above has passed; then tachycardia below bradycardia fails.
    if (*tachycardia < *bradycardia) return C::TachycardiaBelowBradycardia;
    return std::nullopt;
}

LocalDateTime SettingsDateTime(bool synchronizeWithPc, const LocalDateTime& pcNow,
                               const ManualDateTime& manual) {
    if (synchronizeWithPc) return pcNow;
    // The hour and minute combo indexes are the hour and minute themselves; seconds are sent as 0.
    return {manual.year, manual.month, manual.day, manual.hourIndex, manual.minuteIndex, 0};
}

}  // namespace halvaro::app
