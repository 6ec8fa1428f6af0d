// halvaro-cli summary: the findings table of one user's ECG records, one
// line per record in time order. Reads only: no record or note is written.
#include <iostream>

#include "cli/commands.h"
#include "cli/output.h"
#include "cli/user_option.h"
#include "config/app_config.h"
#include "records/findings_table.h"
#include "records/record_naming.h"
#include "users/users_file.h"
#include "util/text_table.h"

namespace halvaro::cli {

namespace {

struct SummaryOptions {
    std::string documents;
    UserChoice user;
    std::string from, to;
    bool csv = false;
};

int RunSummary(const SummaryOptions& o) {
    std::optional<records::RecordDay> from, to;
    for (auto [text, day, option] : {std::tuple{&o.from, &from, "--from"}, {&o.to, &to, "--to"}}) {
        if (text->empty()) continue;
        *day = records::ParseRecordDay(*text);
        if (!*day) {
            PrintError(std::string(option) + " must be a date YYYY-MM-DD, not \"" + *text + "\"");
            return kExitBadInput;
        }
    }
    const config::AppPaths paths = config::AppPathsFor(o.documents);
    const auto user = ChosenUser(paths, o.user);
    if (!user) {
        PrintError(user.error().message);
        return kExitBadInput;
    }
    const auto dataFolder = config::LookUpDataFolder(paths);
    if (!dataFolder) {
        PrintError(dataFolder.error().message);
        return kExitBadInput;
    }
    const auto ecgFolder = *dataFolder / user->folderName / records::kEcgKindFolder;
    std::vector<records::TreeProblem> problems;
    const auto refs = records::EcgRecordsBetween(ecgFolder, from, to, &problems);
    // What is no record is named on the error output; the table holds the
    // records, each unreadable one on its line with the reason.
    for (const records::TreeProblem& p : problems)
        PrintError("skipped " + (ecgFolder / p.path).string() + ": " + p.reason);
    const TextTable table = records::EcgFindingsTable(ecgFolder, refs);
    PrintTable(std::cout, table, o.csv);
    return 0;
}

}  // namespace

void RegisterSummaryCommand(CLI::App& app, int& exitCode) {
    auto* cmd = app.add_subcommand(
        "summary", "One line per ECG record of a user, for the doctor (reads only).");
    auto o = std::make_shared<SummaryOptions>();
    cmd->add_option("--documents", o->documents,
                    "the documents folder holding the program's application folder")
        ->required();
    AddUserOptions(cmd, o->user);
    cmd->add_option("--from", o->from, "first day, YYYY-MM-DD");
    cmd->add_option("--to", o->to, "last day, YYYY-MM-DD");
    cmd->add_flag("--csv", o->csv, "print CSV");
    cmd->callback([o, &exitCode] { exitCode = RunSummary(*o); });
}

}  // namespace halvaro::cli
