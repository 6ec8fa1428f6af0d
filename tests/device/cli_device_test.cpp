// halvaro-cli devices and device-info against the emulated monitors.
#include <gtest/gtest.h>

#include <optional>
#include <set>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <sstream>

#include "cli/cli_support.h"
#include "config/app_config.h"
#include "users/users_file.h"

namespace halvaro::testing {
namespace {

using nlohmann::json;

// Runs device-info with --json for each emulated model. It checks the route, identifier, record
// count, firmware version and whether limits are present. Both "BLE:BPM-02" and "ble:ecg-02" are
// expected to pass, so the model spelling is expected to be accepted in either case.
TEST(CliDeviceInfo, ShowsEveryEmulatedMonitor) {
    // Holds one expected outcome per --emulate argument; a "BLE:" prefix selects the dongle route.
    struct Case {
        const char* model;
        const char* route;
        const char* id;
        int records;
    };
    const Case cases[] = {
        {"ECG-01", "direct", "0012ABCD", 5},         {"ECG-02", "direct", "5C0A13E2", 6},
        {"BPM-01", "direct", "4B31C0DE", 24},        {"BLE:BPM-02", "BLE dongle", "4B3302F1", 24},
        {"ble:ecg-02", "BLE dongle", "5C0A13E2", 6},
    };
    for (const Case& c : cases) {
        const RunResult r =
            RunCli(std::string("device-info --virtual-time --json --emulate ") + c.model);
        ASSERT_EQ(r.status, 0) << c.model << ": " << r.err;
        const json j = json::parse(r.out);
        EXPECT_EQ(j["route"], c.route) << c.model;
        EXPECT_EQ(j["identifier"], c.id) << c.model;
        EXPECT_EQ(j["records"], c.records) << c.model;
        EXPECT_EQ(j["firmwareVersion"], "1.20.00") << c.model;
        // Limits are expected only on the direct route: ECG-01 must report them, and BLE:BPM-02
        // must report a null limits field.
        EXPECT_EQ(j["limits"].is_null(), std::string(c.route) != "direct") << c.model;
    }
    // Without --json the output is text; the ECG-02 text must carry the "tachycardia: 120" line.
    const RunResult text = RunCli("device-info --virtual-time --emulate ECG-02");
    EXPECT_NE(text.out.find("tachycardia: 120"), std::string::npos) << text.out;
}

// Status 2 covers an unknown model (ECG-03), a model not offered behind the dongle (BLE:ECG-01),
// and --virtual-time without --emulate. In each case stdout stays empty and stderr carries the
// message.
TEST(CliDeviceInfo, BadModelsAndOptionsExitWithStatusTwo) {
    for (const char* args : {"device-info --emulate ECG-03", "device-info --emulate BLE:ECG-01",
                             "device-info --virtual-time"}) {
        const RunResult r = RunCli(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_TRUE(r.out.empty()) << args;
        EXPECT_FALSE(r.err.empty()) << args;
    }
}

// Lists whatever bridges are present, so the array may be empty; every listed bridge must carry
// the fixed vendor and product IDs.
TEST(CliDevices, ListsBridgesAsJson) {
    const RunResult r = RunCli("devices --json");
    ASSERT_EQ(r.status, 0) << r.err;
    const json j = json::parse(r.out);
    EXPECT_TRUE(j["bridges"].is_array());
    for (const auto& b : j["bridges"]) {
        EXPECT_EQ(b["vendorId"], "10C4");
        EXPECT_EQ(b["productId"], "EA80");
    }
}

// An installation with one user, "Ann Lee".
struct Installation {
    // The root of the scratch area, passed as --documents; the users file and the DATA folder live
    // below it.
    TempDir dir;
    // The application folder is created before the append so the users file has somewhere to go. A
    // failed append fails the test that built the installation.
    Installation() {
        const auto paths = config::AppPathsFor(dir.path());
        users::UserRecord ann;
        ann.setFirstName("Ann");
        ann.setLastName("Lee");
        std::filesystem::create_directories(paths.applicationFolder);
        EXPECT_TRUE(users::AppendUser(paths.usersFile(), ann).ok());
    }
    // Targets user index 0, the only user. `emulate` may carry comma-separated fault options after
    // the model, and `more` appends flags such as --erase.
    std::string Download(const std::string& emulate, const std::string& more = "") const {
        return "download --virtual-time --documents " + ShellQuote(dir.path().string()) +
               " --user-index 0 --emulate " + emulate + " " + more;
    }
    // Downloads are saved under DATA/<first name> <last name> in the application folder.
    std::filesystem::path userFolder() const {
        return config::AppPathsFor(dir.path()).applicationFolder / "DATA" / "Ann Lee";
    }
    // Counts regular files recursively, so records in subfolders count too; it returns zero when
    // no download ever created the folder.
    std::size_t FileCount() const {
        std::size_t n = 0;
        if (!std::filesystem::exists(userFolder())) return 0;
        for (const auto& e : std::filesystem::recursive_directory_iterator(userFolder()))
            n += e.is_regular_file() ? 1 : 0;
        return n;
    }
};

// Download prints one saved path per line, so the line count is the number of records saved. A
// trailing newline adds no empty entry.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Expects 5 paths for ECG-01 and 24 for BLE:BPM-02. Every path must exist, and no other files may
// be in the user's folder. Progress and the erase notice go to stderr.
TEST(CliDownload, SavesEveryRecordPrintsItsPathAndErasesWhenAsked) {
    for (const char* model : {"ECG-01", "BLE:BPM-02"}) {
        SCOPED_TRACE(model);
        Installation inst;
        const RunResult r = RunCli(inst.Download(model, "--erase"));
        ASSERT_EQ(r.status, 0) << r.err;
        const auto paths = Lines(r.out);
        EXPECT_EQ(paths.size(), std::string(model) == "ECG-01" ? 5u : 24u);
        for (const auto& p : paths) EXPECT_TRUE(std::filesystem::exists(p)) << p;
        EXPECT_EQ(inst.FileCount(), paths.size());
        const std::string n = std::to_string(paths.size());
        // The last progress line reads, for example, "record 5 of 5, 100%" for ECG-01.
        EXPECT_NE(r.err.find("record " + n + " of " + n + ", 100%"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("erased"), std::string::npos) << r.err;
    }
}

// The expected exit codes are 0 when faults are recovered from, 4 for a download cut short, 3 when
// no monitor answers or is found, and 2 for bad options or a bad user index.
TEST(CliDownload, FaultsEndInANonZeroExitAndOneLineReasonOrInARecovery) {
    Installation inst;
    // A bad checksum on record 5 is recovered from: the status is 0 and all 6 ECG-02 records are
    // saved.
    const RunResult recovered = RunCli(inst.Download("ECG-02,bad-checksum=5"));
    EXPECT_EQ(recovered.status, 0) << recovered.err;
    EXPECT_EQ(Lines(recovered.out).size(), 6u);
    const RunResult dongle = RunCli(inst.Download("BLE:ECG-02,drop-packet=3,swap-packet=9"));
    EXPECT_EQ(dongle.status, 0) << dongle.err;

    // Uses a fresh installation so that FileCount covers only this cut download.
    Installation cut;
    // The link is cut after 30000 bytes. One record completes first, so the run expects one path,
    // one file and a status of 4, and stderr must count the other 5 of 6 as not saved.
    const RunResult gone = RunCli(cut.Download("ECG-02,disconnect-after=30000"));
    EXPECT_EQ(gone.status, 4);
    EXPECT_EQ(Lines(gone.out).size(), 1u);  // the record finished before the cable went
    EXPECT_EQ(cut.FileCount(), 1u);
    EXPECT_NE(gone.err.find("5 of 6 records not saved: the monitor was disconnected"),
              std::string::npos)
        << gone.err;

    const RunResult silent = RunCli(cut.Download("ECG-02,silent"));
    EXPECT_EQ(silent.status, 3);
    // Behind the dongle: no monitor among the scanned devices.
    const RunResult no5c = RunCli(cut.Download("BLE:ECG-02,no-5c"));
    EXPECT_EQ(no5c.status, 3);
    EXPECT_NE(no5c.err.find("found no monitor"), std::string::npos) << no5c.err;
    // A misspelled fault name (drop-packets) is rejected as a usage error whose message mentions
    // "percentage".
    const RunResult unknown = RunCli(cut.Download("ECG-02,drop-packets=5"));
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("percentage"), std::string::npos) << unknown.err;
    // Replaces "--user-index 0" (14 characters) with index 3. The installation has only one user,
    // so the status is 2.
    const RunResult noUser = RunCli(inst.Download("ECG-02").replace(
        inst.Download("ECG-02").find("--user-index 0"), 14, "--user-index 3"));
    EXPECT_EQ(noUser.status, 2);
}

// A lost request plus a 4000 ms pause before request 5 must still finish and erase. An over-count
// of 1 makes the monitor announce 25 records for 24: all 24 are saved, the status is 4, and
// nothing is erased.
TEST(CliDownload, ALostRequestRecoversAndAnOverCountNeitherCompletesNorErases) {
    Installation inst;
    const RunResult recovered =
        RunCli(inst.Download("ECG-02,lost-request=3,pause-before-request=5:4000", "--erase"));
    EXPECT_EQ(recovered.status, 0) << recovered.err;
    EXPECT_EQ(Lines(recovered.out).size(), 6u);
    EXPECT_NE(recovered.err.find("erased"), std::string::npos) << recovered.err;

    Installation over;
    const RunResult r = RunCli(over.Download("BPM-01,over-count=1", "--erase"));
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(Lines(r.out).size(), 24u);
    EXPECT_NE(r.err.find("1 of 25 records were not received"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("erased"), std::string::npos) << r.err;

    const RunResult same = RunCli(over.Download("ECG-02,same-second"));
    EXPECT_EQ(same.status, 0) << same.err;
    const auto paths = Lines(same.out);
    // With same-second, the six saved paths must still be distinct; the std::set drops duplicates
    // before counting.
    EXPECT_EQ(std::set(paths.begin(), paths.end()).size(), 6u);
}

// On virtual time a fault plan gives the same run every time, however the
// threads are scheduled: a link that drops a second after it opened cuts
// the download at the same place in every run.
TEST(CliDownload, AFaultPlanOnVirtualTimeRepeatsExactly) {
    // The first run is the reference; runs 2 and 3 must match its status, stdout size, line count
    // and exact stderr. Stdout is compared by size, not by text, because each installation has its
    // own temp path.
    std::optional<RunResult> first;
    for (int run = 0; run < 3; ++run) {
        Installation inst;
        const RunResult r = RunCli(inst.Download("BLE:BPM-02,drop-link-after=1"));
        if (!first) {
            first = r;
            continue;
        }
        EXPECT_EQ(r.status, first->status);
        EXPECT_EQ(r.out.size(), first->out.size());
        EXPECT_EQ(Lines(r.out).size(), Lines(first->out).size());
        EXPECT_EQ(r.err, first->err);
    }
}

// Sets the clock on the direct route and behind the dongle. rfind(prefix, 0) == 0 is a starts-with
// test on "Clock set to 20".
TEST(CliSetClock, WritesThePcTimeOnBothRoutes) {
    Installation inst;
    for (const char* model : {"ECG-02", "BLE:BPM-01"}) {
        const RunResult r = RunCli("set-clock --virtual-time --documents " +
                                   ShellQuote(inst.dir.path().string()) + " --emulate " + model);
        EXPECT_EQ(r.status, 0) << model << ": " << r.err;
        EXPECT_EQ(r.out.rfind("Clock set to 20", 0), 0u) << r.out;
    }
}

}  // namespace
}  // namespace halvaro::testing
