// The subcommands of halvaro-cli. Each registers itself on the application
// and sets the exit status through `exitCode` when it runs.
#pragma once

#include <CLI/CLI.hpp>

namespace halvaro::cli {

// Exit status of a command that could not do its job because of its input
// (a missing or damaged file, a bad option value).
inline constexpr int kExitBadInput = 2;

void RegisterInfoCommand(CLI::App& app, int& exitCode);
void RegisterImportCommand(CLI::App& app, int& exitCode);
void RegisterAnalyseCommand(CLI::App& app, int& exitCode);
void RegisterDetectCommand(CLI::App& app, int& exitCode);
void RegisterFilterCommand(CLI::App& app, int& exitCode);
void RegisterScanCommand(CLI::App& app, int& exitCode);
void RegisterSummaryCommand(CLI::App& app, int& exitCode);
// Built only with the desktop program's libraries (HALVARO_RENDER_STRIP):
// in halvaro-cli they hand over to halvaro-render-strip, which draws and
// reads the language tables.
void RegisterRenderStripCommand(CLI::App& app, int& exitCode);
void RegisterPrintEcgCommand(CLI::App& app, int& exitCode);
void RegisterBpReportCommand(CLI::App& app, int& exitCode);
void RegisterTextsCommand(CLI::App& app, int& exitCode);
void RegisterDevicesCommand(CLI::App& app, int& exitCode);    // devices, device-info
void RegisterDownloadCommands(CLI::App& app, int& exitCode);  // download, set-clock
void RegisterBpCommands(CLI::App& app, int& exitCode);        // bp, averages
void RegisterUsersCommand(CLI::App& app, int& exitCode);      // users list|add|remove|show

}  // namespace halvaro::cli
