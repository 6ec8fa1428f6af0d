/*
 * Builds the month, day and record tree of a kind folder from directory listings and record
 * trailers, and carries out the pruning and deletion behind that tree. ScanRecordFolder lists
 * month folders, then day folders, and hands each day folder to ListDayFolder for its record
 * files. It reads each record's trailer only to choose the record's picture, and it collects
 * listing problems with paths relative to the kind folder. KindOf is the one filter for folders
 * and files in both walks here, so links and dot-names are never entered. DeleteRecords removes
 * all files first and only then tries to drop the folders that have become empty.
 */
#include "records/record_tree.h"

#include <algorithm>
#include <array>
#include <system_error>

#include "records/day_folder.h"
#include "records/notes.h"
#include "records/record_naming.h"
#include "util/files.h"

namespace halvaro::records {

namespace fs = std::filesystem;

namespace {

enum class EntryKind { Folder, File, Other };

// A folder is a real, visible directory; a file is a regular file. Links
// and everything else are neither, and so are "." and ".." (and every
// other name starting with "."), should a listing ever hold them: no walk
// can leave the folder it started in.
EntryKind KindOf(const fs::directory_entry& entry) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.front() == '.') return EntryKind::Other;
    std::error_code ec;
    // symlink_status describes a link itself, not its target, so a link to a folder counts as
    // Other, not Folder; a status error also gives Other.
    const fs::file_status status = entry.symlink_status(ec);
    if (ec) return EntryKind::Other;
    if (fs::is_directory(status)) return EntryKind::Folder;
    if (fs::is_regular_file(status)) return EntryKind::File;
    return EntryKind::Other;
}

// The entries of a folder of one kind, sorted by name; nothing when the
// folder cannot be read.
std::vector<std::string> EntriesOf(const fs::path& folder, EntryKind wanted, std::size_t length) {
    std::vector<std::string> names;
    std::error_code ec;
    // The loop stops at the first error and keeps the names gathered so far; a folder that cannot
    // be opened yields an empty list.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (KindOf(*it) != wanted) continue;
        std::string name = it->path().filename().string();
        // Only names of exactly the wanted length are kept, for example 6 for "201703" and 2 for
        // "09"; a folder named "2017031" is skipped with no problem recorded.
        if (name.size() == length) names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool RemoveIfEmpty(const fs::path& folder) {
    std::error_code ec;
    // Emptiness is checked first, so a folder with anything in it is never passed to remove; any
    // error along the way gives false.
    return fs::is_empty(folder, ec) && !ec && fs::remove(folder, ec) && !ec;
}

}  // namespace

std::string MonthItemText(std::string_view folder) {
    // A name shorter than six characters is returned unchanged; a longer one shows only its first
    // six characters, as "yyyy / mm".
    if (folder.size() < kMonthFolderNameLength) return std::string(folder);
    return std::string(folder.substr(0, 4)) + " / " + std::string(folder.substr(4, 2));
}

std::string RecordItemText(std::string_view name) {
    // For a sequence above 1, this function formats the first six characters again and then
    // appends the sequence, so "101530_2.edf" becomes "10:15:30 (2)".
    if (const auto parsed = ParseRecordFileName(name); parsed && parsed->sequence > 1)
        return RecordItemText(name.substr(0, 6)) + " (" + std::to_string(parsed->sequence) + ")";
    if (name.size() < 6) return std::string(name);
    std::string text;
    text.reserve(8);
    text.append(name.substr(0, 2)).append(":");
    text.append(name.substr(2, 2)).append(":");
    text.append(name.substr(4, 2));
    return text;
}

std::string_view RecordPictureOf(const RecordTrailer& trailer) {
    static constexpr std::array<std::string_view, 8> kByWhoClass = {
        "bpOptimal", "bpNormal", "bpHighNormal", "bpGrade1",
        "bpGrade2",  "bpGrade3", "docGrey",      "docActive"};
    const auto& b = trailer.bytes;
    // This is the same blood-pressure test as RecordTrailer::kind(), so a model starting with
    // "ECG" is never drawn as a blood-pressure reading.
    if (!trailer.isEcgModel() && trailer.recordType() == kRecordTypeBp) {
        if (b[header::kBpErrorFlag] == 1) return kBpErrorPicture;
        const int who = trailer.whoClass();
        // whoClass() is at least 1, so who - 1 is never negative; classes 9 and above return an
        // empty view.
        return who <= static_cast<int>(kByWhoClass.size()) ? kByWhoClass[who - 1]
                                                           : std::string_view();
    }
    // The recorder's result bytes are read directly by offset; for example, heart rate 110 with
    // limits 100 and 60 counts as a finding.
    const bool finding = b[52] == 1 || b[53] == 1 || b[50] == 1 || b[56] == 1 || b[57] == 1 ||
                         b[47] > b[48] || b[47] < b[49];
    return b[header::kEcgStatus] == 0 && finding ? kRecordWithFindingPicture : kRecordPicture;
}

