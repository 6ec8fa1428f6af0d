// Choosing the bridge at start: the real HID-to-UART bridge, or an emulated
// monitor for the demo mode ("--emulate MODEL").
//
// MODEL is one of "BPM-01", "BPM-02", "ECG-01", "ECG-02" for a monitor on
// the direct route, or "BLE:" followed by "BPM-01", "BPM-02" or "ECG-02"
// for one behind the BLE dongle ("ECG-01" has no radio). Letters may be
// given in either case.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "device/bridge.h"
#include "device/clock.h"
#include "util/result.h"

namespace halvaro::device {

struct EmulateTarget {
    std::string model;  // upper case
    bool viaDongle = false;
};
Result<EmulateTarget> ParseEmulateModel(std::string_view text);

// A HidUartBridge without a model, an EmulatedBridge with one.
Result<std::unique_ptr<Bridge>> MakeBridge(std::optional<std::string> emulateModel,
                                           std::shared_ptr<Clock> clock = MakeSystemClock());

}  // namespace halvaro::device
