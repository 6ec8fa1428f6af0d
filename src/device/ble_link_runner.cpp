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
    return timer1Due_ ? timer1Due_ : uiDue_;
}

BleLinkRunner::BleLinkRunner(std::shared_ptr<DeviceLinkState> state,
                             std::shared_ptr<SharedBridge> bridge)
    : state_(std::move(state)),
      bridge_(std::move(bridge)),
      port_(*bridge_, *state_),
      timers_(bridge_->clock()),
      machine_(*state_, bridge_->clock(), port_, timers_) {}

BleLinkRunner::~BleLinkRunner() {
    Stop();
}

void BleLinkRunner::Start(bool thread) {
    machine_.Start();
    if (thread && !thread_.joinable())
        thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
}

void BleLinkRunner::Stop() {
    if (!thread_.joinable()) return;
    thread_.request_stop();
    thread_.join();
}

void BleLinkRunner::Run(std::stop_token stop) {
    Clock& clock = bridge_->clock();
    constexpr Duration kLongestNap = std::chrono::milliseconds(50);
    while (!stop.stop_requested()) {
        timers_.RunDue(machine_);
        Duration nap = kLongestNap;
        if (const auto due = timers_.NextDue())
            nap = std::clamp<Duration>(*due - clock.Now(), Duration(0), kLongestNap);
        // Never a zero nap: a fake clock moves only when someone sleeps.
        clock.SleepFor(std::max<Duration>(nap, std::chrono::milliseconds(1)), stop);
    }
}

}  // namespace halvaro::device
