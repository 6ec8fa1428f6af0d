// The real CP2110 report layer under a whole download: HidUartBridge over a
// fake hidapi device that carries the emulated monitor's bytes in input
// reports of random sizes (1 to 63 bytes), as a busy USB bus delivers them.
// Every model and route downloads every record byte for byte.
#include <gtest/gtest.h>

#include <random>

#include "device/cp2110_reports.h"
#include "device/device_fixtures.h"
#include "device/download.h"
#include "device/hid_uart_bridge.h"
#include "records/record_file.h"
#include "records/record_naming.h"
#include "support/temp_dir.h"

namespace halvaro::device {
namespace {

namespace fs = std::filesystem;

// The bridge chip with the monitor behind it: data reports in and out,
// the UART configuration and purges as feature reports.
struct MonitorChip {
    // The chip owns the emulated monitor. The device and the API share the chip, so every opened
    // handle talks to the same monitor.
    emulator::EmulatedMonitor monitor;
    // This is the same fake clock the bridge uses, so report timing and monitor timing advance
    // together.
    std::shared_ptr<FakeClock> clock;
    // A fixed seed makes the random report sizes repeat on every run.
    std::mt19937 random{6311};
    // The last UART configuration report written, starting with its report id, is returned when
    // the host reads it back.
    std::array<std::uint8_t, 9> config{cp2110::kReportUartConfig};

