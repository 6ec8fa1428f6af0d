// halvaro-cli render-strip, print-ecg, bp-report and texts: drawing and
// reading the language tables need the Qt libraries, which the other
// commands never load. They live in their own program, halvaro-render-strip; these
// commands hand their arguments over to it unchanged.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/output.h"

namespace halvaro::cli {

namespace {

constexpr const char* kRenderProgram = "halvaro-render-strip";

// Beside halvaro-cli in a build folder; in lib/halvaro once installed
// (/usr/lib/halvaro from the package), where it stays out of the path.
std::filesystem::path RenderProgramPath() {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return kRenderProgram;
    const std::filesystem::path beside = self.parent_path() / kRenderProgram;
    const std::filesystem::path installed =
        self.parent_path().parent_path() / "lib" / "halvaro" / kRenderProgram;
    if (!std::filesystem::exists(beside, ec) && std::filesystem::exists(installed, ec))
        return installed;
    return beside;
}

// A command whose arguments, --help included, go unchanged to the drawing
// program, which checks them.
void RegisterDrawingCommand(CLI::App& app, int& exitCode, const std::string& name,
                            const std::string& description, const std::string& usage) {
    auto* cmd = app.add_subcommand(name, description);
    cmd->prefix_command();
    cmd->set_help_flag();
    cmd->footer(usage);
    cmd->callback([cmd, name, &exitCode] {
        const std::filesystem::path program = RenderProgramPath();
        std::vector<std::string> args{program.string(), name};
        for (const auto& a : cmd->remaining()) args.push_back(a);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::cout.flush();
        ::execv(program.c_str(), argv.data());
        PrintError(std::string(name) + " needs " + program.string() + ": " + std::strerror(errno));
        exitCode = kExitBadInput;
    });
}

}  // namespace

void RegisterRenderStripCommand(CLI::App& app, int& exitCode) {
    RegisterDrawingCommand(
        app, exitCode, "render-strip",
        "Draw the ECG strip of a record file as the main window shows it.",
        "  FILE.edf -o OUT.png [--zoom 1-4] [--paper pink|green] [--width PIXELS]");
}

void RegisterPrintEcgCommand(CLI::App& app, int& exitCode) {
    RegisterDrawingCommand(
        app, exitCode, "print-ecg",
        "Write the ECG printout of record files as a PDF, one page per record.",
        "  FILE.edf... -o OUT.pdf --documents DIR (--user-index N | --user \"FIRST LAST\") "
        "[--zoom 1-4]");
}

void RegisterBpReportCommand(CLI::App& app, int& exitCode) {
    RegisterDrawingCommand(app, exitCode, "bp-report",
                           "Write the BP report of a week, a month or a year as a one-page PDF.",
                           "  -o OUT.pdf --documents DIR (--user-index N | --user \"FIRST LAST\") "
                           "--from YYYY-MM-DD --range week|month|year "
                           "[--periods MDEN]");
}

void RegisterReportCommand(CLI::App& app, int& exitCode) {
    RegisterDrawingCommand(
        app, exitCode, "report",
        "Write the report for the doctor: a cover summary, the BP report and the ECG pages of "
        "the recordings with a finding, as one PDF.",
        "  -o OUT.pdf --documents DIR (--user-index N | --user \"FIRST LAST\") --from YYYY-MM-DD "
        "--to YYYY-MM-DD "
        "[--all-ecg] [--zoom 1-4]");
}

void RegisterTextsCommand(CLI::App& app, int& exitCode) {
    RegisterDrawingCommand(app, exitCode, "texts",
                           "Print the text table the program loads for a language (key and text).",
                           "  [--language LCID] [--json]");
}

}  // namespace halvaro::cli
