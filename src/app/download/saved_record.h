// Which record the main window selects after a download: the one whose file
// the worker named last, when that file was written; otherwise the last file
// the download did write (the named one may have failed). Free of any
// user-interface type.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "device/link_state.h"

namespace halvaro::app {

struct RecordToSelect {
    std::string time;   // hhmmss
    std::string month;  // yyyymm
    std::string day;    // dd
    int recordType = 0;
};

std::optional<RecordToSelect> RecordSavedLast(const device::LastSavedRecordInfo& named,
                                              const device::DownloadReport& report,
                                              const std::filesystem::path& userFolder);

}  // namespace halvaro::app
