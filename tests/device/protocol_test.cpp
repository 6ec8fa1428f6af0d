// The messages and commands of the device link against the emulated
// monitors, on virtual time.
#include <gtest/gtest.h>

#include "device/device_fixtures.h"
#include "device/device_link.h"
#include "device/dongle.h"
#include "device/emulated_bridge.h"

namespace halvaro::device {
namespace {

using testing::EmulatedRig;

// Walks the monitor's frame log from newest to oldest and returns the first 64-byte frame whose
// byte 1 equals code, or nullopt if no such frame exists. Callers dereference the result directly,
// so each caller expects that command to have been sent at least once.
std::optional<std::array<std::uint8_t, 64>> LastFrame(EmulatedRig& rig, std::uint8_t code) {
    return rig.Monitor(
        [&](emulator::EmulatedMonitor& m) -> std::optional<std::array<std::uint8_t, 64>> {
            const auto& frames = m.log().frames;
            for (auto it = frames.rbegin(); it != frames.rend(); ++it)
                if ((*it)[1] == code) return *it;
            return std::nullopt;
        });
}

// Tests use a count of 0 to show that a command never reached the monitor at all, for example that
// no repair frame followed a failed read.
int FramesOf(EmulatedRig& rig, std::uint8_t code) {
    return rig.Monitor([&](emulator::EmulatedMonitor& m) { return m.log().CountFrames(code); });
}

// Each case builds a fresh rig, so the sync-burst count and model code start clean. Direct
// monitors report their own model code during the probe. Dongle-route monitors leave ModelCode at
// kInitialModelCode, because the model is only learned later through ReadDongleInformation.
TEST(Probe, FindsTheRouteAndTheModelOfEveryMonitor) {
    struct Case {
        const char* model;
        ProbeResult route;
        int modelCode;
    };
    const Case cases[] = {
        {"BPM-01", ProbeResult::Direct, kModelBpm01},
        {"BPM-02", ProbeResult::Direct, kModelBpm02},
        {"ECG-01", ProbeResult::Direct, kModelEcg01},
        {"ECG-02", ProbeResult::Direct, kModelEcg02},
        {"BLE:BPM-02", ProbeResult::Dongle, kInitialModelCode},
        {"BLE:ECG-02", ProbeResult::Dongle, kInitialModelCode},
    };
    for (const Case& c : cases) {
        EmulatedRig rig(c.model);
        ASSERT_TRUE(rig.Open()) << c.model;
        DeviceLink link(*rig.bridge, *rig.state);
        EXPECT_EQ(link.Probe(), c.route) << c.model;
        EXPECT_EQ(rig.state->ModelCode.load(), c.modelCode) << c.model;
        // BleMode must be set exactly when the probe chose the dongle route, and cleared for every
        // direct monitor.
        EXPECT_EQ(rig.state->BleMode.load(), c.route == ProbeResult::Dongle) << c.model;
        // Whichever route is found, one probe costs exactly one sync burst.
        EXPECT_EQ(rig.Monitor([](auto& m) { return m.log().syncBursts; }), 1) << c.model;
    }
}

// The same link is probed three times. A reply one byte short and no reply at all both give
// Failed. An empty FaultPlan then brings back Direct, so a failed probe leaves nothing behind that
// blocks the next one.
TEST(Probe, FailsOnAReplyOneByteShortOrNoReply) {
    EmulatedRig rig("ECG-02");
    rig.Open();
    DeviceLink link(*rig.bridge, *rig.state);
    rig.emulator->SetFaults(testing::ShortReplyOnce());
    EXPECT_EQ(link.Probe(), ProbeResult::Failed);
    rig.emulator->SetFaults(testing::Silent());
    EXPECT_EQ(link.Probe(), ProbeResult::Failed);
    rig.emulator->SetFaults(emulator::FaultPlan{});
    EXPECT_EQ(link.Probe(), ProbeResult::Direct);
}

// The emulator reports the model text "BPM-03", which has no model code. The probe still succeeds
// on the direct route, but ModelCode keeps the value stored beforehand rather than being reset.
TEST(Probe, AnUnknownModelKeepsTheLastModelCode) {
    emulator::EmulatorOptions o = testing::Options("BPM-02");
    o.model = "BPM-03";
    EmulatedRig rig(o);
    rig.Open();
    DeviceLink link(*rig.bridge, *rig.state);
    rig.state->ModelCode.store(kModelBpm02);
    EXPECT_EQ(link.Probe(), ProbeResult::Direct);
    EXPECT_EQ(rig.state->ModelCode.load(), kModelBpm02);
}

// An ECG-01 block is decoded in its own layout. The firmware number 12000 is shown as "1.20.00",
// and the identifier is shown as eight hex digits.
TEST(InformationRead, TheEcg01BlockIsConvertedFromBigEndian) {
    EmulatedRig rig("ECG-01");
    rig.Open();
    DeviceLink link(*rig.bridge, *rig.state);
    ASSERT_EQ(link.Probe(), ProbeResult::Direct);
    ASSERT_TRUE(link.ReadInformation());
    const DeviceInfo info =
        DecodeDeviceInfo(rig.state->DeviceInfoBlock(), rig.state->ModelCode.load());
    EXPECT_TRUE(info.ecg01Layout);
    EXPECT_EQ(info.model, "ECG-01");
    EXPECT_EQ(info.identifierText(), "0012ABCD");
    EXPECT_EQ(info.firmwareText(), "1.20.00");
    EXPECT_EQ(info.samplesPerSecond, 128);
    EXPECT_EQ(info.secondsPerRecord, 30);
    EXPECT_EQ(info.recordCount, 5u);
    EXPECT_EQ(info.dcOffset, -12);
    EXPECT_FALSE(info.timeFormat);
}

// A good read comes first, so the block holds data before the failure. A one-byte-short reply then
// makes ReadInformation fail and reset the block to a value-initialized InfoBlock.
TEST(InformationRead, FailsOnAShortBlockOrSilenceAndLeavesTheBlockCleared) {
    EmulatedRig rig("ECG-02");
    rig.Open();
    DeviceLink link(*rig.bridge, *rig.state);
    link.Probe();
    ASSERT_TRUE(link.ReadInformation());
    rig.emulator->SetFaults(testing::ShortReplyOnce());
    EXPECT_FALSE(link.ReadInformation());
    EXPECT_EQ(rig.state->DeviceInfoBlock(), InfoBlock{});
    // A failed read must not go on to the settings repair, so no settings frame may appear.
    EXPECT_EQ(FramesOf(rig, kDeviceSettings), 0) << "no repair from a partial block";

    rig.emulator->SetFaults(testing::Silent());
    EXPECT_FALSE(link.ReadInformation());
}

// Builds raw blocks by hand and checks the values DecodeDeviceInfo derives from them, including
// the zero and maximum edge cases.
TEST(DeviceInfoBlock, DerivedValues) {
    InfoBlock b{};
    WriteFieldText(b, 0, 3, "ECG");
    WriteFieldText(b, info::kModel, 6, "ECG-01");
    // With 60000 total bytes, 250 samples per second and 30 seconds per record, the expected count
    // is 4, which equals 60000 / (250 × 30 × 2).
    WriteU32LE(b, info::kEcg01TotalBytes, 60000);
    WriteU16LE(b, info::kEcg01SamplesPerSecond, 250);
    WriteU16LE(b, info::kEcg01SecondsPerRecord, 30);
    EXPECT_EQ(DecodeDeviceInfo(b, kModelEcg01).recordCount, 4u);
    WriteU16LE(b, info::kEcg01SamplesPerSecond, 0);
    EXPECT_EQ(DecodeDeviceInfo(b, kModelEcg01).recordCount, 0u) << "no division by zero";

    InfoBlock other{};
    // Both area counts are at their 16-bit maximum, and their sum 65535 + 65535 = 131070 must not
    // wrap. The record count is therefore held wider than 16 bits.
    WriteU16LE(other, info::kArea0Count, 65535);
    WriteU16LE(other, info::kArea1Count, 65535);
    EXPECT_EQ(DecodeDeviceInfo(other, kModelBpm01).recordCount, 131070u);

    // The digits of the number are spread into the pattern d.dd.dd: 12000 gives "1.20.00" and
    // 10305 gives "1.03.05".
    EXPECT_EQ(FirmwareText(12000), "1.20.00");
    EXPECT_EQ(FirmwareText(10305), "1.03.05");
    EXPECT_EQ(FirmwareText(7), "7..");  // fewer digits than the pattern: nothing read past them
    // The identifier is zero-padded to eight uppercase hex digits, so 0xABCD gives "0000ABCD".
    EXPECT_EQ(IdentifierText(0xABCD), "0000ABCD");
    EXPECT_TRUE(HasValidInfoTag(std::vector<std::uint8_t>{'F', 'H', 'R'}));
    EXPECT_FALSE(HasValidInfoTag(std::vector<std::uint8_t>{'B', 'L', 'E'}));
}

// Runs the same settings at three years to check the one-byte year, which is year − 2000. So 2017
// gives 17, 2000 gives 0 and 2099 gives 99. Each case then reads the block back to confirm the
// monitor stored the fields.
TEST(SettingsWrite, TheFrameCarriesEveryFieldAtItsOffset) {
    struct Case {
        int year;
        std::uint8_t yearByte;
    };
    for (const Case c : {Case{2017, 17}, Case{2000, 0}, Case{2099, 99}}) {
        EmulatedRig rig("ECG-02");
        rig.Open();
        DeviceLink link(*rig.bridge, *rig.state);
        link.Probe();
        DeviceSettings s;
        s.tachycardia = 150;
        s.bradycardia = 40;
        s.pause = 4;
        s.sensitivity = 2;
        s.year = c.year;
        s.month = 6;
        s.day = 3;
        s.hour = 7;
        s.minute = 5;
        s.second = 0;
        s.identifier = "0000ABCD";
        s.dcOffset = -2;
        s.keyBeep = 0;
        s.heartBeatBeep = 1;
        s.timeFormat = 1;
        ASSERT_TRUE(link.WriteSettings(s));
        const auto f = *LastFrame(rig, kDeviceSettings);
        const std::vector<std::uint8_t> expected = {
            22,         0x21, 0,    'W',   // length stays 22 although the fields reach offset 23
            150,        40,   4,    2,     // tachycardia, bradycardia, pause, sensitivity
            0,                             // mode byte of the dialogs
            c.yearByte, 6,    3,           // year - 2000, month, day
            7,          5,    0,           // hour, minute, second
            0x00,       0x00, 0xAB, 0xCD,  // identifier "0000ABCD" in text order
            0xFE,       0xFF,              // DC offset -2, low byte first
            0,          1,    1,           // key beep, heart-beat beep, time format
        };
        // Only the first 24 bytes are compared. Bytes further into the 64-byte frame may still
        // hold what an earlier request left there.
        EXPECT_EQ(std::vector<std::uint8_t>(f.begin(), f.begin() + 24), expected) << c.year;
        ASSERT_TRUE(link.ReadInformation());
        const DeviceInfo info = DecodeDeviceInfo(rig.state->DeviceInfoBlock(), kModelEcg02);
        EXPECT_EQ(info.identifierText(), "0000ABCD");
        EXPECT_EQ(info.tachycardia, 150);
        EXPECT_EQ(info.dcOffset, -2);
        EXPECT_EQ(info.keyBeep, 0);
        EXPECT_EQ(info.timeFormat, 1);
    }
}

// The identifier must be exactly eight hex digits. The empty text, seven digits, a non-hex 'G',
// nine digits and a leading '-' are each refused before anything goes out. This is shown by zero
// settings frames in the log.
TEST(SettingsWrite, AnIdentifierThatIsNotEightHexDigitsIsNeverSent) {
    EmulatedRig rig("BPM-01");
    rig.Open();
    DeviceLink link(*rig.bridge, *rig.state);
    link.Probe();
    for (const char* id : {"", "0000ABC", "0000ABCG", "0000ABCDE", "-000ABCD"}) {
        DeviceSettings s;
        s.identifier = id;
        EXPECT_FALSE(link.WriteSettings(s)) << id;
    }
    EXPECT_EQ(FramesOf(rig, kDeviceSettings), 0);
    // Lowercase digits are accepted, and each pair of digits packs into one byte in text order.
    EXPECT_EQ(IdentifierBytes("a1b2c3d4"), (std::array<std::uint8_t, 4>{0xA1, 0xB2, 0xC3, 0xD4}));
}

// The link reuses one request buffer across commands. After a settings write, the erase frame sets
// only its own header: length 3, its code, and 'W' at byte 3. Byte 4 still holds tachycardia 0x77,
// and byte 15 still holds 0x12, the first identifier byte of "12345678".
TEST(RequestBuffer, BytesPastACommandKeepWhatEarlierRequestsLeft) {
    EmulatedRig rig("BPM-02");
    rig.Open();
    DeviceLink link(*rig.bridge, *rig.state);
    link.Probe();
    DeviceSettings s;
    s.identifier = "12345678";
    s.tachycardia = 0x77;
    ASSERT_TRUE(link.WriteSettings(s));
    ASSERT_TRUE(link.Erase());
    const auto erase = *LastFrame(rig, kDeviceErase);
    EXPECT_EQ(erase[0], 3);
    EXPECT_EQ(erase[3], 'W');
    EXPECT_EQ(erase[4], 0x77) << "the settings' bytes are still there";
    EXPECT_EQ(erase[15], 0x12);
    // request() exposes that shared buffer, and it now carries the erase code.
    EXPECT_EQ(link.request()[1], kDeviceErase);
}

// The repair replaces the limits and sensitivity with 100, 55, 2 and 1 and sets the mode byte to
// 2. It takes the date and time from the link's wall clock. It copies the recorder's identifier,
// DC offset (−12 becomes 0xF4 0xFF), beeps and time format from the block it just read.
TEST(SettingsRepair, AnEcg02WithOtherLimitsGetsTheStandardOnesAndKeepsItsOwnValues) {
    EmulatedRig rig("ECG-02");  // starts with 120, 50, 3, 0 and DC offset -12
    rig.Open();
    DeviceLink link(*rig.bridge, *rig.state);
    // The injected clock fixes the date bytes, so 2017-03-09 10:15:30 becomes 17, 3, 9, 10, 15, 30
    // in the frame.
    link.SetWallClock([] { return CivilTime{2017, 3, 9, 10, 15, 30}; });
    link.Probe();
    ASSERT_TRUE(link.ReadInformation());
    EXPECT_TRUE(link.RepairSettingsIfNeeded());
    const auto f = *LastFrame(rig, kDeviceSettings);
    const std::vector<std::uint8_t> expected = {
        22,   0x21, 0,    'W',  100, 55, 2, 1,  // the standard limits and sensitivity
        2,                                      // mode byte of the repair
        17,   3,    9,    10,   15,  30,        // the PC's date and time
        0x5C, 0x0A, 0x13, 0xE2,                 // the recorder's own identifier
        0xF4, 0xFF,                             // its own DC offset, -12
        1,    1,    0,                          // its beeps and time format
    };
    EXPECT_EQ(std::vector<std::uint8_t>(f.begin(), f.begin() + 24), expected);
    ASSERT_TRUE(link.ReadInformation());
    // A repair happens only when the limits differ from the standard ones. After the first write
    // they match, so the second call sends nothing.
    EXPECT_FALSE(link.RepairSettingsIfNeeded()) << "100, 55, 2, 1 now: no second write";
    EXPECT_EQ(FramesOf(rig, kDeviceSettings), 1);
}

// For every model other than ECG-02, RepairSettingsIfNeeded returns false and sends no settings
// frame.
TEST(SettingsRepair, OnlyTheEcg02IsRepaired) {
    for (const char* model : {"ECG-01", "BPM-01", "BPM-02"}) {
        EmulatedRig rig(model);
        rig.Open();
        DeviceLink link(*rig.bridge, *rig.state);
        link.Probe();
        ASSERT_TRUE(link.ReadInformation()) << model;
        EXPECT_FALSE(link.RepairSettingsIfNeeded()) << model;
        EXPECT_EQ(FramesOf(rig, kDeviceSettings), 0) << model;
    }
}

// Covers two direct and two dongle-route monitors. The dongle route needs ConnectDongle before the
// monitor can be reached.
TEST(Erase, EmptiesTheMonitorOnBothRoutes) {
    for (const char* model : {"BPM-01", "ECG-01", "BLE:BPM-01", "BLE:ECG-02"}) {
        EmulatedRig rig(model);
        rig.Open();
        DeviceLink link(*rig.bridge, *rig.state);
        link.Probe();
        if (rig.state->BleMode.load()) {
            ASSERT_TRUE(link.ConnectDongle()) << model;
        }
        // The monitor must hold records beforehand, otherwise an empty result would prove nothing.
        ASSERT_GT(rig.Monitor([](auto& m) { return m.records().size(); }), 0u);
        EXPECT_TRUE(link.Erase()) << model;
        EXPECT_EQ(rig.Monitor([](auto& m) { return m.records().size(); }), 0u) << model;
        rig.emulator->SetFaults(testing::Silent());
        // With a silent monitor, Erase must report failure rather than assume success.
        EXPECT_FALSE(link.Erase()) << model << ": no answer is no success";
    }
}

// A dongle that answers the erase command with scripted packets.
class ErasingDongle final : public Bridge {
public:
    // answer is the byte stream handed back once an erase command has been written.
    explicit ErasingDongle(std::vector<std::uint8_t> answer) : answer_(std::move(answer)) {}

