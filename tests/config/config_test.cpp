/*
 * Checks where the application folder lies under a documents folder, the first-run setup of
 * folders and the default settings file, how the data folder is worked out from the data path
 * file, the reading and writing of the language and note panel settings, and the INI parser on its
 * own. Each test builds an AppPaths from a temporary documents folder; the first calls the setup
 * steps in the order a start would: application folder, settings, data path, then data folder.
 */
#include "config/app_config.h"

#include <gtest/gtest.h>

#include "config/ini_file.h"
#include "support/temp_dir.h"

namespace halvaro::config {
namespace {

using testing::FileText;
using testing::TempDir;
using testing::WriteText;

TEST(AppConfig, FirstRunCreatesTheFoldersAndTheDefaults) {
    TempDir docs;
    const AppPaths paths = AppPathsFor(docs.path());
    // The application folder string ends in a slash, which the data path file and the data folder
    // string below build on.
    EXPECT_EQ(paths.applicationFolder.string(),
              (docs.path() / "Varnek" / "Tessivo").string() + "/");
    ASSERT_TRUE(EnsureApplicationFolder(paths));
    ASSERT_TRUE(EnsureSettingsFile(paths));
    ASSERT_TRUE(EnsureDataPathFile(paths));
    // A new data path file holds the application folder itself, so the data folder becomes that
    // folder with DATA appended.
    EXPECT_EQ(FileText(paths.dataPathFile()), paths.applicationFolder.string());
    const DataFolder data = ReadDataFolder(paths);
    EXPECT_FALSE(data.readError);
    EXPECT_EQ(data.folder.string(), paths.applicationFolder.string() + "DATA");
    ASSERT_TRUE(EnsureDataFolder(data.folder));
    EXPECT_TRUE(std::filesystem::is_directory(data.folder));

    // The defaults are one [INFO] section with CRLF endings; COLOR=1 is what the paper colour read
    // returns.
    EXPECT_EQ(FileText(paths.settingsFile()),
              "[INFO]\r\nCTL=1\r\nHOST_NAME=sync.halvaro.local\r\nHOST_IP=\r\nACCOUNT=\r\n"
              "PASSWORD=\r\nREM=2\r\nUAUTODEL=0\r\nDAUTODEL=0\r\nNOISE=0\r\nCOLOR=1\r\n"
              "UPGRADE_ACCOUNT=firmware_server\r\n");
    EXPECT_EQ(ReadPaperColourValue(paths), "1");

    // A second start leaves existing files alone.
    WriteText(paths.settingsFile(), "[INFO]\r\nCOLOR=0\r\n");
    // On an existing file this keeps COLOR=0 rather than writing the defaults over it.
    ASSERT_TRUE(EnsureSettingsFile(paths));
    EXPECT_EQ(ReadPaperColourValue(paths), "0");
}

TEST(AppConfig, DataFolderIsTheTrimmedPathFollowedDirectlyByData) {
    TempDir docs;
    const AppPaths paths = AppPathsFor(docs.path());
    ASSERT_TRUE(EnsureApplicationFolder(paths));
    // DATA is appended to the trimmed text with no separator: /srv/Records gives /srv/RecordsDATA,
    // and surrounding blanks and CRLF are dropped first.
    const struct {
        const char* content;
        const char* folder;
    } cases[] = {
        {"/srv/Records/", "/srv/Records/DATA"},
        {"/srv/Records", "/srv/RecordsDATA"},
        {"  /srv/Records/ \r\n", "/srv/Records/DATA"},
    };
    for (const auto& c : cases) {
        WriteText(paths.dataPathFile(), c.content);
        EXPECT_EQ(ReadDataFolder(paths).folder, c.folder) << c.content;
    }
}

TEST(AppConfig, DataFolderNeverDependsOnTheWorkingFolder) {
    TempDir docs;
    const AppPaths paths = AppPathsFor(docs.path());
    ASSERT_TRUE(EnsureApplicationFolder(paths));
    const std::string app = paths.applicationFolder.string();
    // No file: the folder a first start sets up, and reading writes nothing.
    DataFolder data = ReadDataFolder(paths);
    EXPECT_FALSE(data.readError);
    EXPECT_EQ(data.folder.string(), app + "DATA");
    EXPECT_FALSE(std::filesystem::exists(paths.dataPathFile()));
    // Empty or blank text counts as no path, and a relative path is taken from the application
    // folder, not the working folder: Records/ gives <app>Records/DATA.
    const struct {
        const char* content;
        std::string folder;
    } cases[] = {
        {"", app + "DATA"},
        {" \r\n", app + "DATA"},
        {"Records/", app + "Records/DATA"},
    };
    for (const auto& c : cases) {
        WriteText(paths.dataPathFile(), c.content);
        data = ReadDataFolder(paths);
        EXPECT_FALSE(data.readError) << c.content;
        EXPECT_EQ(data.folder.string(), c.folder) << c.content;
    }
}

TEST(AppConfig, UnreadableDataPathFallsBackToTheApplicationFolder) {
    TempDir docs;
    const AppPaths paths = AppPathsFor(docs.path());
    std::filesystem::create_directories(paths.dataPathFile());  // a folder cannot be read as a file
    const DataFolder data = ReadDataFolder(paths);
    // The error is reported, and the folder still falls back to DATA under the application folder.
    ASSERT_TRUE(data.readError.has_value());
    EXPECT_EQ(data.folder, paths.applicationFolder / "DATA");
}

TEST(AppConfig, LanguageSetting) {
    TempDir docs;
    const AppPaths paths = AppPathsFor(docs.path());
    ASSERT_TRUE(EnsureApplicationFolder(paths));
    // Without a language file the id is 1033 and fileExists is false; trailing blanks and CRLF
    // after a number are ignored.
    LanguageSetting missing = ReadLanguageSetting(paths);
    EXPECT_EQ(missing.languageId, 1033);
    EXPECT_FALSE(missing.fileExists);

    WriteText(paths.languageFile(), "1031   \r\n");
    EXPECT_EQ(ReadLanguageSetting(paths).languageId, 1031);

    // Text that is not a number marks the setting invalid while keeping the 1033 fallback.
    WriteText(paths.languageFile(), "German");
    const LanguageSetting bad = ReadLanguageSetting(paths);
    EXPECT_TRUE(bad.fileExists);
    EXPECT_FALSE(bad.valid);
    EXPECT_EQ(bad.languageId, 1033);

    ASSERT_TRUE(WriteLanguageSetting(paths, 2052));
    // Written with a plain \n, unlike the CRLF settings file.
    EXPECT_EQ(FileText(paths.languageFile()), "2052\n");
}

TEST(AppConfig, NotePanelStateReadsOneWhenMissingOrEmpty) {
    TempDir docs;
    const AppPaths paths = AppPathsFor(docs.path());
    ASSERT_TRUE(EnsureApplicationFolder(paths));
    EXPECT_EQ(ReadNotePanelState(paths), "1");  // no file at all
    WriteText(paths.settingsFile(), "[INFO]\r\nCOLOR=0\r\n");
    EXPECT_EQ(ReadNotePanelState(paths), "1");  // no key
    WriteText(paths.settingsFile(), "[INFO]\r\nCTL=\r\nCOLOR=0\r\n");
    EXPECT_EQ(ReadNotePanelState(paths), "1");  // empty value

    // Writing changes CTL where it stands, keeping COLOR and the CRLF endings.
    ASSERT_TRUE(WriteNotePanelState(paths, "2"));
    EXPECT_EQ(ReadNotePanelState(paths), "2");
    EXPECT_EQ(FileText(paths.settingsFile()), "[INFO]\r\nCTL=2\r\nCOLOR=0\r\n");
}

TEST(AppConfig, ANotePanelStateThatCannotReadTheSettingsKeepsThemWhole) {
    TempDir docs;
    const AppPaths paths = AppPathsFor(docs.path());
    ASSERT_TRUE(EnsureApplicationFolder(paths));
    // "Strelo.ini" names something that cannot be read as a file.
    const auto elsewhere = docs.path() / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    // The settings path is a symlink to a folder, so reading fails; the write must fail too
    // instead of replacing the link with a new file.
    std::filesystem::create_directory_symlink(elsewhere, paths.settingsFile());
    EXPECT_FALSE(WriteNotePanelState(paths, "2"));
    EXPECT_TRUE(std::filesystem::is_symlink(paths.settingsFile()))
        << "a file holding only CTL must not take the place of the settings";
}

TEST(IniFile, KeepsOrderAndComparesNamesWithoutCase) {
    // The comment line is dropped, section and key lookups ignore case, and a key from another
    // section is not found.
    IniFile ini = IniFile::Parse("; comment\n[info]\nb = 2\na=1\n[Other]\nx=y\n");
    EXPECT_EQ(ini.value("INFO", "B"), "2");
    EXPECT_FALSE(ini.value("INFO", "x"));
    ini.setValue("INFO", "c", "3");
    ini.setValue("Info", "A", "9");
    // Existing key a keeps its place and spelling with the new value, c goes at the end of its
    // section, section names keep their case, and an empty line separates sections.
    EXPECT_EQ(ini.text(), "[info]\r\nb=2\r\na=9\r\nc=3\r\n\r\n[Other]\r\nx=y\r\n");
}

}  // namespace
}  // namespace halvaro::config
