// The BLE link state machine: it scans through the dongle, picks the monitor
// (the first device whose address starts "5C"), links to it, opens the data
// channel and watches for the link to drop, starting over with a scan.
//
// Two timers drive it: Timer1 runs one step of the current state and sets
// its own next interval; UITimer (every 100 ms) takes the dongle event the
// worker recorded and acts on it. Both do nothing unless BleMode is set. The
// machine owns no timer: a LinkTimers (QTimers in the BLE link window, a
// clock-driven loop in BleLinkRunner) carries out what it asks for.
//
// States (DeviceLinkState::BleLinkState; the worker resets it to 0 when the
// bridge closes):
//   0 no link: scan                      4 link requested
//   1 linked and usable                  5 link established: open the channel
//   2 scan running                       6 drop the link
//   3 scan result present                7 waiting for the data channel
//
// The pauses before the link request (500 ms) and before opening the data
// channel (1500 ms) are waits on the clock between Timer1 steps, not sleeps:
// the window stays responsive, and an event handled meanwhile (a new scan
// result, a dropped link) cancels the pending request.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "device/clock.h"
#include "device/dongle.h"

namespace halvaro::device {

class DeviceLinkState;
class SharedBridge;

enum BleState : std::int32_t {
    kBleTerminated = 0,
    kBleLinked = 1,
    kBleScanning = 2,
    kBleScanned = 3,
    kBleConnecting = 4,
    kBleEstablishLink = 5,
    kBleTerminating = 6,
    kBleAwaitChannel = 7,
};

// What the machine asks of its timers. SetTimer1 (re)starts Timer1 with
// `interval` from now, or stops it.
class LinkTimers {
public:
    virtual ~LinkTimers() = default;
    virtual void SetTimer1(std::chrono::milliseconds interval, bool enabled) = 0;
    virtual void SetUiTimerEnabled(bool enabled) = 0;
};

// What the machine needs of the dongle: sending commands 1 to 4, and taking
// (reading and clearing) the last event. BridgeDonglePort does both under the
// bridge lock.
class DonglePort {
public:
    virtual ~DonglePort() = default;
    virtual bool Send(DongleCommand command, std::uint8_t row) = 0;
    // nullopt when the event could not be taken now (try again later).
    virtual std::optional<DongleEventRecord> TakeEvent() = 0;
};

class BridgeDonglePort final : public DonglePort {
public:
    // The window's calls wait for the worker's exchange at most this long,
    // so a long download read cannot freeze it; an event not taken now is
    // taken on the next tick.
    static constexpr std::chrono::milliseconds kEventLockWait{20};

    BridgeDonglePort(SharedBridge& bridge, DeviceLinkState& state)
        : bridge_(bridge), state_(state) {}
    bool Send(DongleCommand command, std::uint8_t row) override;
    std::optional<DongleEventRecord> TakeEvent() override;

private:
    SharedBridge& bridge_;
    DeviceLinkState& state_;
};

class BleLinkMachine {
public:
    static constexpr std::chrono::milliseconds kUiTimerInterval{100};
    static constexpr std::chrono::milliseconds kStartInterval{1000};  // Timer1 at creation
    static constexpr std::chrono::milliseconds kScanInterval{12000};
    static constexpr std::chrono::milliseconds kLinkWait{2000};
    static constexpr std::chrono::milliseconds kPauseBeforeLink{500};
    static constexpr std::chrono::milliseconds kPauseBeforeChannel{1500};
    static constexpr int kChannelWaitSteps = 200;
    static constexpr std::size_t kLogLimit = 100;  // cleared before adding above this

    BleLinkMachine(DeviceLinkState& state, Clock& clock, DonglePort& port, LinkTimers& timers);

    // Starts both timers as the window does when it is created: Timer1 at
    // 1000 ms, UITimer at 100 ms.
    void Start();

    // --- The timers' handlers ------------------------------------------------
    void Timer1Timer();
    void UITimerTimer();

    // --- The buttons ---------------------------------------------------------
    // Scan and Link while linked end the link first (the machine then scans
    // and links again by itself); while a download runs they do nothing.
    void btnScanClick();
    void btnLinkClick();  // the selected row of the device list
    void btnTerminateClick();
    void btnClearClick();
    void Button1Click();  // Timer1 at 1000 ms, enabled

    // --- What the window shows -----------------------------------------------
    std::int32_t state() const;
    const std::vector<std::string>& devices() const { return devices_; }
    int selectedRow() const { return selectedRow_; }
    void SelectRow(int row);
    const std::deque<std::string>& log() const { return log_; }
    // Grows by one whenever the devices, the selection or the log change.
    std::uint64_t revision() const { return revision_; }

    std::chrono::milliseconds timer1Interval() const { return timer1Interval_; }
    bool timer1Enabled() const { return timer1Enabled_; }
    bool uiTimerEnabled() const { return uiTimerEnabled_; }

    // The settings dialog's pause: both timers stopped, their intervals
    // kept; Resume restarts both with them.
    void Pause();
    void Resume();

private:
    bool DownloadRunning() const;
    bool EndLinkForButton();
    enum class Pending { None, LinkRequest, OpenChannel };

    // The step of the current state; the next Timer1 interval.
    std::chrono::milliseconds Step();
    std::chrono::milliseconds RunPending();
    void HandleEvent(const DongleEventRecord& event);
    void SetState(std::int32_t state);
    void SetTimer1(std::chrono::milliseconds interval, bool enabled = true);
    void SetUiTimer(bool enabled);
    void Log(std::string text);
    bool Send(DongleCommand command, std::uint8_t row = 0);

    DeviceLinkState& state_;
    Clock& clock_;
    DonglePort& port_;
    LinkTimers& timers_;

    std::vector<std::string> devices_;
    int selectedRow_ = -1;
    std::deque<std::string> log_;
    std::uint64_t revision_ = 0;

    std::chrono::milliseconds timer1Interval_ = kStartInterval;
    bool timer1Enabled_ = false;
    bool uiTimerEnabled_ = false;
    std::chrono::milliseconds pausedTimer1_{0};
    bool paused_ = false;

    Pending pending_ = Pending::None;
    TimePoint pendingAt_{};
    std::uint8_t pendingRow_ = 0;
    int channelWait_ = 0;
};

}  // namespace halvaro::device
