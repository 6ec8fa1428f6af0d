// The one bridge of the program, shared by the worker thread and the windows
// (dongle commands, the terminate write at close). Every call into the
// bridge takes the bridge lock; nobody waits for the lock longer than
// kLockWait, so a hung bridge cannot freeze a window or the shut-down.
//
// Long reads are taken in slices of at most kReadSlice, releasing the lock
// between slices: a window's dongle command gets its turn while the worker
// waits for a stray packet, and a stop request ends the wait within one
// slice. The bytes and the overall timeout are those of one read of the
// whole length.
//
// Every write flushes the bridge's receive buffer, so a write from another
// thread in the middle of a reply would throw the reply away. A request and
// its reply therefore run as one exchange:
//
//     const auto exchange = bridge.BeginExchange();
//     if (!exchange) return false;  // the bridge stayed busy for kLockWait
//     ... Write the request, Read the reply (as many reads as it takes) ...
//
// While the Exchange lives, the thread that began it holds the bridge lock:
// its own Write, Read and WithLock calls run under that one lock (an exchange
// begun inside another is free), and every other thread's call waits for the
// exchange to end (or gives up after its own lock wait). Reads still end on a
// stop request within one slice, so a stopping worker frees the bridge soon.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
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

    // Holds the bridge for one request and its reply (see above). Moves, but
    // stays on the thread that made it.
    class [[nodiscard]] Exchange {
    public:
        Exchange() = default;
        Exchange(Exchange&& other) noexcept : bridge_(std::exchange(other.bridge_, nullptr)) {}
        Exchange& operator=(Exchange&& other) noexcept;
        Exchange(const Exchange&) = delete;
        Exchange& operator=(const Exchange&) = delete;
        ~Exchange() { End(); }

        // False when the lock could not be had: nothing is held.
        explicit operator bool() const { return bridge_ != nullptr; }
        // Lets the bridge go before the end of the scope.
        void End();

    private:
        friend class SharedBridge;
        explicit Exchange(SharedBridge* bridge) : bridge_(bridge) {}
        SharedBridge* bridge_ = nullptr;
    };
    Exchange BeginExchange(std::chrono::milliseconds lockWait = kLockWait);

    // Runs f(Bridge&) holding the lock; nullopt (f not run) when the lock
    // could not be had within kLockWait.
    // (A function returning nothing gives std::monostate.)
    // Inside this thread's exchange it runs at once, under the exchange's lock.
    template <class F, class R = std::invoke_result_t<F, Bridge&>>
    auto WithLock(F&& f, std::chrono::milliseconds lockWait = kLockWait)
        -> std::optional<std::conditional_t<std::is_void_v<R>, std::monostate, R>> {
        const bool inExchange = InExchange();
        if (!inExchange && !mutex_.try_lock_for(lockWait)) return std::nullopt;
        struct Unlock {
            BoundedMutex& m;
            bool held;
            ~Unlock() {
                if (held) m.unlock();
            }
        } unlock{mutex_, !inExchange};
        if constexpr (std::is_void_v<R>) {
            f(*bridge_);
            return std::monostate{};
        } else {
            return f(*bridge_);
        }
    }

    // Bridge::Write under the lock. Every write that reaches an open bridge
    // flushes the receive FIFO, so it also moves writeCount() on; one that
    // never got the lock, or found no handle, flushed nothing and does not.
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

    // True on the thread whose exchange holds the bridge now.
    bool InExchange() const { return exchangeOwner_.load() == std::this_thread::get_id(); }

private:
    BoundedMutex mutex_;  // guards bridge_: every call into the bridge, from any thread
    // The thread whose exchange holds mutex_ (none: the default id). Only
    // that thread sets it, to itself, while holding mutex_, and clears it
    // before letting go; so a thread reads its own id here exactly while its
    // exchange lasts.
    std::atomic<std::thread::id> exchangeOwner_{};
    int exchangeDepth_ = 0;  // guarded by mutex_: nested exchanges of the owner
    std::unique_ptr<Bridge> bridge_;
    std::shared_ptr<Clock> clock_;
    std::atomic<std::uint64_t> writes_{0};
};

}  // namespace halvaro::device
