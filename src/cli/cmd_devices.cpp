// halvaro-cli devices: the HID-to-UART bridges on this machine.
// halvaro-cli device-info [--emulate MODEL]: probe the monitor behind the
// first bridge and read its information. Reads only: nothing on the monitor
// changes.
#include <fmt/format.h>

#include <iostream>
#include <optional>

#include "cli/commands.h"
#include "cli/output.h"
#include "device/device_link.h"
#include "device/hid_uart_bridge.h"
#include "device/hotplug.h"
#include "device/make_bridge.h"

namespace halvaro::cli {

namespace {

using nlohmann::ordered_json;
using namespace halvaro::device;

// Exit status when no monitor could be reached.
constexpr int kExitNoDevice = 3;

// The JSON is built even for text output. With no bridge and text output, one line replaces it;
// with --json, an empty bridge array is printed. Both paths return 0, so finding no bridge is not
// a failure.
int RunDevices(bool asJson) {
    ordered_json out;
    out["bridges"] = ordered_json::array();
    const auto bridges = ListHidUartBridges(*SystemHidApi());
    for (std::size_t i = 0; i < bridges.size(); ++i) {
        const BridgeInfo& b = bridges[i];
        ordered_json j;
        j["index"] = i;
        j["path"] = b.path;
        j["description"] = b.description;
        // Four upper-case hex digits with leading zeros: 0x10C4 prints as "10C4", 0xA as "000A".
        j["vendorId"] = fmt::format("{:04X}", b.vendorId);
        j["productId"] = fmt::format("{:04X}", b.productId);
        j["manufacturer"] = b.manufacturer;
        j["serialNumber"] = b.serialNumber;
        out["bridges"].push_back(j);
    }
    // Reports only the kind of hotplug monitor this machine would use; the monitor made here is
    // not kept.
    out["hotplug"] = std::string(MakeHotplugMonitor()->kind());
    if (!asJson && bridges.empty()) {
        PrintLine(std::cout, "No HID-to-UART bridge found.");
        return 0;
    }
    PrintResult(std::cout, out, asJson);
    return 0;
}

// Every failure after the bridge is made exits with kExitNoDevice.
int Fail(const std::string& message) {
    PrintError(message);
    return kExitNoDevice;
}

// The steps run in a fixed order: make the bridge, open the first bridge under its lock, probe the
// route, read the information the way that route needs, decode it, then close.
int RunDeviceInfo(const std::optional<std::string>& emulate, bool virtualTime, bool asJson) {
    // The callback allows virtual time only together with --emulate, so the FakeClock only ever
    // drives an emulated line.
    std::shared_ptr<Clock> clock =
        virtualTime ? std::shared_ptr<Clock>(std::make_shared<FakeClock>()) : MakeSystemClock();
    auto made = MakeBridge(emulate, clock);
    if (!made) {
        PrintError(made.error().message);
        // A bridge that cannot be made counts as bad input, not as a missing device.
        return kExitBadInput;
    }
    SharedBridge bridge(std::move(*made), clock);
    DeviceLinkState state;
    DeviceLink link(bridge, state);

    BridgeInfo found;
    // Counting and opening happen in one locked step, so nothing else can use the bridge in
    // between. found is set only when at least one bridge was counted; otherwise the lambda
    // returns kBridgeNotFound and found.path stays empty.
    const int opened = *bridge.WithLock([&](Bridge& b) {
        std::uint32_t count = 0;
        if (b.CountBridges(count) != kBridgeOk || count == 0) return int{kBridgeNotFound};
        found = b.LastEnumeration().front();
        return b.Open(0);
    });
    // Both conditions are needed: if Open itself returns kBridgeNotFound, found.path is already
    // set and the open-failure message below names that path.
    if (opened == kBridgeNotFound && found.path.empty())
        return Fail("No HID-to-UART bridge found.");
    if (opened != kBridgeOk)
        return Fail("Cannot open the bridge at " + found.path +
                    " (is the udev rule installed? see README.md).");

    const ProbeResult route = link.Probe();
    if (route == ProbeResult::Failed)
        return Fail("Nothing answers behind the bridge at " + found.path +
                    ": is the monitor on and connected?");
    std::optional<int> dongleCount;
    // The dongle route needs connect, read information and read record counts in that order; each
    // step that fails stops the command with its own message.
    if (route == ProbeResult::Dongle) {
        if (!link.ConnectDongle())
            return Fail("The BLE dongle at " + found.path + " found no monitor to link to.");
        if (!link.ReadDongleInformation())
            return Fail("The monitor behind the BLE dongle does not answer.");
        dongleCount = link.ReadDongleRecordCounts();
        if (!dongleCount)
            return Fail("The monitor behind the BLE dongle did not tell its records.");
    } else if (!link.ReadInformation()) {
        return Fail("The monitor's information could not be read (no answer, or a damaged reply).");
    }

    // Decoded only after the reads above, from the block and model code that the link stored in
    // state.
    const DeviceInfo info = DecodeDeviceInfo(state.DeviceInfoBlock(), state.ModelCode.load());
    const bool direct = route == ProbeResult::Direct;
    ordered_json out;
    out["bridge"] = found.path;
    out["model"] = info.model;
    out["route"] = direct ? "direct" : "BLE dongle";
    out["identifier"] = info.identifierText();
    out["firmwareVersion"] = info.firmwareText();
    out["records"] = info.recordCount;
    out["totalSize"] = info.totalBytes;
    ordered_json limits;
    // Only the direct route fills the limits and sensitivity, so the dongle route gives null
    // rather than values that were never read.
    if (direct) {
        limits["tachycardia"] = info.tachycardia;
        limits["bradycardia"] = info.bradycardia;
        limits["pause"] = info.pause;
        out["limits"] = limits;
        out["sensitivity"] = std::string(SensitivityName(info.sensitivity));
    } else {  // the dongle route does not carry them
        out["limits"] = nullptr;
        out["sensitivity"] = nullptr;
    }
    out["keyBeep"] = info.keyBeep != 0 ? "on" : "off";
    out["heartBeatBeep"] = info.heartBeatBeep != 0 ? "on" : "off";
    // A monitor that gives no time format prints null; any nonzero value means the 12-hour format.
    if (info.timeFormat)
        out["timeFormat"] = *info.timeFormat != 0 ? "12-hour" : "24-hour";
    else
        out["timeFormat"] = nullptr;
    if (direct)
        out["dcOffset"] = info.dcOffset;
    else
        out["dcOffset"] = nullptr;
    if (emulate) out["emulated"] = true;
    // Closed under the lock before the output is printed.
    bridge.WithLock([](Bridge& b) { b.Close(); });
    PrintResult(std::cout, out, asJson);
    return 0;
}

}  // namespace

void RegisterDevicesCommand(CLI::App& app, int& exitCode) {
    auto* list =
        app.add_subcommand("devices", "List the HID-to-UART bridges (vendor 10C4, product EA80).");
    auto listJson = std::make_shared<bool>(false);
    list->add_flag("--json", *listJson, "print JSON");
    // The flag lives in a shared bool that the callback copies, so it outlives this function.
    list->callback([=, &exitCode] { exitCode = RunDevices(*listJson); });

    auto* info = app.add_subcommand(
        "device-info",
        "Probe the monitor behind the first bridge and show its information (reads only).");
    auto emulate = std::make_shared<std::string>();
    auto virtualTime = std::make_shared<bool>(false);
    auto infoJson = std::make_shared<bool>(false);
    info->add_option("--emulate", *emulate,
                     "an emulated monitor instead: BPM-01, BPM-02, ECG-01, ECG-02, or BLE:BPM-01, "
                     "BLE:BPM-02, BLE:ECG-02 behind the BLE dongle");
    info->add_flag("--virtual-time", *virtualTime,
                   "with --emulate: run the emulated line on virtual time (no waiting)");
    info->add_flag("--json", *infoJson, "print JSON");
    info->callback([=, &exitCode] {
        // Checked in the callback because it depends on two options; it gives the same exit status
        // as other bad input.
        if (*virtualTime && emulate->empty()) {
            std::cerr << "--virtual-time needs --emulate.\n";
            exitCode = kExitBadInput;
            return;
        }
        exitCode =
            RunDeviceInfo(emulate->empty() ? std::nullopt : std::optional<std::string>(*emulate),
                          *virtualTime, *infoJson);
    });
}

}  // namespace halvaro::cli
