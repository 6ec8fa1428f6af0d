// A table of texts with a header row, written as CSV for spreadsheets or
// as aligned columns for a terminal.
#pragma once

#include <string>
#include <vector>

namespace halvaro {

struct TextTable {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
};

// RFC 4180 fields: a field holding a comma, a quote, a line break or
// leading or trailing blanks is quoted, quotes doubled. Lines end in "\n".
std::string CsvText(const TextTable& table);
// Columns separated by two blanks, each as wide as its widest cell
// (counted in UTF-8 characters).
std::string AlignedText(const TextTable& table);

// Free text for a table cell: line breaks and tabs become blanks, and a
// text a spreadsheet would take for a formula (=, +, -, @ first) gets a
// leading apostrophe.
std::string PlainCellText(std::string_view text);

}  // namespace halvaro
