// One walk over a day folder (<kind>/<yyyymm>/<dd>), shared by every reader
// of the record store: the trees, the findings table and the BP readers.
//
// The walk takes as records the regular files whose names pass
// ParseRecordFileName and that are no larger than a record of the folder's
// kind can be. Every other entry ending in ".edf" (a bad name, a folder, a
// link, a named pipe, a file far too large) is reported as a problem with
// its reason and never read. Hidden entries and files of other kinds (notes)
// are left out silently. On the way it removes the stale temporary files of
// our own writes (see RemoveStaleTemporaries).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/edf.h"
#include "records/record_trailer.h"
#include "util/files.h"

namespace halvaro::records {

// The largest record file of each kind the program writes: the one-signal
// header, the sample bytes (a download takes at most 4 MiB of them, an
// import as many as the header's signed 32-bit byte count allows) and the
// trailer, with room for a second trailer an old file may carry.
inline constexpr std::uint64_t kMaxBpRecordFileBytes =
    kEdfRecordHeaderSize + (std::uint64_t{4} << 20) + 2 * kTrailerSize;
inline constexpr std::uint64_t kMaxEcgRecordFileBytes =
    kEdfRecordHeaderSize + std::uint64_t{0x7FFFFFFF} + 2 * kTrailerSize;
std::uint64_t MaxRecordFileBytes(RecordKind kind);  // Other: the ECG bound

// How a reader opens a record file it found in the store: a regular file
// within the bound of its kind, and no link.
ReadLimits RecordReadLimits(RecordKind kind);

// The largest note the readers take: far beyond anything typed.
inline constexpr std::uint64_t kMaxNoteFileBytes = 1 << 20;

struct DayFolderProblem {
    std::string name;    // the entry as found (raw bytes; escape before printing)
    std::string reason;  // what is wrong with it
};
struct DayFolderListing {
    std::vector<std::string> records;  // sorted by name
    std::vector<DayFolderProblem> problems;
    // Set when the folder is there but cannot be read; a missing folder is
    // simply empty.
    std::optional<std::string> error;
};
DayFolderListing ListDayFolder(const std::filesystem::path& dayFolder, RecordKind kind);

// Whether `name` is a temporary file of one of our record or note rewrites:
// ".hhmmss.edf.XXXXXX", ".hhmmss_N.edf.XXXXXX" or the same with ".cmm".
bool IsRecordTemporaryName(std::string_view name);
// Removes the temporary files of our own pattern in a day folder that no
// write is still making: last changed before this process started (a few
// seconds' grace, so that another running copy of the program is never cut
// short), or more than a minute ago. A write killed midway leaves one
// behind, possibly as large as the record. Returns how many were removed.
int RemoveStaleTemporaries(const std::filesystem::path& dayFolder);

}  // namespace halvaro::records
