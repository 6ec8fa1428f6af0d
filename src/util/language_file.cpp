/*
 * Parses and writes language tables. ParseLanguageFile walks the content line by line: it checks
 * each line's encoding, splits at the first "=", looks the key up among the known keys and decodes
 * the text with Unescape. It collects every problem rather than stopping at the first.
 * EscapeLanguageText writes the form that Unescape turns back into the same text, and
 * DescribeProblem turns one collected problem into a message.
 */
#include "util/language_file.h"

#include <unordered_set>

namespace halvaro {

namespace {

// Checks each lead byte and the number of continuation bytes after it. Leads 80 to C1 and leads
// above F4 are refused, and so is a sequence cut off by the end of the line.
bool IsValidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        int extra = 0;
        if (c < 0x80)
            extra = 0;
        else if ((c & 0xE0) == 0xC0 && c >= 0xC2)
            extra = 1;
        else if ((c & 0xF0) == 0xE0)
            extra = 2;
        else if ((c & 0xF8) == 0xF0 && c <= 0xF4)
            extra = 3;
        else
            return false;
        // The sequence's last byte sits at i + extra, so that index must be below the size: a lone
        // E2 at the end of the line fails here.
        if (i + static_cast<std::size_t>(extra) >= s.size()) return false;
        for (int k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0xC0) != 0x80)
                return false;
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

// Undoes the escapes; false when the text holds one that is not known (the
// backslash is then kept as it stands).
bool Unescape(std::string_view raw, std::string& out) {
    bool ok = true;
    out.clear();
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\\') {
            out += raw[i];
            continue;
        }
        const char next = i + 1 < raw.size() ? raw[i + 1] : '\0';
        switch (next) {
            case 's':
                out += ' ';
                break;
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case '\\':
                out += '\\';
                break;
            // An unknown escape such as "\q" keeps its backslash and does not skip the next
            // character, so the next pass copies that character. A backslash that ends the text
            // comes here too, since next is then NUL.
            default:
                ok = false;
                out += '\\';
                continue;
        }
        ++i;
    }
    return ok;
}

}  // namespace

std::string DescribeProblem(const LanguageFileProblem& p) {
    const std::string where = p.line > 0 ? "line " + std::to_string(p.line) + ": " : "";
    switch (p.kind) {
        case LanguageFileProblem::Kind::MalformedLine:
            return where + "not a Key=Text line";
        case LanguageFileProblem::Kind::UnknownKey:
            return where + "unknown key " + p.key;
        case LanguageFileProblem::Kind::DuplicateKey:
            return where + "second text for " + p.key;
        case LanguageFileProblem::Kind::BadEscape:
            return where + "unknown escape in " + p.key;
        case LanguageFileProblem::Kind::BadEncoding:
            return where + "not UTF-8";
        case LanguageFileProblem::Kind::MissingKey:
            return "missing key " + p.key;
    }
    return where + "problem";
}

LanguageFile ParseLanguageFile(std::string_view content,
                               std::span<const std::string_view> knownKeys) {
    const std::unordered_set<std::string_view> known(knownKeys.begin(), knownKeys.end());
    LanguageFile table;
    // A UTF-8 byte order mark is dropped so that the first key still matches.
    if (content.starts_with("\xEF\xBB\xBF")) content.remove_prefix(3);
    // Blank and comment lines are counted too, so the reported numbers match the lines of the
    // file.
    int lineNumber = 0;
    while (!content.empty()) {
        ++lineNumber;
        const std::size_t end = content.find('\n');
        std::string_view line = content.substr(0, end);
        // The last line may have no line end; a final "\n" ends the loop without adding an empty
        // line.
        content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        // "#" counts only in the first column; an indented one is read as a key line and reported.
        if (line.find_first_not_of(" \t") == std::string_view::npos || line.starts_with('#'))
            continue;
        if (!IsValidUtf8(line)) {
            table.problems.push_back({LanguageFileProblem::Kind::BadEncoding, lineNumber, {}});
            continue;
        }
        const std::size_t equals = line.find('=');
        // Blanks before the "=" are trimmed from the key, but blanks before the key are kept, so "
        // Title=x" is reported as an unknown key.
        std::string_view key = line.substr(0, equals);
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.remove_suffix(1);
        if (equals == std::string_view::npos || key.empty()) {
            table.problems.push_back({LanguageFileProblem::Kind::MalformedLine, lineNumber, {}});
            continue;
        }
        if (!known.contains(key)) {
            table.problems.push_back(
                {LanguageFileProblem::Kind::UnknownKey, lineNumber, std::string(key)});
            continue;
        }
        std::string text;
        // A text with a bad escape is still stored, with its backslash kept, after the problem is
        // noted.
        if (!Unescape(line.substr(equals + 1), text))
            table.problems.push_back(
                {LanguageFileProblem::Kind::BadEscape, lineNumber, std::string(key)});
        // emplace leaves an existing entry alone, so the first text of a key wins and each later
        // one adds a DuplicateKey problem.
        if (!table.texts.emplace(std::string(key), std::move(text)).second)
            table.problems.push_back(
                {LanguageFileProblem::Kind::DuplicateKey, lineNumber, std::string(key)});
    }
    // Known keys that got no text are reported after all line problems, in the order of knownKeys.
    for (const std::string_view key : knownKeys)
        if (!table.texts.contains(std::string(key)))
            table.problems.push_back({LanguageFileProblem::Kind::MissingKey, 0, std::string(key)});
    return table;
}

std::string EscapeLanguageText(std::string_view text) {
    std::string out;
    // first and last bound the inner text, and blanks outside it become "\s": "  a b " becomes
    // "\s\sa b\s". For an all-blank text first is npos, so every blank is escaped.
    const std::size_t first = text.find_first_not_of(' ');
    const std::size_t last = text.find_last_not_of(' ');
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool edgeBlank =
            c == ' ' && (first == std::string_view::npos || i < first || i > last);
        if (edgeBlank)
            out += "\\s";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\\')
            out += "\\\\";
        else
            out += c;
    }
    return out;
}

}  // namespace halvaro
