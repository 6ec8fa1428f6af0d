// The BLE link state machine without a window: its two timers kept on a
// Clock, for halvaro-cli and the tests. RunDue fires the timers whose time
// has come; Start runs that on a thread of its own until Stop.
//
// The machine is not thread-safe: once started, only the runner's thread
// touches it (read the shared state instead).
#pragma once

#include <memory>
#include <optional>
#include <stop_token>
#include <thread>

#include "device/ble_link_machine.h"

namespace halvaro::device {

// Timer1 and UITimer as due times on a clock.
class ClockLinkTimers final : public LinkTimers {
public:
    explicit ClockLinkTimers(Clock& clock) : clock_(clock) {}
    void SetTimer1(std::chrono::milliseconds interval, bool enabled) override;
    void SetUiTimerEnabled(bool enabled) override;

    // Fires Timer1, then UITimer, when due at the clock's present time.
    // True when either fired.
    bool RunDue(BleLinkMachine& machine);
    // The earlier due time of the running timers.
    std::optional<TimePoint> NextDue() const;

private:
    Clock& clock_;
    std::optional<TimePoint> timer1Due_;
    std::optional<TimePoint> uiDue_;
};

class BleLinkRunner {
public:
    BleLinkRunner(std::shared_ptr<DeviceLinkState> state, std::shared_ptr<SharedBridge> bridge);
    ~BleLinkRunner();
    BleLinkRunner(const BleLinkRunner&) = delete;
    BleLinkRunner& operator=(const BleLinkRunner&) = delete;

    // Starts the machine's timers and, with `thread`, a thread that fires
    // them on time; without it the caller calls RunDue.
    void Start(bool thread = true);
    void Stop();
    bool RunDue() { return timers_.RunDue(machine_); }
    std::optional<TimePoint> NextDue() const { return timers_.NextDue(); }
    BleLinkMachine& machine() { return machine_; }

private:
    void Run(std::stop_token stop);

    std::shared_ptr<DeviceLinkState> state_;
    std::shared_ptr<SharedBridge> bridge_;
    BridgeDonglePort port_;
    ClockLinkTimers timers_;
    BleLinkMachine machine_;
    std::jthread thread_;
};

}  // namespace halvaro::device
