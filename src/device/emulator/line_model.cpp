/*
 * Models bytes crossing a UART at a given baud and then reaching the host in reports, each on a
 * multiple of kReportInterval and holding at most kReportPayload bytes. Send queues bytes with the
 * report each arrives in, and Available, Take, NextArrival and DropVisible look only at reports
 * due by "now". bytes_ holds the queued bytes in order and reports_ how many of them each report
 * carries, so the two are always trimmed together from the front.
 */
#include "device/emulator/line_model.h"

#include <algorithm>

namespace halvaro::device::emulator {

// Ten bits per byte (start, eight data, stop) in nanoseconds, rounded up: 9600 baud gives 1041667.
// Zero baud takes no time.
Duration ByteTime(std::uint32_t baud) {
    return Duration(baud == 0 ? 0 : (10LL * 1'000'000'000LL + baud - 1) / baud);
}

// The slower of the UART (115200 baud gives 11520 bytes a second) and kReportPayload bytes a
// thousand times a second.
double LineLimitBytesPerSecond(std::uint32_t baud) {
    const double uart = baud / 10.0;
    const double reports = kReportPayload * 1000.0;
    return std::min(uart, reports);
}

TimePoint LineModel::Send(ByteSpan bytes, TimePoint start, std::uint32_t baud) {
    const Duration perByte = ByteTime(baud);
    // A send starts no earlier than the previous one has left the UART, so back-to-back sends
    // queue behind each other.
    TimePoint t = std::max(start, uartFree_);
    for (const std::uint8_t b : bytes) {
        t += perByte;
        // The first report after the byte has crossed the UART carries it.
        TimePoint report = TimePoint((t.count() + kReportInterval.count() - 1) /
                                     kReportInterval.count() * kReportInterval.count());
        // Reports never go back in time, and a full one pushes the byte into the next interval.
        if (report < lastReport_) report = lastReport_;
        if (report == lastReport_ && lastReportCount_ >= kReportPayload) report += kReportInterval;
        if (report != lastReport_) {
            lastReport_ = report;
            lastReportCount_ = 0;
        }
        // A new entry starts only when the report time changes.
        if (reports_.empty() || reports_.back().at != report) reports_.push_back({report, 0});
        ++reports_.back().count;
        ++lastReportCount_;
        bytes_.push_back(b);
    }
    uartFree_ = t;
    // The time the last queued byte reaches the host; with no bytes, the previous send's.
    return lastReport_;
}

std::size_t LineModel::Available(TimePoint now) const {
    std::size_t n = 0;
    for (const Report& r : reports_) {
        if (r.at > now) break;
        n += r.count;
    }
    return n;
}

std::size_t LineModel::Take(MutableByteSpan out, TimePoint now) {
    std::size_t taken = 0;
    // A report larger than the room left is split, and its remainder stays at the front.
    while (taken < out.size() && !reports_.empty() && reports_.front().at <= now) {
        Report& r = reports_.front();
        const std::size_t n = std::min(r.count, out.size() - taken);
        std::copy_n(bytes_.begin(), n, out.begin() + static_cast<std::ptrdiff_t>(taken));
        bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(n));
        taken += n;
        r.count -= n;
        if (r.count == 0) reports_.pop_front();
    }
    return taken;
}

// nullopt when nothing is queued later than now.
std::optional<TimePoint> LineModel::NextArrival(TimePoint now) const {
    for (const Report& r : reports_)
        if (r.at > now) return r.at;
    return std::nullopt;
}

// Discards what the host could already read and keeps bytes still in transit.
void LineModel::DropVisible(TimePoint now) {
    while (!reports_.empty() && reports_.front().at <= now) {
        bytes_.erase(bytes_.begin(),
                     bytes_.begin() + static_cast<std::ptrdiff_t>(reports_.front().count));
        reports_.pop_front();
    }
}

// uartFree_ and the last report's time and count are kept, so later sends still queue behind the
// earlier timing.
void LineModel::Clear() {
    bytes_.clear();
    reports_.clear();
}

}  // namespace halvaro::device::emulator
