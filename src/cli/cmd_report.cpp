// halvaro-cli report: the report a patient brings to an appointment, one
// PDF of a cover summary, the BP report page(s) and the ECG pages of the
// recordings with a finding (every recording with --all-ecg), for one user
// and a range of days. The store is only read. The PDF is written beside
// its target and renamed over it only when every page is in.
#include <QPdfWriter>
#include <QSaveFile>

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "app/doctor_report.h"
#include "app/texts.h"
#include "bp/bp_range.h"
#include "bpview/bp_view_state.h"
#include "cli/commands.h"
#include "cli/offscreen_gui.h"
#include "cli/output.h"
#include "cli/user_option.h"
#include "config/app_config.h"
#include "ecgview/strip_view_settings.h"
#include "records/record_naming.h"
#include "users/users_file.h"

namespace halvaro::cli {

namespace {

// The command-line values of report. The user is picked either by index or by name through the
// shared user options.
struct ReportOptions {
    std::string output;
    std::string documents;
    UserChoice user;
    std::string from, to;
    bool allEcg = false;
    int zoom = ecgview::StripViewSettings::kDefaultZoom;
};

// Both dates are parsed and ordered before any file is read. --to equal to --from is allowed and
// gives a one-day report; --to before --from is refused.
Status RunReport(const ReportOptions& o) {
    const auto from = bp::ParseIsoDate(o.from);
    if (!from)
        return MakeError(ErrorCode::InvalidArgument,
                         "--from " + o.from + ": not a date of the form YYYY-MM-DD");
    const auto to = bp::ParseIsoDate(o.to);
    if (!to)
        return MakeError(ErrorCode::InvalidArgument,
                         "--to " + o.to + ": not a date of the form YYYY-MM-DD");
    if (*to < *from)
        return MakeError(ErrorCode::InvalidArgument,
                         "--to " + o.to + " lies before --from " + o.from);

    // The paths come from the documents folder. ChosenUser fails if the index or name matches no
    // user, and that error is returned unchanged.
    const config::AppPaths paths = config::AppPathsFor(o.documents);
    const auto user = ChosenUser(paths, o.user);
    if (!user) return user.error();
    const config::DataFolder data = config::ReadDataFolder(paths);
    // A read error counts only when the data-path file exists. Without that file, the folder
    // ReadDataFolder returned is used as it is.
    if (data.readError && std::filesystem::exists(paths.dataPathFile()))
        return MakeError(data.readError->code,
                         paths.dataPathFile().string() + ": " + data.readError->message);

    // The offscreen application must exist before the texts, the report data and the PDF writer
    // are set up.
    EnsureOffscreenGuiApplication();
    // The language table has to be loaded before DoctorReportTextsFromTable, which takes the
    // report's texts from it.
    app::LoadLanguageTexts(config::ReadLanguageSetting(paths).languageId);
    app::DoctorReportRequest request;
    request.userFolder = data.folder / user->folderName;
    request.user = ecgview::EcgPrintUser::Of(user->record);
    request.from = bpview::ToQDate(*from);
    request.to = bpview::ToQDate(*to);
    request.allEcg = o.allEcg;
    request.zoom = o.zoom;
    // All report data is loaded before the output file is opened. The PDF is then drawn from this
    // data and the texts.
    const app::DoctorReportData report = app::LoadDoctorReport(request);
    const app::DoctorReportTexts texts = app::DoctorReportTextsFromTable();

    QSaveFile file(QString::fromStdString(o.output));
    if (!file.open(QIODevice::WriteOnly))
        return MakeError(ErrorCode::FileUnwritable,
                         o.output + ": cannot be written: " + file.errorString().toStdString());
    // The writer lives only inside the braces. Its destruction finishes the PDF in the save file,
    // and that has to happen before the outcome is checked and commit is called.
    app::DoctorReportOutcome outcome;
    {
        QPdfWriter writer(&file);
        SetUpA4Pdf(writer, texts.title);
        outcome = app::PrintDoctorReport(writer, report, texts);
    }
    // A device failure is reported first. Otherwise any record that could not be printed cancels
    // the whole file, and the message lists each failing path with its reason.
    if (outcome.deviceFailed) {
        file.cancelWriting();
        return MakeError(ErrorCode::FileUnwritable, o.output + ": the pages could not be drawn");
    }
    if (!outcome.failures.empty()) {
        file.cancelWriting();
        std::string message = "nothing written; these records cannot be printed:";
        for (const ecgview::EcgPrintFailure& f : outcome.failures)
            message += "\n  " + f.path.string() + ": " + f.message;
        return MakeError(ErrorCode::FileUnreadable, message);
    }
    // Only now, with every page in, is the PDF renamed over the target.
    if (!file.commit())
        return MakeError(ErrorCode::FileUnwritable,
                         o.output + ": cannot be written: " + file.errorString().toStdString());
    return Ok();
}

}  // namespace

// Registers report. The callback writes the output path through TerminalText and sets exit code 0
// on success, or prints the error and sets kExitBadInput.
void RegisterReportCommand(CLI::App& app, int& exitCode) {
    auto* cmd = app.add_subcommand(
        "report",
        "Write the report for the doctor: a cover summary, the BP report and the ECG "
        "pages of the recordings with a finding, as one PDF.");
    auto o = std::make_shared<ReportOptions>();
    cmd->add_option("-o,--output", o->output, "the PDF to write")->required();
    cmd->add_option("--documents", o->documents,
                    "the documents folder of the installation (as halvaro --documents)")
        ->required();
    // Adds the --user-index and --user options that fill o->user.
    AddUserOptions(cmd, o->user);
    cmd->add_option("--from", o->from, "the first day, YYYY-MM-DD")->required();
    cmd->add_option("--to", o->to, "the last day, YYYY-MM-DD")->required();
    cmd->add_flag("--all-ecg", o->allEcg,
                  "a page for every ECG recording, not only those with a finding");
    cmd->add_option("--zoom", o->zoom, "zoom level of the ECG pages 1-4 (default 2: 10 mm per mV)")
        ->check(
            CLI::Range(ecgview::StripViewSettings::kMinZoom, ecgview::StripViewSettings::kMaxZoom));
    // The callback runs after parsing and works on the shared options, which it keeps alive.
    cmd->callback([o, &exitCode] {
        if (auto done = RunReport(*o); !done) {
            PrintError(done.error().message);
            exitCode = kExitBadInput;
            return;
        }
        std::cout << TerminalText(o->output) << "\n";
        exitCode = 0;
    });
}

}  // namespace halvaro::cli
