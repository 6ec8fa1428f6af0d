// Every command that reads a store, run against one hostile store: named
// pipes, a 3 GB sparse file, a folder and a link named like records, a name
// that is no time, notes full of terminal controls, a user whose name holds
// ESC and a line break, and no "SetDataPath.ini". Each must end (a generous
// `timeout` guards against a hang; it measures nothing), create no file,
// print no raw control byte and exit with the status its row names.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "cli/cli_support.h"
#include "config/app_config.h"
#include "records/record_file.h"
#include "support/record_fixtures.h"
#include "users/users_file.h"

namespace halvaro::testing {
namespace {

namespace fs = std::filesystem;

// Hostile name parts and note text: an escape sequence in the first name, a line break in the last
// name, and a note holding terminal control sequences, a lone 0x9b byte and DEL.
const std::string kHostileFirst = "Eve\x1b[31m";
const std::string kHostileLast = "Mal\nory";
const std::string kHostileNote =
    "\x1b]0;owned\x07\x1b[2Jafter stairs\x9b"
    "1m\x7f";

// Size and modification time of one entry; the defaulted == lets two snapshots be compared whole.
struct Entry {
    std::uintmax_t size;
    fs::file_time_type changed;
    bool operator==(const Entry&) const = default;
};

// Every entry below `root` (links not followed) with its size and time.
std::map<std::string, Entry> Snapshot(const fs::path& root) {
    // symlink_status describes a link as a link rather than its target. Size and time are taken
    // only from regular files; other entries record 0 and a default time, so the pipe and the
    // folder are never read. Keys are full path strings, so an added or removed entry changes the
    // map.
    std::map<std::string, Entry> out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const fs::file_status st = it->symlink_status();
        const bool regular = fs::is_regular_file(st);
        out[it->path().string()] = {regular ? it->file_size() : 0,
                                    regular ? it->last_write_time() : fs::file_time_type()};
    }
    return out;
}

// Bytes a terminal would act on: every C0 control but the line end, DEL,
// and the C1 controls as UTF-8.
std::string RawControls(const std::string& text) {
    // Lists each offending byte with its offset, as in "\x1b at 3; ", so an empty result means
    // none was found. Tab and carriage return count as controls, and a C1 control counts only as
    // the two-byte sequence 0xC2 followed by 0x80..0x9F.
    std::string found;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if ((c < 0x20 && c != '\n') || c == 0x7F || (c == 0xC2 && next >= 0x80 && next <= 0x9F))
            found += fmt::format("\\x{:02x} at {}; ", c, i);
    }
    return found;
}

// Each test gets the store built fresh in its own TempDir. data is the DATA folder inside the
// application folder, and validEcg is the first ECG record written, which is Ada's.
class HostileStore : public ::testing::Test {
protected:
    TempDir dir;
    fs::path docs = dir / "docs";
    fs::path data;
    fs::path validEcg;

    void SetUp() override {
        const config::AppPaths paths = config::AppPathsFor(docs);
        fs::create_directories(paths.applicationFolder);
        // No "SetDataPath.ini": the folder a first start would set up.
        data = paths.applicationFolder / "DATA";
        // Ada is appended first, so she is user index 0 and the hostile user is index 1.
        const std::vector<std::pair<std::string, std::string>> names = {
            {"Ada", "Lovelace"}, {kHostileFirst, kHostileLast}};
        for (const auto& [first, last] : names) {
            users::UserRecord user;
            user.setFirstName(first);
            user.setLastName(last);
            user.setBirthIndexes(80, 0, 0);
            ASSERT_TRUE(users::AppendUser(paths.usersFile(), user));
        }
        for (const std::string& user :
             {std::string("Ada Lovelace"), kHostileFirst + " " + kHostileLast}) {
            // Each user gets an ECG and a BPM day folder for 2026-12-05, each holding a valid
            // record with the hostile note beside it.
            const fs::path ecgDay = data / user / "ECG/202612/05";
            const fs::path bpDay = data / user / "BPM/202612/05";
            fs::create_directories(ecgDay);
            fs::create_directories(bpDay);
            const fs::path ecg = WriteRecord(ecgDay / "090000.edf", EcgRecord(12, 128));
            if (validEcg.empty()) validEcg = ecg;
            WriteBpRecord(bpDay, "070000", 135, 85, 66);
            for (const fs::path& day : {ecgDay, bpDay}) {
                const fs::path valid = day / (day == ecgDay ? "090000.edf" : "070000.edf");
                WriteText(day / (day == ecgDay ? "090000.cmm" : "070000.cmm"), kHostileNote);
                // In each day folder: 235952 is a named pipe, 235953 is grown to 3 GiB by
                // resize_file, 235954 is a folder, 235955 is a link to the valid record, and
                // 991234 is a copy of the valid record under a name that is no time of day.
                ASSERT_EQ(::mkfifo((day / "235952.edf").c_str(), 0644), 0);
                WriteText(day / "235953.edf", "");
                fs::resize_file(day / "235953.edf", std::uint64_t{3} << 30);
                fs::create_directory(day / "235954.edf");
                fs::create_symlink(valid, day / "235955.edf");
                fs::copy_file(valid, day / "991234.edf");
            }
        }
    }
};

