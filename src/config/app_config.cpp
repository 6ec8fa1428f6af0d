#include "config/app_config.h"

#include <system_error>

#include "config/ini_file.h"
#include "util/files.h"
#include "util/text.h"

namespace halvaro::config {

namespace fs = std::filesystem;

namespace {

Status CreateFolders(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        return MakeError(ErrorCode::FileUnwritable,
                         "Cannot create " + folder.string() + ": " + ec.message());
    return Ok();
}

// The eleven keys of a new "Strelo.ini", in the order they are written.
struct DefaultSetting {
    const char* key;
    const char* value;
};
constexpr DefaultSetting kDefaultSettings[] = {
    {"CTL", "1"},
    {"HOST_NAME", "sync.halvaro.local"},
    {"HOST_IP", ""},
    {"ACCOUNT", ""},
    {"PASSWORD", ""},
    {"REM", "2"},
    {"UAUTODEL", "0"},
    {"DAUTODEL", "0"},
    {"NOISE", "0"},
    {"COLOR", "1"},
    {"UPGRADE_ACCOUNT", "firmware_server"},
};

std::optional<std::string> ReadSetting(const AppPaths& paths, const char* key) {
    auto ini = IniFile::Load(paths.settingsFile());
    if (!ini) return std::nullopt;
    return ini->value(kSettingsSection, key);
}

}  // namespace

AppPaths AppPathsFor(const fs::path& documentsFolder) {
    // The trailing separator matters: the default data path is this folder
    // followed directly by "DATA".
    return {documentsFolder / "Varnek" / "Tessivo" / ""};
}

Status EnsureApplicationFolder(const AppPaths& paths) {
    if (auto made = CreateFolders(paths.applicationFolder); !made) return made;
    // A program killed while it rewrote "users.dat" or a settings file left
    // its temporary copy here.
    RemoveStaleTemporaryFiles(paths.applicationFolder);
    return Ok();
}

Status EnsureDataPathFile(const AppPaths& paths) {
    if (fs::exists(paths.dataPathFile())) return Ok();
    return WriteFileAtomically(paths.dataPathFile(), paths.applicationFolder.string());
}

DataFolder ReadDataFolder(const AppPaths& paths) {
    // A path, not a document: a few kilobytes is more than any holds.
    constexpr std::uint64_t kMaxDataPathFileBytes = 64 * 1024;
    auto text = ReadTextFile(paths.dataPathFile(), {.maxBytes = kMaxDataPathFileBytes});
    if (!text && text.error().code == ErrorCode::FileMissing)
        return {paths.applicationFolder / "DATA", std::nullopt};
    if (!text) return {paths.applicationFolder / "DATA", text.error()};
    const fs::path folder(std::string(Trim(*text)) + "DATA");
    return {folder.is_absolute() ? folder : paths.applicationFolder / folder, std::nullopt};
}

Result<fs::path> LookUpDataFolder(const AppPaths& paths) {
    DataFolder data = ReadDataFolder(paths);
    if (data.readError)
        return MakeError(data.readError->code, paths.dataPathFile().string() +
                                                   " cannot be read: " + data.readError->message);
    return std::move(data.folder);
}

Status EnsureDataFolder(const fs::path& dataFolder) {
    return CreateFolders(dataFolder);
}

LanguageSetting ReadLanguageSetting(const AppPaths& paths) {
    auto text = ReadTextFile(paths.languageFile());
    if (!text) return {};
    LanguageSetting s;
    s.fileExists = true;
    const auto id = ParseInteger(Trim(*text));
    if (id && *id >= 0 && *id <= 0x7FFFFFFF)
        s.languageId = static_cast<int>(*id);
    else
        s.valid = false;
    return s;
}

Status WriteLanguageSetting(const AppPaths& paths, int languageId) {
    return WriteFileAtomically(paths.languageFile(), std::to_string(languageId) + "\n");
}

std::string DefaultSettingsText() {
    IniFile ini;
    for (const auto& s : kDefaultSettings) ini.setValue(kSettingsSection, s.key, s.value);
    return ini.text();
}

Status EnsureSettingsFile(const AppPaths& paths) {
    if (fs::exists(paths.settingsFile())) return Ok();
    return WriteFileAtomically(paths.settingsFile(), DefaultSettingsText());
}

std::string ReadNotePanelState(const AppPaths& paths) {
    const auto v = ReadSetting(paths, "CTL");
    return !v || v->empty() ? std::string("1") : *v;
}

Status WriteNotePanelState(const AppPaths& paths, const std::string& state) {
    auto ini = IniFile::Load(paths.settingsFile());
    // Only a missing file starts afresh: one that exists but cannot be read
    // would otherwise be replaced by a file holding nothing but this key.
    if (!ini && ini.error().code != ErrorCode::FileMissing) return ini.error();
    IniFile updated = ini ? std::move(ini).value() : IniFile();
    updated.setValue(kSettingsSection, "CTL", state);
    return updated.save(paths.settingsFile());
}

std::string ReadPaperColourValue(const AppPaths& paths) {
    return ReadSetting(paths, "COLOR").value_or(std::string());
}

}  // namespace halvaro::config
