// halvaro-cli devices and device-info against the emulated monitors.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli/cli_support.h"

namespace halvaro::testing {
namespace {

using nlohmann::json;

TEST(CliDeviceInfo, ShowsEveryEmulatedMonitor) {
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
        EXPECT_EQ(j["limits"].is_null(), std::string(c.route) != "direct") << c.model;
    }
    const RunResult text = RunCli("device-info --virtual-time --emulate ECG-02");
    EXPECT_NE(text.out.find("tachycardia: 120"), std::string::npos) << text.out;
}

TEST(CliDeviceInfo, BadModelsAndOptionsExitWithStatusTwo) {
    for (const char* args : {"device-info --emulate ECG-03", "device-info --emulate BLE:ECG-01",
                             "device-info --virtual-time"}) {
        const RunResult r = RunCli(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_TRUE(r.out.empty()) << args;
        EXPECT_FALSE(r.err.empty()) << args;
    }
}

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

}  // namespace
}  // namespace halvaro::testing
