/*
 * Every line this program writes passes through these writers. PrintLine runs the text through
 * PrintableText, and PrintLines splits laid-out text into lines for it. PrintTable escapes each
 * cell before CsvText or AlignedText lays the table out. PrintResult either dumps the JSON value
 * and then escapes the controls the JSON writer leaves raw, or walks the same value into indented
 * "key: value" lines.
 */
#include "cli/output.h"

#include <fmt/format.h>

#include <iostream>

#include "util/text.h"

namespace halvaro::cli {

namespace {

// Strings are shown without JSON quotes and null as "-". Numbers and booleans keep their JSON
// spelling, such as 3.5 or true.
std::string Scalar(const nlohmann::ordered_json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_null()) return "-";
    return v.dump();
}

// The key column width counts only keys with plain values, so those values line up at width + 2.
// For keys "id" and "height" the width is 6, and "id:" is padded to 8 characters. Objects nest two
// spaces deeper. An array is treated as an array of objects when its first element is an object,
// and then each element becomes a numbered block "key 0:", "key 1:". Any other array is joined on
// one line with spaces.
void PrintKeyValues(std::ostream& out, const nlohmann::ordered_json& value, int indent) {
    const std::string pad(static_cast<std::size_t>(indent), ' ');
    std::size_t width = 0;
    for (const auto& [key, v] : value.items())
        if (!v.is_structured()) width = std::max(width, TerminalText(key).size());
    for (const auto& [key, v] : value.items()) {
        const std::string safeKey = TerminalText(key);
        if (v.is_object()) {
            PrintLine(out, pad + safeKey + ":");
            PrintKeyValues(out, v, indent + 2);
        } else if (v.is_array() && !v.empty() && v.front().is_object()) {
            for (std::size_t i = 0; i < v.size(); ++i) {
                PrintLine(out, pad + safeKey + " " + std::to_string(i) + ":");
                PrintKeyValues(out, v[i], indent + 2);
            }
        } else if (v.is_array()) {
            std::string joined;
            for (const auto& e : v) joined += (joined.empty() ? "" : " ") + Scalar(e);
            PrintLine(out, pad + fmt::format("{:<{}}", safeKey + ":", width + 2) + joined);
        } else {
            PrintLine(out, pad + fmt::format("{:<{}}", safeKey + ":", width + 2) + Scalar(v));
        }
    }
}

// The JSON writer escapes C0 controls and replaces bytes that are not
// UTF-8; DEL and the C1 controls (U+0080..U+009F) it leaves raw. They can
// only stand inside strings, where \u escapes keep the JSON valid.
std::string EscapeRemainingControls(std::string_view json) {
    std::string out;
    out.reserve(json.size());
    for (std::size_t i = 0; i < json.size(); ++i) {
        const auto c = static_cast<unsigned char>(json[i]);
        const auto next = i + 1 < json.size() ? static_cast<unsigned char>(json[i + 1]) : 0;
        if (c == 0x7F) {
            out += "\\u007f";
        } else if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {
            out += fmt::format("\\u{:04x}", next);
            ++i;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace

std::string TerminalText(std::string_view text) {
    return PrintableText(text);
}

void PrintLine(std::ostream& out, std::string_view line) {
    out << PrintableText(line) << '\n';
}

// "a\nb\n" prints two lines, "a\n\nb" prints three with an empty middle one, and empty text prints
// nothing.
void PrintLines(std::ostream& out, std::string_view text) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        PrintLine(out, text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

// Cells are escaped before quoting and measuring, so column widths count the escaped text, such as
// four characters for one ESC byte.
void PrintTable(std::ostream& out, const TextTable& table, bool csv) {
    TextTable safe;
    safe.header.reserve(table.header.size());
    for (const std::string& cell : table.header) safe.header.push_back(TerminalText(cell));
    safe.rows.reserve(table.rows.size());
    for (const auto& row : table.rows) {
        std::vector<std::string>& cells = safe.rows.emplace_back();
        cells.reserve(row.size());
        for (const std::string& cell : row) cells.push_back(TerminalText(cell));
    }
    PrintLines(out, csv ? CsvText(safe) : AlignedText(safe));
}

// The replace handler writes invalid UTF-8 as the replacement character instead of throwing. With
// ensure_ascii off, valid UTF-8 stays unescaped.
void PrintResult(std::ostream& out, const nlohmann::ordered_json& value, bool asJson) {
    if (asJson)
        out << EscapeRemainingControls(
                   value.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace))
            << '\n';
    else
        PrintKeyValues(out, value, 0);
}

void PrintError(std::string_view message) {
    PrintLine(std::cerr, message);
}

// Each byte becomes two lowercase hex digits with no separator, so {0x0A, 0xFF} gives "0aff".
std::string HexBytes(const unsigned char* data, std::size_t size) {
    std::string s;
    s.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) s += fmt::format("{:02x}", data[i]);
    return s;
}

}  // namespace halvaro::cli
