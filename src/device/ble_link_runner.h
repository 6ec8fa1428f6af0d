// The BLE link state machine without a window: its two timers kept on a
// Clock, for halvaro-cli and the tests. RunDue fires the timers whose time
// has come; the caller runs it often, from one thread (the worker's idle
// hook, USBThread::SetIdleHook, keeps it in step with the worker's clock,
// virtual time included). The machine is not thread-safe: read the shared
// state from elsewhere.
#pragma once

#include <memory>
#include <optional>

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
    BleLinkRunner(const BleLinkRunner&) = delete;
    BleLinkRunner& operator=(const BleLinkRunner&) = delete;

    // Starts the machine's timers.
    void Start() { machine_.Start(); }
    bool RunDue() { return timers_.RunDue(machine_); }
    std::optional<TimePoint> NextDue() const { return timers_.NextDue(); }
    BleLinkMachine& machine() { return machine_; }

private:
    std::shared_ptr<DeviceLinkState> state_;
    std::shared_ptr<SharedBridge> bridge_;
    BridgeDonglePort port_;
    ClockLinkTimers timers_;
    BleLinkMachine machine_;
};

}  // namespace halvaro::device
