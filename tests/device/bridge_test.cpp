// The bridge procedures (kept status, configuration, write, read) and the
// CP2110-class driver's reports, against byte fixtures.
#include <gtest/gtest.h>

#include <deque>
#include <map>

#include "device/bridge.h"
#include "device/cp2110_reports.h"
#include "device/hid_uart_bridge.h"

namespace halvaro::device {
namespace {

// A bridge whose chip operations follow a script and are logged.
class ScriptedBridge final : public Bridge {
public:
    // Records every chip operation in call order, by name, with its arguments wherever the tests
    // compare them.
    std::vector<std::string> calls;
    std::map<std::string, int> failing;  // operation -> status it returns
    std::optional<UartConfig> readBack;  // otherwise what was set
    // Holds the scripted answers for ReadRaw, one per call: the status to return and the bytes to
    // deliver.
    std::deque<std::pair<int, std::vector<std::uint8_t>>> reads;
    // Holds what SetUartConfig last received. GetUartConfig also reports it unless readBack is
    // set.
    UartConfig set;

    // Logs the call and returns kBridgeOk unless failing names it. This lets a test make any one
    // step of a procedure fail.
    int Op(const std::string& name) {
        calls.push_back(name);
        const auto f = failing.find(name);
        return f == failing.end() ? kBridgeOk : f->second;
    }
    int CountBridges(std::uint32_t& n) override {
        n = 1;
        return Op("count");
    }
    int DescriptiveString(std::uint32_t, std::string& t) override {
        t = "bridge";
        return Op("string");
    }
    std::vector<BridgeInfo> LastEnumeration() const override { return {}; }
    int IsOpened() override { return Op("isOpened"); }
    int OpenIndex(std::uint32_t) override { return Op("open"); }
    int CloseHandle() override { return Op("close"); }
    int PartNumber(std::uint8_t& p, std::uint8_t& v) override {
        p = 0x0A;
        v = 1;
        return Op("part");
    }
    int SetUartConfig(const UartConfig& c) override {
        set = c;
        return Op("setUart");
    }
    int GetUartConfig(UartConfig& c) override {
        c = readBack.value_or(set);
        return Op("getUart");
    }
    int SetTimeouts(std::uint32_t r, std::uint32_t w) override {
        return Op("timeouts " + std::to_string(r) + "/" + std::to_string(w));
    }
    int FlushBuffers(bool t, bool r) override {
        return Op(std::string("flush ") + (t ? "1" : "0") + (r ? "1" : "0"));
    }
    int WriteRaw(ByteSpan d, std::uint32_t& w) override {
        w = static_cast<std::uint32_t>(d.size());
        return Op("write " + std::to_string(d.size()));
    }
    // Logs directly rather than through Op, so failing has no effect on reads and the status comes
    // from the script. An empty script is a timeout with 0 bytes. At most the buffer's size is
    // copied, so surplus scripted bytes are dropped.
    int ReadRaw(MutableByteSpan b, std::uint32_t& r) override {
        calls.push_back("read " + std::to_string(b.size()));
        r = 0;
        if (reads.empty()) return kBridgeTimeout;
        auto [status, bytes] = reads.front();
        reads.pop_front();
        r = static_cast<std::uint32_t>(std::min(bytes.size(), b.size()));
        std::copy_n(bytes.begin(), r, b.begin());
        return status;
    }
};

using Calls = std::vector<std::string>;

TEST(BridgeProcedures, ConfigureQueriesSetsReadsBackAndSetsTimeouts) {
    ScriptedBridge b;
    ASSERT_EQ(b.Open(0), kBridgeOk);
    // The open's calls are cleared so that only Configure's sequence is compared.
    b.calls.clear();
    EXPECT_EQ(b.Configure(kNormalSpeedCode), kBridgeOk);
    EXPECT_EQ(b.calls, (Calls{"part", "setUart", "getUart", "timeouts 1000/1000"}));
    EXPECT_EQ(b.set, (UartConfig{230400, 3, 0, 0, 0}));
    // The normal speed code is 2 and sets 230400 baud, so Configure(2) in the tests below asks for
    // the same setting.
    EXPECT_EQ(b.speedCode(), 2);
    b.Configure(kDownloadSpeedCode);
    EXPECT_EQ(b.set.baud, 921600u);
}

TEST(BridgeProcedures, TheFirstFailingConfigurationStepIsKeptAndClosesTheHandle) {
    struct Case {
        const char* failing;
        int status;
        Calls calls;
    };
    const Case cases[] = {
        {"part", kBridgeIoError, {"part", "close"}},
        {"setUart", kBridgeInvalidParameter, {"part", "setUart", "close"}},
        {"getUart", kBridgeIoError, {"part", "setUart", "getUart", "close"}},
        {"timeouts 1000/1000",
         kBridgeIoError,
         {"part", "setUart", "getUart", "timeouts 1000/1000", "close"}},
    };
    // Each case fails one step. The steps after it are never called, close is appended, and the
    // failing status is kept.
    for (const Case& c : cases) {
        ScriptedBridge b;
        b.Open(0);
        b.calls.clear();
        b.failing[c.failing] = c.status;
        EXPECT_EQ(b.Configure(2), c.status) << c.failing;
        EXPECT_EQ(b.calls, c.calls) << c.failing;
        EXPECT_EQ(b.status(), c.status) << c.failing;
        b.calls.clear();
        EXPECT_EQ(b.Configure(2), c.status) << "runs only while the kept status is 0";
        EXPECT_TRUE(b.calls.empty());
    }
}

TEST(BridgeProcedures, AReadBackThatDiffersIsStatusFour) {
    ScriptedBridge b;
    b.Open(0);
    b.readBack = UartConfig{230400, 3, 2, 0, 0};  // even parity came back
    EXPECT_EQ(b.Configure(2), kBridgeConfigMismatch);
    // A read-back mismatch also closes the handle.
    EXPECT_EQ(b.calls.back(), "close");
}

TEST(BridgeProcedures, WithoutAHandleReadsAndWritesReportNothingAndTouchNothing) {
    ScriptedBridge b;  // never opened: status 2
    std::array<std::uint8_t, 8> buffer{};
    // Before any open, only the results are checked. After Close, the call log is checked too, and
    // no chip operation may run.
    EXPECT_EQ(b.Write(buffer, 1000), 0u);
    EXPECT_EQ(b.Read(buffer, 1000), 0u);
    b.Open(0);
    b.Close();
    EXPECT_EQ(b.status(), kBridgeNotOpen);
    b.calls.clear();
    EXPECT_EQ(b.Write(buffer, 1000), 0u);
    EXPECT_EQ(b.Read(buffer, 1000), 0u);
    EXPECT_TRUE(b.calls.empty());
}

TEST(BridgeProcedures, WriteFlushesSetsTheWriteTimeoutAndWritesOnce) {
    ScriptedBridge b;
    b.Open(0);
    b.calls.clear();
    std::array<std::uint8_t, 64> frame{};
    EXPECT_EQ(b.Write(frame, 700), 64u);
    // Both buffers are flushed, and the timeouts are set to 0 for reads and 700 ms for writes.
    // Then a single WriteRaw carries the whole frame.
    EXPECT_EQ(b.calls, (Calls{"flush 11", "timeouts 0/700", "write 64"}));
    b.failing["write 64"] = kBridgeIoError;
    // A failing write reports 0 bytes written, even though WriteRaw set the count to 64.
    EXPECT_EQ(b.Write(frame, 700), 0u);
}

TEST(BridgeProcedures, ReadLoopsUntilCompleteFailedOrEmpty) {
    struct Case {
        const char* name;
        std::deque<std::pair<int, std::vector<std::uint8_t>>> script;
        std::size_t expected;
    };
    // With an 8-byte buffer: 3 and 5 bytes fill it and the loop stops. 3 bytes followed by an
    // empty read stops at 3. A timeout after 2 bytes returns 2 and leaves the scripted rest
    // unread. An error after 1 byte returns 1.
    const Case cases[] = {
        {"complete in pieces", {{kBridgeOk, {1, 2, 3}}, {kBridgeOk, {4, 5, 6, 7, 8}}}, 8},
        {"nothing more comes", {{kBridgeOk, {1, 2, 3}}, {kBridgeOk, {}}}, 3},
        {"timeout with a part", {{kBridgeTimeout, {1, 2}}, {kBridgeOk, {3, 4, 5, 6, 7, 8}}}, 2},
        {"a failed call", {{kBridgeOk, {1}}, {kBridgeIoError, {}}}, 1},
    };
    for (const Case& c : cases) {
        ScriptedBridge b;
        b.Open(0);
        b.reads = c.script;
        std::array<std::uint8_t, 8> buffer{};
        EXPECT_EQ(b.Read(buffer, 250), c.expected) << c.name;
        // The 250 ms read timeout, with a write timeout of 0, is set before the reads start.
        EXPECT_EQ(b.calls[1], "timeouts 250/0") << c.name;
    }
}

// --- The CP2110-class driver -------------------------------------------------

struct FakeHidDevice final : HidDevice {
    // These point into the owning FakeHidApi, so everything the device logged stays readable after
    // the driver destroys it.
    std::vector<std::vector<std::uint8_t>>* writes;
    std::vector<std::vector<std::uint8_t>>* features;
    std::map<std::uint8_t, std::vector<std::uint8_t>>* featureAnswers;
    std::deque<std::vector<std::uint8_t>>* input;
    int* readCalls;
    bool* closed;

