// The record trees of the data list, as plain data: what a user's kind
// folder ("ECG" or "BPM") holds, level by level, with the texts and pictures
// of the items, and the file operations behind the trees (pruning empty
// folders, deleting records with their notes).
//
//   level   folder entry          item text    picture
//   month   201703/  (6 chars)    "2017 / 03"  "folderClose"
//   day     09/      (2 chars)    "09"         "folderClose"
//   record  101530.edf            "10:15:30"   chosen from the record trailer
//           101530_2.edf          "10:15:30 (2)"  a second record of that second
//
// Only real folders count as folders: symbolic links and hidden folders
// (names starting with ".") are left out, as are folders whose names have
// another length; they do not disturb their siblings. Records are the
// entries a day folder's listing takes (records/day_folder.h): regular
// files named by ParseRecordFileName; every other ".edf" entry is listed
// among the tree's problems, never as a record. Items are sorted by name at
// every level, which for these names is oldest first.
#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records/record_trailer.h"

namespace halvaro::records {

inline constexpr std::size_t kMonthFolderNameLength = 6;  // yyyymm
inline constexpr std::size_t kDayFolderNameLength = 2;    // dd

// Pictures of the tree items, by name.
inline constexpr std::string_view kFolderPicture = "folderClose";
inline constexpr std::string_view kRecordPicture = "docGrey";
inline constexpr std::string_view kRecordWithFindingPicture = "docActive";
inline constexpr std::string_view kBpErrorPicture = "bpError";

// "201703" -> "2017 / 03".
std::string MonthItemText(std::string_view monthFolder);
// "101530.edf" (or "101530") -> "10:15:30"; "101530_2.edf" -> "10:15:30 (2)".
std::string RecordItemText(std::string_view fileName);

// The picture of a record item, from its trailer; empty for none.
//  - A blood-pressure measurement (model not "ECG...", record type 39) shows
//    its WHO class (0 read as 1): "bpOptimal", "bpNormal", "bpHighNormal",
//    "bpGrade1", "bpGrade2", "bpGrade3"; classes 7 and 8 show "docGrey" and
//    "docActive", higher classes no picture. A measurement the monitor
//    flagged as failed (byte 62) shows "bpError" whatever its class, so a
//    failed reading never looks healthy.
//  - Any other record shows "docActive" when it has a finding (bytes 50, 52,
//    53, 56 or 57 equal to 1, or heart rate 47 above the upper limit 48 or
//    below the lower limit 49) and its status byte 30 is 0; else "docGrey".
std::string_view RecordPictureOf(const RecordTrailer& trailer);

struct RecordItem {
    std::string fileName;  // "101530.edf"
    std::string text;      // "10:15:30", also the item's data
    std::string_view picture;
    bool trailerRead = true;  // false: the file is shorter than a trailer or unreadable
};
struct DayItem {
    std::string folderName;  // "09", also the item's text
    std::vector<RecordItem> records;
};
struct MonthItem {
    std::string folderName;  // "201703"
    std::string text;        // "2017 / 03"
    std::vector<DayItem> days;
};
// Something below a kind folder that was left out, and why.
struct TreeProblem {
    std::filesystem::path path;  // below the kind folder: <yyyymm>/<dd>[/<name>]
    std::string reason;
};
struct RecordTree {
    std::vector<MonthItem> months;
    std::vector<TreeProblem> problems;
    std::size_t recordCount() const;
};

// Removes every empty folder below `folder` (deepest first); `folder`
// itself stays. A folder that is not empty, or cannot be removed, stays.
// Nothing is touched unless `folder` lies inside `dataFolder`.
void PruneEmptyFolders(const std::filesystem::path& folder,
                       const std::filesystem::path& dataFolder);

// The months, days and records below a kind folder; a missing or unreadable
// folder gives an empty tree. Each record's trailer is read for its picture;
// a record whose trailer cannot be read is listed with "docGrey". Stale
// temporary files of an interrupted write are removed from the day folders
// on the way (RemoveStaleTemporaries); none is ever listed. `kind` bounds
// the size of a record file.
RecordTree ScanRecordFolder(const std::filesystem::path& kindFolder,
                            RecordKind kind = RecordKind::Ecg);

// A record by its place below the kind folder.
struct RecordRef {
    std::string monthFolder;  // "201703"
    std::string dayFolder;    // "09"
    std::string fileName;     // "101530.edf"
    friend bool operator==(const RecordRef&, const RecordRef&) = default;
};
std::filesystem::path RecordPathOf(const std::filesystem::path& kindFolder, const RecordRef& ref);

// The note beside a record file: ".edf" replaced by ".cmm" in the file's
// name only, so that a folder whose name holds ".edf" (a user called
// "Jo.edf Smith") never sends the note elsewhere.
std::filesystem::path NoteBesideRecord(const std::filesystem::path& recordPath);

struct DeletionFailure {
    std::filesystem::path path;
    std::string message;
};
// Deletes each record file and its note when there is one, then removes its
// day folder and month folder when they are left empty. A file that is
// already gone is no error; every other failure is reported and the rest
// goes on.
std::vector<DeletionFailure> DeleteRecords(const std::filesystem::path& kindFolder,
                                           std::span<const RecordRef> records);

}  // namespace halvaro::records
