#include "app/startup_options.h"

#include <QCommandLineParser>
#include <QDir>
#include <QStandardPaths>

namespace halvaro::app {

std::filesystem::path DefaultDocumentsFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty()) folder = QDir::homePath();
    return std::filesystem::path(folder.toStdString());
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
    parser.addOption(emulate);
    parser.addOption(documents);
    const QCommandLineOption help = parser.addHelpOption();

    ParsedStartupOptions parsed;
    parsed.usage = parser.helpText();
    if (!parser.parse(arguments)) {
        parsed.error = parser.errorText();
        return parsed;
    }
    if (parser.isSet(help)) {
        parsed.helpRequested = true;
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