    // Destruction is how the tests see that the driver closed the device.
    ~FakeHidDevice() override { *closed = true; }
    int Write(ByteSpan r) override {
        writes->emplace_back(r.begin(), r.end());
        return static_cast<int>(r.size());
    }
    // Returns 0 when no report is queued, which the driver takes as silence. Otherwise it copies
    // as much of the front report as fits.
    int ReadTimeout(MutableByteSpan r, int) override {
        ++*readCalls;
        if (input->empty()) return 0;
        const auto report = input->front();
        input->pop_front();
        const std::size_t n = std::min(report.size(), r.size());
        std::copy_n(report.begin(), n, r.begin());
        return static_cast<int>(n);
    }
    int SendFeatureReport(ByteSpan r) override {
        features->emplace_back(r.begin(), r.end());
        return static_cast<int>(r.size());
    }
    // Answers by the report ID in byte 0 of the buffer. An ID with no answer returns -1.
    int GetFeatureReport(MutableByteSpan r) override {
        const auto a = featureAnswers->find(r[0]);
        if (a == featureAnswers->end()) return -1;
        const std::size_t n = std::min(a->second.size(), r.size());
        std::copy_n(a->second.begin(), n, r.begin());
        return static_cast<int>(n);
    }
    std::string LastError() override { return "fake"; }
};

struct FakeHidApi final : HidApi {
    std::vector<HidDeviceEntry> entries;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> enumerations;
    std::vector<std::string> opened;
    std::vector<std::vector<std::uint8_t>> writes, features;
    std::map<std::uint8_t, std::vector<std::uint8_t>> featureAnswers = {
        {0x46, {0x46, 0x0A, 0x01}},  // part number 0x0A, version 1
    };
    std::deque<std::vector<std::uint8_t>> input;
    int readCalls = 0;
    bool closed = false;

