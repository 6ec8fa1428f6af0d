// halvaro-cli render-strip and texts: drawing and reading the language
// tables need the Qt libraries, which the other commands never load. Each
// lives in a program of its own installed beside halvaro-cli
// (halvaro-render-strip, halvaro-texts); these commands hand their arguments
// over to it unchanged.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "cli/commands.h"

namespace halvaro::cli {

namespace {

std::filesystem::path ProgramBesideSelf(const char* program) {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return program;
    return self.parent_path() / program;
}

void RegisterForwardedCommand(CLI::App& app, int& exitCode, const char* name,
                              const char* description, const char* usage, const char* program) {
    auto* cmd = app.add_subcommand(name, description);
    // Everything after the command name, --help included, goes to the
    // program, which checks it.
    cmd->prefix_command();
    cmd->set_help_flag();
    cmd->footer(usage);
    cmd->callback([cmd, &exitCode, name, program] {
        const std::filesystem::path path = ProgramBesideSelf(program);
        std::vector<std::string> args{path.string(), name};
        for (const auto& a : cmd->remaining()) args.push_back(a);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::cout.flush();
        ::execv(path.c_str(), argv.data());
        std::cerr << name << " needs " << path.string() << ": " << std::strerror(errno) << "\n";
        exitCode = kExitBadInput;
    });
}

}  // namespace

void RegisterRenderStripCommand(CLI::App& app, int& exitCode) {
    RegisterForwardedCommand(
        app, exitCode, "render-strip",
        "Draw the ECG strip of a record file as the main window shows it.",
        "  FILE.edf -o OUT.png [--zoom 1-4] [--paper pink|green] [--width PIXELS]",
        "halvaro-render-strip");
}

void RegisterTextsCommand(CLI::App& app, int& exitCode) {
    RegisterForwardedCommand(
        app, exitCode, "texts",
        "Print the text table the program loads for a language (key and text).",
        "  [--language LCID] [--json]", "halvaro-texts");
}

}  // namespace halvaro::cli
