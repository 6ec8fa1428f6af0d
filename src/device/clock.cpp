#include "device/clock.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace halvaro::device {

TimePoint SystemClock::Now() {
    return std::chrono::duration_cast<TimePoint>(
        std::chrono::steady_clock::now().time_since_epoch());
}

bool SystemClock::SleepFor(Duration d, std::stop_token stop) {
    if (d <= Duration::zero()) return !stop.stop_requested();
    if (!stop.stop_possible()) {
        std::this_thread::sleep_for(d);
        return true;
    }
    std::mutex m;  // local: only the stop callback and this wait use it
    std::condition_variable_any cv;
    std::unique_lock lock(m);
    // wait_for with a stop token returns the predicate: false unless stopped.
    return !cv.wait_for(lock, stop, d, [] { return false; }) && !stop.stop_requested();
}

std::shared_ptr<Clock> MakeSystemClock() {
    return std::make_shared<SystemClock>();
}

bool FakeClock::SleepFor(Duration d, std::stop_token stop) {
    if (stop.stop_requested()) return false;
    if (d > Duration::zero()) {
        now_.fetch_add(d.count());
        slept_.fetch_add(d.count());
    }
    std::this_thread::yield();
    return !stop.stop_requested();
}

}  // namespace halvaro::device
