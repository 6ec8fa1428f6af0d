// Time for the device link: the worker's pauses, the bridge timeouts and the
// emulated line all ask one Clock, so tests and scripted demos can run them
// on virtual time instead of waiting.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <stop_token>

namespace halvaro::device {

using Duration = std::chrono::nanoseconds;
// Time since an arbitrary start; only differences mean anything.
using TimePoint = std::chrono::nanoseconds;

class Clock {
public:
    virtual ~Clock() = default;

    virtual TimePoint Now() = 0;
    // Waits `d`. Returns false, early, when `stop` is requested.
    virtual bool SleepFor(Duration d, std::stop_token stop = {}) = 0;
    // Virtual time: it moves only when someone sleeps.
    virtual bool Virtual() const { return false; }
};

// The steady clock of the machine; sleeping wakes at once on a stop request.
class SystemClock final : public Clock {
public:
    TimePoint Now() override;
    bool SleepFor(Duration d, std::stop_token stop = {}) override;
};

std::shared_ptr<Clock> MakeSystemClock();

// Virtual time that moves only when someone sleeps or a test advances it.
// A sleep adds its duration and returns at once (after yielding the thread),
// so a 2-second timeout costs nothing; several threads may share one.
class FakeClock final : public Clock {
public:
    TimePoint Now() override { return TimePoint(now_.load()); }
    bool SleepFor(Duration d, std::stop_token stop = {}) override;
    bool Virtual() const override { return true; }

    void Advance(Duration d) { now_.fetch_add(d.count()); }
    // Total time slept through this clock.
    Duration slept() const { return Duration(slept_.load()); }

private:
    std::atomic<std::int64_t> now_{0};
    std::atomic<std::int64_t> slept_{0};
};

inline constexpr Duration Milliseconds(std::int64_t ms) {
    return std::chrono::milliseconds(ms);
}

}  // namespace halvaro::device
