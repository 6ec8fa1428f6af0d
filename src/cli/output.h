// Everything halvaro-cli prints goes through the writers here, so that no
// byte from a file, a device or a user name can reach the terminal raw:
// every line is written by PrintLine, which escapes what a terminal would
// act on and keeps the line one line. JSON output is escaped by the JSON
// writer (control characters as \u00XX).
#pragma once

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <string_view>

#include "util/text_table.h"

namespace halvaro::cli {

// Text safe to print on a terminal: printable ASCII and well-formed UTF-8
// characters stay as they are; control characters (C0 including line breaks
// and tabs, DEL, C1) and bytes that are not UTF-8 become \xNN, so a file's
// header or a device's answer can never move the cursor, clear the screen,
// retitle the window or start a line of its own.
std::string TerminalText(std::string_view text);

// The terminal-safe writer: `line` as TerminalText, then one line end.
void PrintLine(std::ostream& out, std::string_view line);
// Text the program laid out in lines (a table, a CSV): each line printed by
// PrintLine; a last line end is not taken as an empty line.
void PrintLines(std::ostream& out, std::string_view text);
// A table as CSV or aligned columns, each cell made terminal-safe before it
// is quoted or measured: a cell never spans two lines.
void PrintTable(std::ostream& out, const TextTable& table, bool csv);

// Printing a command's result either as JSON or as aligned "key: value"
// text built from the same JSON value, so both forms always agree.
void PrintResult(std::ostream& out, const nlohmann::ordered_json& value, bool asJson);

// A message on the error output, one line (as PrintLine).
void PrintError(std::string_view message);

std::string HexBytes(const unsigned char* data, std::size_t size);

}  // namespace halvaro::cli
