// halvaro-cli print-ecg: the ECG printout of record files as a PDF, page for
// page what the desktop program prints, with the details of one user of an
// installation. The texts stay text in the PDF, so a reader can search and
// copy them. Record files are only read; nothing is written back.
#include <QPdfWriter>
#include <QSaveFile>

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/ecg_print_flow.h"
#include "app/texts.h"
#include "cli/commands.h"
#include "cli/offscreen_gui.h"
#include "cli/output.h"
#include "cli/user_option.h"
#include "config/app_config.h"
#include "ecgview/ecg_printout.h"
#include "ecgview/strip_view_settings.h"
#include "users/users_file.h"

namespace halvaro::cli {

namespace {

struct PrintOptions {
    std::vector<std::string> files;
    std::string output;
    std::string documents;
    UserChoice user;
    int zoom = ecgview::StripViewSettings::kDefaultZoom;
};

Status RunPrintEcg(const PrintOptions& o) {
    const config::AppPaths paths = config::AppPathsFor(o.documents);
    const auto user = ChosenUser(paths, o.user);
    if (!user) return user.error();

    EnsureOffscreenGuiApplication();
    app::LoadLanguageTexts(config::ReadLanguageSetting(paths).languageId);
    ecgview::EcgPrintJob job;
    job.texts = app::EcgPageTextsFromTable();
    job.user = ecgview::EcgPrintUser::Of(user->record);
    job.zoom = o.zoom;
    job.loader = {.analyse = true, .write = false};

    // Written beside the target and renamed over it only when every page
    // is in.
    QSaveFile file(QString::fromStdString(o.output));
    if (!file.open(QIODevice::WriteOnly))
        return MakeError(
            ErrorCode::FileUnwritable,
            TerminalText(o.output + ": cannot be written: " + file.errorString().toStdString()));
    const std::vector<std::filesystem::path> records(o.files.begin(), o.files.end());
    ecgview::EcgPrintReport report;
    {
        QPdfWriter writer(&file);
        SetUpA4Pdf(writer, job.texts.title);
        report = ecgview::PrintEcgPages(writer, records, job);
    }
    if (!report.failures.empty()) {
        file.cancelWriting();
        std::string message = "nothing written; these records cannot be printed:";
        for (const ecgview::EcgPrintFailure& f : report.failures)
            message += "\n  " + TerminalText(f.path.string() + ": " + f.message);
        return MakeError(ErrorCode::FileUnreadable, message);
    }
    if (!file.commit())
        return MakeError(
            ErrorCode::FileUnwritable,
            TerminalText(o.output + ": cannot be written: " + file.errorString().toStdString()));
    return Ok();
}

}  // namespace

void RegisterPrintEcgCommand(CLI::App& app, int& exitCode) {
    auto* cmd = app.add_subcommand(
        "print-ecg", "Write the ECG printout of record files as a PDF, one page per record.");
    auto o = std::make_shared<PrintOptions>();
    cmd->add_option("files", o->files, "the record files, printed in this order")->required();
    cmd->add_option("-o,--output", o->output, "the PDF to write")->required();
    cmd->add_option("--documents", o->documents,
                    "the documents folder of the installation (as halvaro --documents)")
        ->required();
    AddUserOptions(cmd, o->user);
    cmd->add_option("--zoom", o->zoom, "zoom level 1-4 (default 2: 10 mm per mV)")
        ->check(
            CLI::Range(ecgview::StripViewSettings::kMinZoom, ecgview::StripViewSettings::kMaxZoom));
    cmd->callback([o, &exitCode] {
        if (auto done = RunPrintEcg(*o); !done) {
            // The message's own lines; what came from files is escaped.
            PrintLines(std::cerr, done.error().message);
            exitCode = kExitBadInput;
            return;
        }
        PrintLine(std::cout, o->output);
        exitCode = 0;
    });
}

}  // namespace halvaro::cli
