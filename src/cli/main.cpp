// halvaro-cli: the record store, the analysis and the device link without
// the desktop program, for scripts, tests and the curious.
#include <exception>
#include <iostream>
#include <sstream>
#include <string>

#include "cli/commands.h"
#include "cli/output.h"

int main(int argc, char** argv) {
    CLI::App app{"Halvaro command-line tools: inspect, import and analyse record files."};
    app.set_version_flag("--version", "halvaro-cli 2.20.35");
    app.require_subcommand(1);
    int exitCode = 0;
    halvaro::cli::RegisterInfoCommand(app, exitCode);
    halvaro::cli::RegisterImportCommand(app, exitCode);
    halvaro::cli::RegisterAnalyseCommand(app, exitCode);
    halvaro::cli::RegisterDetectCommand(app, exitCode);
    halvaro::cli::RegisterFilterCommand(app, exitCode);
    halvaro::cli::RegisterScanCommand(app, exitCode);
    halvaro::cli::RegisterSummaryCommand(app, exitCode);
#ifdef HALVARO_RENDER_STRIP
    halvaro::cli::RegisterRenderStripCommand(app, exitCode);
    halvaro::cli::RegisterPrintEcgCommand(app, exitCode);
    halvaro::cli::RegisterBpReportCommand(app, exitCode);
    halvaro::cli::RegisterReportCommand(app, exitCode);
    halvaro::cli::RegisterTextsCommand(app, exitCode);
#endif
    halvaro::cli::RegisterDevicesCommand(app, exitCode);
    halvaro::cli::RegisterDownloadCommands(app, exitCode);
    halvaro::cli::RegisterBpCommands(app, exitCode);
    halvaro::cli::RegisterUsersCommand(app, exitCode);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // The parser's messages quote the arguments as typed: they go
        // through the terminal-safe writer like everything else.
        std::ostringstream out, err;
        const int code = app.exit(e, out, err);
        halvaro::cli::PrintLines(std::cout, out.str());
        halvaro::cli::PrintLines(std::cerr, err.str());
        return code == 0 ? 0 : halvaro::cli::kExitBadInput;
    } catch (const std::exception& e) {
        // The core reports failures as values; anything thrown (memory
        // running out, say) still ends with a message and a status.
        halvaro::cli::PrintError(std::string("halvaro-cli: unexpected failure: ") + e.what());
        return halvaro::cli::kExitBadInput;
    } catch (...) {
        halvaro::cli::PrintError("halvaro-cli: unexpected failure");
        return halvaro::cli::kExitBadInput;
    }
    return exitCode;
}
