/*
 * Turns the optional emulation text into the program's bridge. Without text, MakeBridge builds a
 * HidUartBridge over the system HID API. With text, ParseEmulateModel upper-cases it, strips an
 * optional "BLE:" prefix and checks the model. MakeBridge then copies the model and route into
 * emulator options for an EmulatedBridge. Both kinds of bridge get the same clock.
 */
#include "device/make_bridge.h"

#include <algorithm>

#include "device/emulated_bridge.h"
#include "device/hid_uart_bridge.h"

namespace halvaro::device {

Result<EmulateTarget> ParseEmulateModel(std::string_view text) {
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) {
        // Only ASCII a to z are raised, so "ble:ecg-02" becomes "BLE:ECG-02"; every other byte
        // passes unchanged.
        return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    });
    EmulateTarget t;
    std::string_view rest = upper;
    if (rest.rfind("BLE:", 0) == 0) {
        t.viaDongle = true;
        rest.remove_prefix(4);
    }
    t.model = std::string(rest);
    // "ECG-01" is accepted only without the prefix, so "BLE:ECG-01" fails like an unknown model.
    const bool known = t.model == "BPM-01" || t.model == "BPM-02" || t.model == "ECG-02" ||
                       (t.model == "ECG-01" && !t.viaDongle);
    if (!known)
        return MakeError(ErrorCode::InvalidArgument,
                         "Unknown monitor \"" + std::string(text) +
                             "\": use BPM-01, BPM-02, ECG-01 or ECG-02, or BLE: followed by "
                             "BPM-01, BPM-02 or ECG-02.");
    return t;
}

Result<std::unique_ptr<Bridge>> MakeBridge(std::optional<std::string> emulateModel,
                                           std::shared_ptr<Clock> clock) {
    if (!emulateModel)
        return std::unique_ptr<Bridge>(std::make_unique<HidUartBridge>(SystemHidApi(), clock));
    auto target = ParseEmulateModel(*emulateModel);
    // A bad model returns the parse error, and no bridge is built.
    if (!target) return target.error();
    emulator::EmulatorOptions options;
    options.model = target->model;
    options.viaDongle = target->viaDongle;
    return std::unique_ptr<Bridge>(std::make_unique<EmulatedBridge>(options, clock));
}

}  // namespace halvaro::device
