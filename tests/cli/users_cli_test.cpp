// halvaro-cli users, and the user options every command that works on one
// user's records shares, run as a user would.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli/cli_support.h"
#include "config/app_config.h"
#include "users/users_file.h"

namespace halvaro::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Fixture: a fresh documents folder under a temporary folder; Users runs one users subcommand
// against it and List parses the --json listing.
class CliUsers : public ::testing::Test {
protected:
    RunResult Users(const std::string& args) {
        return RunCli("users " + args + " --documents " + ShellQuote(docs.string()));
    }
    // The status is checked before parsing, so a failed run reports its stderr.
    json List() {
        const RunResult r = Users("list --json");
        EXPECT_EQ(r.status, 0) << r.err;
        return json::parse(r.out);
    }
    // The users file, and the DATA folder in which users' folders are made, both derived from the
    // same documents folder.
    fs::path usersFile() const { return config::AppPathsFor(docs).usersFile(); }
    fs::path dataFolder() const { return config::AppPathsFor(docs).applicationFolder / "DATA"; }

    TempDir dir;
    fs::path docs = dir / "docs";
};

TEST_F(CliUsers, AddListShowAndRemoveKeepingTheMeasurements) {
    EXPECT_EQ(List(), json::array());  // no installation yet: no users
    // 29 February 1980 is accepted since 1980 is a leap year; adding the user also creates the
    // folder Anna Berg under DATA.
    RunResult r = Users(
        "add --first-name Anna --last-name Berg --gender female --birth-date 1980-02-29 "
        "--height 165 --weight 58 --json");
    ASSERT_EQ(r.status, 0) << r.err;
    const json anna = json::parse(r.out);
    EXPECT_EQ(anna["index"], 0);
    EXPECT_EQ(anna["gender"], "female");
    EXPECT_EQ(anna["birthDate"], "1980-02-29");
    EXPECT_EQ(anna["heightCm"], 165);
    // 58 / 1.65² = 58 / 2.7225 ≈ 21.30, given to one decimal.
    EXPECT_EQ(anna["bmi"], 21.3);
    EXPECT_EQ(anna["usable"], true);
    EXPECT_TRUE(fs::is_directory(dataFolder() / "Anna Berg"));
    // A second user given only names; the listing below shows the values filled in for the rest.
    ASSERT_EQ(Users("add --first-name Olaf --last-name Berg").status, 0);

    const json list = List();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1]["index"], 1);
    EXPECT_EQ(list[1]["firstName"], "Olaf");
    EXPECT_EQ(list[1]["birthDate"], "1970-01-01");  // the user window's defaults
    EXPECT_EQ(list[1]["heightCm"], 170);
    EXPECT_EQ(list[1]["weightKg"], 65);
    const std::string text = Users("list").out;
    // The plain listing puts the index and then the name on one row.
    EXPECT_NE(text.find("1      Olaf Berg"), std::string::npos) << text;

    // The name given to --user matches regardless of case.
    r = Users("show --user 'olaf BERG' --json");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(json::parse(r.out)["index"], 1);

    // The window's rules: nothing is written when a value is refused.
    const auto before = FileBytes(usersFile());
    // Each refused add with a piece of its expected message: an existing name in other case, a
    // name with a path separator, an eleven-character first name, 31 April, a dotted date, and
    // height and weight out of range.
    const struct {
        const char* args;
        const char* inMessage;
    } refused[] = {
        {"--first-name ANNA --last-name berg", "exists already"},
        {"--first-name /tmp/x --last-name Berg", "cannot contain the character /"},
        {"--first-name Anna-Marias --last-name Berg", "more than 10 characters"},
        {"--first-name Eva --last-name Berg --birth-date 1970-04-31", "birth date 1970-04-31"},
        {"--first-name Eva --last-name Berg --birth-date 31.04.1970", "not a date YYYY-MM-DD"},
        {"--first-name Eva --last-name Berg --height 250", "height 250 cm"},
        {"--first-name Eva --last-name Berg --weight 9", "weight 9 kg"},
    };
    for (const auto& c : refused) {
        r = Users(std::string("add ") + c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_NE(r.err.find(c.inMessage), std::string::npos) << c.args << ": " << r.err;
    }
    // An unknown gender word is refused too.
    EXPECT_EQ(Users("add --first-name Eva --last-name Berg --gender other").status, 2);
    // None of the refused adds changed a byte of the users file.
    EXPECT_EQ(FileBytes(usersFile()), before);

    // Removing index 0 returns the removed user and leaves that user's folder with its
    // measurements; Olaf moves down to index 0.
    r = Users("remove --user-index 0 --json");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(json::parse(r.out)["firstName"], "Anna");
    EXPECT_TRUE(fs::is_directory(dataFolder() / "Anna Berg"));
    const json after = List();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0]["firstName"], "Olaf");
    EXPECT_EQ(after[0]["index"], 0);

    // With one user left, index 1 is out of range, and the message uses the singular "user".
    r = Users("remove --user-index 1");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("There is no user with index 1: users.dat holds 1 user, index 0 "),
              std::string::npos)
        << r.err;
}

