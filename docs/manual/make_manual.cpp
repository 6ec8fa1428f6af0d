// halvaro-manual: builds the user manual "Help_en.pdf" at build time.
//
//   halvaro-manual --source Help_en.md --cli halvaro-cli --pictures DIR --out Help_en.pdf
//
// Takes the pictures of the program in demo mode (saved into DIR as PNG as
// well, for a look or the README), then renders the Markdown text with them.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>

#include <cstdio>

#include "app/app_version.h"
#include "markdown_pdf.h"
#include "shot_session.h"

namespace {

int Fail(const QString& message) {
    std::fprintf(stderr, "halvaro-manual: %s\n", qPrintable(message));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption source(QStringLiteral("source"), QStringLiteral("Markdown text"),
                                    QStringLiteral("FILE"));
    const QCommandLineOption cli(QStringLiteral("cli"), QStringLiteral("halvaro-cli"),
                                 QStringLiteral("PROGRAM"));
    const QCommandLineOption pictures(QStringLiteral("pictures"),
                                      QStringLiteral("folder for the PNG pictures"),
                                      QStringLiteral("DIR"));
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("the PDF to write"),
                                 QStringLiteral("FILE"));
    parser.addOptions({source, cli, pictures, out});
    parser.process(app);
    for (const auto& required : {source, cli, pictures, out})
        if (!parser.isSet(required))
            return Fail(QStringLiteral("--%1 is needed").arg(required.names().first()));

    QFile text(parser.value(source));
    if (!text.open(QIODevice::ReadOnly))
        return Fail(text.fileName() + QStringLiteral(": unreadable"));
    QString markdown = QString::fromUtf8(text.readAll());
    markdown.replace(QStringLiteral("@VERSION@"),
                     QString::fromLatin1(halvaro::app::kSoftwareVersion));

    const halvaro::manual::Pictures taken = halvaro::manual::TakePictures(parser.value(cli));
    if (!taken.error.isEmpty()) return Fail(taken.error);
    const QDir folder(parser.value(pictures));
    QDir().mkpath(folder.path());
    // The text names the pictures by their file names.
    QMap<QString, QImage> files;
    for (auto it = taken.images.begin(); it != taken.images.end(); ++it) {
        const QString file = it.key() + QStringLiteral(".png");
        if (!it.value().save(folder.filePath(file)))
            return Fail(folder.filePath(file) + QStringLiteral(": cannot write"));
        files.insert(file, it.value());
    }

    const QString written = halvaro::manual::WriteMarkdownPdf(
        markdown, files, QStringLiteral("Halvaro user manual"), parser.value(out));
    if (!written.isEmpty()) return Fail(written);
    return 0;
}
