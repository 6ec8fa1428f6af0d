// Crash safety: a child process does one kind of write over and over and is
// killed with SIGKILL at many points of it. Afterwards every file holds its
// old or its new content, never a mixture or a cut; the readers never take a
// rewrite's temporary file for a record; and a later start removes the
// temporary files the kills left behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <set>

#include "config/app_config.h"
#include "config/ini_file.h"
#include "records/bp_store.h"
#include "records/findings_table.h"
#include "records/notes.h"
#include "records/record_file.h"
#include "records/record_naming.h"
#include "records/record_tree.h"
#include "records/recording_loader.h"
#include "support/record_fixtures.h"
#include "support/temp_dir.h"
#include "users/users_file.h"
#include "util/files.h"

namespace halvaro {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr int kKills = 40;

// Runs `step(0)`, `step(1)`, ... in a child process until it is killed,
// `kills` times over; `check` runs after each kill. The child reports each
// finished step through a pipe; the kill comes after a number of finished
// steps and a spin that both vary from kill to kill, so the kills land all
// over the step (the check must hold wherever they land).
void KillRepeatedly(const std::function<void(int)>& step, const std::function<void()>& check,
                    int kills = kKills) {
    for (int k = 0; k < kills; ++k) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            for (int i = 0;; ++i) {
                step(i);
                const char done = 1;
                if (::write(fds[1], &done, 1) != 1) ::_exit(1);
            }
        }
        ::close(fds[1]);
        char done;
        for (int steps = 0; steps < 1 + k % 3; ++steps)
            if (::read(fds[0], &done, 1) != 1) break;
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::microseconds((k * 97) % 1500);
        while (std::chrono::steady_clock::now() < until) {
        }
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(fds[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended on its own";
        check();
        if (::testing::Test::HasFatalFailure() || ::testing::Test::HasNonfatalFailure()) return;
    }
}

// Files in `folder` that are not in `expected`: each must be a temporary
// file of an atomic write.
void ExpectOnlyTemporaryExtras(const fs::path& folder, const std::set<std::string>& expected) {
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (e.is_directory() || expected.count(name)) continue;
        EXPECT_TRUE(IsTemporaryFileName(name)) << name;
    }
}

// Ages every temporary file below `folder` past the one minute after which
// it counts as stale; returns how many there are.
int AgeTemporaryFiles(const fs::path& folder) {
    int n = 0;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file() && IsTemporaryFileName(e.path().filename().string())) {
            fs::last_write_time(e.path(),
                                fs::file_time_type::clock::now() - std::chrono::minutes(5));
            ++n;
        }
    return n;
}

bool IsOneOf(const Bytes& bytes, const Bytes& a, const Bytes& b) {
    return bytes == a || bytes == b;
}

TEST(CrashSafety, TheLoaderRewriteLeavesTheOldOrTheNewRecord) {
    testing::TempDir dir;
    const fs::path ecg = dir / "ECG";
    const fs::path day = ecg / "201703" / "09";
    const fs::path path = day / "101530.edf";
    // The record as downloaded, and as the loader stores it after opening.
    const Bytes before = records::BuildRecordFile(testing::EcgRecord(30, 256));
    testing::WriteBytes(path, before);
    ASSERT_TRUE(records::OpenRecording(path));
    const Bytes after = testing::FileBytes(path);
    ASSERT_NE(before, after);

    KillRepeatedly(
        [&](int i) {
            if (i % 2 == 0)
                (void)WriteFileAtomically(path, before);
            else
                (void)records::OpenRecording(path);
        },
        [&] {
            EXPECT_TRUE(IsOneOf(testing::FileBytes(path), before, after));
            ExpectOnlyTemporaryExtras(day, {"101530.edf"});
            // The trees and the findings table (halvaro-cli summary) see the
            // one record only.
            const records::RecordTree tree = records::ScanRecordFolder(ecg);
            EXPECT_EQ(tree.recordCount(), 1u);
            EXPECT_EQ(records::EcgRecordsBetween(ecg, {}, {}).size(), 1u);
        });
    AgeTemporaryFiles(dir.path());
    records::ScanRecordFolder(ecg);
    ExpectOnlyTemporaryExtras(day, {"101530.edf"});
    for (const auto& e : fs::directory_iterator(day))
        EXPECT_FALSE(IsTemporaryFileName(e.path().filename().string())) << e.path();
}

TEST(CrashSafety, ANoteIsTheOldOrTheNewText) {
    testing::TempDir dir;
    const fs::path note = dir / "ECG" / "201703" / "09" / "101530.cmm";
    fs::create_directories(note.parent_path());
    const std::string oldText(3000, 'o'), newText(5000, 'n');
    ASSERT_TRUE(records::WriteNote(note, oldText));
    const Bytes oldBytes = testing::FileBytes(note);
    ASSERT_TRUE(records::WriteNote(note, newText));
    const Bytes newBytes = testing::FileBytes(note);

    KillRepeatedly([&](int i) { (void)records::WriteNote(note, i % 2 ? oldText : newText); },
                   [&] {
                       EXPECT_TRUE(IsOneOf(testing::FileBytes(note), oldBytes, newBytes));
                       ExpectOnlyTemporaryExtras(note.parent_path(), {"101530.cmm"});
                   });
    AgeTemporaryFiles(dir.path());
    records::ScanRecordFolder(dir / "ECG");
    for (const auto& e : fs::directory_iterator(note.parent_path()))
        EXPECT_FALSE(IsTemporaryFileName(e.path().filename().string())) << e.path();
}

