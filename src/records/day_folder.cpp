/*
 * Lists one day folder and clears out stale temporary files left by the program's own writes.
 * ListDayFolder reads the folder once. A hidden entry is never listed; if it matches the temporary
 * pattern and is stale, it is unlinked. A ".edf" entry is checked in turn for its name, its own
 * type (links are not followed) and its size for the kind. It becomes a record or a problem with a
 * reason, and both lists are sorted by name. RemoveStaleTemporaries does only the removal.
 * Staleness is measured against the start time captured during static initialisation.
 */
#include "records/day_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "records/record_naming.h"
#include "util/text.h"

namespace halvaro::records {

namespace {

// Taken when the program starts (static initialisation runs before main).
const std::chrono::system_clock::time_point kProcessStart = std::chrono::system_clock::now();
// A write of another running copy changes its temporary file continually;
// one untouched this long before our start is no longer being written.
constexpr std::chrono::seconds kWriterGrace{5};
// A temporary file unchanged for longer than this is taken as abandoned, even one created after
// this process started.
constexpr std::chrono::seconds kLongestWrite{60};

// Joins the seconds and nanoseconds of st_mtim into a system_clock time point, so it compares
// directly with kProcessStart and now().
std::chrono::system_clock::time_point ChangedAt(const struct stat& st) {
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(st.st_mtim.tv_sec) +
            std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
}

// Checked in this order; anything else that is not regular (a socket, a device) gets the generic
// reason.
std::string EntryTypeReason(mode_t mode) {
    if (S_ISDIR(mode)) return "not a record file: a folder";
    if (S_ISLNK(mode)) return "not a record file: a symbolic link";
    if (S_ISFIFO(mode)) return "not a record file: a named pipe";
    return "not a record file: not a regular file";
}

}  // namespace

// Every kind other than Bp, Other included, gets the ECG bound.
std::uint64_t MaxRecordFileBytes(RecordKind kind) {
    return kind == RecordKind::Bp ? kMaxBpRecordFileBytes : kMaxEcgRecordFileBytes;
}

ReadLimits RecordReadLimits(RecordKind kind) {
    return {.maxBytes = MaxRecordFileBytes(kind), .followLinks = false};
}

// Cuts the leading "." and the 7-character ".XXXXXX" tail only after IsTemporaryFileName accepts
// the name. For example, ".083015.edf.a1B2c3" leaves "083015.edf", which the record-name parser
// then judges.
bool IsRecordTemporaryName(std::string_view name) {
    if (!IsTemporaryFileName(name)) return false;
    // "." + file name + ".XXXXXX"
    std::string inner(name.substr(1, name.size() - 1 - 7));
    // A note temporary has its ".cmm" (any case) swapped for the record extension so the same
    // parser accepts it. A bare ".cmm" is not longer than the note suffix, so it stays as it is
    // and fails.
    constexpr std::string_view kNote = ".cmm";
    if (inner.size() > kNote.size() &&
        EqualsIgnoringAsciiCase(std::string_view(inner).substr(inner.size() - 4), kNote))
        inner.replace(inner.size() - 4, 4, kRecordExtension);
    return ParseRecordFileName(inner).has_value();
}

namespace {

// Left before this program started (a download killed a moment ago), or
// untouched for longer than any write takes (for a program that has been
// running for hours).
bool IsStale(const struct stat& st) {
    // Only regular files can be stale, so a folder or link that happens to match the pattern is
    // never unlinked.
    if (!S_ISREG(st.st_mode)) return false;
    // Example: with a start at 10:00:00, a file changed at 09:59:57 is inside the grace and
    // survives the first test. Once now passes 10:00:57 it fails the second test and counts as
    // stale.
    const auto changed = ChangedAt(st);
    return changed < kProcessStart - kWriterGrace ||
           changed < std::chrono::system_clock::now() - kLongestWrite;
}

}  // namespace

// An unopenable folder returns 0. The stat is taken relative to the open folder with
// AT_SYMLINK_NOFOLLOW, so a link is judged by its own type.
int RemoveStaleTemporaries(const std::filesystem::path& dayFolder) {
    DIR* dir = ::opendir(dayFolder.c_str());
    if (dir == nullptr) return 0;
    const int dirFd = ::dirfd(dir);
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (!IsRecordTemporaryName(entry->d_name)) continue;
        struct stat st {};
        // An entry whose stat fails is left alone.
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !IsStale(st))
            continue;
        // One that cannot go stays hidden; it is never listed.
        if (::unlinkat(dirFd, entry->d_name, 0) == 0) ++removed;
    }
    ::closedir(dir);
    // Counts only the unlinks that succeeded.
    return removed;
}

DayFolderListing ListDayFolder(const std::filesystem::path& dayFolder, RecordKind kind) {
    DayFolderListing out;
    DIR* dir = ::opendir(dayFolder.c_str());
    if (dir == nullptr) {
        // ENOENT gives an empty listing with no error; any other failure sets the error and leaves
        // both lists empty.
        if (errno != ENOENT)
            out.error = "Cannot open " + dayFolder.string() + ": " + DescribeErrno(errno);
        return out;
    }
    const int dirFd = ::dirfd(dir);
    const std::uint64_t maxBytes = MaxRecordFileBytes(kind);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        // Hidden entries are never listed or reported. A failed removal of a stale temporary is
        // ignored here.
        if (name.empty() || name.front() == '.') {
            struct stat st {};
            if (IsRecordTemporaryName(name) &&
                ::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && IsStale(st))
                ::unlinkat(dirFd, entry->d_name, 0);
            continue;
        }
        // Other files, such as notes, are skipped without a problem.
        if (!HasRecordExtension(name)) continue;
        if (!ParseRecordFileName(name)) {
            out.problems.push_back(
                {std::string(name), "not a record name (hhmmss.edf or hhmmss_N.edf)"});
            continue;
        }
        struct stat st {};
        // The problem reason is the errno text of the failed stat.
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            out.problems.push_back({std::string(name), DescribeErrno(errno)});
            continue;
        }
        if (!S_ISREG(st.st_mode)) {
            out.problems.push_back({std::string(name), EntryTypeReason(st.st_mode)});
            continue;
        }
        // The bound depends on the kind, so the same file may pass as an ECG record and fail as a
        // BP one.
        if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
            out.problems.push_back(
                {std::string(name), "too large for a record: " + std::to_string(st.st_size) +
                                        " bytes, at most " + std::to_string(maxBytes)});
            continue;
        }
        // The only place an entry becomes a record.
        out.records.emplace_back(name);
    }
    ::closedir(dir);
    // readdir gives no order, so sorting is what gives the readers file-name order.
    std::sort(out.records.begin(), out.records.end());
    std::sort(out.problems.begin(), out.problems.end(),
              [](const DayFolderProblem& a, const DayFolderProblem& b) { return a.name < b.name; });
    return out;
}

}  // namespace halvaro::records
