// The help button: finds the user manual "Help_en.pdf" and opens it with the
// desktop's PDF viewer.
//
// The document lies beside the program in a build folder and in
// share/halvaro once installed (/usr/share/halvaro from the package).
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace halvaro::app {

inline constexpr const char* kHelpDocument = "Help_en.pdf";

// Where to look and how to open; the program takes the defaults, tests set
// their own.
struct HelpDocumentOptions {
    QStringList folders;                    // empty: DefaultHelpFolders()
    std::function<bool()> hasPdfViewer;     // empty: ask the desktop
    std::function<bool(const QUrl&)> open;  // empty: QDesktopServices::openUrl
};

enum class HelpOutcome { Opened, DocumentMissing, NoViewer };

// The program's folder, share/halvaro beside it, then halvaro/ in every data
// folder of the desktop ($XDG_DATA_HOME, $XDG_DATA_DIRS).
QStringList DefaultHelpFolders();

// The first folder holding the document, as a full path; empty when none.
QString FindHelpDocument(const QStringList& folders);

HelpOutcome OpenHelpDocument(const HelpDocumentOptions& options);

// The message for an outcome other than Opened, in the current language.
QString HelpOutcomeMessage(HelpOutcome outcome);

}  // namespace halvaro::app
