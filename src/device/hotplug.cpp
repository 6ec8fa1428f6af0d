/*
 * Reports bridge arrivals and removals as DeviceChange values, from udev when it can be set up and
 * otherwise by comparing repeated enumerations. The udev monitor watches hidraw events and seeds a
 * BridgeNodeTracker with the bridges already present. It decides at "add" time whether a node is a
 * bridge, by the HID_ID of its hid parent. The polling monitor keeps the last set of bridge paths
 * and turns each difference into at most one removal and one arrival. Callers either use
 * WaitEvents, or poll fd() and call ReadEvents when it is readable; fd() is -1 when polling.
 */
#include "device/hotplug.h"

#include <libudev.h>
#include <poll.h>

#include <charconv>
#include <thread>

#include "device/cp2110_reports.h"
#include "device/hid_uart_bridge.h"

namespace halvaro::device {

// Splits at the first two colons and reads the last two fields as hexadecimal, so
// "0003:00001234:00005678" gives (0x1234, 0x5678). The bus field is not checked. A missing colon,
// an empty or non-hex field, or an id above 0xFFFF yields nullopt.
std::optional<std::pair<std::uint16_t, std::uint16_t>> ParseHidId(std::string_view id) {
    // bus:vendor:product, hexadecimal, the ids 8 digits wide
    const auto first = id.find(':');
    // With no first colon, this search also starts at npos and fails, so both cases end at the
    // check below.
    const auto second = id.find(':', first == std::string_view::npos ? first : first + 1);
    if (first == std::string_view::npos || second == std::string_view::npos) return std::nullopt;
    const auto hex = [](std::string_view s) -> std::optional<std::uint32_t> {
        std::uint32_t v = 0;
        if (s.empty()) return std::nullopt;
        const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 16);
        if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
        return v;
    };
    const auto vendor = hex(id.substr(first + 1, second - first - 1));
    const auto product = hex(id.substr(second + 1));
    if (!vendor || !product || *vendor > 0xFFFF || *product > 0xFFFF) return std::nullopt;
    return std::pair{static_cast<std::uint16_t>(*vendor), static_cast<std::uint16_t>(*product)};
}

// Only bridges are recorded, because remove events for unrecorded nodes are ignored.
void BridgeNodeTracker::Seed(const std::string& node, bool isBridge) {
    if (isBridge) bridges_.insert(node);
}

std::optional<DeviceChange> BridgeNodeTracker::OnEvent(std::string_view action,
                                                       const std::string& node, bool isBridge) {
    // A repeated add of a known bridge is reported as an arrival again, while the set keeps one
    // entry. Actions other than add and remove yield nothing.
    if (action == "add") {
        if (!isBridge) return std::nullopt;
        bridges_.insert(node);
        return DeviceChange::Arrival;
    }
    if (action == "remove") {
        // The node's parents are gone by now: what it was is remembered.
        if (bridges_.erase(node) == 0) return std::nullopt;
        return DeviceChange::Removal;
    }
    return std::nullopt;
}

// Yields at most one Removal and one Arrival, in that order, however many paths changed. Before
// {a, b} and after {b, c} gives [Removal, Arrival]; equal sets give nothing.
std::vector<DeviceChange> EnumerationChanges(const std::set<std::string>& before,
                                             const std::set<std::string>& after) {
    std::vector<DeviceChange> out;
    for (const auto& p : before)
        if (!after.count(p)) {
            out.push_back(DeviceChange::Removal);
            break;
        }
    for (const auto& p : after)
        if (!before.count(p)) {
            out.push_back(DeviceChange::Arrival);
            break;
        }
    return out;
}

namespace {

bool IsBridgeNode(udev_device* hidraw) {
    udev_device* hid = udev_device_get_parent_with_subsystem_devtype(hidraw, "hid", nullptr);
    if (hid == nullptr) return false;
    const char* id = udev_device_get_property_value(hid, "HID_ID");
    const auto ids = id != nullptr ? ParseHidId(id) : std::nullopt;
    return ids && ids->first == cp2110::kVendorId && ids->second == cp2110::kProductId;
}

class UdevHotplugMonitor final : public HotplugMonitor {
public:
    // Each failure releases what was already created and returns nullptr, which makes
    // MakeHotplugMonitor fall back to polling.
    static std::unique_ptr<UdevHotplugMonitor> Create() {
        udev* u = udev_new();
        if (u == nullptr) return nullptr;
        udev_monitor* m = udev_monitor_new_from_netlink(u, "udev");
        if (m == nullptr ||
            udev_monitor_filter_add_match_subsystem_devtype(m, "hidraw", nullptr) < 0 ||
            udev_monitor_enable_receiving(m) < 0 || udev_monitor_get_fd(m) < 0) {
            if (m != nullptr) udev_monitor_unref(m);
            udev_unref(u);
            return nullptr;
        }
        return std::unique_ptr<UdevHotplugMonitor>(new UdevHotplugMonitor(u, m));
    }
    ~UdevHotplugMonitor() override {
        udev_monitor_unref(monitor_);
        udev_unref(udev_);
    }
    UdevHotplugMonitor(const UdevHotplugMonitor&) = delete;
    UdevHotplugMonitor& operator=(const UdevHotplugMonitor&) = delete;

