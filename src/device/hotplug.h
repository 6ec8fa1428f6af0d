// Arrival and removal of bridges, for the main window's device-change
// handler (DeviceLinkState::OnDeviceChange).
//
// The udev monitor listens to the hidraw subsystem after udev has applied
// its rules (so the node's permissions are in place) and reports only the
// nodes of HID-to-UART bridges: an arrival when a bridge's node appears, a
// removal when a node seen as a bridge goes away. Unplugging a mouse does
// not drop the monitor's link. It exposes a file descriptor that a window
// can watch; ReadEvents() then collects what happened without blocking.
//
// Where udev cannot be used (no udev daemon, a container), the polling
// monitor compares successive enumerations instead: Poll() on a timer.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "device/link_state.h"

namespace halvaro::device {

class HotplugMonitor {
public:
    virtual ~HotplugMonitor() = default;
    // A descriptor that becomes readable when events wait; -1 when the
    // monitor must be polled.
    virtual int fd() const = 0;
    // What happened since the last call; never blocks.
    virtual std::vector<DeviceChange> ReadEvents() = 0;
    // Blocks up to `timeout` for the first events (a fallback for programs
    // without an event loop).
    virtual std::vector<DeviceChange> WaitEvents(std::chrono::milliseconds timeout) = 0;
    virtual std::string_view kind() const = 0;  // "udev" or "polling"
};

// Which bridges are present: the paths of the enumeration.
using BridgeLister = std::function<std::vector<std::string>()>;

// udev when it works, else polling `lister` (the bridges hidapi sees, by
// default).
std::unique_ptr<HotplugMonitor> MakeHotplugMonitor(BridgeLister lister = {});
std::unique_ptr<HotplugMonitor> MakePollingHotplugMonitor(BridgeLister lister);

// "0003:000010C4:0000EA80" (the HID_ID of a hid device): vendor and product.
std::optional<std::pair<std::uint16_t, std::uint16_t>> ParseHidId(std::string_view hidId);

// Decides which hidraw events concern a bridge. Nodes are named by their
// system path.
class BridgeNodeTracker {
public:
    // A node present at start.
    void Seed(const std::string& node, bool isBridge);
    // An "add" or "remove" of a node; the event to report, if any.
    std::optional<DeviceChange> OnEvent(std::string_view action, const std::string& node,
                                        bool isBridge);
    std::size_t bridgeCount() const { return bridges_.size(); }

private:
    std::set<std::string> bridges_;
};

// The change between two enumerations: a removal for vanished paths, then an
// arrival for new ones (a replug seen in one poll must close the old handle
// before the new bridge can be opened).
std::vector<DeviceChange> EnumerationChanges(const std::set<std::string>& before,
                                             const std::set<std::string>& after);

}  // namespace halvaro::device
