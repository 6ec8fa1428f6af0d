// The worker and the windows under forced interleavings: a thread is parked
// at a chosen call (gated_doubles.h) while the other acts, so each case runs
// the same way every time.
#include <gtest/gtest.h>

#include "device/device_fixtures.h"
#include "device/gated_doubles.h"
#include "device/usb_thread.h"

namespace halvaro::device {
namespace {

using testing::Eventually;
using testing::GatedBridge;
using testing::GatedClock;

// Emulated monitors behind a GatedBridge, on a GatedClock, with a worker.
struct GatedRig {
    std::shared_ptr<GatedClock> clock = std::make_shared<GatedClock>();
    std::vector<EmulatedBridge*> monitors;  // owned by `gated`
    GatedBridge* gated = nullptr;           // owned by `bridge`
    std::shared_ptr<SharedBridge> bridge;
    std::shared_ptr<DeviceLinkState> state = std::make_shared<DeviceLinkState>();
    std::unique_ptr<USBThread> worker;

    explicit GatedRig(std::vector<emulator::EmulatorOptions> options) {
        std::vector<std::unique_ptr<Bridge>> inner;
        for (auto& o : options) {
            auto e = std::make_unique<EmulatedBridge>(std::move(o), clock);
            monitors.push_back(e.get());
            inner.push_back(std::move(e));
        }
        auto g = std::make_unique<GatedBridge>(std::move(inner));
        gated = g.get();
        bridge = std::make_shared<SharedBridge>(std::move(g), clock);
        state->ApplyStartupValues();
    }
    explicit GatedRig(const std::string& model) : GatedRig({testing::Options(model)}) {}
    ~GatedRig() {
        if (worker) worker->Shutdown();
    }

