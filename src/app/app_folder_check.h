// Whether the program can keep its files in an application folder: the
// folder exists (or can be made) and a file can be written in it. The main
// window asks before it takes the single-instance lock there, so that a
// read-only or unreachable folder is named in plain words, with the offer of
// another one, instead of failing later with a bare error number.
#pragma once

#include <QString>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "config/app_config.h"

namespace halvaro::app {

class InstanceLock;

// Nothing when the folder is usable; otherwise why not, in the system's words.
std::optional<std::string> ApplicationFolderProblem(const std::filesystem::path& folder);

// The message for a folder that cannot be used: where, why, and what OK and
// Cancel do.
QString ApplicationFolderMessage(const std::filesystem::path& folder, const std::string& reason);

// Asks for another folder; an empty text when the user cancels. The
// default is the platform's folder dialog, starting in the documents folder.
using FolderChooser = std::function<QString()>;

// The single-instance check on a usable application folder. A folder that
// cannot be used (or whose lock cannot be made) is named with its reason,
// and the user may choose another one for this run, which then replaces
// `paths`; a copy already running is said so. False when the program is to
// end. A lock left by a copy whose process is gone is taken over.
bool TakeApplicationFolder(config::AppPaths& paths, InstanceLock& lock,
                           const FolderChooser& chooseFolder);

}  // namespace halvaro::app
