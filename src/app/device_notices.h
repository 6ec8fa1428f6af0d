// Messages about the device link that the main window shows besides its own:
// why demo mode runs without a monitor.
#pragma once

#include <QString>

namespace halvaro::app {

class DeviceLink;
class TMessageBoxForm;

// The start-up message when the link cannot work (empty when it can).
QString LinkUnavailableMessage(const DeviceLink& link);
// Shows that message, if any, as a warning.
void ShowLinkUnavailableMessage(TMessageBoxForm& box, const DeviceLink& link);

}  // namespace halvaro::app
