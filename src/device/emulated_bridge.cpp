/*
 * Presents one emulated bridge to the program, with an EmulatedMonitor behind it, and guards every
 * call with one mutex. A bridge must be counted (CountBridges) before OpenIndex accepts it.
 * Opening resets the UART configuration and tells the monitor the host speed is 0, so nothing gets
 * through until SetUartConfig sets 8N1 at the monitor's speed. Calls that touch the line first run
 * CheckConnected, which turns an injected disconnect into an unplug. Writes and reads are paced on
 * the shared clock, and the mutex is released around every sleep so Unplug, Plug and Inspect from
 * other threads can run meanwhile.
 */
#include "device/emulated_bridge.h"

#include "device/cp2110_reports.h"

namespace halvaro::device {

EmulatedBridge::EmulatedBridge(emulator::EmulatorOptions options, std::shared_ptr<Clock> clock)
    : clock_(std::move(clock)), monitor_(std::move(options)) {
    description_ = "Emulated HID-to-UART bridge (" +
                   std::string(monitor_.viaDongle() ? "BLE dongle, " : "") + monitor_.model() + ")";
}

int EmulatedBridge::CountBridges(std::uint32_t& count) {
    std::unique_lock lock(mutex_);
    CheckConnected(lock);
    // Counting while unplugged clears the enumeration, so OpenIndex keeps failing until a later
    // count is made with the cable in.
    enumerated_ = plugged_;
    count = plugged_ ? 1 : 0;
    return kBridgeOk;
}

int EmulatedBridge::DescriptiveString(std::uint32_t index, std::string& text) {
    std::lock_guard lock(mutex_);
    // Only index 0 exists, and only after a count that found the bridge.
    if (index != 0 || !enumerated_ || !plugged_) return kBridgeNotFound;
    text = description_;
    return kBridgeOk;
}

std::vector<BridgeInfo> EmulatedBridge::LastEnumeration() const {
    std::lock_guard lock(mutex_);
    if (!enumerated_) return {};
    BridgeInfo b;
    b.path = "emulator:" + std::string(monitor_.viaDongle() ? "BLE:" : "") + monitor_.model();
    b.vendorId = cp2110::kVendorId;
    b.productId = cp2110::kProductId;
    b.description = description_;
    b.manufacturer = "Halvaro emulator";
    return {b};
}

int EmulatedBridge::IsOpened() {
    std::lock_guard lock(mutex_);
    return open_ ? kBridgeOk : kBridgeNotOpen;
}

int EmulatedBridge::OpenIndex(std::uint32_t index) {
    std::unique_lock lock(mutex_);
    if (!CheckConnected(lock) || index != 0 || !enumerated_) return kBridgeNotFound;
    // A second open is refused rather than reopening, which would reset the configuration under
    // the current user.
    if (open_) return kBridgeInvalidParameter;
    open_ = true;
    // Each open starts from the default configuration and a host speed of 0, so the monitor hears
    // noise until SetUartConfig agrees with it.
    config_ = UartConfig{};
    monitor_.SetHostBaud(0);
    return kBridgeOk;
}

int EmulatedBridge::CloseHandle() {
    std::lock_guard lock(mutex_);
    if (!open_) return kBridgeNotOpen;
    open_ = false;
    monitor_.SetHostBaud(0);
    return kBridgeOk;
}

int EmulatedBridge::PartNumber(std::uint8_t& part, std::uint8_t& version) {
    std::unique_lock lock(mutex_);
    if (!open_) return kBridgeNotOpen;
    if (!CheckConnected(lock)) return kBridgeIoError;
    part = 0x0A;
    version = 0x01;
    return kBridgeOk;
}

int EmulatedBridge::SetUartConfig(const UartConfig& config) {
    std::unique_lock lock(mutex_);
    if (!open_) return kBridgeNotOpen;
    if (!CheckConnected(lock)) return kBridgeIoError;
    // A configuration that cp2110::UartConfigReport cannot encode is refused, and the stored one
    // is left as it was.
    if (!cp2110::UartConfigReport(config)) return kBridgeInvalidParameter;
    config_ = config;
    // Anything but 8 data bits, no parity, one stop bit is noise to the monitor.
    const bool framing = config.dataBits == 3 && config.parity == 0 && config.stopBits == 0;
    monitor_.SetHostBaud(framing ? config.baud : 0);
    return kBridgeOk;
}

int EmulatedBridge::GetUartConfig(UartConfig& config) {
    std::unique_lock lock(mutex_);
    if (!open_) return kBridgeNotOpen;
    if (!CheckConnected(lock)) return kBridgeIoError;
    config = config_;
    return kBridgeOk;
}

int EmulatedBridge::SetTimeouts(std::uint32_t readMs, std::uint32_t writeMs) {
    std::lock_guard lock(mutex_);
    if (!open_) return kBridgeNotOpen;
    readTimeoutMs_ = readMs;
    writeTimeoutMs_ = writeMs;
    return kBridgeOk;
}

int EmulatedBridge::FlushBuffers(bool /*transmit*/, bool receive) {
    std::unique_lock lock(mutex_);
    if (!open_) return kBridgeNotOpen;
    if (!CheckConnected(lock)) return kBridgeIoError;
    // Only the receive side reaches the monitor: written bytes are handed to it at once, so there
    // is nothing pending to flush on the transmit side.
    if (receive) monitor_.PurgeReceive(clock_->Now());
    return kBridgeOk;
}

int EmulatedBridge::WriteRaw(ByteSpan data, std::uint32_t& written) {
    written = 0;
    std::unique_lock lock(mutex_);
    if (!open_) return kBridgeNotOpen;
    // The hold is checked before the byte count, so a paused record request is still the request
    // number the pause was set for when HostWrite counts it.
    if (const Duration hold = monitor_.HoldBeforeWrite(data); hold > Duration::zero()) {
        // The program is held up before this write (a busy machine).
        lock.unlock();
        clock_->SleepFor(hold);
        lock.lock();
        // A close or unplug may have happened while the lock was released for the sleep.
        if (!open_) return kBridgeNotOpen;
    }
    if (!CheckConnected(lock)) return kBridgeIoError;
    monitor_.HostWrite(data, clock_->Now());
    lock.unlock();
    // The reports leave one a millisecond.
    const auto reports = static_cast<std::int64_t>((data.size() + cp2110::kMaxDataPayload - 1) /
                                                   cp2110::kMaxDataPayload);
    clock_->SleepFor(reports * emulator::kReportInterval);
    // The full length is reported even when the monitor dropped the bytes as noise, as a real
    // bridge cannot know either.
    written = static_cast<std::uint32_t>(data.size());
    return kBridgeOk;
}

int EmulatedBridge::ReadRaw(MutableByteSpan buffer, std::uint32_t& received) {
    received = 0;
    std::unique_lock lock(mutex_);
    if (!open_) return kBridgeNotOpen;
    // The deadline is fixed once, so the read timeout bounds the whole call, not each wait.
    const TimePoint deadline = clock_->Now() + std::chrono::milliseconds(readTimeoutMs_);
    std::size_t got = 0;
    for (;;) {
        if (!CheckConnected(lock)) {
            received = static_cast<std::uint32_t>(got);
            return kBridgeIoError;
        }
        const TimePoint now = clock_->Now();
        // ReportLimit caps each take, and under the split-replies fault it is random, so one reply
        // can come back in several pieces across loop turns.
        const std::size_t report = std::min(buffer.size() - got, monitor_.ReportLimit());
        got += monitor_.HostRead(buffer.subspan(got, report), now);
        // Only a full buffer ends the read with success; a short one returns what arrived along
        // with a timeout.
        if (got == buffer.size()) break;
        if (now >= deadline) {
            received = static_cast<std::uint32_t>(got);
            return kBridgeTimeout;
        }
        const std::optional<TimePoint> next = monitor_.NextActivity(now);
        // The read sleeps until the monitor's next event or line arrival, or the deadline if that
        // comes first. The sleep is at least one tick so the loop still moves forward when the
        // next activity is due right now.
        const TimePoint wake = next ? std::min(*next, deadline) : deadline;
        lock.unlock();
        clock_->SleepFor(std::max(wake - now, Duration(1)));
        lock.lock();
    }
    received = static_cast<std::uint32_t>(got);
    return kBridgeOk;
}

bool EmulatedBridge::CheckConnected(std::unique_lock<std::mutex>& lock) {
    // The unplug is made only once, while plugged_ is still set. The listener is copied before the
    // mutex is released, so a concurrent SetPresenceListener cannot change the one being called,
    // and the listener itself can call back into the bridge.
    if (plugged_ && !monitor_.Connected(clock_->Now())) {
        plugged_ = false;
        open_ = false;
        enumerated_ = false;
        auto listener = presence_;
        lock.unlock();
        if (listener) listener(false);
        lock.lock();
    }
    return plugged_;
}

void EmulatedBridge::Unplug() {
    std::function<void(bool)> listener;
    {
        std::lock_guard lock(mutex_);
        if (!plugged_) return;
        plugged_ = false;
        open_ = false;
        enumerated_ = false;
        listener = presence_;
    }
    // The listener runs after the mutex is released, so it may call plugged() or Plug() without
    // deadlocking.
    if (listener) listener(false);
}

void EmulatedBridge::Plug() {
    std::function<void(bool)> listener;
    {
        std::lock_guard lock(mutex_);
        if (plugged_) return;
        plugged_ = true;
        // Reconnecting clears the monitor's line, queued events and injected disconnect, so an
        // expired disconnect-after does not unplug the cable again at once.
        monitor_.Reconnect(clock_->Now());
        monitor_.SetHostBaud(0);
        listener = presence_;
    }
    if (listener) listener(true);
}

bool EmulatedBridge::plugged() const {
    std::lock_guard lock(mutex_);
    return plugged_;
}

void EmulatedBridge::SetPresenceListener(std::function<void(bool)> listener) {
    std::lock_guard lock(mutex_);
    presence_ = std::move(listener);
}

void EmulatedBridge::SetFaults(const emulator::FaultPlan& faults) {
    std::lock_guard lock(mutex_);
    monitor_.SetFaults(faults);
}

}  // namespace halvaro::device
