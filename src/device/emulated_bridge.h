// A bridge with an emulated monitor behind it, for the demo mode, the tests
// and halvaro-cli --emulate. It enumerates as one bridge while the monitor
// is plugged in, honours the UART configuration (a monitor at another speed
// hears noise) and paces every byte by the modelled line on the given clock.
//
// Unplug() and Plug() emulate pulling and reinserting the cable; an
// injected disconnect unplugs by itself. The presence listener hears both,
// so the program can feed its device-change handler as udev would.
#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "device/bridge.h"
#include "device/clock.h"
#include "device/emulator/emulated_monitor.h"

namespace halvaro::device {

class EmulatedBridge final : public Bridge {
public:
    EmulatedBridge(emulator::EmulatorOptions options, std::shared_ptr<Clock> clock);

    int CountBridges(std::uint32_t& count) override;
    int DescriptiveString(std::uint32_t index, std::string& text) override;
    std::vector<BridgeInfo> LastEnumeration() const override;
    int IsOpened() override;
    int OpenIndex(std::uint32_t index) override;
    int CloseHandle() override;
    int PartNumber(std::uint8_t& part, std::uint8_t& version) override;
    int SetUartConfig(const UartConfig& config) override;
    int GetUartConfig(UartConfig& config) override;
    int SetTimeouts(std::uint32_t readMs, std::uint32_t writeMs) override;
    int FlushBuffers(bool transmit, bool receive) override;
    int WriteRaw(ByteSpan data, std::uint32_t& written) override;
    int ReadRaw(MutableByteSpan buffer, std::uint32_t& received) override;

    // --- Controls, from any thread -------------------------------------------
    void Unplug();
    void Plug();
    bool plugged() const;
    // Called with false when the monitor goes away, true when it comes back;
    // on the thread that noticed, which may hold the bridge lock.
    void SetPresenceListener(std::function<void(bool present)> listener);
    void SetFaults(const emulator::FaultPlan& faults);
    // Runs f(EmulatedMonitor&) under the emulator's lock.
    template <class F>
    auto Inspect(F&& f) {
        std::lock_guard lock(mutex_);
        return f(monitor_);
    }

private:
    // Unplugs after an injected disconnect; returns true while connected.
    bool CheckConnected(std::unique_lock<std::mutex>& lock);

    std::shared_ptr<Clock> clock_;
    // Guards everything below: the worker reaches it through the bridge
    // lock, tests and the demo's controls directly.
    mutable std::mutex mutex_;
    emulator::EmulatedMonitor monitor_;
    std::string description_;
    bool plugged_ = true;
    bool enumerated_ = false;
    bool open_ = false;
    UartConfig config_;
    std::uint32_t readTimeoutMs_ = 1000;
    std::uint32_t writeTimeoutMs_ = 1000;
    std::function<void(bool)> presence_;
};

}  // namespace halvaro::device
