// Messages about the device link that the main window shows besides its own:
// why demo mode runs without a monitor, and, until the download window is
// built, what the monitor told on a successful information read.
#pragma once

#include <QString>

namespace halvaro::app {

class DeviceLink;
class TMessageBoxForm;

// The start-up message when the link cannot work (empty when it can).
QString LinkUnavailableMessage(const DeviceLink& link);
// Shows that message, if any, as a warning.
void ShowLinkUnavailableMessage(TMessageBoxForm& box, const DeviceLink& link);

// Placeholder for the download window: the model, identifier and number of
// records of the last information read, clearly marked as such.
QString DownloadPlaceholderMessage(const DeviceLink& link);
void ShowDownloadPlaceholder(TMessageBoxForm& box, const DeviceLink& link);

}  // namespace halvaro::app
