// The one bridge of the program, shared by the worker thread and the windows
// (dongle commands, the terminate write at close). Every call into the
// bridge takes the bridge lock; nobody waits for the lock longer than
// kLockWait, so a hung bridge cannot freeze a window or the shut-down.
//
// Long reads are taken in slices of at most kReadSlice, releasing the lock
// between slices: a window's dongle command gets its turn while the worker
// waits for a reply, and a stop request ends the wait within one slice. The
// bytes and the overall timeout are those of one read of the whole length.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <utility>
#include <variant>

#include "device/bridge.h"
#include "device/clock.h"

namespace halvaro::device {

// A mutex whose lock can give up after a while. (std::timed_mutex would
// do, but the thread sanitizer of our toolchain cannot follow its timed
// lock.)
class BoundedMutex {
public:
    bool try_lock_for(std::chrono::milliseconds wait) {
        std::unique_lock lock(m_);
        if (!cv_.wait_for(lock, wait, [&] { return !locked_; })) return false;
        locked_ = true;
        return true;
    }
    void unlock() {
        {
            std::lock_guard lock(m_);
            locked_ = false;
        }
        cv_.notify_one();
    }

private:
    std::mutex m_;  // guards locked_
    std::condition_variable cv_;
    bool locked_ = false;
};

class SharedBridge {
public:
    static constexpr std::chrono::milliseconds kLockWait{1500};
    static constexpr std::chrono::milliseconds kReadSlice{20};

    SharedBridge(std::unique_ptr<Bridge> bridge, std::shared_ptr<Clock> clock);

    // Runs f(Bridge&) holding the lock; nullopt (f not run) when the lock
    // could not be had within kLockWait.
    // (A function returning nothing gives std::monostate.)
    template <class F, class R = std::invoke_result_t<F, Bridge&>>
    auto WithLock(F&& f, std::chrono::milliseconds lockWait = kLockWait)
        -> std::optional<std::conditional_t<std::is_void_v<R>, std::monostate, R>> {
        if (!mutex_.try_lock_for(lockWait)) return std::nullopt;
        struct Unlock {
            BoundedMutex& m;
            ~Unlock() { m.unlock(); }
        } unlock{mutex_};
        if constexpr (std::is_void_v<R>) {
            f(*bridge_);
            return std::monostate{};
        } else {
            return f(*bridge_);
        }
    }

    // Bridge::Write under the lock. Every write flushes the receive FIFO,
    // so it also moves writeCount() on.
    // `transfer`, when given, receives the chip's status of the write
    // (kBridgeNotOpen when the lock could not be had).
    std::size_t Write(ByteSpan data, std::uint32_t writeTimeoutMs,
                      std::chrono::milliseconds lockWait = kLockWait, int* transfer = nullptr);
    // Bridge::Read in slices; ends early on a failed transfer, a closed
    // bridge or a stop request.
    std::size_t Read(MutableByteSpan buffer, std::uint32_t readTimeoutMs, std::stop_token stop = {},
                     int* transfer = nullptr);

    // The kept status, or kBridgeNotOpen when the lock cannot be had.
    int status();
    std::uint64_t writeCount() const { return writes_.load(); }
    Clock& clock() { return *clock_; }
    std::shared_ptr<Clock> sharedClock() const { return clock_; }

private:
    BoundedMutex mutex_;  // guards bridge_: every call into the bridge, from any thread
    std::unique_ptr<Bridge> bridge_;
    std::shared_ptr<Clock> clock_;
    std::atomic<std::uint64_t> writes_{0};
};

}  // namespace halvaro::device