// A fresh documents folder: a user added from the command line, then a
// download by name.
TEST_F(CliUsers, AFreshFolderDownloadsAfterUsersAdd) {
    // The same download command throughout; only the user options change.
    const std::string download =
        "download --virtual-time --emulate ECG-01 --documents " + ShellQuote(docs.string());
    // Before any user exists, the message says so and names the command that adds one.
    RunResult r = RunCli(download + " --user-index 0");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("holds no users yet"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("halvaro-cli users add"), std::string::npos) << r.err;

    ASSERT_EQ(Users("add --first-name Ann --last-name Lee").status, 0);
    // Ann Lee is chosen by name in lower case; the download writes only .edf files into her
    // folder.
    r = RunCli(download + " --user 'ann lee'");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(r.out.empty());
    for (const auto& e : fs::recursive_directory_iterator(dataFolder() / "Ann Lee"))
        if (e.is_regular_file()) EXPECT_EQ(e.path().extension(), ".edf");

    // With neither --user-index nor --user the run is refused with a hint that indexes start at 0;
    // giving both is refused as well.
    r = RunCli(download);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--user-index N (from 0"), std::string::npos) << r.err;
    EXPECT_EQ(RunCli(download + " --user-index 0 --user 'Ann Lee'").status, 2);
    EXPECT_NE(RunCli("download --help").out.find("from 0"), std::string::npos);
}

// A users.dat written elsewhere with names that would lead out of the data
// folder: every command that works on a user refuses the user, and nothing
// is written anywhere; the record can still be removed by index.
TEST_F(CliUsers, StoredNamesThatLeaveTheDataFolderAreRefusedEverywhere) {
    // Two records go straight into users.dat without add's checks: an absolute path with "y", and
    // ".." with "/../../up", each of which would name a folder outside DATA.
    const config::AppPaths paths = config::AppPathsFor(docs);
    fs::create_directories(paths.applicationFolder);
    // dir/x with last name y would give the folder "dir/x y", which the end of the test checks was
    // never created.
    const fs::path escape = dir / "x";  // short enough for the 29-byte field
    ASSERT_LT(escape.string().size(), 29u);
    for (const auto& [first, last] :
         {std::pair{escape.string(), std::string("y")}, {"..", "/../../up"}}) {
        users::UserRecord user;
        // The names are copied in raw at bytes 0 and 30, with no checks.
        std::copy(first.begin(), first.end(), user.bytes.begin());
        std::copy(last.begin(), last.end(), user.bytes.begin() + 30);
        ASSERT_TRUE(users::AppendUser(paths.usersFile(), user));
    }
    const std::string documents = " --documents " + ShellQuote(docs.string());
    std::vector<std::string> commands = {
        "download --virtual-time --emulate ECG-02" + documents,
        "summary" + documents,
    };
#ifdef HALVARO_RENDER_STRIP
    // The PDF commands join only when the build defines HALVARO_RENDER_STRIP.
    commands.push_back("bp-report -o " + ShellQuote((dir / "r.pdf").string()) + documents +
                       " --from 2024-01-01 --range month");
    commands.push_back("print-ecg " + ShellQuote((dir / "none.edf").string()) + " -o " +
                       ShellQuote((dir / "p.pdf").string()) + documents);
#endif
    // Every command with each of the two stored users must fail with status 2, naming the index
    // and the reason.
    for (const std::string& command : commands)
        for (int index : {0, 1}) {
            SCOPED_TRACE(command + " --user-index " + std::to_string(index));
            const RunResult r = RunCli(command + " --user-index " + std::to_string(index));
            EXPECT_EQ(r.status, 2);
            EXPECT_NE(r.err.find("index " + std::to_string(index)), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("cannot name a folder"), std::string::npos) << r.err;
        }
    // No folder and no report appeared for either stored name.
    EXPECT_FALSE(fs::exists(dir / "x y"));
    EXPECT_FALSE(fs::exists(config::AppPathsFor(docs).applicationFolder / "up"));
    EXPECT_FALSE(fs::exists(dir / "r.pdf"));

    const json list = List();
    ASSERT_EQ(list.size(), 2u);
    // The listing still shows the user, marked as not usable and without a folder.
    EXPECT_EQ(list[0]["usable"], false);
    EXPECT_FALSE(list[0].contains("folder"));
    // Removal by index still works; the second user moves down to index 0, so removing 0 twice
    // empties the file.
    ASSERT_EQ(Users("remove --user-index 0").status, 0);
    ASSERT_EQ(Users("remove --user-index 0").status, 0);
    EXPECT_EQ(List(), json::array());
}

// bp and averages take the folder name itself: the same rule applies.
TEST_F(CliUsers, TypedFolderNamesCannotLeaveTheDataFolder) {
    // The outside folder has a BP folder of its own, so a refusal cannot come from there being
    // nothing to read.
    fs::create_directories(dir / "outside" / "BP");
    fs::create_directories(dir / "DATA");
    // A relative path up and out, an absolute path and the parent itself, each refused with a
    // message that names --user.
    for (const char* user : {"../outside", "/etc", ".."}) {
        const RunResult r =
            RunCli("bp --data-folder " + ShellQuote((dir / "DATA").string()) + " --user " +
                   ShellQuote(user) + " --from 2024-01-01 --range month --json");
        EXPECT_EQ(r.status, 2) << user;
        EXPECT_NE(r.err.find("--user"), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace halvaro::testing
