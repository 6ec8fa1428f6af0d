// The worker end to end against the emulated monitors, on virtual time, and
// the shared state's hand-over rules.
#include <gtest/gtest.h>

#include <condition_variable>

#include "device/device_fixtures.h"
#include "device/usb_thread.h"

namespace halvaro::device {
namespace {

using testing::EmulatedRig;
using testing::Eventually;

// ApplyStartupValues overwrites whatever came before. It sets the change code to removed, requests
// a rescan, sets the information request to 1 and the poll interval to 700, with no event pending.
// The race tests take 700 ms as one worker cycle.
TEST(DeviceChangeHandler, StartUpValuesAndTheOneEventThatWaits) {
    DeviceLinkState s;
    s.DeviceInfoRequest.store(2);
    s.RescanRequest.store(false);
    s.WorkerPollInterval.store(10);
    s.ApplyStartupValues();
    EXPECT_EQ(s.DeviceChangeCode(), kDeviceRemoved);
    EXPECT_TRUE(s.RescanRequest.load());
    EXPECT_EQ(s.DeviceInfoRequest.load(), 1);
    EXPECT_EQ(s.WorkerPollInterval.load(), 700);
    EXPECT_FALSE(s.DeviceChangePending());

    s.DeviceInfoRequest.store(2);
    // An arrival records the code, marks it pending and sets DeviceInfoRequest back from 2 to 1,
    // so the information is read again.
    s.OnDeviceChange(DeviceChange::Arrival);
    EXPECT_EQ(s.DeviceChangeCode(), kDeviceArrived);
    EXPECT_TRUE(s.DeviceChangePending());
    EXPECT_EQ(s.DeviceInfoRequest.load(), 1);
    // While an event is still pending, another one is dropped rather than queued, so the code
    // stays arrived.
    s.OnDeviceChange(DeviceChange::Removal);  // the worker has not cleared the flag yet
    EXPECT_EQ(s.DeviceChangeCode(), kDeviceArrived);
    s.ClearDeviceChangePending();
    s.OnDeviceChange(DeviceChange::Removal);
    EXPECT_EQ(s.DeviceChangeCode(), kDeviceRemoved);
    EXPECT_TRUE(s.DeviceChangePending());
}

// The mailbox holds one command at a time. TryPost succeeds only into an empty slot and sets the
// result to waiting. ClearCommandMailboxIf and CompleteCommand act only when the code matches the
// one now posted, so a late completion cannot end a later command.
TEST(Mailbox, APostTakesAFreeSlotOnlyAndAnEndedCommandLeavesALaterOneAlone) {
    DeviceLinkState s;
    ASSERT_TRUE(s.TryPost(kCommandInformation));
    EXPECT_EQ(s.CommandResult(), kResultWaiting);
    EXPECT_FALSE(s.TryPost(kCommandErase));
    // The window gave up and posted the erase; the information read ends late.
    EXPECT_TRUE(s.ClearCommandMailboxIf(kCommandInformation));
    ASSERT_TRUE(s.TryPost(kCommandErase));
    // The information read ending late returns false and leaves the erase's mailbox and waiting
    // result untouched.
    EXPECT_FALSE(s.CompleteCommand(kCommandInformation, kResultDone));
    EXPECT_EQ(s.CommandMailbox(), kCommandErase);
    EXPECT_EQ(s.CommandResult(), kResultWaiting);
    EXPECT_TRUE(s.CompleteCommand(kCommandErase, kResultDone));
    EXPECT_EQ(s.CommandMailbox(), 0);
    EXPECT_EQ(s.CommandResult(), kResultDone);
}

// A worker on an emulated monitor, fed by the emulator's plug events as the
// main window is fed by udev.
struct WorkerRig : EmulatedRig {
    // Declared after the base members it uses, so it is built with the rig's state and bridge.
    USBThread worker{state, bridge};

    // Startup values are applied before Start, so the worker begins with a rescan request. Its
    // clock is fixed, so any settings repair writes a known date.
    explicit WorkerRig(const std::string& model) : EmulatedRig(model) {
        state->ApplyStartupValues();
        emulator->SetPresenceListener([s = state](bool present) {
            s->OnDeviceChange(present ? DeviceChange::Arrival : DeviceChange::Removal);
        });
        worker.SetWallClock([] { return CivilTime{2024, 5, 20, 9, 30, 0}; });
        worker.Start();
    }
    // Shutdown stops the thread before the base rig's emulator and bridge are destroyed.
    ~WorkerRig() { worker.Shutdown(); }