    int fd() const override { return udev_monitor_get_fd(monitor_); }
    std::string_view kind() const override { return "udev"; }

    std::vector<DeviceChange> ReadEvents() override {
        std::vector<DeviceChange> out;
        // The socket is non-blocking: receive until it is empty (bounded).
        for (int i = 0; i < 256; ++i) {
            udev_device* d = udev_monitor_receive_device(monitor_);
            if (d == nullptr) break;
            const char* action = udev_device_get_action(d);
            const char* path = udev_device_get_syspath(d);
            if (action != nullptr && path != nullptr) {
                // Only add events are checked for being a bridge; for removals, the tracker's
                // record decides.
                const bool bridge = std::string_view(action) == "add" && IsBridgeNode(d);
                if (const auto e = tracker_.OnEvent(action, path, bridge)) out.push_back(*e);
            }
            udev_device_unref(d);
        }
        return out;
    }

    std::vector<DeviceChange> WaitEvents(std::chrono::milliseconds timeout) override {
        pollfd p{fd(), POLLIN, 0};
        // A timeout or a poll error returns nothing. A wakeup caused only by non-bridge events
        // also gives an empty list.
        if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return {};
        return ReadEvents();
    }

private:
    // Seeding before any event is read means a bridge plugged in before the monitor existed still
    // produces a Removal when it is unplugged.
    UdevHotplugMonitor(udev* u, udev_monitor* m) : udev_(u), monitor_(m) { SeedPresent(); }

    void SeedPresent() {
        udev_enumerate* e = udev_enumerate_new(udev_);
        if (e == nullptr) return;
        udev_enumerate_add_match_subsystem(e, "hidraw");
        udev_enumerate_scan_devices(e);
        for (udev_list_entry* l = udev_enumerate_get_list_entry(e); l != nullptr;
             l = udev_list_entry_get_next(l)) {
            const char* path = udev_list_entry_get_name(l);
            udev_device* d = udev_device_new_from_syspath(udev_, path);
            if (d == nullptr) continue;
            tracker_.Seed(path, IsBridgeNode(d));
            udev_device_unref(d);
        }
        udev_enumerate_unref(e);
    }

    udev* udev_;
    udev_monitor* monitor_;
    BridgeNodeTracker tracker_;
};

class PollingHotplugMonitor final : public HotplugMonitor {
public:
    explicit PollingHotplugMonitor(BridgeLister lister) : lister_(std::move(lister)) {
        // The baseline is taken at construction, so bridges already present produce no Arrival.
        last_ = Current();
    }

    int fd() const override { return -1; }
    std::string_view kind() const override { return "polling"; }

    std::vector<DeviceChange> ReadEvents() override {
        std::set<std::string> now = Current();
        auto changes = EnumerationChanges(last_, now);
        last_ = std::move(now);
        return changes;
    }

    // Checks at least once, even with a zero timeout. It then re-enumerates every 500 ms, or
    // sooner if the deadline is nearer, until something changes.
    std::vector<DeviceChange> WaitEvents(std::chrono::milliseconds timeout) override {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            auto changes = ReadEvents();
            if (!changes.empty() || std::chrono::steady_clock::now() >= deadline) return changes;
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
                std::chrono::milliseconds(500), deadline - std::chrono::steady_clock::now()));
        }
    }

private:
    std::set<std::string> Current() {
        const auto paths = lister_();
        return {paths.begin(), paths.end()};
    }

    BridgeLister lister_;
    std::set<std::string> last_;
};

BridgeLister DefaultLister() {
    return [] {
        std::vector<std::string> paths;
        for (const auto& b : ListHidUartBridges(*SystemHidApi())) paths.push_back(b.path);
        return paths;
    };
}

}  // namespace

std::unique_ptr<HotplugMonitor> MakePollingHotplugMonitor(BridgeLister lister) {
    // An empty lister is replaced by one that enumerates through SystemHidApi.
    return std::make_unique<PollingHotplugMonitor>(lister ? std::move(lister) : DefaultLister());
}

std::unique_ptr<HotplugMonitor> MakeHotplugMonitor(BridgeLister lister) {
    // The lister is used only when udev cannot be set up.
    if (auto udev = UdevHotplugMonitor::Create()) return udev;
    return MakePollingHotplugMonitor(std::move(lister));
}

}  // namespace halvaro::device
