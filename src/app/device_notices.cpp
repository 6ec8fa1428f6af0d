/*
 * Builds the start-up warning for a link that reports a reason it cannot work. For a real bridge
 * it is the monitor text and the reason; in demo mode it is the emulator text, the reason and a
 * note that the program runs without a monitor. When the reason is empty, nothing is shown.
 */
#include "app/device_notices.h"

#include "app/device_link.h"
#include "app/message_box.h"
#include "app/texts.h"

namespace halvaro::app {

QString LinkUnavailableMessage(const DeviceLink& link) {
    const std::string reason = link.UnavailableReason();
    if (reason.empty()) return {};
    if (link.EmulatedModel().empty())
        return Text(TextKey::TextMonitorUnavailable) + QLatin1Char('\n') +
               QString::fromStdString(reason);
    return Text(TextKey::TextEmulatorUnavailable) + QLatin1Char('\n') +
           QString::fromStdString(reason) + QLatin1Char('\n') +
           QStringLiteral("The program runs without a monitor.");
}

void ShowLinkUnavailableMessage(TMessageBoxForm& box, const DeviceLink& link) {
    const QString message = LinkUnavailableMessage(link);
    if (!message.isEmpty())
        box.ShowMessageBox(message, TMessageBoxForm::kWarning, TMessageBoxForm::kOkOnly);
}

}  // namespace halvaro::app