    MonitorChip(emulator::EmulatorOptions options, std::shared_ptr<FakeClock> c)
        : monitor(std::move(options)), clock(std::move(c)) {}
};

class ChipDevice final : public HidDevice {
public:
    explicit ChipDevice(std::shared_ptr<MonitorChip> chip) : chip_(std::move(chip)) {}
    // Only data reports are accepted; anything else returns -1. The payload reaches the monitor
    // stamped with the current fake time.
    int Write(ByteSpan report) override {
        const auto payload = cp2110::DataPayload(report);
        if (!payload) return -1;
        chip_->monitor.HostWrite(*payload, chip_->clock->Now());
        return static_cast<int>(report.size());
    }
    // Returns one input report holding a random 1 to 63 bytes of what the monitor has sent by now.
    // If nothing has arrived, it advances the fake clock to the monitor's next activity or the
    // deadline. It returns 0 once the deadline passes with nothing read.
    int ReadTimeout(MutableByteSpan report, int milliseconds) override {
        const TimePoint deadline = chip_->clock->Now() + std::chrono::milliseconds(milliseconds);
        for (;;) {
            const TimePoint now = chip_->clock->Now();
            // One report: a random 1 to 63 bytes of what has arrived.
            const std::size_t size = 1 + chip_->random() % cp2110::kMaxDataPayload;
            std::array<std::uint8_t, cp2110::kMaxDataPayload> bytes{};
            const std::size_t n = chip_->monitor.HostRead(MutableByteSpan(bytes).first(size), now);
            if (n > 0)
                return static_cast<int>(cp2110::BuildDataReport(ByteSpan(bytes).first(n), report));
            if (now >= deadline) return 0;
            const auto next = chip_->monitor.NextActivity(now);
            const TimePoint wake = next ? std::min(*next, deadline) : deadline;
            // The step is at least Duration(1000), so the loop always moves time forward even when
            // the next activity is due almost at once.
            chip_->clock->Advance(std::max(wake - now, Duration(1000)));
        }
    }
    // A configuration report is stored and, if it parses, sets the host-side baud on the monitor.
    // A purge with the receive bit drops the monitor's pending bytes. Every report is acknowledged
    // with its full size.
    int SendFeatureReport(ByteSpan report) override {
        if (report[0] == cp2110::kReportUartConfig) {
            std::copy_n(report.begin(), chip_->config.size(), chip_->config.begin());
            if (const auto parsed = cp2110::ParseUartConfigReport(report))
                chip_->monitor.SetHostBaud(parsed->baud);
        } else if (report[0] == cp2110::kReportPurgeFifos && (report[1] & cp2110::kPurgeReceive)) {
            chip_->monitor.PurgeReceive(chip_->clock->Now());
        }
        return static_cast<int>(report.size());
    }
    // The version report is answered with three bytes. The configuration report is answered from
    // the stored copy. Any other report id gives -1.
    int GetFeatureReport(MutableByteSpan report) override {
        if (report[0] == cp2110::kReportVersion) {
            const std::array<std::uint8_t, 3> version{cp2110::kReportVersion, 0x0A, 0x01};
            std::copy(version.begin(), version.end(), report.begin());
            return 3;
        }
        if (report[0] == cp2110::kReportUartConfig) {
            std::copy(chip_->config.begin(), chip_->config.end(), report.begin());
            return static_cast<int>(chip_->config.size());
        }
        return -1;
    }
    std::string LastError() override { return "none"; }

private:
    std::shared_ptr<MonitorChip> chip_;
};

class ChipApi final : public HidApi {
public:
    explicit ChipApi(std::shared_ptr<MonitorChip> chip) : chip_(std::move(chip)) {}
    // The vendor and product filters are ignored; exactly one CP2110 entry is always listed.
    std::vector<HidDeviceEntry> Enumerate(std::uint16_t, std::uint16_t) override {
        return {{"/dev/hidraw5", cp2110::kVendorId, cp2110::kProductId,
                 "CP2110 HID USB-to-UART Bridge", "Maker", "0001", 0}};
    }
    std::unique_ptr<HidDevice> Open(const std::string&) override {
        return std::make_unique<ChipDevice>(chip_);
    }

private:
    std::shared_ptr<MonitorChip> chip_;
};

// Builds the bytes a correct download must save. The device block takes the first 200 bytes of
// each of tail rows 0 to 6, filling bytes 0 to 1399. It then takes the remaining 56 bytes of row
// 6, from tail offset 1736, into bytes 1400 to 1455.
std::vector<std::uint8_t> ExpectedFile(const emulator::StoredRecord& r, bool bcd) {
    records::RecordContent c;
    c.measurementHeader = r.header;
    c.samples = r.samples;
    c.bcdDate = bcd;
    for (std::size_t row = 0; row < 7; ++row)
        std::copy_n(r.tail.begin() + static_cast<std::ptrdiff_t>(row * 256), 200,
                    c.deviceBlock.begin() + static_cast<std::ptrdiff_t>(row * 200));
    std::copy_n(r.tail.begin() + 6 * 256 + 200, 56, c.deviceBlock.begin() + 1400);
    return records::BuildRecordFile(c);
}

TEST(HidUartBridgeDownload, EveryModelDownloadsWholeThroughReportsOfRandomSizes) {
    // The list covers every model on the direct route and every "BLE:" model through the dongle.
    for (const char* model :
         {"ECG-01", "ECG-02", "BPM-01", "BPM-02", "BLE:ECG-02", "BLE:BPM-01", "BLE:BPM-02"}) {
        SCOPED_TRACE(model);
        testing::TempDir dir;
        auto clock = std::make_shared<FakeClock>();
        const auto options = testing::Options(model);
        auto chip = std::make_shared<MonitorChip>(options, clock);
        // The stored records are captured before the download, to name and check each saved file.
        const auto records = chip->monitor.records();
        // The real HidUartBridge sits on the fake API, and the shared bridge wraps it. Both use
        // the chip's clock.
        auto bridge = std::make_shared<SharedBridge>(
            std::make_unique<HidUartBridge>(std::make_shared<ChipApi>(chip), clock), clock);
        DeviceLinkState state;
        state.ApplyStartupValues();
        DownloadTarget target;
        target.dataFolder = dir / "DATA";
        target.userFolderName = "Ann Lee";
        state.SetTarget(target);
        // Exactly one bridge must be enumerated, and index 0 opened, under the bridge lock.
        ASSERT_TRUE(*bridge->WithLock([](Bridge& b) {
            std::uint32_t n = 0;
            return b.CountBridges(n) == kBridgeOk && n == 1 && b.Open(0) == kBridgeOk;
        }));
        DeviceLink link(*bridge, state);
        ASSERT_NE(link.Probe(), ProbeResult::Failed);
        // Only the dongle route fills in the record count, from the dongle's counts. The direct
        // route passes 0.
        int count = 0;
        if (options.viaDongle) {
            ASSERT_TRUE(link.ConnectDongle());
            ASSERT_TRUE(link.ReadDongleInformation());
            const auto counts = link.ReadDongleRecordCounts();
            ASSERT_TRUE(counts);
            count = *counts;
        } else {
            ASSERT_TRUE(link.ReadInformation());
        }
        // Posts a command, takes it back and runs its handler on the test thread, so no worker
        // thread is involved. The command's result is then returned.
        const auto run = [&](std::uint8_t code, const TransferHandler& handler) {
            const auto ticket = state.Post(code);
            EXPECT_TRUE(ticket);
            WorkerContext context{link, state, {}, count, state.TakeCommand()};
            handler(context);
            return state.CommandResult();
        };
        if (options.viaDongle) {
            // Record headers are fetched before the dongle download.
            ASSERT_EQ(run(kCommandRecordHeaders, RunDongleHeaders), kResultDone);
            ASSERT_EQ(run(kCommandDownload, RunDongleDownload), kResultDone)
                << state.LastDownloadReport().reason;
        } else {
            ASSERT_EQ(run(kCommandDownload, RunDirectDownload), kResultDone)
                << state.LastDownloadReport().reason;
        }
        // Only ECG-01 stores BCD dates, which changes both the file name and the file contents.
        const bool bcd = std::string(model) == "ECG-01";
        const fs::path user = dir / "DATA" / "Ann Lee";
        for (const auto& r : records) {
            // Each record's file path comes from its header under the user folder, and its bytes
            // must match the expected file exactly.
            const fs::path p = user / records::RecordPathInUserFolder(r.header, bcd);
            EXPECT_EQ(testing::FileBytes(p), ExpectedFile(r, bcd)) << p;
        }
        // The report must count every stored record as saved.
        EXPECT_EQ(state.LastDownloadReport().recordsSaved, static_cast<int>(records.size()));
    }
}

}  // namespace
}  // namespace halvaro::device
