/*
 * Turns the desktop program's command line either into start-up options or into a text the program
 * prints before any window opens. AnswerWithoutWindows reads argv itself and hands back any
 * command line that holds a toolkit option untouched. Otherwise it runs ParseStartupOptions
 * without folder lookup and maps a help request, a version request or an error to a text and an
 * exit status. ParseStartupOptions builds a fresh QCommandLineParser on each call and stores its
 * usage text with a fixed program name. It then fills one outcome: an error, a help request, a
 * version request, or the options. The documents folder falls back to DefaultDocumentsFolder only
 * when resolveFolders is set.
 */
#include "app/startup_options.h"

#include <QCommandLineParser>
#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>

#include "app/app_version.h"

namespace halvaro::app {

// When the desktop reports no writable documents location, the empty string falls through to the
// home folder. QString::toStdString gives the UTF-8 bytes the path is built from.
std::filesystem::path DefaultDocumentsFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty()) folder = QDir::homePath();
    return std::filesystem::path(folder.toStdString());
}

QString VersionText() {
    // The trailing line end lets the caller print the text as it is, the same way as the usage
    // text.
    return QStringLiteral("halvaro %1\n").arg(QLatin1String(kSoftwareVersion));
}

namespace {

// The toolkit's own options, which the application object takes out of the
// command line ("-platform offscreen", also spelt with two dashes).
bool IsToolkitOption(QString argument) {
    // Built once, on the first call. An argument is matched by its bare name, after every leading
    // dash has been stripped and everything from the first '=' on has been dropped.
    static const QStringList kOptions = {QStringLiteral("platform"),
                                         QStringLiteral("platformpluginpath"),
                                         QStringLiteral("platformtheme"),
                                         QStringLiteral("plugin"),
                                         QStringLiteral("qwindowgeometry"),
                                         QStringLiteral("qwindowicon"),
                                         QStringLiteral("qwindowtitle"),
                                         QStringLiteral("reverse"),
                                         QStringLiteral("session"),
                                         QStringLiteral("style"),
                                         QStringLiteral("stylesheet"),
                                         QStringLiteral("widgetcount"),
                                         QStringLiteral("display"),
                                         QStringLiteral("geometry"),
                                         QStringLiteral("name"),
                                         QStringLiteral("title"),
                                         QStringLiteral("visual"),
                                         QStringLiteral("nograb"),
                                         QStringLiteral("dograb"),
                                         QStringLiteral("sync"),
                                         QStringLiteral("qmljsdebugger")};
    // A plain word, such as the value that follows '-platform', is never a toolkit option. Because
    // every leading dash is stripped, '-style' and '--style=fusion' both reduce to 'style'.
    if (!argument.startsWith(QLatin1Char('-'))) return false;
    while (argument.startsWith(QLatin1Char('-'))) argument.remove(0, 1);
    // section keeps the text before the first '=', so 'platform=offscreen' gives 'platform'. A
    // lone '-' reduces to an empty name, which is not in the list.
    return kOptions.contains(argument.section(QLatin1Char('='), 0, 0));
}

}  // namespace

std::optional<EarlyAnswer> AnswerWithoutWindows(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        // Arguments arrive in the local 8-bit encoding. Index 0 is the program's path: the toolkit
        // check skips it, and QCommandLineParser::parse takes it as the program name.
        arguments << QString::fromLocal8Bit(argv[i]);
        // A command line with the toolkit's options is parsed after the
        // application object has taken them out.
        if (i > 0 && IsToolkitOption(arguments.back())) return std::nullopt;
    }
    // With resolveFolders false, no desktop folder is looked up. A printed answer needs none, and
    // the options built here are dropped in every case.
    const ParsedStartupOptions parsed = ParseStartupOptions(arguments, false);
    // ParseStartupOptions returns on a parse failure before it looks at help or version. So
    // '--help --bogus' prints the error with the usage and exits with status 2.
    if (parsed.helpRequested) return EarlyAnswer{parsed.usage, 0};
    if (parsed.versionRequested) return EarlyAnswer{VersionText(), 0};
    if (!parsed.error.isEmpty())
        return EarlyAnswer{QStringLiteral("halvaro: %1\n\n%2").arg(parsed.error, parsed.usage), 2};
    // A command line that parses cleanly leads to a normal start, and its parsed result is not
    // used here.
    return std::nullopt;
}

