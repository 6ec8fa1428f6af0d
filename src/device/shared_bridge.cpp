/*
 * Implements the locked bridge. BeginExchange takes the BoundedMutex once per thread and counts
 * nesting in exchangeDepth_. Exchange::End lets the lock go only when the outermost exchange ends.
 * Write, Read and status go through WithLock, which skips locking inside the caller's own
 * exchange. Read cuts one long read into short slices and takes the lock again for each slice.
 */
#include "device/shared_bridge.h"

#include <algorithm>

namespace halvaro::device {

SharedBridge::SharedBridge(std::unique_ptr<Bridge> bridge, std::shared_ptr<Clock> clock)
    : bridge_(std::move(bridge)), clock_(std::move(clock)) {}

SharedBridge::Exchange& SharedBridge::Exchange::operator=(Exchange&& other) noexcept {
    if (this != &other) {
        // A live Exchange that is assigned over first ends its own hold, so its depth count and
        // lock are not leaked.
        End();
        bridge_ = std::exchange(other.bridge_, nullptr);
    }
    return *this;
}

void SharedBridge::Exchange::End() {
    SharedBridge* b = std::exchange(bridge_, nullptr);
    if (b == nullptr) return;
    // An inner End only lowers the count: at depth 2 it leaves 1, and the lock stays held.
    if (--b->exchangeDepth_ > 0) return;
    b->exchangeOwner_.store(std::thread::id{});
    b->mutex_.unlock();
}

SharedBridge::Exchange SharedBridge::BeginExchange(std::chrono::milliseconds lockWait) {
    if (!InExchange()) {
        // On timeout an empty Exchange is returned; it tests false, and its End does nothing.
        if (!mutex_.try_lock_for(lockWait)) return Exchange{};
        exchangeOwner_.store(std::this_thread::get_id());
    }
    ++exchangeDepth_;
    return Exchange{this};
}

std::size_t SharedBridge::Write(ByteSpan data, std::uint32_t writeTimeoutMs,
                                std::chrono::milliseconds lockWait, int* transfer) {
    int status = kBridgeNotOpen;
    const auto written = WithLock(
        [&](Bridge& b) {
            // Without a handle the write does nothing, flushes nothing.
            if (b.status() != kBridgeNotOpen) writes_.fetch_add(1);
            const std::size_t n = b.Write(data, writeTimeoutMs);
            status = b.lastTransferStatus();
            return n;
        },
        lockWait);
    // When the lock was not had, the lambda never ran and status stays kBridgeNotOpen.
    if (transfer != nullptr) *transfer = status;
    return written.value_or(0);
}

std::size_t SharedBridge::Read(MutableByteSpan buffer, std::uint32_t readTimeoutMs,
                               std::stop_token stop, int* transfer) {
    int status = kBridgeOk;
    const TimePoint deadline = clock_->Now() + std::chrono::milliseconds(readTimeoutMs);
    std::size_t total = 0;
    // Slices that brought nothing have waited their length; counting them
    // as well bounds the loop even on a clock that does not move.
    std::chrono::milliseconds idle{0};
    while (total < buffer.size() && !stop.stop_requested()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - clock_->Now());
        // Rounding up keeps a fraction of a millisecond from becoming a zero slice. With 45 ms
        // left, the slices run 20, 20, then 5.
        const auto slice = std::clamp(left, std::chrono::milliseconds(0), kReadSlice);
        struct Outcome {
            std::size_t got;
            int transfer;
        };
        const auto outcome = WithLock([&](Bridge& b) {
            const std::size_t got =
                b.Read(buffer.subspan(total), static_cast<std::uint32_t>(slice.count()));
            return Outcome{got, b.lastTransferStatus()};
        });
        status = outcome ? outcome->transfer : kBridgeNotOpen;
        if (!outcome) break;
        total += outcome->got;
        if (outcome->transfer != kBridgeOk && outcome->transfer != kBridgeTimeout) break;
        // Each empty slice counts at least 1 ms. On a frozen clock with a 100 ms timeout, the loop
        // ends after five empty 20 ms slices.
        if (outcome->got == 0) idle += std::max(slice, std::chrono::milliseconds(1));
        if (clock_->Now() >= deadline || idle >= std::chrono::milliseconds(readTimeoutMs)) break;
    }
    if (transfer != nullptr) *transfer = status;
    return total;
}

int SharedBridge::status() {
    return WithLock([](Bridge& b) { return b.status(); }).value_or(kBridgeNotOpen);
}

}  // namespace halvaro::device