    // Logs the IDs asked for but returns every entry whatever they are. The count of 1 in the test
    // below therefore comes from the driver's own filtering.
    std::vector<HidDeviceEntry> Enumerate(std::uint16_t v, std::uint16_t p) override {
        enumerations.emplace_back(v, p);
        return entries;
    }
    // Each open wires a fresh device to the shared logs and resets closed, so closed reflects only
    // the latest device.
    std::unique_ptr<HidDevice> Open(const std::string& path) override {
        opened.push_back(path);
        auto d = std::make_unique<FakeHidDevice>();
        d->writes = &writes;
        d->features = &features;
        d->featureAnswers = &featureAnswers;
        d->input = &input;
        d->readCalls = &readCalls;
        d->closed = &closed;
        closed = false;
        return d;
    }
};

struct DriverRig {
    // api is declared before bridge, so it already exists when bridge is constructed from it.
    std::shared_ptr<FakeHidApi> api = std::make_shared<FakeHidApi>();
    HidUartBridge bridge{api, std::make_shared<FakeClock>()};

    DriverRig() {
        // Only the second entry carries the vendor and product IDs the driver enumerates with.
        api->entries = {
            {"/dev/hidraw7", 0x046D, 0xC52B, "a receiver", "", "", 2},
            {"/dev/hidraw3", 0x10C4, 0xEA80, "CP2110 HID USB-to-UART Bridge", "Maker", "0001", 0}};
    }
    void OpenAndConfigure() {
        std::uint32_t n = 0;
        // Open(0) opens index 0 of the enumeration this count made, and the test below shows that
        // to be /dev/hidraw3. The count must therefore come first.
        bridge.CountBridges(n);
        ASSERT_EQ(bridge.Open(0), kBridgeOk);
        // The chip answers its configuration as set.
        api->featureAnswers[0x50] = {0x50, 0x00, 0x03, 0x84, 0x00, 0x00, 0x00, 0x03, 0x00};
        ASSERT_EQ(bridge.Configure(2), kBridgeOk);
        // Clears the feature reports sent while opening and configuring, so each test sees only
        // its own.
        api->features.clear();
    }
};

TEST(HidUartBridge, EnumeratesOnlyTheBridgeAndEnablesTheUartOnOpen) {
    DriverRig rig;
    std::uint32_t n = 0;
    ASSERT_EQ(rig.bridge.CountBridges(n), kBridgeOk);
    EXPECT_EQ(rig.api->enumerations.front(),
              (std::pair<std::uint16_t, std::uint16_t>{0x10C4, 0xEA80}));
    ASSERT_EQ(n, 1u);
    std::string text;
    EXPECT_EQ(rig.bridge.DescriptiveString(0, text), kBridgeOk);
    EXPECT_EQ(text, "CP2110 HID USB-to-UART Bridge");
    // Index 1 is past the single bridge that was found.
    EXPECT_EQ(rig.bridge.DescriptiveString(1, text), kBridgeNotFound);
    EXPECT_NE(rig.bridge.IsOpened(), kBridgeOk);
    ASSERT_EQ(rig.bridge.Open(0), kBridgeOk);
    EXPECT_EQ(rig.api->opened, std::vector<std::string>{"/dev/hidraw3"});
    EXPECT_EQ(rig.api->features.front(), (std::vector<std::uint8_t>{0x41, 0x01}));  // UART enable
    EXPECT_EQ(rig.bridge.IsOpened(), kBridgeOk);
}

TEST(HidUartBridge, ConfigurationReportCarriesTheBaudBigEndianAndTheCodesInChipOrder) {
    DriverRig rig;
    std::uint32_t n = 0;
    rig.bridge.CountBridges(n);
    rig.bridge.Open(0);
    rig.api->featureAnswers[0x50] = {0x50, 0x00, 0x0E, 0x10, 0x00, 0x00, 0x00, 0x03, 0x00};
    // Speed code 8 is expected to produce a 921600 baud report.
    ASSERT_EQ(rig.bridge.Configure(8), kBridgeOk);
    const std::vector<std::uint8_t> expected = {
        0x50,                    // UART configuration
        0x00, 0x0E, 0x10, 0x00,  // 921600 baud, big-endian
        0x00,                    // parity none
        0x00,                    // flow control none
        0x03,                    // eight data bits
        0x00,                    // one stop bit
    };
    EXPECT_EQ(rig.api->features.back(), expected);
}

TEST(HidUartBridge, AConfigurationTheChipDoesNotConfirmClosesTheDevice) {
    DriverRig rig;
    std::uint32_t n = 0;
    rig.bridge.CountBridges(n);
    rig.bridge.Open(0);
    rig.api->featureAnswers[0x50] = {0x50, 0x00, 0x01, 0xC2, 0x00,
                                     0x00, 0x00, 0x03, 0x00};  // 115200
    // The chip's answer differs from the configuration that was set. Configure therefore reports a
    // mismatch and destroys the device, which sets closed through the fake's destructor, and the
    // bridge is no longer open.
    EXPECT_EQ(rig.bridge.Configure(2), kBridgeConfigMismatch);
    EXPECT_TRUE(rig.api->closed);
    EXPECT_NE(rig.bridge.IsOpened(), kBridgeOk);
}

TEST(HidUartBridge, WritesAreCutIntoReportsOfSixtyThreeBytesAfterAPurge) {
    DriverRig rig;
    rig.OpenAndConfigure();
    // This queued input report stands for stale data that the write must drain first.
    rig.api->input = {{5, 1, 2, 3, 4, 5}};  // stale data waiting on the host
    std::array<std::uint8_t, 64> frame;
    for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint8_t>(i);
    EXPECT_EQ(rig.bridge.Write(frame, 1000), 64u);
    EXPECT_EQ(rig.api->features.front(),
              (std::vector<std::uint8_t>{0x43, 0x03}));  // purge both FIFOs
    EXPECT_TRUE(rig.api->input.empty()) << "the stale report was drained";
    ASSERT_EQ(rig.api->writes.size(), 2u);
    EXPECT_EQ(rig.api->writes[0].size(), 64u);
    EXPECT_EQ(rig.api->writes[0][0], 63);  // report ID = payload length
    EXPECT_EQ(rig.api->writes[0][1], 0x00);
    EXPECT_EQ(rig.api->writes[0][63], 62);
    // 64 bytes go out as 63 + 1. The first report is ID 63 followed by bytes 0 to 62, and the
    // second is ID 1 followed by byte 63.
    EXPECT_EQ(rig.api->writes[1], (std::vector<std::uint8_t>{1, 63}));
}

TEST(HidUartBridge, TwoByteReadsAreServedFromBufferedReports) {
    DriverRig rig;
    rig.OpenAndConfigure();
    std::vector<std::uint8_t> report(64);
    report[0] = 63;
    // This makes a full data report: ID 63 followed by payload bytes 1 to 63.
    for (std::size_t i = 1; i < 64; ++i) report[i] = static_cast<std::uint8_t>(i);
    rig.api->input = {report, report};
    // Reset so that only the reads below are counted.
    rig.api->readCalls = 0;
    std::array<std::uint8_t, 2> pair{};
    for (int i = 0; i < 31; ++i) ASSERT_EQ(rig.bridge.Read(pair, 1000), 2u);
    EXPECT_EQ(rig.api->readCalls, 1) << "31 reads of two bytes from one report";
    // 31 pairs take 62 of the 63 bytes from a single ReadTimeout call, and the last pair is bytes
    // 61 and 62.
    EXPECT_EQ(pair, (std::array<std::uint8_t, 2>{61, 62}));
    ASSERT_EQ(rig.bridge.Read(pair, 1000),
              2u);  // the last byte of one report, the first of the next
    EXPECT_EQ(pair, (std::array<std::uint8_t, 2>{63, 1}));
    EXPECT_EQ(rig.api->readCalls, 2);
}

TEST(HidUartBridge, ReportsThatAreNotDataAreSkippedAndSilenceIsATimeout) {
    DriverRig rig;
    rig.OpenAndConfigure();
    // ID 0, a report claiming more bytes than it carries, and ID 0x50, which is above 63, are all
    // skipped. Only the last report gives data.
    rig.api->input = {
        {0x00, 9, 9},        // report ID 0: not data
        {0x05, 1, 2},        // claims 5 bytes, carries 2
        {0x50, 0, 0, 0, 0},  // a feature report ID
        {0x02, 0xAB, 0xCD},  // two data bytes
    };
    std::array<std::uint8_t, 4> buffer{};
    // The buffer asks for 4 bytes. After 2, the queue is empty and ReadTimeout returns 0, so the
    // read ends with those 2 bytes and a timeout status.
    EXPECT_EQ(rig.bridge.Read(buffer, 100), 2u);
    EXPECT_EQ(buffer[0], 0xAB);
    EXPECT_EQ(buffer[1], 0xCD);
    EXPECT_EQ(rig.bridge.lastTransferStatus(), kBridgeTimeout);
}

TEST(Cp2110Reports, ConfigurationCodesOutsideTheChipsAreRefused) {
    // Each entry differs from a good 230400 configuration in one field, set outside the range the
    // chip accepts.
    const UartConfig bad[] = {{100, 3, 0, 0, 0},    {2000000, 3, 0, 0, 0}, {230400, 4, 0, 0, 0},
                              {230400, 3, 5, 0, 0}, {230400, 3, 0, 2, 0},  {230400, 3, 0, 0, 2}};
    for (const UartConfig& c : bad) EXPECT_FALSE(cp2110::UartConfigReport(c)) << c.baud;
    const std::vector<std::uint8_t> status = {0x42, 0x00, 0x10, 0x01, 0x02, 0x04, 0x00};
    const auto s = cp2110::ParseUartStatusReport(status);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->transmitFifo, 16);
    // Each count is two bytes, high byte first: 0x00, 0x10 gives 16 and 0x01, 0x02 gives 258. The
    // byte after them gives the error value 4.
    EXPECT_EQ(s->receiveFifo, 258);
    EXPECT_EQ(s->errors, 4);
    // Two bytes are too short for a version answer. The fixture above carries three: the ID, the
    // part number and the version.
    EXPECT_FALSE(cp2110::ParseVersionReport(std::vector<std::uint8_t>{0x46, 0x0A}));
}

}  // namespace
}  // namespace halvaro::device
