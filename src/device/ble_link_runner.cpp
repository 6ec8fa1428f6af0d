/*
 * Keeps the link machine's two timers as optional due times on one Clock and fires them when the
 * caller polls RunDue. The Set calls arm or clear a due time. RunDue reschedules a due timer
 * before running its handler, so the handler may replace the next due time. The runner's members
 * are built in declaration order, so the port, timers and machine refer to state and bridge
 * already in place.
 */
#include "device/ble_link_runner.h"

#include <algorithm>

#include "device/link_state.h"
#include "device/shared_bridge.h"

namespace halvaro::device {

void ClockLinkTimers::SetTimer1(std::chrono::milliseconds interval, bool enabled) {
    timer1Due_.reset();
    if (enabled) timer1Due_ = clock_.Now() + interval;
}

void ClockLinkTimers::SetUiTimerEnabled(bool enabled) {
    // Enabling a UI timer that already runs keeps its present due time instead of pushing it back.
    if (!enabled)
        uiDue_.reset();
    else if (!uiDue_)
        uiDue_ = clock_.Now() + BleLinkMachine::kUiTimerInterval;
}

bool ClockLinkTimers::RunDue(BleLinkMachine& machine) {
    bool fired = false;
    if (timer1Due_ && *timer1Due_ <= clock_.Now()) {
        // The handler sets the next due time; left alone, the timer repeats.
        const auto interval = machine.timer1Interval();
        timer1Due_ = clock_.Now() + interval;
        machine.Timer1Timer();
        fired = true;
    }
    if (uiDue_ && *uiDue_ <= clock_.Now()) {
        uiDue_ = clock_.Now() + BleLinkMachine::kUiTimerInterval;
        machine.UITimerTimer();
        fired = true;
    }
    return fired;
}

std::optional<TimePoint> ClockLinkTimers::NextDue() const {
    if (timer1Due_ && uiDue_) return std::min(*timer1Due_, *uiDue_);
    // Nullopt when neither timer is armed.
    return timer1Due_ ? timer1Due_ : uiDue_;
}

BleLinkRunner::BleLinkRunner(std::shared_ptr<DeviceLinkState> state,
                             std::shared_ptr<SharedBridge> bridge)
    : state_(std::move(state)),
      bridge_(std::move(bridge)),
      port_(*bridge_, *state_),
      timers_(bridge_->clock()),
      machine_(*state_, bridge_->clock(), port_, timers_) {}

}  // namespace halvaro::device
