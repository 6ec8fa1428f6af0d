#include "app/worker_device_link.h"

#include "app/device_notifications.h"
#include "device/emulated_bridge.h"
#include "device/shared_bridge.h"
#include "device/usb_thread.h"

namespace halvaro::app {

WorkerDeviceLink::WorkerDeviceLink(WorkerLinkSetup setup)
    : state_(std::make_shared<device::DeviceLinkState>()),
      bridge_(std::make_shared<device::SharedBridge>(
          std::move(setup.bridge), setup.clock ? setup.clock : device::MakeSystemClock())),
      emulated_(setup.emulated),
      emulatedModel_(std::move(setup.emulatedModel)),
      worker_(std::make_unique<device::USBThread>(state_, bridge_)),
      notifications_(
          std::make_unique<DeviceNotifications>([state = state_](device::DeviceChange change) {
              // While the worker has not taken the last event, the handler
              // would drop this one: leave it to be offered again.
              if (state->DeviceChangePending()) return false;
              state->OnDeviceChange(change);
              return true;
          })) {
    if (emulated_ != nullptr)
        emulated_->SetPresenceListener(notifications_->PresenceListener());
    else
        notifications_->Watch(std::move(setup.hotplug));
}

WorkerDeviceLink::~WorkerDeviceLink() {
    ShutDown();
}

void WorkerDeviceLink::PrepareStart() {
    state_->ApplyStartupValues();
}

void WorkerDeviceLink::StartWorker() {
    if (shutDown_ || worker_->running() || !unavailableReason_.empty()) return;
    if (emulated_ == nullptr) {
        const auto lockFile = InstanceLock::BridgeLockFilePath();
        // A lock that cannot be made at all (no writable runtime folder)
        // does not keep the monitor from this copy: there is nothing to
        // tell, and the folder check at start-up still stands.
        if (bridgeLock_.AcquireFile(lockFile) == InstanceLock::Outcome::AlreadyRunning) {
            unavailableReason_ = "Another copy of the program is using the monitor (it holds " +
                                 lockFile.string() + ").";
            return;
        }
    }
    worker_->Start();
}

void WorkerDeviceLink::SetWorkerPollInterval(int milliseconds) {
    state_->WorkerPollInterval.store(milliseconds);
}

bool WorkerDeviceLink::UsbLinked() const {
    return state_->UsbLinked.load();
}

bool WorkerDeviceLink::BleLinked() const {
    return state_->BleLinked.load();
}

bool WorkerDeviceLink::BleMode() const {
    return state_->BleMode.load();
}

int WorkerDeviceLink::ModelCode() const {
    return state_->ModelCode.load();
}

void WorkerDeviceLink::ClearDeviceInfo() {
    state_->ClearDeviceInfoBlock();
}

std::optional<device::DeviceInfo> WorkerDeviceLink::DeviceInformation() const {
    const device::InfoBlock block = state_->DeviceInfoBlock();
    if (!device::HasValidInfoTag(block)) return std::nullopt;
    return device::DecodeDeviceInfo(block, state_->ModelCode.load());
}

bool WorkerDeviceLink::PostDeviceCommand(std::uint8_t code,
                                         const std::function<void()>& pumpEvents) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    for (;;) {
        // The pump may have closed the window and stopped the worker.
        if (shutDown_) return false;
        if (const auto ticket = state_->Post(code)) {
            lastPost_ = ticket;
            // Without a monitor the command fails at once, as while no
            // device is attached.
            if (!unavailableReason_.empty()) state_->CompleteCommand(*ticket, kResultFailed);
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) return false;
        // With no device attached the worker answers the command in the slot
        // with a failure and leaves it there: the slot would free only at the
        // deadline, so the user would wait three seconds for nothing.
        const auto change = state_->DeviceChangeNow();
        if (change.code == device::kDeviceRemoved && !change.pending &&
            state_->CommandResult() == kResultFailed)
            return false;
        if (pumpEvents) pumpEvents();
        state_->WaitForChange(std::chrono::milliseconds(10));
    }
}

std::uint8_t WorkerDeviceLink::CommandResult() const {
    return state_->CommandResult();
}

void WorkerDeviceLink::ClearCommandMailbox() {
    // Only this link's own post: one made meanwhile by someone else stays.
    if (lastPost_) state_->ClearCommandMailboxIf(*lastPost_);
}

void WorkerDeviceLink::ShutDown() {
    if (shutDown_) return;
    shutDown_ = true;
    notifications_->Stop();
    // A worker that never started (a second copy of the program ends before
    // it) has not touched the bridge: leave it alone.
    if (worker_->running()) workerEndedInTime_ = worker_->Close(kShutdownBudget);
}

bool WorkerDeviceLink::workerRunning() const {
    return worker_->running();
}

}  // namespace halvaro::app
