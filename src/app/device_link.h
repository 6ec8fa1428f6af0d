// What the desktop program needs of the device link: the link flags that the
// status poll shows, the single-slot command hand-over to the worker, and an
// orderly stop. The main window receives one `DeviceLink` and never touches
// the bridge or the worker otherwise.
//
// `MakeDeviceLink` gives the device worker over the real bridge, or over an
// emulated monitor in demo mode (worker_device_link.h). When the demo cannot
// run (an unknown model), it gives a link without a worker instead: nothing
// is ever linked, every posted command fails at once, and
// `UnavailableReason` says why.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "device/device_info.h"

namespace halvaro::device {
class DeviceLinkState;
class SharedBridge;
}  // namespace halvaro::device

namespace halvaro::app {

// Mailbox command codes used by the main window.
inline constexpr std::uint8_t kCommandInformationRead = 0x20;
inline constexpr std::uint8_t kCommandRecordCounts = 0x26;

// `CommandResult` values.
inline constexpr std::uint8_t kResultDone = 1;
inline constexpr std::uint8_t kResultFailed = 2;
inline constexpr std::uint8_t kResultCancelled = 3;
inline constexpr std::uint8_t kResultDownloadRunning = 5;
inline constexpr std::uint8_t kResultWaiting = 56;

// Model codes reported after an information read.
inline constexpr int kModelBpm01 = 0, kModelBpm02 = 1, kModelEcg01 = 2, kModelEcg02 = 3;

class DeviceLink {
public:
    virtual ~DeviceLink() = default;

    // Start-up: the first device-change values (code 150, a rescan and an
    // information request pending), then the worker, then its poll pause.
    virtual void PrepareStart() = 0;
    virtual void StartWorker() = 0;
    virtual void SetWorkerPollInterval(int milliseconds) = 0;

    virtual bool UsbLinked() const = 0;
    virtual bool BleLinked() const = 0;
    virtual bool BleMode() const = 0;
    virtual int ModelCode() const = 0;

    // Clears the 256-byte device information block.
    virtual void ClearDeviceInfo() = 0;
    // The block as values, when it holds a valid information read.
    virtual std::optional<device::DeviceInfo> DeviceInformation() const { return std::nullopt; }
    // Stores `code` in the mailbox once it is free and sets the result to
    // 56, calling `pumpEvents` while it waits for the slot; false when the
    // slot stayed busy.
    virtual bool PostDeviceCommand(std::uint8_t code, const std::function<void()>& pumpEvents) = 0;
    virtual std::uint8_t CommandResult() const = 0;
    // Drops a command nobody waits for any more.
    virtual void ClearCommandMailbox() = 0;
    // The state the worker shares with the device windows (download and
    // settings); none when no worker runs.
    virtual device::DeviceLinkState* SharedState() { return nullptr; }
    // The bridge the BLE link window sends the dongle commands through;
    // none when no worker runs.
    virtual device::SharedBridge* DongleBridge() { return nullptr; }

    // Sends the dongle's terminate command, asks the worker to stop and waits
    // for it for a short, bounded time.
    virtual void ShutDown() = 0;

    // Demo mode: the emulated model as the caption names it ("ECG-02", "ECG-02
    // behind the BLE dongle", or the text given when it is not a model);
    // empty for a real bridge.
    virtual std::string EmulatedModel() const = 0;
    // Why the link cannot work in this build; empty when it can.
    virtual std::string UnavailableReason() const = 0;
};

// Waits while the result is 56: calls `pumpOnce` (which processes window
// events and pauses about a millisecond) up to `maxPasses` times. `pumpOnce`
// returns false to give up at once (the window is closing). Returns the last
// result seen.
std::uint8_t WaitForCommandResult(const DeviceLink& link, const std::function<bool()>& pumpOnce,
                                  int maxPasses = 10000);

// The link for this run: the real bridge, or the emulator of `emulatedModel`.
std::unique_ptr<DeviceLink> MakeDeviceLink(const std::optional<std::string>& emulatedModel);

}  // namespace halvaro::app
