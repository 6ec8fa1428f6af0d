// halvaro-render-strip: the Qt half of `halvaro-cli render-strip`,
// `halvaro-cli print-ecg`, `halvaro-cli bp-report` and `halvaro-cli texts`, kept apart so that halvaro-cli itself never
// loads the Qt libraries.
#include "cli/commands.h"

int main(int argc, char** argv) {
    CLI::App app{"Halvaro strip drawing (run as halvaro-cli render-strip)."};
    app.name("halvaro-cli");  // it is run as halvaro-cli render-strip
    app.require_subcommand(1);
    int exitCode = 0;
    halvaro::cli::RegisterRenderStripCommand(app, exitCode);
    halvaro::cli::RegisterPrintEcgCommand(app, exitCode);
    halvaro::cli::RegisterBpReportCommand(app, exitCode);
    halvaro::cli::RegisterReportCommand(app, exitCode);
    halvaro::cli::RegisterTextsCommand(app, exitCode);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        return code == 0 ? 0 : halvaro::cli::kExitBadInput;
    }
    return exitCode;
}
