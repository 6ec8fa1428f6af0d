// halvaro-texts: the reading half of `halvaro-cli texts`, kept apart so that
// halvaro-cli itself never loads the Qt libraries.
#include "cli/commands.h"

int main(int argc, char** argv) {
    CLI::App app{"Halvaro language tables (run as halvaro-cli texts)."};
    app.name("halvaro-cli");  // it is run as halvaro-cli texts
    app.require_subcommand(1);
    int exitCode = 0;
    halvaro::cli::RegisterTextsCommand(app, exitCode);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        return code == 0 ? 0 : halvaro::cli::kExitBadInput;
    }
    return exitCode;
}
