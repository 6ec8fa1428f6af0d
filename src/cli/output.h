// Printing a command's result either as JSON or as aligned "key: value"
// text built from the same JSON value, so both forms always agree.
#pragma once

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <string_view>

namespace halvaro::cli {

// Text output escapes what a terminal would act on (see TerminalText);
// JSON output is escaped by the JSON writer.
void PrintResult(std::ostream& out, const nlohmann::ordered_json& value, bool asJson);

// Text safe to print on a terminal: printable ASCII and well-formed UTF-8
// characters stay as they are; control characters (C0, DEL, C1) and bytes
// that are not UTF-8 become \xNN, so a file's header or a device's answer
// can never move the cursor, clear the screen or retitle the window.
std::string TerminalText(std::string_view text);
// One line on the error output, as TerminalText.
void PrintError(std::string_view message);

std::string HexBytes(const unsigned char* data, std::size_t size);

}  // namespace halvaro::cli
