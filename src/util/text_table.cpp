/*
 * Renders a TextTable in one of two ways: as CSV, quoting each field through CsvField, or as
 * blank-padded columns. For the columns, AlignedText measures the widths over the header and every
 * row before writing any line. PlainCellText prepares free text before it goes into a cell.
 */
#include "util/text_table.h"

#include <algorithm>

#include "util/text.h"

namespace halvaro {

namespace {

std::string CsvField(const std::string& field) {
    const bool quote = field.find_first_of(",\"\r\n") != std::string::npos ||
                       (!field.empty() && (field.front() == ' ' || field.back() == ' '));
    if (!quote) return field;
    std::string q = "\"";
    // Each quote is doubled inside the quotes: a"b becomes "a""b".
    for (const char c : field) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}

void CsvLine(std::string& out, const std::vector<std::string>& cells) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) out += ',';
        out += CsvField(cells[i]);
    }
    out += '\n';
}

// Counts the bytes that are not continuation bytes (10xxxxxx), which for UTF-8 text is the number
// of characters, so "é" counts as one.
std::size_t Characters(const std::string& s) {
    return static_cast<std::size_t>(
        std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

}  // namespace

std::string CsvText(const TextTable& table) {
    std::string out;
    CsvLine(out, table.header);
    for (const auto& row : table.rows) CsvLine(out, row);
    return out;
}

std::string AlignedText(const TextTable& table) {
    std::vector<std::size_t> widths(table.header.size(), 0);
    const auto measure = [&](const std::vector<std::string>& cells) {
        // Widths cover only the header's columns; cells beyond them are not measured.
        for (std::size_t i = 0; i < cells.size() && i < widths.size(); ++i)
            widths[i] = std::max(widths[i], Characters(cells[i]));
    };
    measure(table.header);
    for (const auto& row : table.rows) measure(row);
    std::string out;
    const auto line = [&](const std::vector<std::string>& cells) {
        std::string text;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            text += cells[i];
            if (i + 1 < cells.size())
                text += std::string(widths[i] - Characters(cells[i]) + 2, ' ');
        }
        // Removes the blanks that empty cells leave at the end of a row.
        out += std::string(TrimRight(text)) + "\n";
    };
    line(table.header);
    for (const auto& row : table.rows) line(row);
    return out;
}

std::string PlainCellText(std::string_view text) {
    std::string out(Trim(text));
    for (char& c : out)
        if (c == '\r' || c == '\n' || c == '\t') c = ' ';
    // Runs of blanks left by line ends become one.
    out.erase(
        std::unique(out.begin(), out.end(), [](char a, char b) { return a == ' ' && b == ' '; }),
        out.end());
    // A negative number is caught too: "-5" is written as "'-5".
    if (!out.empty() &&
        (out.front() == '=' || out.front() == '+' || out.front() == '-' || out.front() == '@'))
        out.insert(out.begin(), '\'');
    return out;
}

}  // namespace halvaro
