// Language tables as stored: UTF-8 text, one "Key=Text" per line. Blank
// lines and lines starting with "#" are comments. The text is everything
// after the first "=", taken as it stands except for four escapes: "\s" a
// blank (so that leading and trailing blanks survive editors), "\n" a line
// end, "\t" a tab and "\\" a backslash.
//
// Reading a table reports every line it could not use and every key it
// lacks, so that a translator sees all problems of a table at once.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace halvaro {

struct LanguageFileProblem {
    enum class Kind { MalformedLine, UnknownKey, DuplicateKey, BadEscape, BadEncoding, MissingKey };
    Kind kind;
    int line = 0;     // 1-based; 0 for a missing key
    std::string key;  // empty for a malformed line
};
std::string DescribeProblem(const LanguageFileProblem& problem);

struct LanguageFile {
    std::unordered_map<std::string, std::string> texts;  // key -> UTF-8 text
    std::vector<LanguageFileProblem> problems;
};

// Reads `content` against the keys the program knows. Unknown keys are
// reported and left out; a duplicate key keeps its first text.
LanguageFile ParseLanguageFile(std::string_view content,
                               std::span<const std::string_view> knownKeys);

// The table form of a text: blanks at either end, line ends, tabs and
// backslashes escaped.
std::string EscapeLanguageText(std::string_view text);

}  // namespace halvaro
