// The serial line between an emulated monitor and the host, as the bridge
// shapes it: the monitor's bytes cross the UART at the configured rate (10
// bits a byte), and the bridge hands them to the host in interrupt reports
// of at most 63 bytes, one report per millisecond. A byte is visible to the
// host from the report that carries it.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include "device/clock.h"
#include "util/bytes.h"

namespace halvaro::device::emulator {

inline constexpr Duration kReportInterval = std::chrono::milliseconds(1);
inline constexpr std::size_t kReportPayload = 63;

// Time for one byte of 10 bits at `baud`.
Duration ByteTime(std::uint32_t baud);
// The payload rate the line can carry at `baud`: the lower of the UART rate
// and 63 bytes a millisecond.
double LineLimitBytesPerSecond(std::uint32_t baud);

class LineModel {
public:
    // Queues bytes the monitor starts sending at `start` (or when the UART
    // is free, if later). Returns when the last one becomes visible.
    TimePoint Send(ByteSpan bytes, TimePoint start, std::uint32_t baud);

    std::size_t Available(TimePoint now) const;
    std::size_t Take(MutableByteSpan out, TimePoint now);
    // When more bytes become visible; nullopt when nothing is on its way.
    std::optional<TimePoint> NextArrival(TimePoint now) const;
    // Drops the bytes visible at `now` (the bridge's receive FIFO purge);
    // bytes still on the wire arrive later.
    void DropVisible(TimePoint now);
    void Clear();
    std::size_t queued() const { return bytes_.size(); }
    TimePoint busyUntil() const { return uartFree_; }

private:
    struct Report {
        TimePoint at;
        std::size_t count;
    };
    std::deque<std::uint8_t> bytes_;
    std::deque<Report> reports_;  // in order; counts add up to bytes_.size()
    TimePoint uartFree_{};
    TimePoint lastReport_{};
    std::size_t lastReportCount_ = 0;
};

}  // namespace halvaro::device::emulator
