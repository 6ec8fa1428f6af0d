#include "app/startup_options.h"

#include <QCommandLineParser>
#include <QDir>
#include <QStandardPaths>

#include <array>

namespace halvaro::app {

namespace {
constexpr std::array<const char*, 4> kModels = {"BPM-01", "BPM-02", "ECG-01", "ECG-02"};
}

bool IsKnownModel(const std::string& model) {
    for (const char* known : kModels)
        if (model == known) return true;
    return false;
}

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
                       "ECG-02) instead of a real bridge."),
        QStringLiteral("MODEL"));
    const QCommandLineOption documents(
        QStringLiteral("documents"),
        QStringLiteral("Keep the application folder in DIR instead of the documents folder."),
        QStringLiteral("DIR"));
    parser.addOption(emulate);
    parser.addOption(documents);

    ParsedStartupOptions parsed;
    parsed.usage = parser.helpText();
    if (!parser.parse(arguments)) {
        parsed.error = parser.errorText();
        return parsed;
    }
    if (!parser.positionalArguments().isEmpty()) {
        parsed.error =
            QStringLiteral("Unexpected argument: %1").arg(parser.positionalArguments().first());
        return parsed;
    }

    StartupOptions options;
    if (parser.isSet(emulate)) {
        const std::string model = parser.value(emulate).toStdString();
        if (!IsKnownModel(model)) {
            parsed.error = QStringLiteral(
                               "Unknown model \"%1\" for --emulate; use BPM-01, BPM-02, "
                               "ECG-01 or ECG-02.")
                               .arg(parser.value(emulate));
            return parsed;
        }
        options.emulatedModel = model;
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
