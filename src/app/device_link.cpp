/*
 * Chooses the DeviceLink for a run. For a real device it sets up the system clock, a hot-plug
 * monitor and the bridge. For demo mode it parses the model name first. A parse failure or a
 * bridge that cannot be made gives UnavailableLink, which carries the error's message as its
 * reason; otherwise the worker link takes the setup. WaitForCommandResult polls any link's result
 * while a caller pumps window events.
 */
#include "app/device_link.h"

#include "app/worker_device_link.h"
#include "device/emulated_bridge.h"
#include "device/make_bridge.h"

namespace halvaro::app {

namespace {

// The link when the device worker cannot run (demo mode with a model the
// emulator does not know): nothing is ever linked, and a posted command
// fails at once, as it does while no device is attached.
class UnavailableLink final : public DeviceLink {
public:
    UnavailableLink(std::string emulatedModel, std::string reason)
        : emulatedModel_(std::move(emulatedModel)), reason_(std::move(reason)) {}

    void PrepareStart() override {}
    void StartWorker() override {}
    void SetWorkerPollInterval(int) override {}

    bool UsbLinked() const override { return false; }
    bool BleLinked() const override { return false; }
    bool BleMode() const override { return false; }
    int ModelCode() const override { return -1; }

    void ClearDeviceInfo() override {}
    // Ignores the pump. The result is failed at once, so WaitForCommandResult returns 2 without a
    // single pass.
    bool PostDeviceCommand(std::uint8_t code, const std::function<void()>&) override {
        mailbox_ = code;
        result_ = kResultFailed;
        return true;
    }
    std::uint8_t CommandResult() const override { return result_; }
    void ClearCommandMailbox() override { mailbox_ = 0; }

    void ShutDown() override {}

    std::string EmulatedModel() const override { return emulatedModel_; }
    std::string UnavailableReason() const override { return reason_; }

private:
    std::string emulatedModel_;
    std::string reason_;
    std::uint8_t mailbox_ = 0;
    std::uint8_t result_ = 0;
};

}  // namespace

std::uint8_t WaitForCommandResult(const DeviceLink& link, const std::function<bool()>& pumpOnce,
                                  int maxPasses) {
    // Stops at the first result other than 56, after maxPasses pumps, or when pumpOnce returns
    // false. With maxPasses of 0 or less it never pumps.
    for (int pass = 0; pass < maxPasses && link.CommandResult() == kResultWaiting; ++pass)
        if (!pumpOnce()) break;
    // Read again after the loop, so a result that arrived during the last pump is returned.
    return link.CommandResult();
}

std::unique_ptr<DeviceLink> MakeDeviceLink(const std::optional<std::string>& emulatedModel) {
    WorkerLinkSetup setup;
    setup.clock = device::MakeSystemClock();
    if (emulatedModel) {
        const auto target = device::ParseEmulateModel(*emulatedModel);
        if (!target)
            return std::make_unique<UnavailableLink>(*emulatedModel, target.error().message);
        // The caption's name: for a target behind the dongle, " behind the BLE dongle" is added to
        // the model.
        setup.emulatedModel =
            target->viaDongle ? target->model + " behind the BLE dongle" : target->model;
    } else {
        setup.hotplug = device::MakeHotplugMonitor();
    }
    // The bridge is made from the same optional text, not from the parsed target.
    auto bridge = device::MakeBridge(emulatedModel, setup.clock);
    if (!bridge)
        return std::make_unique<UnavailableLink>(emulatedModel.value_or(std::string()),
                                                 bridge.error().message);
    setup.bridge = std::move(*bridge);
    // Not null only when the bridge really is an EmulatedBridge; null for a real bridge.
    setup.emulated = dynamic_cast<device::EmulatedBridge*>(setup.bridge.get());
    return std::make_unique<WorkerDeviceLink>(std::move(setup));
}

}  // namespace halvaro::app
