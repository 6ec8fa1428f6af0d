// The desktop program's device link: the shared DeviceLinkState, the device
// worker USBThread and the one bridge, real or emulated.
//
// Device arrival and removal reach the state's device-change handler on the
// user-interface thread: from the hot-plug monitor (udev, or polling where
// udev is unavailable) for a real bridge, from the emulated bridge's presence
// listener in demo mode. An event that comes while the worker has not yet
// taken the previous one waits and is offered again (DeviceNotifications),
// so the link follows the cable's last state. A BLE dongle, real or
// emulated, is linked by the BLE link window (app/ble/sniffer_form.h).
//
// A real bridge is driven by one copy of the program per user: the worker
// starts only with the per-user bridge lock held (InstanceLock). Without it
// the copy runs without a monitor: nothing links, every post fails at once,
// and UnavailableReason says why.
//
// Closing sends the dongle's terminate command and stops the worker, waiting
// for it at most kShutdownBudget; a worker stuck in a bridge call is left to
// end on its own.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "app/device_link.h"
#include "app/instance_lock.h"
#include "device/bridge.h"
#include "device/clock.h"
#include "device/hotplug.h"
#include "device/link_state.h"

namespace halvaro::device {
class EmulatedBridge;
class SharedBridge;
class USBThread;
}  // namespace halvaro::device

namespace halvaro::app {

class DeviceNotifications;

struct WorkerLinkSetup {
    std::unique_ptr<device::Bridge> bridge;
    std::shared_ptr<device::Clock> clock;
    // Demo mode: `bridge` is this emulated one, and the caption's model text.
    device::EmulatedBridge* emulated = nullptr;
    std::string emulatedModel;
    // A real bridge's arrival and removal (none: no notifications).
    std::unique_ptr<device::HotplugMonitor> hotplug;
};

class WorkerDeviceLink final : public DeviceLink {
public:
    static constexpr std::chrono::milliseconds kShutdownBudget{1000};

    explicit WorkerDeviceLink(WorkerLinkSetup setup);
    ~WorkerDeviceLink() override;

    void PrepareStart() override;
    void StartWorker() override;
    void SetWorkerPollInterval(int milliseconds) override;

    bool UsbLinked() const override;
    bool BleLinked() const override;
    bool BleMode() const override;
    int ModelCode() const override;

    void ClearDeviceInfo() override;
    std::optional<device::DeviceInfo> DeviceInformation() const override;
    // As the core's PostDeviceCommand (the slot, up to 3 s), but fails at
    // once after ShutDown: nobody will clear the slot any more.
    bool PostDeviceCommand(std::uint8_t code, const std::function<void()>& pumpEvents) override;
    std::uint8_t CommandResult() const override;
    void ClearCommandMailbox() override;
    device::DeviceLinkState* SharedState() override { return state_.get(); }
    device::SharedBridge* DongleBridge() override { return bridge_.get(); }

    void ShutDown() override;

    std::string EmulatedModel() const override { return emulatedModel_; }
    std::string UnavailableReason() const override { return unavailableReason_; }

    // For tests and the demo's controls.
    device::DeviceLinkState& state() { return *state_; }
    device::EmulatedBridge* emulatedBridge() const { return emulated_; }
    const DeviceNotifications& notifications() const { return *notifications_; }
    bool workerRunning() const;
    // After ShutDown: whether the worker ended within the budget.
    bool workerEndedInTime() const { return workerEndedInTime_; }

private:
    std::shared_ptr<device::DeviceLinkState> state_;
    std::shared_ptr<device::SharedBridge> bridge_;
    device::EmulatedBridge* emulated_;  // owned by bridge_; null for a real bridge
    std::string emulatedModel_;
    std::unique_ptr<device::USBThread> worker_;
    std::unique_ptr<DeviceNotifications> notifications_;
    bool shutDown_ = false;
    bool workerEndedInTime_ = false;
    InstanceLock bridgeLock_;  // held while this copy drives the real bridge
    std::string unavailableReason_;
    std::optional<device::CommandTicket> lastPost_;  // the post this link made last
};

}  // namespace halvaro::app
