// halvaro-cli bp-report: the BP report of one user of an installation as a
// one-page PDF, the page the desktop program prints, for a week, a month or
// a year from a start date. The texts stay text in the PDF. The store is
// only read; nothing is written when the range holds no reading.
#include <QPdfWriter>
#include <QSaveFile>

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "app/texts.h"
#include "bp/bp_range.h"
#include "bp/day_cache.h"
#include "bpview/bp_report.h"
#include "bpview/bp_view_state.h"
#include "cli/commands.h"
#include "cli/offscreen_gui.h"
#include "cli/output.h"
#include "cli/user_option.h"
#include "config/app_config.h"
#include "records/record_naming.h"
#include "users/users_file.h"

namespace halvaro::cli {

namespace {

// The user is given as a UserChoice that AddUserOptions fills; periods defaults to all four
// letters.
struct ReportOptions {
    std::string output;
    std::string documents;
    UserChoice user;
    std::string from;
    std::string range;
    std::string periods = "MDEN";
};

// The three arguments are checked in the order from, range, periods, and the first bad one is
// returned before the installation is touched; the user and the data folder come next; the
// offscreen GUI starts only after all of these have succeeded.
Status RunBpReport(const ReportOptions& o) {
    const auto from = bp::ParseIsoDate(o.from);
    if (!from)
        return MakeError(ErrorCode::InvalidArgument,
                         "--from " + o.from + ": not a date of the form YYYY-MM-DD");
    const auto mode = bp::RangeModeFromName(o.range);
    if (!mode)
        return MakeError(ErrorCode::InvalidArgument,
                         "--range " + o.range + ": one of week, month, year");
    const auto periods = bp::PeriodFilterFromLetters(o.periods);
    if (!periods)
        return MakeError(ErrorCode::InvalidArgument,
                         "--periods " + o.periods +
                             ": the letters M, D, E, N (morning, daytime, evening, night), "
                             "each at most once");

    // Every installation path comes from the --documents folder: the user list, the data folder
    // and the language setting.
    const config::AppPaths paths = config::AppPathsFor(o.documents);
    const auto user = ChosenUser(paths, o.user);
    if (!user) return user.error();
    const auto dataFolder = config::LookUpDataFolder(paths);
    if (!dataFolder) return dataFolder.error();
    // The cache reads the BP kind folder inside the chosen user's folder under the data folder.
    bp::BpDayCache cache(*dataFolder / user->folderName / std::string(records::kBpKindFolder));

    EnsureOffscreenGuiApplication();
    // The language texts are loaded before the report is built and before its texts are taken from
    // the table.
    app::LoadLanguageTexts(config::ReadLanguageSetting(paths).languageId);
    const bpview::BpReportData report = bpview::LoadBpReport(
        cache, ecgview::EcgPrintUser::Of(user->record), bpview::ToQDate(*from), *mode, *periods);
    // An empty report returns before the output is opened, so an existing file at the target is
    // neither created nor replaced.
    if (report.empty())
        return MakeError(ErrorCode::InvalidArgument,
                         "nothing written: no blood pressure readings from " + o.from + " for a " +
                             std::string(bp::RangeModeName(*mode)));
    const bpview::BpReportTexts texts = bpview::BpReportTextsFromTable();

    // Written beside the target and renamed over it only when the page is in.
    QSaveFile file(QString::fromStdString(o.output));
    if (!file.open(QIODevice::WriteOnly))
        return MakeError(ErrorCode::FileUnwritable,
                         o.output + ": cannot be written: " + file.errorString().toStdString());
    bool printed = false;
    {
        QPdfWriter writer(&file);
        SetUpA4Pdf(writer, texts.title);
        printed = bpview::PrintBpReportPage(writer, report, texts);
    }
    if (!printed) {
        // Drops the partial file; the target stays as it was.
        file.cancelWriting();
        return MakeError(ErrorCode::FileUnwritable, o.output + ": the page could not be drawn");
    }
    // The page can be drawn and still fail here, when the temporary file cannot replace the
    // target.
    if (!file.commit())
        return MakeError(ErrorCode::FileUnwritable,
                         o.output + ": cannot be written: " + file.errorString().toStdString());
    return Ok();
}

}  // namespace

void RegisterBpReportCommand(CLI::App& app, int& exitCode) {
    auto* cmd = app.add_subcommand(
        "bp-report", "Write the BP report of a week, a month or a year as a one-page PDF.");
    auto o = std::make_shared<ReportOptions>();
    cmd->add_option("-o,--output", o->output, "the PDF to write")->required();
    cmd->add_option("--documents", o->documents,
                    "the documents folder of the installation (as halvaro --documents)")
        ->required();
    AddUserOptions(cmd, o->user);
    cmd->add_option("--from", o->from, "the start date, YYYY-MM-DD")->required();
    cmd->add_option("--range", o->range, "week, month or year")->required();
    cmd->add_option("--periods", o->periods,
                    "day periods of the trend and WHO sections: letters of M, D, E, N "
                    "(default MDEN; the statistics always show all four)");
    // Every error from RunBpReport, an unwritable file included, exits with kExitBadInput; on
    // success the output path is the one line printed to standard output.
    cmd->callback([o, &exitCode] {
        if (auto done = RunBpReport(*o); !done) {
            PrintError(done.error().message);
            exitCode = kExitBadInput;
            return;
        }
        PrintLine(std::cout, o->output);
        exitCode = 0;
    });
}

}  // namespace halvaro::cli
