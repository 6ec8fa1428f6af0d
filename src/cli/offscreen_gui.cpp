#include "cli/offscreen_gui.h"

#include "ecgview/ecg_page_layout.h"

#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QString>

namespace halvaro::cli {

namespace {

// Without a desktop session Qt notes that it made up a runtime folder; that
// is expected here and not worth a line on the terminal.
QtMessageHandler standardMessages = nullptr;

void QuietMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg &&
        message.startsWith(QStringLiteral("QStandardPaths: XDG_RUNTIME_DIR")))
        return;
    if (standardMessages != nullptr) standardMessages(type, context, message);
}

}  // namespace

void EnsureOffscreenGuiApplication() {
    if (QGuiApplication::instance() != nullptr) return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    standardMessages = qInstallMessageHandler(QuietMessages);
    static int argc = 1;
    static char name[] = "halvaro-cli";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
}

void SetUpA4Pdf(QPdfWriter& writer, const QString& title) {
    writer.setResolution(ecgview::ecgpage::kDesignDpi);
    writer.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("halvaro-cli"));
}

}  // namespace halvaro::cli
