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

QString DownloadPlaceholderMessage(const DeviceLink& link) {
    // LATER: the download window replaces this message.
    QString text = QStringLiteral("[Placeholder] The download window is not built yet.\n");
    const auto info = link.DeviceInformation();
    if (!info) return text + QStringLiteral("The monitor's information could not be read.");
    text += QStringLiteral("The monitor answered:\n");
    text += QStringLiteral("Model: %1\n").arg(QString::fromStdString(info->model));
    text += QStringLiteral("Identifier: %1\n").arg(QString::fromStdString(info->identifierText()));
    text += QStringLiteral("Firmware: %1\n").arg(QString::fromStdString(info->firmwareText()));
    text += QStringLiteral("Records: %1").arg(info->recordCount);
    return text;
}

void ShowDownloadPlaceholder(TMessageBoxForm& box, const DeviceLink& link) {
    box.ShowMessageBox(DownloadPlaceholderMessage(link), TMessageBoxForm::kInformation,
                       TMessageBoxForm::kOkOnly);
}

}  // namespace halvaro::app
