// Where the program keeps its files and the three small configuration files
// of the application folder:
//
//   <documents>/Varnek/Tessivo/         application folder
//     SetDataPath.ini   one path (the folder in which "DATA" is placed),
//                       no line end; the data folder is its trimmed text
//                       followed directly by "DATA"
//     setinfo.ini       the user-interface language id, "%d\n"; 1033 when
//                       the file is missing
//     Strelo.ini        section INFO; the note-panel state "CTL" and the
//                       paper colour "COLOR" are the keys the program reads
//     users.dat         the users (users/users_file.h)
//
// Nothing here asks the platform where the documents folder is: callers pass
// it in.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "util/result.h"

namespace halvaro::config {

inline constexpr int kDefaultLanguageId = 1033;

struct AppPaths {
    std::filesystem::path applicationFolder;  // ends with a separator
    std::filesystem::path dataPathFile() const { return applicationFolder / "SetDataPath.ini"; }
    std::filesystem::path languageFile() const { return applicationFolder / "setinfo.ini"; }
    std::filesystem::path settingsFile() const { return applicationFolder / "Strelo.ini"; }
    std::filesystem::path usersFile() const { return applicationFolder / "users.dat"; }
    std::filesystem::path usersTempFile() const { return applicationFolder / "tmp.dat"; }
};

// The application folder below a documents folder; nothing is created.
AppPaths AppPathsFor(const std::filesystem::path& documentsFolder);
// Creates every missing level of the application folder, and removes the
// stale temporary files of rewrites that were killed midway.
Status EnsureApplicationFolder(const AppPaths& paths);

// --- SetDataPath.ini and the data folder ---------------------------------

// Writes the application folder path when the file is missing.
Status EnsureDataPathFile(const AppPaths& paths);

struct DataFolder {
    std::filesystem::path folder;
    std::optional<Error> readError;  // the file could not be read; folder is the fallback
};
// The one lookup of the data folder for the program and every command: the
// trimmed text of "SetDataPath.ini" followed directly by "DATA". Without the
// file it is the folder a first start sets up, "DATA" under the application
// folder, and nothing is written. A text that is not an absolute path (an
// empty file, say) is taken relative to the application folder, never to
// the folder the program runs in. When the file is there but cannot be
// read, the data folder is that same default and `readError` says why.
DataFolder ReadDataFolder(const AppPaths& paths);
Status EnsureDataFolder(const std::filesystem::path& dataFolder);
// ReadDataFolder for the command-line tools, which have no one to show a
// fallback to: a "SetDataPath.ini" that is there but cannot be read is an
// error naming it, rather than a quiet switch to another folder.
Result<std::filesystem::path> LookUpDataFolder(const AppPaths& paths);

// --- setinfo.ini ----------------------------------------------------------

struct LanguageSetting {
    int languageId = kDefaultLanguageId;
    bool fileExists = false;
    bool valid = true;  // false: the file holds something other than a number
};
LanguageSetting ReadLanguageSetting(const AppPaths& paths);
Status WriteLanguageSetting(const AppPaths& paths, int languageId);

// --- Strelo.ini -----------------------------------------------------------

inline constexpr const char* kSettingsSection = "INFO";

// Writes the eleven defaults in their fixed order when the file is missing.
Status EnsureSettingsFile(const AppPaths& paths);
std::string DefaultSettingsText();

// "1": the next toggle opens the note panel; "2": it closes it. A missing
// or empty value reads as "1".
std::string ReadNotePanelState(const AppPaths& paths);
Status WriteNotePanelState(const AppPaths& paths, const std::string& state);

// The raw "COLOR" value ("1" pink paper, "0" green; the strip display
// decides what other values mean); empty when the key is missing.
std::string ReadPaperColourValue(const AppPaths& paths);

}  // namespace halvaro::config
