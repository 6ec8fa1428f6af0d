// The measurement note beside a record file: the record's path with every
// ".edf" (any case) replaced by ".cmm"; plain text with CR LF line ends.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "util/result.h"

namespace halvaro::records {

std::filesystem::path NotePathOf(const std::filesystem::path& recordPath);

// Creates the note file empty when there is none, then returns its lines,
// each followed by CR LF; an empty file gives the empty text.
Result<std::string> ReadNote(const std::filesystem::path& notePath);

// An empty text writes nothing. Otherwise the file becomes the text trimmed
// of leading and trailing blanks and control characters, with its line
// breaks as CR LF, followed by one line end.
Status WriteNote(const std::filesystem::path& notePath, std::string_view text);

}  // namespace halvaro::records
