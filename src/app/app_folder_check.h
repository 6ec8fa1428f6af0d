// Whether the program can keep its files in an application folder: the
// folder exists (or can be made) and a file can be written in it. The main
// window asks before it takes the single-instance lock there, so that a
// read-only or unreachable folder is named in plain words, with the offer of
// another one, instead of failing later with a bare error number.
#pragma once

#include <QString>

#include <filesystem>
#include <optional>
#include <string>

namespace halvaro::app {

// Nothing when the folder is usable; otherwise why not, in the system's words.
std::optional<std::string> ApplicationFolderProblem(const std::filesystem::path& folder);

// The message for a folder that cannot be used: where, why, and what OK and
// Cancel do.
QString ApplicationFolderMessage(const std::filesystem::path& folder, const std::string& reason);

}  // namespace halvaro::app
