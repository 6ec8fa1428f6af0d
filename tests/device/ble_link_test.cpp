// The BLE link state machine on a fake clock: the dongle events are put into
// the shared state at given times, and the commands it sends are recorded
// with the time they went out.
#include <gtest/gtest.h>

#include <initializer_list>

#include "device/ble_link_runner.h"
#include "device/device_fixtures.h"
#include "device/link_state.h"

namespace halvaro::device {
namespace {

// The command is the raw number the port received. The button test below shows 1 for scan, 2 for
// link and 3 for terminate. row stays 0 except for link commands, so expectations written as
// {1000, 1} still compare equal through the defaulted operator==, which checks all three fields.
struct SentCommand {
    std::int64_t atMs;
    int command;
    int row = 0;
    bool operator==(const SentCommand&) const = default;
};

// Lets gtest print a mismatching sent list as readable time, command and row triples instead of
// raw bytes.
std::ostream& operator<<(std::ostream& os, const SentCommand& s) {
    return os << "{" << s.atMs << " ms: " << s.command << ", row " << s.row << "}";
}

class RecordingPort final : public DonglePort {
public:
    RecordingPort(DeviceLinkState& state, Clock& clock) : state_(state), clock_(clock) {}
    // Stamps each command with the fake clock in whole milliseconds, the unit the expectations
    // use. Returning false while unplugged is set tells the machine the command did not go out,
    // which the retry test relies on.
    bool Send(DongleCommand command, std::uint8_t row) override {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(clock_.Now());
        sent.push_back({ms.count(), command, command == kDongleLink ? row : 0});
        return !unplugged;
    }
    // Events come from the same shared state that the Rig fills through RecordDongleEvent, so the
    // machine sees exactly what Run queued, in the order it was queued.
    std::optional<DongleEventRecord> TakeEvent() override { return state_.TakeDongleEvent(); }
    std::vector<SentCommand> sent;
    bool unplugged = false;

private:
    DeviceLinkState& state_;
    Clock& clock_;
};

// Copies the bytes to the front of a zeroed packet, so every later byte stays 0. The list must fit
// in the packet.
DonglePacket Packet(std::initializer_list<std::uint8_t> bytes) {
    DonglePacket p{};
    std::copy(bytes.begin(), bytes.end(), p.begin());
    return p;
}

// Byte 0 is the scan-result code and byte 1 the count. Each 6-byte address follows from byte 2, so
// two addresses fill bytes 2 to 13. An empty list gives a count of 0 and no addresses.
DonglePacket ScanResult(std::initializer_list<std::array<std::uint8_t, 6>> addresses) {
    DonglePacket p{};
    p[0] = kEventScanResult;
    p[1] = static_cast<std::uint8_t>(addresses.size());
    std::size_t at = 2;
    for (const auto& a : addresses)
        for (const std::uint8_t b : a) p[at++] = b;
    return p;
}

// The monitor's address starts with 0x5C, the byte the "5C device" cases look for. The neighbour's
// does not, so it is listed as a device but never linked.
constexpr std::array<std::uint8_t, 6> kMonitor = {0x5C, 0x00, 0x11, 0x22, 0x33, 0x44};
constexpr std::array<std::uint8_t, 6> kNeighbour = {0xA4, 0xC1, 0x38, 0x2F, 0x90, 0x11};

// Members are built in declaration order. The port, timers and machine hold references to the
// clock and state declared above them, so that order must stay.
struct Rig {
    FakeClock clock;
    DeviceLinkState state;
    RecordingPort port{state, clock};
    ClockLinkTimers timers{clock};
    BleLinkMachine machine{state, clock, port, timers};

