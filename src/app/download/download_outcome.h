// The closing message of a download: what happened, in the user's
// language, from the worker's report. A cancel, records that could not be
// written, a monitor or BLE link that went away, records that kept failing
// their checksum, a monitor that announced more than it sent and files that
// did not read back each have their own words; the report's one-line reason
// follows, and a note that nothing was erased when an erase was asked for.
#pragma once

#include <QString>

#include "device/link_state.h"

namespace halvaro::app {

// The message for a download that did not complete; `shownCount` is the
// number of records the window announced (used when the report has none).
QString DownloadFailureText(const device::DownloadReport& report, int shownCount, bool eraseAsked);

}  // namespace halvaro::app
