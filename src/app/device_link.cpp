#include "app/device_link.h"

namespace halvaro::app {

namespace {

// The link while the program has no device worker: nothing is ever linked,
// and a posted command fails at once, as it does while no device is
// attached.
class WorkerlessLink final : public DeviceLink {
public:
    explicit WorkerlessLink(std::optional<std::string> emulatedModel)
        : emulatedModel_(std::move(emulatedModel)) {}

    void PrepareStart() override {}
    void StartWorker() override {}
    void SetWorkerPollInterval(int) override {}

    bool UsbLinked() const override { return false; }
    bool BleLinked() const override { return false; }
    bool BleMode() const override { return false; }
    int ModelCode() const override { return -1; }

    void ClearDeviceInfo() override {}
    bool PostDeviceCommand(std::uint8_t code, const std::function<void()>&) override {
        mailbox_ = code;
        result_ = kResultFailed;
        return true;
    }
    std::uint8_t CommandResult() const override { return result_; }
    void ClearCommandMailbox() override { mailbox_ = 0; }

    void ShutDown() override {}

    std::string EmulatedModel() const override { return emulatedModel_.value_or(std::string()); }
    std::string UnavailableReason() const override {
        return emulatedModel_ ? "The monitor emulator is not available in this build." : "";
    }

private:
    std::optional<std::string> emulatedModel_;
    std::uint8_t mailbox_ = 0;
    std::uint8_t result_ = 0;
};

}  // namespace

std::uint8_t WaitForCommandResult(const DeviceLink& link, const std::function<bool()>& pumpOnce,
                                  int maxPasses) {
    for (int pass = 0; pass < maxPasses && link.CommandResult() == kResultWaiting; ++pass)
        if (!pumpOnce()) break;
    return link.CommandResult();
}

std::unique_ptr<DeviceLink> MakeDeviceLink(const std::optional<std::string>& emulatedModel) {
    return std::make_unique<WorkerlessLink>(emulatedModel);
}

}  // namespace halvaro::app
