/*
 * Maps a record path to its note path and reads and writes the note text, with every line end made
 * CR LF both ways. ReadNote takes a missing note as an empty text, and WriteNote replaces the
 * whole file through WriteFileAtomically.
 */
#include "records/notes.h"

#include "records/day_folder.h"
#include "util/files.h"
#include "util/text.h"

namespace halvaro::records {

std::filesystem::path NotePathOf(const std::filesystem::path& recordPath) {
    std::string s = recordPath.string();
    // The whole path is scanned, so an ".edf" in a folder name is replaced too. Stepping past the
    // four replaced characters keeps the scan moving forward, e.g. "101530.EDF" becomes
    // "101530.cmm".
    for (std::size_t i = 0; i + 4 <= s.size();) {
        if (EqualsIgnoringAsciiCase(std::string_view(s).substr(i, 4), ".edf")) {
            s.replace(i, 4, ".cmm");
            i += 4;
        } else {
            ++i;
        }
    }
    return s;
}

Result<std::string> ReadNote(const std::filesystem::path& notePath) {
    auto content = ReadTextFile(notePath, {.maxBytes = kMaxNoteFileBytes, .followLinks = false});
    // Only a missing file counts as empty; every other read error is passed on.
    if (!content && content.error().code == ErrorCode::FileMissing) return std::string();
    if (!content) return content.error();
    std::string out;
    std::string_view rest = *content;
    while (!rest.empty()) {
        const std::size_t lf = rest.find('\n');
        std::string_view line = rest.substr(0, lf);
        // A lone LF and a CR LF both end a line, and the last line gets CR LF even without one in
        // the file, so "a\nb" reads as "a\r\nb\r\n".
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        out += line;
        out += "\r\n";
        if (lf == std::string_view::npos) break;
        rest.remove_prefix(lf + 1);
    }
    return out;
}

Status WriteNote(const std::filesystem::path& notePath, std::string_view text) {
    // The empty check comes before trimming, so a text of only blanks writes a single line end.
    if (text.empty()) return Ok();
    const std::string_view trimmed = Trim(text);
    std::string out;
    out.reserve(trimmed.size() + 2);
    for (std::size_t i = 0; i < trimmed.size(); ++i) {
        const char c = trimmed[i];
        if (c == '\r') {
            // A CR LF pair, a lone CR and a lone LF each become one CR LF.
            if (i + 1 < trimmed.size() && trimmed[i + 1] == '\n') ++i;
            out += "\r\n";
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out.push_back(c);
        }
    }
    out += "\r\n";
    return WriteFileAtomically(notePath, out);
}

}  // namespace halvaro::records
