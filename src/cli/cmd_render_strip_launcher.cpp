// halvaro-cli render-strip: drawing needs the Qt libraries, which the other
// commands never load. The drawing lives in its own program,
// halvaro-render-strip, installed beside halvaro-cli; this command hands
// its arguments over to it unchanged.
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

constexpr const char* kRenderProgram = "halvaro-render-strip";

std::filesystem::path RenderProgramPath() {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return kRenderProgram;
    return self.parent_path() / kRenderProgram;
}

}  // namespace

void RegisterRenderStripCommand(CLI::App& app, int& exitCode) {
    auto* cmd = app.add_subcommand(
        "render-strip", "Draw the ECG strip of a record file as the main window shows it.");
    // Everything after the command name, --help included, goes to the
    // drawing program, which checks it.
    cmd->prefix_command();
    cmd->set_help_flag();
    cmd->footer("  FILE.edf -o OUT.png [--zoom 1-4] [--paper pink|green] [--width PIXELS]");
    cmd->callback([cmd, &exitCode] {
        const std::filesystem::path program = RenderProgramPath();
        std::vector<std::string> args{program.string(), "render-strip"};
        for (const auto& a : cmd->remaining()) args.push_back(a);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::cout.flush();
        ::execv(program.c_str(), argv.data());
        std::cerr << "render-strip needs " << program.string() << ": " << std::strerror(errno)
                  << "\n";
        exitCode = kExitBadInput;
    });
}

}  // namespace halvaro::cli