std::size_t RecordTree::recordCount() const {
    std::size_t n = 0;
    for (const MonthItem& m : months)
        for (const DayItem& d : m.days) n += d.records.size();
    return n;
}

namespace {
void PruneBelow(const fs::path& folder) {
    std::error_code ec;
    std::vector<fs::path> subfolders;
    // Subfolders are collected before the recursion starts, so no folder is removed while its
    // parent is still being iterated.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (KindOf(*it) == EntryKind::Folder) subfolders.push_back(it->path());
    for (const fs::path& sub : subfolders) {
        // Each child is emptied first and then removed if it is empty, which gives a deepest-first
        // order.
        PruneBelow(sub);
        RemoveIfEmpty(sub);
    }
}
}  // namespace

void PruneEmptyFolders(const fs::path& folder, const fs::path& dataFolder) {
    // The walk follows no links, so below a folder inside the data folder
    // it stays inside.
    if (IsInsideFolder(folder, dataFolder)) PruneBelow(folder);
}

RecordTree ScanRecordFolder(const fs::path& kindFolder, RecordKind kind) {
    RecordTree tree;
    for (std::string& monthName :
         EntriesOf(kindFolder, EntryKind::Folder, kMonthFolderNameLength)) {
        MonthItem month;
        month.text = MonthItemText(monthName);
        const fs::path monthPath = kindFolder / monthName;
        // The name is moved only after monthPath has been built from it; swapping these lines
        // would join an empty name.
        month.folderName = std::move(monthName);
        for (std::string& dayName : EntriesOf(monthPath, EntryKind::Folder, kDayFolderNameLength)) {
            DayItem day;
            const fs::path dayPath = monthPath / dayName;
            day.folderName = std::move(dayName);
            DayFolderListing listing = ListDayFolder(dayPath, kind);
            const fs::path below = fs::path(month.folderName) / day.folderName;
            // A day-level error is recorded as <month>/<day>, and an entry's problem as
            // <month>/<day>/<name>, both relative to the kind folder.
            if (listing.error) tree.problems.push_back({below, *listing.error});
            for (DayFolderProblem& problem : listing.problems)
                tree.problems.push_back({below / problem.name, std::move(problem.reason)});
            for (std::string& fileName : listing.records) {
                RecordItem record;
                record.text = RecordItemText(fileName);
                auto trailer = ReadRecordTrailer(dayPath / fileName, RecordReadLimits(kind));
                record.trailerRead = trailer.ok();
                // A failed read still lists the record. An all-zero trailer has model "" and type
                // 0, so it goes through the non-BP branch; byte 47 equals bytes 48 and 49 and
                // there is no finding, so the picture is docGrey.
                record.picture = RecordPictureOf(trailer ? *trailer : RecordTrailer{});
                record.fileName = std::move(fileName);
                day.records.push_back(std::move(record));
            }
            month.days.push_back(std::move(day));
        }
        tree.months.push_back(std::move(month));
    }
    return tree;
}

fs::path RecordPathOf(const fs::path& kindFolder, const RecordRef& ref) {
    return kindFolder / ref.monthFolder / ref.dayFolder / ref.fileName;
}

fs::path NoteBesideRecord(const fs::path& recordPath) {
    return recordPath.parent_path() / NotePathOf(recordPath.filename());
}

std::vector<DeletionFailure> DeleteRecords(const fs::path& kindFolder,
                                           std::span<const RecordRef> records) {
    std::vector<DeletionFailure> failures;
    const auto remove = [&failures](const fs::path& path) {
        std::error_code ec;
        fs::remove(path, ec);  // a file that is already gone is no error
        if (ec) failures.push_back({path, ec.message()});
    };
    for (const RecordRef& ref : records) {
        // A name that would leave the day folder is not one of ours.
        if (ref.monthFolder.find('/') != std::string::npos ||
            ref.dayFolder.find('/') != std::string::npos ||
            ref.fileName.find('/') != std::string::npos || ref.monthFolder == ".." ||
            ref.dayFolder == "..") {
            // A refused reference is reported under the path it would have had, and no file is
            // removed for it.
            failures.push_back({RecordPathOf(kindFolder, ref), "not a record name"});
            continue;
        }
        const fs::path path = RecordPathOf(kindFolder, ref);
        remove(path);
        // The note goes through the same lambda, so a record without a note adds no failure.
        remove(NoteBesideRecord(path));
    }
    // Folders are tried only after every file is gone, so a day that held several deleted records
    // can be emptied; a folder that is already removed just gives false.
    for (const RecordRef& ref : records) {
        const fs::path month = kindFolder / ref.monthFolder;
        RemoveIfEmpty(month / ref.dayFolder);
        RemoveIfEmpty(month);
    }
    return failures;
}

}  // namespace halvaro::records