    // Posts the command and returns the result that RunDeviceCommand waits for.
    std::uint8_t Run(std::uint8_t code) { return RunDeviceCommand(*state, code); }
    DeviceInfo Info() {
        // Decodes with the current model code, so an ECG-01 block is read in its own layout.
        return DecodeDeviceInfo(state->DeviceInfoBlock(), state->ModelCode.load());
    }

    // What the BLE link window does: scan, link to the "5C" device, open the
    // data channel, with the events the worker hands over.
    bool LinkDongle() {
        // Clears LastEventCode after each wait, so the next wait cannot be met by the same event
        // again.
        const auto awaitEvent = [&](std::uint8_t code) {
            const bool seen = Eventually([&] { return state->LastEventCode.load() == code; });
            state->LastEventCode.store(0);
            return seen;
        };
        // Scans, then picks the first address that begins with "5C". Its row index is what the
        // link command takes.
        if (!SendDongleCommand(*bridge, kDongleScan) || !awaitEvent(kEventScanResult)) return false;
        const auto rows = ScanResultAddresses(state->LastEventPacket());
        const auto row =
            std::find_if(rows.begin(), rows.end(), [](auto& a) { return a.rfind("5C", 0) == 0; });
        if (row == rows.end()) return false;
        SendDongleCommand(*bridge, kDongleLink, static_cast<std::uint8_t>(row - rows.begin()));
        if (!awaitEvent(kEventLinked)) return false;
        SendDongleCommand(*bridge, kDongleOpenChannel);
        if (!awaitEvent(kEventDataWritten)) return false;
        // The window, not the worker, marks the dongle linked once the data-written event has
        // arrived.
        state->BleLinked.store(true);
        return true;
    }
};

class WorkerEndToEnd : public ::testing::TestWithParam<const char*> {};

// On the dongle route, linking and an explicit record-count command come before the information
// read. On the direct route, the worker reads the information by itself after the arrival and
// repairs an ECG-02. Both routes then go through settings, a refused erase, failing commands and
// close.
TEST_P(WorkerEndToEnd, LinksReadsWritesSettingsAndErases) {
    const std::string model = GetParam();
    const bool dongle = model.rfind("BLE:", 0) == 0;
    WorkerRig rig(model);
    ASSERT_TRUE(Eventually([&] { return rig.state->UsbLinked.load(); }));
    EXPECT_EQ(rig.state->BleMode.load(), dongle);
    EXPECT_EQ(rig.state->DeviceChangeCode(), kDeviceArrived);
    if (dongle) {
        ASSERT_TRUE(rig.LinkDongle());
        ASSERT_EQ(rig.Run(kCommandRecordCounts), kResultDone);
    } else {
        ASSERT_TRUE(Eventually([&] { return rig.state->DeviceInfoRequest.load() == 2; }));
        // The information read after the arrival repaired an "ECG-02".
        const int repairs = rig.Monitor([](auto& m) { return m.log().settingsWrites; });
        EXPECT_EQ(repairs, model == "ECG-02" ? 1 : 0);
    }
    ASSERT_EQ(rig.Run(kCommandInformation), kResultDone);
    DeviceInfo info = rig.Info();
    const auto expected = rig.Monitor([](auto& m) {
        return std::pair{m.records().size(), m.deviceId()};
    });
    // The reported model has no "BLE:" prefix, so the prefix's four characters are cut off.
    EXPECT_EQ(info.model, model.substr(dongle ? 4 : 0));
    EXPECT_EQ(info.deviceId, expected.second);
    EXPECT_EQ(info.recordCount, expected.first);
    EXPECT_GT(info.recordCount, 0u);

    DeviceSettings s;
    s.identifier = info.identifierText();
    s.tachycardia = 100;
    s.bradycardia = 55;
    s.pause = 2;
    s.sensitivity = 1;
    s.keyBeep = 0;
    s.heartBeatBeep = 0;
    // Writes the leap day 2024-02-29 at 23:59:58, so the clock check shows day and seconds arrive
    // unchanged.
    s.year = 2024;
    s.month = 2;
    s.day = 29;
    s.hour = 23;
    s.minute = 59;
    s.second = 58;
    rig.state->SetSettings(s);
    ASSERT_EQ(rig.Run(kCommandWriteSettings), kResultDone);
    const auto clock = rig.Monitor([](auto& m) { return *m.log().clockSet; });
    EXPECT_EQ(clock.day, 29);
    EXPECT_EQ(clock.second, 58);
    ASSERT_EQ(rig.Run(kCommandInformation), kResultDone);
    EXPECT_EQ(rig.Info().keyBeep, 0);
    EXPECT_EQ(rig.Info().heartBeatBeep, 0);

    // No download came before: the erase is refused and the monitor keeps
    // every record.
    ASSERT_EQ(rig.Run(kCommandErase), kResultFailed);
    EXPECT_EQ(rig.Monitor([](auto& m) { return m.records().size(); }), expected.first);
    EXPECT_NE(rig.state->LastDownloadReport().reason.find("not erased"), std::string::npos);

    // A download with no user folder to write into fails before any
    // transfer, as does a code the route does not know.
    EXPECT_EQ(rig.Run(kCommandDownload), kResultFailed);
    // A failed command still empties the mailbox for the next post.
    EXPECT_EQ(rig.state->CommandMailbox(), 0);
    EXPECT_EQ(rig.Run(dongle ? 0x42 : kCommandRecordCounts), kResultFailed);
    EXPECT_EQ(rig.state->CommandMailbox(), 0);
    // On the dongle route, closing terminates the link, so a kEventTerminated packet is left to be
    // read.
    EXPECT_TRUE(rig.worker.Close());
    if (dongle) {
        std::array<std::uint8_t, kDonglePacketSize> event{};
        EXPECT_EQ(rig.bridge->Read(event, 1000), event.size());
        EXPECT_EQ(event[0], kEventTerminated) << "the link was terminated at close";
        EXPECT_FALSE(rig.Monitor([](auto& m) { return m.dongleLinked(); }));
    }
}

INSTANTIATE_TEST_SUITE_P(EveryMonitorAndRoute, WorkerEndToEnd,
                         ::testing::Values("BPM-01", "BPM-02", "ECG-01", "ECG-02", "BLE:BPM-01",
                                           "BLE:BPM-02", "BLE:ECG-02"),
                         [](const auto& info) {
                             // gtest parameter names may hold only letters, digits and
                             // underscores, so "BLE:BPM-01" becomes "BLEBPM01".
                             std::string name = info.param;
                             std::erase_if(name, [](char c) { return c == '-' || c == ':'; });
                             return name;
                         });

// Runs on both routes. The waiting window gets failure when the monitor is removed, later commands
// fail while unlinked, and a replug with faults cleared links again. The dongle route must relink
// its dongle first.
TEST(Worker, ARemovalWhileAWindowWaitsEndsTheWaitWithFailureAndAnArrivalRelinks) {
    for (const char* model : {"ECG-02", "BLE:ECG-02"}) {
        WorkerRig rig(model);
        ASSERT_TRUE(Eventually([&] { return rig.state->UsbLinked.load(); })) << model;
        // Inside Monitor the worker is held off. Making the monitor silent and posting therefore
        // happen before the worker can take the command.
        rig.Monitor([&](emulator::EmulatedMonitor& m) {
            // The worker cannot touch the monitor while this runs.
            m.faults().silent = true;
            EXPECT_TRUE(rig.state->TryPost(kCommandInformation));
        });
        rig.emulator->Unplug();
        EXPECT_EQ(WaitForCommandResult(*rig.state, 10000), kResultFailed) << model;
        // The failed post is removed so the next Run finds an empty mailbox.
        rig.state->ClearCommandMailboxIf(kCommandInformation);
        EXPECT_TRUE(Eventually([&] { return !rig.state->UsbLinked.load(); })) << model;
        EXPECT_EQ(rig.Run(kCommandInformation), kResultFailed) << model;

        rig.emulator->SetFaults(emulator::FaultPlan{});
        rig.emulator->Plug();
        ASSERT_TRUE(Eventually([&] { return rig.state->UsbLinked.load(); })) << model;
        if (rig.state->BleMode.load()) {
            ASSERT_TRUE(rig.LinkDongle());
        }
        EXPECT_EQ(rig.Run(kCommandInformation), kResultDone) << model;
    }
}

// The download report marks a finished download, which allows the erase. The log must show the
// information frame just before the erase frame. This proves the second post waited for the first
// to leave the mailbox instead of replacing it.
TEST(Worker, ASecondQuickPostWaitsForTheFirstToEnd) {
    WorkerRig rig("BPM-01");
    ASSERT_TRUE(Eventually([&] { return rig.state->DeviceInfoRequest.load() == 2; }));
    // As after a complete download (of a monitor holding nothing): the
    // erase may go ahead.
    DownloadReport complete;
    complete.finished = true;
    rig.state->SetDownloadReport(complete);
    // Both posts are made while the worker is held off, so the second TryPost meets a full
    // mailbox.
    rig.Monitor([&](emulator::EmulatedMonitor&) {
        ASSERT_TRUE(PostDeviceCommand(*rig.state, kCommandInformation));
        EXPECT_FALSE(rig.state->TryPost(kCommandErase)) << "the first still sits in the mailbox";
    });
    ASSERT_TRUE(PostDeviceCommand(*rig.state, kCommandErase));
    EXPECT_EQ(WaitForCommandResult(*rig.state, 10000), kResultDone);
    const auto frames = rig.Monitor([](auto& m) { return m.log().frames; });
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(frames[frames.size() - 2][1], kDeviceInformation);
    EXPECT_EQ(frames.back()[1], kDeviceErase);
    EXPECT_TRUE(rig.Monitor([](auto& m) { return m.records().empty(); }));
}

// The listener is removed, so the disconnect reaches the worker only through the failing transfer.
// The worker then rescans, finds nothing and leaves UsbLinked false while keeping the change code.
TEST(Worker, ATransferThatFailsOutrightIsTakenAsAGoneBridge) {
    WorkerRig rig("ECG-02");
    ASSERT_TRUE(Eventually([&] { return rig.state->DeviceInfoRequest.load() == 2; }));
    // Gone without a removal event reaching the worker (one during a pending
    // arrival is dropped).
    rig.emulator->SetPresenceListener({});
    rig.emulator->SetFaults(testing::DisconnectAfter(10));
    EXPECT_EQ(rig.Run(kCommandInformation), kResultFailed);
    // The rescan finds nothing: unlinked, and the device-change code stays
    // as it was; a command fails at once on the closed bridge.
    EXPECT_TRUE(Eventually([&] { return !rig.state->UsbLinked.load(); }));
    EXPECT_EQ(rig.state->DeviceChangeCode(), kDeviceArrived);
    EXPECT_EQ(rig.Run(kCommandErase), kResultFailed);
    EXPECT_EQ(rig.state->CommandMailbox(), 0);
    // The next arrival links again.
    rig.emulator->SetPresenceListener([s = rig.state](bool present) {
        s->OnDeviceChange(present ? DeviceChange::Arrival : DeviceChange::Removal);
    });
    rig.emulator->SetFaults(emulator::FaultPlan{});
    rig.emulator->Plug();
    ASSERT_TRUE(Eventually([&] { return rig.state->UsbLinked.load(); }));
    EXPECT_EQ(rig.Run(kCommandInformation), kResultDone);
}

// SetTransferHandlers replaces the direct download. The handler must set the result and complete
// the command itself, and it is called exactly once.
TEST(Worker, PostedTransfersGoToTheInstalledHandler) {
    auto rig = std::make_unique<EmulatedRig>("ECG-01");
    rig->state->ApplyStartupValues();
    USBThread worker(rig->state, rig->bridge);
    std::atomic<int> calls{0};
    worker.SetTransferHandlers({.directDownload = [&](WorkerContext& c) {
        ++calls;
        c.state.SetCommandResult(kResultDownloading);
        c.state.CompleteCommand(kCommandDownload, kResultDone);
    }});
    worker.Start();
    ASSERT_TRUE(Eventually([&] { return rig->state->UsbLinked.load(); }));
    EXPECT_EQ(RunDeviceCommand(*rig->state, kCommandDownload), kResultDone);
    EXPECT_EQ(calls.load(), 1);
    EXPECT_TRUE(worker.Shutdown());
}

// SetDongleSelfLink(true) makes the worker scan and link the dongle without a link window, both at
// start and after each replug.
TEST(Worker, WithoutALinkWindowTheWorkerLinksTheDongleItselfAndAgainAfterAReplug) {
    EmulatedRig rig("BLE:BPM-02");
    rig.state->ApplyStartupValues();
    rig.emulator->SetPresenceListener([s = rig.state](bool present) {
        s->OnDeviceChange(present ? DeviceChange::Arrival : DeviceChange::Removal);
    });
    USBThread worker(rig.state, rig.bridge);
    worker.SetDongleSelfLink(true);
    worker.Start();
    ASSERT_TRUE(Eventually([&] { return rig.state->BleLinked.load(); }));
    EXPECT_TRUE(rig.state->BleMode.load());
    EXPECT_EQ(RunDeviceCommand(*rig.state, kCommandRecordCounts), kResultDone);
    EXPECT_EQ(RunDeviceCommand(*rig.state, kCommandInformation), kResultDone);

    rig.emulator->Unplug();
    ASSERT_TRUE(Eventually([&] { return !rig.state->UsbLinked.load(); }));
    // A removal drops the dongle link together with the USB link.
    EXPECT_FALSE(rig.state->BleLinked.load());
    rig.emulator->Plug();
    ASSERT_TRUE(Eventually([&] { return rig.state->BleLinked.load(); }));
    EXPECT_EQ(RunDeviceCommand(*rig.state, kCommandInformation), kResultDone);
    EXPECT_TRUE(worker.Close());
}

// A bridge whose reads never return until released, as a hung device.
class HangingBridge final : public Bridge {
public:
    // released_ is set under the mutex before notifying, so a reader about to wait cannot miss the
    // release.
    void Release() {
        {
            std::lock_guard lock(m_);
            released_ = true;
        }
        cv_.notify_all();
    }
    bool InRead() const { return inRead_.load(); }

