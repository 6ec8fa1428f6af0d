/*
 * Finds the help PDF and hands it to the desktop. Candidate folders are tried in order, and the
 * first one holding the document wins. Before opening, the desktop is asked whether it has a PDF
 * viewer, because the opener may report nothing back without one. Options can replace the folders,
 * the viewer check and the opener, and each outcome maps to a message that is empty on success.
 */
#include "app/help_document.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "app/texts.h"

namespace halvaro::app {

namespace {

// Waits up to 3000 ms for xdg-mime. A slower answer is taken to mean a viewer is present.
constexpr int kMimeQueryMilliseconds = 3000;

// Whether the desktop names a program for PDF files. xdg-open starts
// detached and reports nothing back, so a missing viewer is asked for
// first. Without xdg-mime the opener below decides.
bool DesktopHasPdfViewer() {
    const QString query = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    // Without xdg-mime there is no one to ask, so a viewer is assumed.
    if (query.isEmpty()) return true;
    QProcess process;
    process.start(query, {QStringLiteral("query"), QStringLiteral("default"),
                          QStringLiteral("application/pdf")});
    if (!process.waitForFinished(kMimeQueryMilliseconds)) {
        // Killed and waited for, so the QProcess is not destroyed while it is still running.
        process.kill();
        process.waitForFinished();
        return true;
    }
    // xdg-mime prints the default handler for PDF files. Empty output means no program is set.
    return !process.readAllStandardOutput().trimmed().isEmpty();
}

}  // namespace

QStringList DefaultHelpFolders() {
    const QString programFolder = QCoreApplication::applicationDirPath();
    // The program's own folder comes first, then ../share/halvaro beside it, then a halvaro folder
    // in each generic data location, in the order the system lists them.
    QStringList folders{programFolder,
                        QDir::cleanPath(programFolder + QStringLiteral("/../share/halvaro"))};
    const QStringList dataFolders =
        QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    for (const QString& data : dataFolders) folders << data + QStringLiteral("/halvaro");
    return folders;
}

QString FindHelpDocument(const QStringList& folders) {
    for (const QString& folder : folders) {
        // kHelpDocument is a file name looked up inside each folder.
        const QFileInfo document(QDir(folder), QString::fromLatin1(kHelpDocument));
        if (document.isFile()) return document.absoluteFilePath();
    }
    return {};
}

HelpOutcome OpenHelpDocument(const HelpDocumentOptions& options) {
    const QString document =
        FindHelpDocument(options.folders.isEmpty() ? DefaultHelpFolders() : options.folders);
    if (document.isEmpty()) return HelpOutcome::DocumentMissing;
    // An unset std::function falls back to asking the desktop.
    const bool viewer = options.hasPdfViewer ? options.hasPdfViewer() : DesktopHasPdfViewer();
    if (!viewer) return HelpOutcome::NoViewer;
    const QUrl url = QUrl::fromLocalFile(document);
    const bool opened = options.open ? options.open(url) : QDesktopServices::openUrl(url);
    // An open that is refused is also reported as no viewer.
    return opened ? HelpOutcome::Opened : HelpOutcome::NoViewer;
}

QString HelpOutcomeMessage(HelpOutcome outcome) {
    switch (outcome) {
        case HelpOutcome::DocumentMissing:
            return Text(TextKey::TextHelpMissing);
        case HelpOutcome::NoViewer:
            return Text(TextKey::TextNoPdfViewer);
        case HelpOutcome::Opened:
            break;
    }
    // Opened has no message, so the caller gets an empty string.
    return {};
}

}  // namespace halvaro::app