    // Plug events reach the device-change handler, as udev's do.
    void Listen(EmulatedBridge* monitor) {
        monitor->SetPresenceListener([s = state](bool present) {
            s->OnDeviceChange(present ? DeviceChange::Arrival : DeviceChange::Removal);
        });
    }
    void StartWorker() {
        worker = std::make_unique<USBThread>(state, bridge);
        worker->SetWallClock([] { return CivilTime{2024, 5, 20, 9, 30, 0}; });
        worker->Start();
    }
    template <class F>
    auto Monitor(std::size_t i, F&& f) {
        return monitors[i]->Inspect(std::forward<F>(f));
    }
    int Frames(std::size_t i, std::uint8_t code) {
        return Monitor(i, [&](emulator::EmulatedMonitor& m) { return m.log().CountFrames(code); });
    }
};

bool IsRequest(ByteSpan frame, std::uint8_t code) {
    return frame.size() == kRequestSize && frame[1] == code;
}

TEST(Races, AnArrivalDuringAFailedRescanEndsLinked) {
    GatedRig rig("ECG-02");
    rig.monitors[0]->Unplug();  // nothing to find at start
    rig.Listen(rig.monitors[0]);
    // The start-up rescan parks right after its enumeration found nothing.
    rig.gated->SetTrigger([n = 0](GatedBridge::Op op, ByteSpan) mutable {
        return op == GatedBridge::Op::Count && ++n == 1;
    });
    rig.StartWorker();
    ASSERT_TRUE(rig.gated->gate.WaitParked(1));
    rig.monitors[0]->Plug();  // the arrival comes while the rescan still runs
    EXPECT_TRUE(rig.state->DeviceChangePending());
    rig.gated->gate.Resume();

    ASSERT_TRUE(Eventually([&] { return rig.state->UsbLinked.load(); }));
    EXPECT_EQ(rig.state->DeviceChangeCode(), kDeviceArrived);
    ASSERT_TRUE(Eventually([&] { return rig.state->DeviceInfoRequest.load() == 2; }));
    EXPECT_EQ(RunDeviceCommand(*rig.state, kCommandInformation), kResultDone);
}

TEST(Races, AnArrivalMetByABusyBridgeIsTriedAgain) {
    GatedRig rig("BPM-02");
    rig.monitors[0]->Unplug();
    rig.Listen(rig.monitors[0]);
    rig.StartWorker();
    ASSERT_TRUE(Eventually([&] { return !rig.state->RescanRequest.load(); }));

    // Another thread holds the bridge for longer than anyone waits for it.
    testing::Gate holder;
    std::thread other([&] { rig.bridge->WithLock([&](Bridge&) { holder.Park(); }); });
    ASSERT_TRUE(holder.WaitParked(1));
    rig.monitors[0]->Plug();
    // Two whole cycles after the arrival: one of them has met the busy bridge.
    const Duration before = rig.clock->slept();
    ASSERT_TRUE(Eventually([&] { return rig.clock->slept() >= before + Milliseconds(2 * 700); }));
    EXPECT_FALSE(rig.state->UsbLinked.load());
    holder.Resume();
    other.join();

    ASSERT_TRUE(Eventually([&] { return rig.state->UsbLinked.load(); }));
    EXPECT_EQ(RunDeviceCommand(*rig.state, kCommandInformation), kResultDone);
}

TEST(Races, ARepostAfterAGiveUpRunsOnceAndCompletesOnce) {
    GatedRig rig("BPM-01");
    rig.StartWorker();
    ASSERT_TRUE(Eventually([&] { return rig.state->DeviceInfoRequest.load() == 2; }));
    const int before = rig.Frames(0, kDeviceInformation);
    // The worker parks after each information request it sends.
    rig.gated->SetTrigger([](GatedBridge::Op op, ByteSpan d) {
        return op == GatedBridge::Op::Write && IsRequest(d, 0x20);
    });

    const auto first = rig.state->Post(kCommandInformation);
    ASSERT_TRUE(first);
    ASSERT_TRUE(rig.gated->gate.WaitParked(1));
    // The window gives up on the first post and posts again.
    ASSERT_TRUE(rig.state->ClearCommandMailboxIf(*first));
    const auto second = rig.state->Post(kCommandInformation);
    ASSERT_TRUE(second);
    EXPECT_NE(second->post, first->post);
    rig.gated->gate.Resume();

    // The first has ended when the second is sent: it left the second alone.
    ASSERT_TRUE(rig.gated->gate.WaitParked(2)) << "the second post never ran";
    EXPECT_EQ(rig.state->CommandMailbox(), kCommandInformation);
    EXPECT_EQ(rig.state->CommandResult(), kResultWaiting);
    rig.gated->SetTrigger({});
    rig.gated->gate.Resume();

    EXPECT_EQ(WaitForCommandResult(*rig.state, 10000), kResultDone);
    EXPECT_EQ(rig.state->CommandMailbox(), 0);
    EXPECT_EQ(rig.Frames(0, kDeviceInformation), before + 2);
    EXPECT_FALSE(rig.state->CompleteCommand(*second, kResultFailed)) << "ended once";
}

TEST(Races, ASecondWriterDuringAReplyLosesNothing) {
    GatedRig rig("ECG-02");
    DeviceLink link(*rig.bridge, *rig.state);
    ASSERT_TRUE(*rig.bridge->WithLock([](Bridge& b) {
        std::uint32_t n = 0;
        return b.CountBridges(n) == kBridgeOk && b.Open(0) == kBridgeOk;
    }));
    ASSERT_EQ(link.Probe(), ProbeResult::Direct);
    // The reply comes in pieces, and the reader parks between two of them,
    // outside every bridge call.
    rig.bridge->WithLock([&](Bridge&) { rig.gated->SetReadPiece(64); });
    rig.gated->OnReplyTo(kDeviceInformation, [&] { rig.clock->ArmForThisThread(); });

    bool read = false;
    std::thread worker([&] { read = link.ReadInformation(); });
    ASSERT_TRUE(rig.clock->gate.WaitParked(1));
    // A window's dongle command now, as the BLE link window sends them: it
    // cannot get in, and a write that did not happen is not counted.
    const std::uint64_t writes = rig.bridge->writeCount();
    const auto frame = DongleCommandFrame(kDongleScan);
    EXPECT_EQ(rig.bridge->Write(frame, 1000, std::chrono::milliseconds(0)), 0u);
    EXPECT_EQ(rig.bridge->writeCount(), writes);
    // One that waits its turn goes out after the reply.
    std::size_t sent = 0;
    std::thread window([&] { sent = rig.bridge->Write(frame, 1000); });
    rig.clock->gate.Resume();
    worker.join();
    window.join();

    EXPECT_TRUE(read);
    const DeviceInfo info = DecodeDeviceInfo(rig.state->DeviceInfoBlock(), kModelEcg02);
    EXPECT_EQ(info.identifierText(), "5C0A13E2");
    EXPECT_EQ(sent, frame.size());
    EXPECT_EQ(rig.bridge->writeCount(), writes + 1);
}

TEST(SharedBridgeWrites, OnlyAWriteThatReachedAnOpenBridgeIsCounted) {
    testing::EmulatedRig rig("BPM-01");
    const auto frame = DongleCommandFrame(kDongleScan);
    EXPECT_EQ(rig.bridge->Write(frame, 1000), 0u) << "no handle yet";
    EXPECT_EQ(rig.bridge->writeCount(), 0u);
    ASSERT_TRUE(rig.Open());
    EXPECT_EQ(rig.bridge->Write(frame, 1000), frame.size());
    EXPECT_EQ(rig.bridge->writeCount(), 1u);
    // An exchange shuts other threads out but not its own.
    const auto exchange = rig.bridge->BeginExchange();
    ASSERT_TRUE(exchange);
    EXPECT_EQ(rig.bridge->Write(frame, 1000), frame.size());
    std::size_t other = 1;
    std::thread([&] {
        other = rig.bridge->Write(frame, 1000, std::chrono::milliseconds(0));
    }).join();
    EXPECT_EQ(other, 0u);
    EXPECT_EQ(rig.bridge->writeCount(), 2u);
}

TEST(Races, AnEcg01AfterAnEcg02IsReadInItsOwnLayoutAndNeverRepaired) {
    // An "ECG-01" whose identifier's top byte is not 0 names no model: its
    // identifier's first byte stands where the model text would end.
    emulator::EmulatorOptions ecg01 = testing::Options("ECG-01");
    ecg01.deviceId = 0x4512ABCD;
    GatedRig rig({testing::Options("ECG-02"), ecg01});
    rig.monitors[1]->Unplug();
    rig.Listen(rig.monitors[0]);
    rig.Listen(rig.monitors[1]);
    rig.StartWorker();
    ASSERT_TRUE(Eventually([&] { return rig.state->DeviceInfoRequest.load() == 2; }));
    EXPECT_EQ(rig.state->ModelCode.load(), kModelEcg02);
    EXPECT_EQ(rig.Frames(0, kDeviceSettings), 1) << "the ECG-02 was repaired";

    rig.monitors[0]->Unplug();
    ASSERT_TRUE(Eventually(
        [&] { return !rig.state->UsbLinked.load() && !rig.state->DeviceChangePending(); }));
    EXPECT_EQ(rig.state->ModelCode.load(), kInitialModelCode);
    EXPECT_EQ(rig.state->DeviceInfoBlock(), InfoBlock{});
    rig.bridge->WithLock([&](Bridge&) { rig.gated->Use(1); });
    rig.monitors[1]->Plug();
    ASSERT_TRUE(Eventually(
        [&] { return rig.state->UsbLinked.load() && rig.state->DeviceInfoRequest.load() == 2; }));

    EXPECT_EQ(rig.state->ModelCode.load(), kModelEcg01);
    const DeviceInfo info = DecodeDeviceInfo(rig.state->DeviceInfoBlock(), kModelEcg01);
    EXPECT_TRUE(info.ecg01Layout);
    EXPECT_EQ(info.identifierText(), "4512ABCD");
    EXPECT_EQ(info.samplesPerSecond, 128);
    EXPECT_EQ(info.recordCount, rig.Monitor(1, [](auto& m) { return m.records().size(); }));
    EXPECT_EQ(rig.Frames(1, kDeviceSettings), 0) << "no settings write to the ECG-01";
    EXPECT_EQ(RunDeviceCommand(*rig.state, kCommandInformation), kResultDone);
    EXPECT_EQ(rig.Frames(1, kDeviceSettings), 0);
}

TEST(SettingsRepair, NeedsTheModelNamedByTheBlockItself) {
    // A model code left at "ECG-02" by someone else does not make this
    // block an "ECG-02" one.
    testing::EmulatedRig rig("BPM-02");
    rig.Open();
    DeviceLink link(*rig.bridge, *rig.state);
    link.Probe();
    ASSERT_TRUE(link.ReadInformation());
    rig.state->ModelCode.store(kModelEcg02);
    EXPECT_FALSE(link.RepairSettingsIfNeeded());
    EXPECT_EQ(rig.Monitor([](auto& m) { return m.log().CountFrames(kDeviceSettings); }), 0);
}

}  // namespace
}  // namespace halvaro::device