users::UserRecord User(const char* first, const char* last) {
    users::UserRecord u;
    u.setFirstName(first);
    u.setLastName(last);
    return u;
}

TEST(CrashSafety, AddingAndDeletingAUserLeavesAWholeList) {
    testing::TempDir dir;
    const config::AppPaths paths = config::AppPathsFor(dir.path());
    ASSERT_TRUE(config::EnsureApplicationFolder(paths));
    const auto ann = User("Ann", "Lee"), bob = User("Bob", "Marsh");
    ASSERT_TRUE(users::AppendUser(paths.usersFile(), ann));
    const Bytes one = testing::FileBytes(paths.usersFile());
    Bytes two = one;
    two.insert(two.end(), bob.bytes.begin(), bob.bytes.end());

    KillRepeatedly(
        [&](int) {
            // Each child starts from what the last one left: add to one
            // user, delete from two.
            const auto users = users::ReadUsers(paths.usersFile());
            if (users && users->size() == 1)
                (void)users::AppendUser(paths.usersFile(), bob);
            else
                (void)users::DeleteUser(paths.usersFile(), paths.usersTempFile(), 1);
        },
        [&] {
            EXPECT_TRUE(IsOneOf(testing::FileBytes(paths.usersFile()), one, two));
            ExpectOnlyTemporaryExtras(paths.applicationFolder, {"users.dat", "tmp.dat"});
            // "tmp.dat" is the copy of a delete: whole too when present.
            if (fs::exists(paths.usersTempFile())) {
                EXPECT_EQ(testing::FileBytes(paths.usersTempFile()), one);
            }
        });
    // The next start removes what the kills left behind.
    AgeTemporaryFiles(dir.path());
    ASSERT_TRUE(config::EnsureApplicationFolder(paths));
    for (const auto& e : fs::directory_iterator(paths.applicationFolder))
        EXPECT_FALSE(IsTemporaryFileName(e.path().filename().string())) << e.path();
}

TEST(CrashSafety, AConfigurationFileIsTheOldOrTheNewOne) {
    testing::TempDir dir;
    const config::AppPaths paths = config::AppPathsFor(dir.path());
    ASSERT_TRUE(config::EnsureApplicationFolder(paths));
    ASSERT_TRUE(config::EnsureSettingsFile(paths));
    auto ini = config::IniFile::Load(paths.settingsFile());
    ASSERT_TRUE(ini);
    config::IniFile first = *ini, second = *ini;
    first.setValue(config::kSettingsSection, "NOTE_PANEL", std::string(2000, '1'));
    second.setValue(config::kSettingsSection, "NOTE_PANEL", std::string(6000, '2'));
    const std::string firstText = first.text(), secondText = second.text();

    KillRepeatedly(
        [&](int i) {
            (void)(i % 2 ? first : second).save(paths.settingsFile());
            (void)config::WriteLanguageSetting(paths, i % 2 ? 1031 : 1033);
        },
        [&] {
            const std::string text = testing::FileText(paths.settingsFile());
            EXPECT_TRUE(text == firstText || text == secondText || text == ini->text());
            const config::LanguageSetting language = config::ReadLanguageSetting(paths);
            if (language.fileExists) {
                EXPECT_TRUE(language.valid);
                EXPECT_TRUE(language.languageId == 1031 || language.languageId == 1033);
            }
            ExpectOnlyTemporaryExtras(paths.applicationFolder, {"Strelo.ini", "setinfo.ini"});
        });
    AgeTemporaryFiles(dir.path());
    ASSERT_TRUE(config::EnsureApplicationFolder(paths));
    for (const auto& e : fs::directory_iterator(paths.applicationFolder))
        EXPECT_FALSE(IsTemporaryFileName(e.path().filename().string())) << e.path();
}

TEST(CrashSafety, ADownloadedRecordIsWholeOrAbsent) {
    testing::TempDir dir;
    const fs::path userFolder = dir / "DATA" / "Ann Lee";
    records::BpHeaderSpec spec;
    spec.at = {2024, 5, 20, 8, 30, 0};
    spec.systolic = 141;
    spec.diastolic = 92;
    spec.pulse = 77;
    records::RecordContent content;
    content.measurementHeader = records::MakeBpMeasurementHeader(spec);
    const Bytes whole = records::BuildRecordFile(content);
    const fs::path path =
        userFolder / records::RecordPathInUserFolder(content.measurementHeader, content.bcdDate);
    const fs::path bpFolder = userFolder / "BPM";
    const fs::path day = path.parent_path();

    KillRepeatedly(
        [&](int i) {
            if (i % 2 == 0)
                (void)records::SaveRecordFile(userFolder, content);
            else
                fs::remove(path);
        },
        [&] {
            if (fs::exists(path)) {
                EXPECT_EQ(testing::FileBytes(path), whole);
            }
            if (!fs::exists(day)) return;
            ExpectOnlyTemporaryExtras(day, {path.filename().string()});
            // The BP readers and the tree take the record only.
            const auto readings = records::ReadDayFolder(day);
            EXPECT_EQ(readings.size(), fs::exists(path) ? 1u : 0u);
            for (const auto& r : readings) EXPECT_EQ(r.systolic, 141);
            EXPECT_EQ(records::ScanRecordFolder(bpFolder).recordCount(), readings.size());
        });
    if (!fs::exists(day)) return;
    AgeTemporaryFiles(dir.path());
    records::ScanRecordFolder(bpFolder);
    for (const auto& e : fs::directory_iterator(day))
        EXPECT_FALSE(IsTemporaryFileName(e.path().filename().string())) << e.path();
}

}  // namespace
}  // namespace halvaro