    // BLE mode is switched on before Start so that the first timer run already acts. The test that
    // needs it off stores false after construction.
    Rig() {
        state.BleMode.store(true);
        machine.Start();
    }
    std::int64_t NowMs() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(clock.Now()).count();
    }
    // Runs the timers up to `endMs`, recording each event at its time
    // (before the timers due at that same time).
    void Run(std::int64_t endMs, std::vector<std::pair<std::int64_t, DonglePacket>> events = {}) {
        // next indexes the first event not yet recorded, so the events must be sorted by time.
        std::size_t next = 0;
        for (;;) {
            // endMs + 1 stands for "nothing due before the end". It ends the loop unless an event
            // is still pending, so while the timers are paused only events drive the loop.
            std::int64_t at = endMs + 1;
            if (const auto due = timers.NextDue())
                at = std::chrono::duration_cast<std::chrono::milliseconds>(*due).count();
            // Example: the first timer is due at 1000 and an event at 1050. The first pass runs
            // the timers at 1000. The next pass takes the smaller of the next due time and 1050,
            // advances to it, records the event if it has come and runs whatever is due.
            if (next < events.size()) at = std::min(at, events[next].first);
            if (at > endMs) break;
            if (at > NowMs()) clock.Advance(std::chrono::milliseconds(at - NowMs()));
            while (next < events.size() && events[next].first <= at)
                state.RecordDongleEvent(events[next++].second);
            timers.RunDue(machine);
        }
        // The clock always ends at endMs even when nothing was due. The next Run therefore
        // continues from there, and commands that buttons send between runs carry that time.
        if (endMs > NowMs()) clock.Advance(std::chrono::milliseconds(endMs - NowMs()));
    }
};

// Timer1 first runs at 1000 ms (the scan); UITimer takes events every 100 ms.
// A scan result at 1050 is handled at 1100; the step of state 3 runs at 1110
// and the link request follows 500 ms later; "Established" at 1900 is
// handled at once, the channel opens 1500 ms after the step at 1910; the
// confirmation is seen by the next 10 ms step.
TEST(BleLinkMachine, StepsAndEventsOverTime) {
    const DonglePacket linked = Packet({kEventLinked});
    const DonglePacket written = Packet({kEventDataWritten, 1});
    const std::vector<std::pair<std::int64_t, DonglePacket>> upToLink = {
        {1050, ScanResult({kMonitor})}, {1900, linked}, {3600, written}};
    const auto with = [&](std::vector<std::pair<std::int64_t, DonglePacket>> more) {
        auto all = upToLink;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    struct Case {
        const char* name;
        std::vector<std::pair<std::int64_t, DonglePacket>> events;
        std::int64_t endMs;
        std::vector<SentCommand> sent;
        std::int32_t state;
        bool linked;
    };
    const Case cases[] = {
        {"the only device 5C:00:11:22:33:44 is linked with row 0",
         upToLink,
         5000,
         {{1000, 1}, {1610, 2, 0}, {3410, 4}},
         kBleLinked,
         true},
        {"the 5C device in the second row",
         {{1050, ScanResult({kNeighbour, kMonitor})}},
         1700,
         {{1000, 1}, {1610, 2, 1}},
         kBleConnecting,
         false},
        {"a result without a 5C device goes back to state 0 and scans again",
         {{1050, ScanResult({kNeighbour})}},
         1300,
         {{1000, 1}, {1210, 1}},
         kBleScanning,
         false},
        {"an empty result scans again",
         {{1050, ScanResult({})}},
         1300,
         {{1000, 1}, {1210, 1}},
         kBleScanning,
         false},
        {"no result: a new scan 12.1 s after the last",
         {},
         25300,
         {{1000, 1}, {13100, 1}, {25200, 1}},
         kBleScanning,
         false},
        {"a link not established within 2 s falls back to scanning",
         {{1050, ScanResult({kMonitor})}},
         3800,
         {{1000, 1}, {1610, 2, 0}, {3710, 1}},
         kBleScanning,
         false},
        {"a data channel not confirmed within 200 steps is terminated",
         {{1050, ScanResult({kMonitor})}, {1900, linked}},
         5700,
         {{1000, 1}, {1610, 2, 0}, {3410, 4}, {5520, 3}, {5620, 1}},
         kBleScanning,
         false},
        {"an event with byte 0 = 5 and byte 5 = R is ignored",
         with({{4050, Packet({5, 4, 4, 1, 0, 'R'})}}),
         5000,
         {{1000, 1}, {1610, 2, 0}, {3410, 4}},
         kBleLinked,
         true},
        {"an unknown event drops the link and scans again",
         with({{4050, Packet({0x42, 7})}}),
         4500,
         {{1000, 1}, {1610, 2, 0}, {3410, 4}, {4300, 3}, {4400, 1}},
         kBleScanning,
         false},
        {"a terminated link scans again at once",
         with({{4050, Packet({kEventTerminated})}}),
         4200,
         {{1000, 1}, {1610, 2, 0}, {3410, 4}, {4110, 1}},
         kBleScanning,
         true},
        {"a new scan result during the pause cancels the link request",
         {{1050, ScanResult({kMonitor})}, {1150, ScanResult({kNeighbour})}},
         1400,
         {{1000, 1}, {1310, 1}},
         kBleScanning,
         false},
    };
    // Each case gets a fresh Rig, so the clock, timers and sent list start from zero.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.Run(c.endMs, c.events);
        EXPECT_EQ(rig.port.sent, c.sent);
        EXPECT_EQ(rig.machine.state(), c.state);
        // A terminated event clears BleLinked in the worker, not here.
        EXPECT_EQ(rig.state.BleLinked.load(), c.linked);
    }
}

TEST(BleLinkMachine, LogsTheStatesAndEventsAndShowsTheDevices) {
    Rig rig;
    rig.Run(5000, {{1050, ScanResult({kNeighbour, kMonitor})},
                   {1900, Packet({kEventLinked})},
                   {3600, Packet({kEventDataWritten, 1})},
                   {4000, Packet({kEventText, 'h', 'i', 0, 'x'})}});
    // Devices are listed in scan-result order as colon-separated hex text. The monitor is the
    // second row, hence selectedRow 1.
    EXPECT_EQ(rig.machine.devices(),
              (std::vector<std::string>{"A4:C1:38:2F:90:11", "5C:00:11:22:33:44"}));
    EXPECT_EQ(rig.machine.selectedRow(), 1);
    // The expected log mixes state names and event texts in the order they happened. The text
    // event carrying 'h', 'i', 0, 'x' logs only "hi", so the text stops at the zero byte.
    EXPECT_EQ(std::vector<std::string>(rig.machine.log().begin(), rig.machine.log().end()),
              (std::vector<std::string>{"BLE_TERMINATED", "BLE_SCANNED", "Established",
                                        "BLE_ESTABLISH_LINK", "EVT_WRITE_DATA:1", "hi"}));
    EXPECT_TRUE(rig.machine.uiTimerEnabled());
}

TEST(BleLinkMachine, TheLogNeverHoldsMoreThan101Lines) {
    Rig rig;
    std::vector<std::pair<std::int64_t, DonglePacket>> texts;
    for (int i = 0; i < 250; ++i) texts.push_back({100 * (i + 1), Packet({kEventText, 'x'})});
    std::size_t most = 0;
    // Each Run gets one event and the log size is read after it, so the peak is caught at every
    // step. A single Run of all 250 events would only show the final size.
    for (int i = 1; i <= 250; ++i) {
        std::vector<std::pair<std::int64_t, DonglePacket>> one;
        one.push_back(texts[static_cast<std::size_t>(i - 1)]);
        rig.Run(100 * i, one);
        most = std::max(most, rig.machine.log().size());
    }
    // A peak of exactly 101 shows that the log reached its limit and never went past it.
    EXPECT_EQ(most, 101u);
    rig.machine.btnClearClick();
    EXPECT_TRUE(rig.machine.log().empty());
}

TEST(BleLinkMachine, DoesNothingWithoutBleModeAndPausesForTheSettingsDialog) {
    Rig rig;
    rig.state.BleMode.store(false);
    // The event is recorded before Run while BLE mode is off. LastEventCode still holding it
    // afterwards shows the machine did not take it.
    rig.state.RecordDongleEvent(Packet({kEventText, 'x'}));
    rig.Run(3000);
    EXPECT_TRUE(rig.port.sent.empty());
    EXPECT_EQ(rig.state.LastEventCode.load(), kEventText) << "the event waits";

    rig.state.BleMode.store(true);
    rig.machine.Pause();
    // While paused no timer is due, so Run(20000) only advances the clock.
    EXPECT_FALSE(rig.timers.NextDue().has_value());
    rig.Run(20000);
    EXPECT_TRUE(rig.port.sent.empty());
    rig.machine.Resume();
    rig.Run(21000);
    // After Resume the first scan goes out 1000 ms later, at 21000. The event that has waited
    // since the start is then taken and logged as "x".
    EXPECT_EQ(rig.port.sent, (std::vector<SentCommand>{{21000, 1}}));
    EXPECT_EQ(rig.machine.log().front(), "x");
}

TEST(BleLinkMachine, AStateResetByTheWorkerDropsThePendingRequest) {
    Rig rig;
    rig.Run(1300, {{1050, ScanResult({kMonitor})}});
    // This is stored at 1300, between the scan result and the link request due at 1610. The
    // machine then sends a scan at 1610 instead of the link.
    rig.state.BleLinkState.store(kBleTerminated);  // the bridge was closed meanwhile
    rig.Run(1700);
    EXPECT_EQ(rig.port.sent, (std::vector<SentCommand>{{1000, 1}, {1610, 1}}));
}

TEST(BleLinkMachine, AScanThatDoesNotGoOutIsTriedAgainWithinASecond) {
    Rig rig;
    rig.port.unplugged = true;
    rig.Run(2500);
    rig.port.unplugged = false;
    rig.Run(3500);
    // The scans at 1000 and 2000 fail and are each tried again a second later. The one at 3000
    // goes out, and the next scan is only due 12.1 s later, so nothing more is sent by 3500.
    EXPECT_EQ(rig.port.sent, (std::vector<SentCommand>{{1000, 1}, {2000, 1}, {3000, 1}}));
    EXPECT_EQ(rig.machine.state(), kBleScanning);
}

// Scan or Link while linked: the link is ended (terminate sent, BleLinked
// cleared at once, so the main window stops showing it) and the machine
// scans and links again by itself instead of looping. While a download runs
// the buttons do nothing.
TEST(BleLinkMachine, ScanOrLinkWhileLinkedEndsTheLinkFirstAndLinksAgain) {
    for (const bool link : {false, true}) {
        SCOPED_TRACE(link ? "Link" : "Scan");
        Rig rig;
        rig.Run(4000, {{1050, ScanResult({kMonitor})},
                       {1900, Packet({kEventLinked})},
                       {3600, Packet({kEventDataWritten, 1})}});
        ASSERT_EQ(rig.state.BleLinkState.load(), kBleLinked);
        // BleLinked is set here by hand so the test can see the buttons clear it.
        rig.state.BleLinked.store(true);

        // A posted download occupies the command mailbox, and that is what makes the buttons do
        // nothing. Clearing the mailbox below frees them.
        ASSERT_TRUE(rig.state.TryPost(kCommandDownload));
        rig.port.sent.clear();
        link ? rig.machine.btnLinkClick() : rig.machine.btnScanClick();
        EXPECT_TRUE(rig.port.sent.empty()) << "a download runs";
        EXPECT_TRUE(rig.state.BleLinked.load());
        rig.state.ClearCommandMailbox();

        // A row is selected so that the Link button has a device to use.
        rig.machine.SelectRow(0);
        link ? rig.machine.btnLinkClick() : rig.machine.btnScanClick();
        rig.Run(4300);
        EXPECT_FALSE(rig.state.BleLinked.load());
        ASSERT_FALSE(rig.port.sent.empty());
        EXPECT_EQ(rig.port.sent.front().command, kDongleTerminate);
        // The terminate must go out before the new scan.
        EXPECT_EQ(rig.port.sent.at(1).command, kDongleScan);
        // The dongle confirms, finds the monitor and links it again.
        rig.Run(9000, {{4150, Packet({kEventTerminated})},
                       {5300, ScanResult({kMonitor})},
                       {6000, Packet({kEventLinked})},
                       {7700, Packet({kEventDataWritten, 1})}});
        EXPECT_EQ(rig.state.BleLinkState.load(), kBleLinked);
        EXPECT_TRUE(rig.state.BleLinked.load());
    }
}

TEST(BleLinkMachine, ButtonsSendTheDongleCommands) {
    Rig rig;
    // The scan result gives two rows, so row 0 is a valid choice for the link.
    rig.Run(1200, {{1050, ScanResult({kNeighbour, kMonitor})}});
    rig.port.sent.clear();
    rig.machine.SelectRow(0);
    rig.machine.btnLinkClick();
    rig.machine.btnScanClick();
    rig.machine.btnTerminateClick();
    rig.machine.SelectRow(-1);
    rig.machine.btnLinkClick();  // nothing selected: nothing sent
    // All three commands go out at 1200, the time left by Run, because buttons send at once rather
    // than on a timer. The link carries row 0.
    EXPECT_EQ(rig.port.sent, (std::vector<SentCommand>{{1200, 2, 0}, {1200, 1}, {1200, 3}}));
}

}  // namespace
}  // namespace halvaro::device

namespace halvaro::device {
namespace {

// The worker's and halvaro-cli's own link procedure keeps the link window's
// pauses: 500 ms after the scan result, 1500 ms after "Established".
TEST(ConnectDongle, PausesBeforeTheLinkRequestAndBeforeOpeningTheChannel) {
    testing::EmulatedRig rig("BLE:ECG-02");
    ASSERT_TRUE(rig.Open());
    DeviceLink link(*rig.bridge, *rig.state);
    ASSERT_EQ(link.Probe(), ProbeResult::Dongle);
    const TimePoint start = rig.clock->Now();
    ASSERT_TRUE(link.ConnectDongle());
    // The emulated dongle: 1200 ms scan, 400 ms link, 50 ms channel.
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(rig.clock->Now() - start);
    // The total of 3650 ms is the emulated dongle's own times plus the two pauses. Other steps may
    // take longer, so this is only a lower bound.
    EXPECT_GE(took.count(), 1200 + 500 + 400 + 1500 + 50);
    EXPECT_TRUE(rig.state->BleLinked.load());
}

}  // namespace
}  // namespace halvaro::device