    int CountBridges(std::uint32_t& n) override {
        n = 1;
        return kBridgeOk;
    }
    int DescriptiveString(std::uint32_t, std::string& t) override {
        t = "hung";
        return kBridgeOk;
    }
    std::vector<BridgeInfo> LastEnumeration() const override { return {}; }
    // Reports open only between OpenIndex and CloseHandle.
    int IsOpened() override { return open_ ? kBridgeOk : kBridgeNotOpen; }
    int OpenIndex(std::uint32_t) override {
        open_ = true;
        return kBridgeOk;
    }
    int CloseHandle() override {
        open_ = false;
        return kBridgeOk;
    }
    int PartNumber(std::uint8_t&, std::uint8_t&) override { return kBridgeOk; }
    int SetUartConfig(const UartConfig& c) override {
        config_ = c;
        return kBridgeOk;
    }
    int GetUartConfig(UartConfig& c) override {
        c = config_;
        return kBridgeOk;
    }
    int SetTimeouts(std::uint32_t, std::uint32_t) override { return kBridgeOk; }
    int FlushBuffers(bool, bool) override { return kBridgeOk; }
    int WriteRaw(ByteSpan d, std::uint32_t& w) override {
        w = static_cast<std::uint32_t>(d.size());
        return kBridgeOk;
    }
    // Blocks until Release, marking inRead_ for the whole wait. It then returns zero bytes with
    // kBridgeIoError.
    int ReadRaw(MutableByteSpan, std::uint32_t& r) override {
        r = 0;
        inRead_.store(true);
        std::unique_lock lock(m_);
        cv_.wait(lock, [&] { return released_; });
        inRead_.store(false);
        return kBridgeIoError;
    }

private:
    std::mutex m_;  // guards released_
    std::condition_variable cv_;
    bool released_ = false;
    std::atomic<bool> inRead_{false};
    bool open_ = false;
    UartConfig config_;
};

// While the worker is stuck in ReadRaw, Close with a 100 ms limit returns false. It must also
// return within 600 ms of real time, measured with steady_clock rather than the fake clock.
TEST(Worker, ClosingDoesNotWaitLongForAWorkerStuckInTheBridge) {
    auto clock = std::make_shared<FakeClock>();
    auto hanging = std::make_unique<HangingBridge>();
    HangingBridge* bridge = hanging.get();
    auto shared = std::make_shared<SharedBridge>(std::move(hanging), clock);
    auto state = std::make_shared<DeviceLinkState>();
    state->ApplyStartupValues();
    {
        USBThread worker(state, shared);
        worker.Start();
        // Close is called only after the worker is actually blocked inside the read.
        ASSERT_TRUE(Eventually([&] { return bridge->InRead(); }));
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(worker.Close(std::chrono::milliseconds(100)));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(600));
    }
    bridge->Release();  // the worker left behind ends on its own
    // Once released, the stuck read returns and clears inRead_.
    EXPECT_TRUE(Eventually([&] { return !bridge->InRead(); }));
}

}  // namespace
}  // namespace halvaro::device