ParsedStartupOptions ParseStartupOptions(const QStringList& arguments, bool resolveFolders) {
    // A new parser on each call, so no state is carried from one parse to the next.
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Halvaro, companion for home health monitors."));
    const QCommandLineOption emulate(
        QStringLiteral("emulate"),
        QStringLiteral("Demo mode: use the monitor emulator of MODEL (BPM-01, BPM-02, ECG-01, "
                       "ECG-02, or BLE:BPM-01, BLE:BPM-02, BLE:ECG-02 behind the BLE dongle) "
                       "instead of a real bridge."),
        QStringLiteral("MODEL"));
    const QCommandLineOption documents(
        QStringLiteral("documents"),
        QStringLiteral("Keep the application folder in DIR instead of the documents folder."),
        QStringLiteral("DIR"));
    // The version option is the program's own: QCommandLineParser's would ask
    // the application object, which the answer must not need.
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Displays version information."));
    // The options are listed in the usage text in the order they are added here, with the help
    // option between the documents option and the version option.
    parser.addOption(emulate);
    parser.addOption(documents);
    const QCommandLineOption help = parser.addHelpOption();
    parser.addOption(version);

    ParsedStartupOptions parsed;
    // The usage text is taken before parsing, so it is set on every outcome, errors included.
    parsed.usage = parser.helpText();
    // The program's name, not the path it was started by (and without an
    // application object the parser knows none).
    static const QRegularExpression kUsageLine(QStringLiteral("^Usage: [^\n]*? \\[options\\]"));
    parsed.usage.replace(kUsageLine, QStringLiteral("Usage: halvaro [options]"));
    // An unknown option, or '--documents' given without a value, fails here; options then stays
    // empty.
    if (!parser.parse(arguments)) {
        parsed.error = parser.errorText();
        return parsed;
    }
    if (parser.isSet(help)) {
        parsed.helpRequested = true;
        return parsed;
    }
    if (parser.isSet(version)) {
        parsed.versionRequested = true;
        return parsed;
    }
    // For example, 'halvaro extra more' gives 'Unexpected argument: extra'; only the first extra
    // argument is reported.
    if (!parser.positionalArguments().isEmpty()) {
        parsed.error =
            QStringLiteral("Unexpected argument: %1").arg(parser.positionalArguments().first());
        return parsed;
    }

    StartupOptions options;
    if (parser.isSet(emulate)) {
        // The link judges the model: an unknown one still starts the program,
        // which then says so and runs without a monitor.
        const QString model = parser.value(emulate).trimmed();
        if (model.isEmpty()) {
            parsed.error = QStringLiteral("--emulate needs a model.");
            return parsed;
        }
        options.emulatedModel = model.toStdString();
    }
    if (parser.isSet(documents)) {
        // The folder is not trimmed. A relative folder is made absolute against the current
        // working directory: 'demo' given while in '/tmp' becomes '/tmp/demo'.
        const QString dir = parser.value(documents);
        if (dir.isEmpty()) {
            parsed.error = QStringLiteral("--documents needs a folder.");
            return parsed;
        }
        options.documentsFolder = QDir(dir).absolutePath().toStdString();
    } else if (resolveFolders) {
        options.documentsFolder = DefaultDocumentsFolder();
    }
    // options is set only here. It holds a value exactly when error is empty and neither help nor
    // version was asked for.
    parsed.options = std::move(options);
    return parsed;
}

}  // namespace halvaro::app
