#include "app/startup_options.h"

#include <QCommandLineParser>
#include <QDir>
#include <QStandardPaths>

#include "app/app_version.h"

namespace halvaro::app {

std::filesystem::path DefaultDocumentsFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty()) folder = QDir::homePath();
    return std::filesystem::path(folder.toStdString());
}

QString VersionText() {
    return QStringLiteral("halvaro %1\n").arg(QLatin1String(kSoftwareVersion));
}

std::optional<QString> AnswerWithoutWindows(int argc, char** argv) {
    QStringList arguments;
    bool asks = false;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
        static const QStringList kAnswers = {QStringLiteral("-h"), QStringLiteral("--help"),
                                             QStringLiteral("-?"), QStringLiteral("-v"),
                                             QStringLiteral("--version")};
        asks = asks || (i > 0 && kAnswers.contains(arguments.back()));
    }
    if (!asks) return std::nullopt;
    // A command line that does not parse here may hold the toolkit's own
    // options (-platform, -style ...): the application object takes those
    // out, and the program parses again after it.
    const ParsedStartupOptions parsed = ParseStartupOptions(arguments);
    if (parsed.helpRequested) return parsed.usage;
    if (parsed.versionRequested) return VersionText();
    return std::nullopt;
}

ParsedStartupOptions ParseStartupOptions(const QStringList& arguments) {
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
    parser.addOption(emulate);
    parser.addOption(documents);
    const QCommandLineOption help = parser.addHelpOption();
    parser.addOption(version);

    ParsedStartupOptions parsed;
    parsed.usage = parser.helpText();
    // Without an application object the parser knows no program name.
    parsed.usage.replace(QStringLiteral("<executable_name>"), QStringLiteral("halvaro"));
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
        const QString dir = parser.value(documents);
        if (dir.isEmpty()) {
            parsed.error = QStringLiteral("--documents needs a folder.");
            return parsed;
        }
        options.documentsFolder = QDir(dir).absolutePath().toStdString();
    } else {
        options.documentsFolder = DefaultDocumentsFolder();
    }
    parsed.options = std::move(options);
    return parsed;
}

}  // namespace halvaro::app
