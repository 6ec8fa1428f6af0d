// Small text helpers shared by the file formats: trimming as the stored
// formats expect it, strict number parsing, and the 8-bit name fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace halvaro {

// Removes leading and trailing blanks and control characters (every byte up
// to and including 0x20), as the configuration and note files are trimmed.
std::string_view Trim(std::string_view text);
// Removes trailing blanks only, as EDF header fields are read.
std::string_view TrimRight(std::string_view text);

// The whole text must be an optionally signed decimal integer that fits.
std::optional<long long> ParseInteger(std::string_view text);
// The whole text must be a decimal floating-point number ("12", "-3.5", "1e3").
std::optional<double> ParseDecimal(std::string_view text);

// Case-insensitive comparison of the letters A to Z only; every other byte
// must match exactly.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);
bool StartsWith(std::string_view text, std::string_view prefix);

// UTF-8 text cut to at most `maxBytes` bytes without splitting a character.
std::string CutUtf8(std::string_view text, std::size_t maxBytes);
// Bytes read from an 8-bit field as UTF-8: valid UTF-8 is kept, anything
// else is taken as Latin-1 and converted.
std::string Utf8FromStoredBytes(std::string_view bytes);
bool IsValidUtf8(std::string_view bytes);

// Bytes from a file or a device made safe to show in a message: printable
// ASCII and well-formed UTF-8 characters stay; control characters (C0, DEL,
// C1) and bytes that are not UTF-8 become \xNN.
std::string PrintableText(std::string_view bytes);

// Two decimal digits with a leading zero ("7" -> "07"); values of 100 and
// more keep all their digits.
std::string TwoDigits(int value);

}  // namespace halvaro