    int CountBridges(std::uint32_t& n) override {
        n = 1;
        return kBridgeOk;
    }
    int DescriptiveString(std::uint32_t, std::string& t) override {
        t = "dongle";
        return kBridgeOk;
    }
    std::vector<BridgeInfo> LastEnumeration() const override { return {}; }
    int IsOpened() override { return kBridgeOk; }
    int OpenIndex(std::uint32_t) override { return kBridgeOk; }
    int CloseHandle() override { return kBridgeOk; }
    int PartNumber(std::uint8_t&, std::uint8_t&) override { return kBridgeOk; }
    int SetUartConfig(const UartConfig&) override { return kBridgeOk; }
    int GetUartConfig(UartConfig& c) override {
        c = LinkUartConfig(kNormalSpeedCode);
        return kBridgeOk;
    }
    int SetTimeouts(std::uint32_t, std::uint32_t) override { return kBridgeOk; }
    // Clearing the receive side drops whatever part of the scripted answer was still unread.
    int FlushBuffers(bool, bool receive) override {
        if (receive) pending_.clear();
        return kBridgeOk;
    }
    // Accepts every write in full. Only a frame with kDongleDeviceCommand at byte 1 and
    // kDongleDeviceErase at byte 5 queues the answer, so written frames must be at least six bytes
    // long.
    int WriteRaw(ByteSpan d, std::uint32_t& w) override {
        w = static_cast<std::uint32_t>(d.size());
        if (d[1] == kDongleDeviceCommand && d[5] == kDongleDeviceErase) pending_ = answer_;
        return kBridgeOk;
    }
    // Hands out as much of the pending answer as fits and removes it from the queue. A short read
    // reports a timeout. For example, 3 bytes pending into an 8-byte buffer gives r = 3 and
    // kBridgeTimeout, and an empty queue gives r = 0.
    int ReadRaw(MutableByteSpan b, std::uint32_t& r) override {
        r = static_cast<std::uint32_t>(std::min(b.size(), pending_.size()));
        std::copy_n(pending_.begin(), r, b.begin());
        pending_.erase(pending_.begin(), pending_.begin() + r);
        return r == b.size() ? kBridgeOk : kBridgeTimeout;
    }

private:
    // The scripted reply, copied into pending_ on each erase command.
    std::vector<std::uint8_t> answer_;
    // Bytes of the current reply that have not been read yet.
    std::vector<std::uint8_t> pending_;
};

// On the dongle route, Erase succeeds as soon as any packet in the monitor's own format arrives. A
// dongle event alone, or silence, counts as failure. An event that comes before the monitor's
// packet is still recorded as the last event.
TEST(Erase, OnTheDongleRouteAnyPacketFromTheMonitorIsSuccessAndNothingIsFailure) {
    // Builds one packet of kDonglePacketSize bytes, with the given leading bytes and zeros after
    // them.
    const auto packet = [](std::initializer_list<std::uint8_t> head) {
        std::vector<std::uint8_t> p(kDonglePacketSize, 0);
        std::copy(head.begin(), head.end(), p.begin());
        return p;
    };
    const auto join = [](std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const auto fromMonitor = packet({kDeviceTrafficMark, 3, 0x16, 0});  // not an echo of 6
    const auto textEvent = packet({kEventText, 'O', 'K'});
    struct Case {
        const char* name;
        std::vector<std::uint8_t> answer;
        bool erased;
    };
    const Case cases[] = {
        {"a packet of the monitor's own format", fromMonitor, true},
        {"a dongle event first, then the monitor", join(textEvent, fromMonitor), true},
        {"only a dongle event", textEvent, false},
        {"silence", {}, false},
    };
    for (const Case& c : cases) {
        auto clock = std::make_shared<FakeClock>();
        // A bare SharedBridge on a FakeClock is used with no probe. Setting BleMode by hand is
        // what sends Erase down the dongle route.
        SharedBridge bridge(std::make_unique<ErasingDongle>(c.answer), clock);
        bridge.WithLock([](Bridge& b) { b.Open(0); });
        DeviceLinkState state;
        state.BleMode.store(true);
        DeviceLink link(bridge, state);
        EXPECT_EQ(link.Erase(), c.erased) << c.name;
        // Only the joined answer is longer than one packet, so only that case carries a text event
        // before the monitor's packet.
        if (c.answer.size() > kDonglePacketSize) {
            EXPECT_EQ(state.LastEventCode.load(), kEventText) << c.name;
        }
    }
}

// ConnectDongle sets BleLinked, and ReadDongleInformation learns the model. ReadDongleRecordCounts
// then returns 24 and fills the area counts and byte totals of the shared block.
TEST(DongleRoute, InformationAndRecordCountsFillTheBlock) {
    EmulatedRig rig("BLE:BPM-02");
    rig.Open();
    DeviceLink link(*rig.bridge, *rig.state);
    ASSERT_EQ(link.Probe(), ProbeResult::Dongle);
    ASSERT_TRUE(link.ConnectDongle());
    EXPECT_TRUE(rig.state->BleLinked.load());
    ASSERT_TRUE(link.ReadDongleInformation());
    EXPECT_EQ(rig.state->ModelCode.load(), kModelBpm02);
    const auto count = link.ReadDongleRecordCounts();
    ASSERT_TRUE(count);
    EXPECT_EQ(*count, 24);
    const InfoBlock b = rig.state->DeviceInfoBlock();
    const DeviceInfo info = DecodeDeviceInfo(b, kModelBpm02);
    EXPECT_EQ(info.tag, "BPM");
    EXPECT_EQ(info.model, "BPM-02");
    EXPECT_EQ(info.identifierText(), "4B3302F1");
    EXPECT_EQ(info.firmwareText(), "1.20.00");
    EXPECT_EQ(info.area0Count + info.area1Count, 24);
    // On this route, each record of area 0 is counted as 17408 bytes.
    EXPECT_EQ(info.area0Bytes, info.area0Count * 17408u);
    EXPECT_EQ(ReadU16LE(b, 53), 256);
    EXPECT_EQ(ReadU16LE(b, 58), 34);
    EXPECT_EQ(info.recordCount, 24u);
}

// On the dongle route, WriteSettings sets the monitor's clock, beeps and time format. The
// identifier is not checked there, so text that would be refused on the direct route still
// succeeds.
TEST(DongleRoute, SettingsReachTheMonitor) {
    EmulatedRig rig("BLE:ECG-02");
    rig.Open();
    DeviceLink link(*rig.bridge, *rig.state);
    link.Probe();
    ASSERT_TRUE(link.ConnectDongle());
    DeviceSettings s;
    s.year = 2016;
    s.month = 6;
    s.day = 3;
    s.hour = 7;
    s.minute = 5;
    s.keyBeep = 0;
    s.timeFormat = 1;
    s.identifier = "not used on this route";
    ASSERT_TRUE(link.WriteSettings(s));
    const auto set = rig.Monitor([](auto& m) { return *m.log().clockSet; });
    EXPECT_EQ(set.year, 2016);
    EXPECT_EQ(set.hour, 7);
    ASSERT_TRUE(link.ReadDongleInformation());
    const DeviceInfo info = DecodeDeviceInfo(rig.state->DeviceInfoBlock(), kModelEcg02);
    EXPECT_EQ(info.keyBeep, 0);
    EXPECT_EQ(info.timeFormat, 1);
}

// Before ConnectDongle, the dongle answers a device command with its own text event instead of the
// monitor's reply. The read fails, and the event is stored in the shared state.
TEST(DongleRoute, DeviceCommandsBeforeTheLinkGetTheDonglesTextAndFail) {
    EmulatedRig rig("BLE:ECG-02");
    rig.Open();
    DeviceLink link(*rig.bridge, *rig.state);
    link.Probe();
    EXPECT_FALSE(link.ReadDongleInformation());
    EXPECT_EQ(rig.state->LastEventCode.load(), kEventText);
    EXPECT_EQ(EventText(rig.state->LastEventPacket()), "NO LINK");
}

// The dropped link shows up only as an event read from the dongle. The loop pumps up to ten cycle
// reads until BleLinked clears.
TEST(DongleRoute, TerminateDropsTheLink) {
    EmulatedRig rig("BLE:BPM-01");
    rig.Open();
    DeviceLink link(*rig.bridge, *rig.state);
    link.Probe();
    ASSERT_TRUE(link.ConnectDongle());
    ASSERT_TRUE(TerminateLink(*rig.bridge));
    for (int i = 0; i < 10 && rig.state->BleLinked.load(); ++i) link.DongleCycleRead();
    EXPECT_FALSE(rig.state->BleLinked.load());
    EXPECT_EQ(rig.state->LastEventCode.load(), kEventTerminated);
    EXPECT_FALSE(rig.Monitor([](auto& m) { return m.dongleLinked(); }));
}

// IsDeviceTraffic sorts raw packets into monitor traffic and dongle events. ScanResultAddresses
// and HandleEvent then turn event packets into shared state.
TEST(DonglePackets, SortingAndEvents) {
    struct Case {
        std::vector<std::uint8_t> packet;
        bool device;
    };
    const Case cases[] = {
        {{0x80, 0, 7, 1, 0, 0}, true},
        {{0x05, 4, 4, 3, 0, 'R'}, true},  // the dongle's acknowledgement of a carried command
        {{0x05, 4, 5, 2, 0, 'W'}, true},
        {{0x01, 1, 0x5C, 0, 0x11, 0x22}, false},
        {{0x93, 1, 0, 0, 0, 0}, false},
        {{0x05, 0, 0, 0, 0, 'X'}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsDeviceTraffic(c.packet), c.device) << int(c.packet[0]);

    DonglePacket scan{};
    scan[0] = kEventScanResult;
    // The stated count is larger than a packet's room, so only the three addresses that fit are
    // returned.
    scan[1] = 5;  // more than a packet holds
    const std::uint8_t first[6] = {0x5C, 0x00, 0x11, 0x22, 0x33, 0x44};
    std::copy(std::begin(first), std::end(first), scan.begin() + 2);
    const auto addresses = ScanResultAddresses(scan);
    ASSERT_EQ(addresses.size(), 3u);
    // Each address is six bytes written as colon-separated uppercase hex pairs.
    EXPECT_EQ(addresses[0], "5C:00:11:22:33:44");

    EmulatedRig rig("BLE:ECG-02");
    // The rig is never opened, because HandleEvent only updates the shared state.
    DeviceLink link(*rig.bridge, *rig.state);
    DonglePacket linked{};
    linked[0] = kEventLinked;
    linked[1] = 0xEE;
    link.HandleEvent(linked);
    EXPECT_EQ(rig.state->LastEventCode.load(), kEventLinked);
    EXPECT_EQ(rig.state->LastEventPacket()[1], 0) << "codes 2 and 3 are not copied";
    DonglePacket text{};
    text[0] = kEventText;
    text[1] = 'h';
    // The rest of the packet is zero, so the text ends after "hi".
    text[2] = 'i';
    link.HandleEvent(text);
    EXPECT_EQ(EventText(rig.state->LastEventPacket()), "hi");
}

}  // namespace
}  // namespace halvaro::device
