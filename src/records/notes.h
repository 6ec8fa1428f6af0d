// The measurement note beside a record file: the record's path with every
// ".edf" (any case) replaced by ".cmm"; plain text with CR LF line ends.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "util/result.h"

namespace halvaro::records {

std::filesystem::path NotePathOf(const std::filesystem::path& recordPath);

// The note's lines, each followed by CR LF. A missing note is an empty one:
// reading never creates a file; only WriteNote does, when there is text.
// A note that is not a regular file, or larger than any typed note
// (kMaxNoteFileBytes), is an error and stays unread.
Result<std::string> ReadNote(const std::filesystem::path& notePath);

// An empty text writes nothing. Otherwise the file becomes the text trimmed
// of leading and trailing blanks and control characters, with its line
// breaks as CR LF, followed by one line end.
Status WriteNote(const std::filesystem::path& notePath, std::string_view text);

}  // namespace halvaro::records