TEST_F(HostileStore, EveryReaderEndsCreatesNothingAndPrintsNoControlByte) {
    const std::string d = ShellQuote(docs.string());
    const std::string dataFolder = ShellQuote(data.string());
    const std::string ada = "--data-folder " + dataFolder + " --user 'Ada Lovelace'";
    const std::string eve =
        "--data-folder " + dataFolder + " --user " + ShellQuote(kHostileFirst + " " + kHostileLast);
    const fs::path ecgDay = validEcg.parent_path();
    const std::string pdf = ShellQuote((dir / "out.pdf").string());
    const auto inDay = [&](const char* name) { return ShellQuote((ecgDay / name).string()); };
    const struct {
        std::string args;
        int status;
    } cases[] = {
        {"summary --documents " + d + " --user-index 0", 0},
        {"summary --documents " + d + " --user-index 0 --csv", 0},
        {"summary --documents " + d + " --user-index 1", 2},  // the name is refused
        {"bp " + ada + " --from 2026-12-01 --range month --json", 0},
        {"bp " + ada + " --from 2026-12-01 --range month --csv", 0},
        {"bp " + eve + " --from 2026-12-01 --range month", 0},
        {"averages " + ada + " --date 2026-12-05 --period morning", 0},
        {"averages " + ada + " --date 2026-12-05 --period morning --json", 0},
        {"averages " + eve + " --date 2026-12-05 --period night --month", 0},
        {"scan " + inDay("235952.edf"), 2},
        {"scan " + inDay("235953.edf"), 2},
        {"scan " + inDay("235954.edf"), 2},
        {"info " + inDay("235952.edf"), 2},
        {"analyse " + inDay("235952.edf"), 2},
        {"analyse " + inDay("235953.edf"), 2},
#ifdef HALVARO_RENDER_STRIP
        {"print-ecg " + inDay("235952.edf") + " " + inDay("235953.edf") + " " +
             inDay("235954.edf") + " " + inDay("090000.edf") + " -o " + pdf + " --documents " + d +
             " --user-index 0",
         2},
        {"bp-report -o " + pdf + " --documents " + d +
             " --user-index 0 --from 2026-12-01 --range month",
         0},
#endif
    };
    const auto before = Snapshot(data);
    for (const auto& c : cases) {
        // If timeout has to stop a command, its own exit status replaces the program's, and the
        // status check fails.
        const RunResult r = RunCommand("timeout 120 " + ShellQuote(HALVARO_CLI) + " " + c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out << r.err;
        EXPECT_EQ(RawControls(r.out), "") << c.args << "\n" << r.out;
        EXPECT_EQ(RawControls(r.err), "") << c.args << "\n" << r.err;
        // A command that fails must say why on stderr.
        if (c.status != 0) {
            EXPECT_FALSE(r.err.empty()) << c.args;
        }
        // The store is snapshotted once, before all cases, and compared after each one, so any
        // file a command creates or changes is caught at that command.
        EXPECT_EQ(Snapshot(data), before) << c.args;
    }
}

TEST_F(HostileStore, ProblemsAreNamedAndNeverCountedAsReadings) {
    const RunResult bp = RunCli("bp --data-folder " + ShellQuote(data.string()) +
                                " --user 'Ada Lovelace' --from 2026-12-01 --range month --csv");
    ASSERT_EQ(bp.status, 0) << bp.err;
    // One reading: the one at 07:00; 991234.edf is no Night reading.
    EXPECT_EQ(std::count(bp.out.begin(), bp.out.end(), '\n'), 2) << bp.out;
    // Each hostile entry must be reported on stderr by name with its reason, instead of being read
    // as a reading.
    for (const char* name :
         {"235952.edf: not a record file: a named pipe", "235953.edf: too large for a record",
          "235954.edf: not a record file: a folder",
          "235955.edf: not a record file: a symbolic link", "991234.edf: not a record name"})
        EXPECT_NE(bp.err.find(name), std::string::npos) << name << "\n" << bp.err;
    // The note's controls arrive escaped, on the reading's one line.
    EXPECT_NE(bp.out.find("\\x1b]0;owned\\x07\\x1b[2Jafter stairs"), std::string::npos) << bp.out;

    const RunResult summary =
        RunCli("summary --documents " + ShellQuote(docs.string()) + " --user-index 0 --csv");
    ASSERT_EQ(summary.status, 0) << summary.err;
    // Summary lists Ada's one ECG record after the header, and also reports the misnamed copy.
    EXPECT_EQ(std::count(summary.out.begin(), summary.out.end(), '\n'), 2) << summary.out;
    EXPECT_NE(summary.err.find("991234.edf: not a record name"), std::string::npos) << summary.err;
}

TEST_F(HostileStore, AnUnreadableDayFolderIsAFailureNotAnEmptyDay) {
    // A regular file sits where the 2026-12-06 BPM day folder belongs; averages must fail with
    // status 2 and name that path.
    const fs::path day = data / "Ada Lovelace/BPM/202612/06";
    WriteText(day, "a file where a day folder belongs");
    const RunResult r = RunCli("averages --data-folder " + ShellQuote(data.string()) +
                               " --user 'Ada Lovelace' --date 2026-12-06 --period morning --json");
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_NE(r.err.find("Cannot open " + day.string()), std::string::npos) << r.err;
}

}  // namespace
}  // namespace halvaro::testing
