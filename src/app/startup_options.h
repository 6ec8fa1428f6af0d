// The desktop program's command line. Without options it works on the
// user's documents folder and the real bridge:
//
//   halvaro [--emulate MODEL] [--documents DIR]
//   halvaro --help | --version
//
//   --emulate MODEL   demo mode: the monitor emulator of MODEL ("BPM-01",
//                     "BPM-02", "ECG-01", "ECG-02", or "BLE:" and a model
//                     behind the BLE dongle) instead of a real bridge; a
//                     model the emulator does not know is reported by the
//                     program, which then runs without a monitor
//   --documents DIR   the documents folder in which the application folder
//                     lives (tests and demos use a throw-away one)
#pragma once

#include <QString>
#include <QStringList>

#include <filesystem>
#include <optional>
#include <string>

#include "app/help_document.h"

namespace halvaro::app {

struct StartupOptions {
    std::filesystem::path documentsFolder;
    std::optional<std::string> emulatedModel;
    // The splash window's tick; tests shorten it.
    int splashTickMilliseconds = 500;
    // Where the help button finds its document and how it opens it.
    HelpDocumentOptions help;
};

struct ParsedStartupOptions {
    std::optional<StartupOptions> options;
    QString error;                  // set when the command line cannot be used
    bool helpRequested = false;     // --help: print `usage` and end
    bool versionRequested = false;  // --version: print VersionText() and end
    QString usage;
};

// `arguments` includes the program name, as QCoreApplication::arguments().
// Without `resolveFolders` the documents folder is left empty when the
// command line names none (asking the desktop needs the application object).
ParsedStartupOptions ParseStartupOptions(const QStringList& arguments, bool resolveFolders = true);

// "halvaro 2.20.35" and a line end.
QString VersionText();

// What the program prints and ends with before it opens any window: the
// usage for --help, the version for --version, and the reason and the usage
// (status 2) for a command line it cannot use. Needs no application object
// and no display, so it answers on a machine without either. Nothing when
// the program is to start, or when the command line holds the toolkit's own
// options (-platform ...), which are judged once the application object
// has taken those out.
struct EarlyAnswer {
    QString text;
    int status = 0;  // 0: printed on stdout; otherwise on stderr
};
std::optional<EarlyAnswer> AnswerWithoutWindows(int argc, char** argv);

// The user's documents folder as the desktop reports it (the home folder when
// it reports none).
std::filesystem::path DefaultDocumentsFolder();

}  // namespace halvaro::app
