/*
 * Picks the record the main window selects after a download. It first rebuilds the path of the
 * record the worker named last from its type, folders and time text, and takes that record if the
 * file exists. Otherwise it walks the report's saved files from the last one back. It takes the
 * first existing file whose path parses back into kind, month, day and time.
 */
#include "app/download/saved_record.h"

#include <system_error>

#include "records/record_naming.h"
#include "records/record_trailer.h"

namespace halvaro::app {

namespace {

constexpr int kEcgRecordType = 0;

// The error_code overload returns false instead of throwing when the path cannot be examined.
bool IsFile(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// <user folder>/<kind>/<yyyymm>/<dd>/<hhmmss>.edf read back into its parts.
std::optional<RecordToSelect> FromPath(const std::filesystem::path& file) {
    // Only files with the record extension count. The kind is the name of the folder three levels
    // above the file, so .../<kind>/201703/09/101530.edf gives time 101530, month 201703 and day
    // 09.
    if (file.extension() != records::kRecordExtension) return std::nullopt;
    const std::filesystem::path day = file.parent_path();
    const std::filesystem::path month = day.parent_path();
    const std::string kind = month.parent_path().filename().string();
    if (kind != records::kEcgKindFolder && kind != records::kBpKindFolder) return std::nullopt;
    return RecordToSelect{file.stem().string(), month.filename().string(), day.filename().string(),
                          kind == records::kBpKindFolder ? records::kRecordTypeBp : kEcgRecordType};
}

}  // namespace

std::optional<RecordToSelect> RecordSavedLast(const device::LastSavedRecordInfo& named,
                                              const device::DownloadReport& report,
                                              const std::filesystem::path& userFolder) {
    // An empty time text means no record was named, so only the report's list is tried.
    if (!named.timeText.empty()) {
        // A named record of any type other than BP is looked for under the ECG kind folder.
        const bool bp = named.recordType == records::kRecordTypeBp;
        const std::filesystem::path file =
            userFolder / (bp ? records::kBpKindFolder : records::kEcgKindFolder) /
            named.monthFolder / named.dayFolder /
            (named.timeText + std::string(records::kRecordExtension));
        if (IsFile(file))
            return RecordToSelect{named.timeText, named.monthFolder, named.dayFolder,
                                  named.recordType};
    }
    // Walked from the end, so the newest file is tried first. Files that are gone or that lie
    // outside the two kind folders are passed over.
    for (auto it = report.savedFiles.rbegin(); it != report.savedFiles.rend(); ++it)
        if (IsFile(*it))
            if (auto parts = FromPath(*it)) return parts;
    return std::nullopt;
}

}  // namespace halvaro::app
