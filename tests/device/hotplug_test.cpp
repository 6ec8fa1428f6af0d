// Which hidraw events reach the device-change handler.
#include <gtest/gtest.h>

#include "device/hotplug.h"

namespace halvaro::device {
namespace {

TEST(Hotplug, HidIdsNameVendorAndProduct) {
    EXPECT_EQ(ParseHidId("0003:000010C4:0000EA80"),
              (std::pair<std::uint16_t, std::uint16_t>{0x10C4, 0xEA80}));
    EXPECT_EQ(ParseHidId("0003:0000046D:0000C52B"),
              (std::pair<std::uint16_t, std::uint16_t>{0x046D, 0xC52B}));
    for (const char* bad :
         {"", "0003", "0003:10C4", "0003:XYZ:EA80", "0003:000110C4:0000EA80", "0003:10C4:"})
        EXPECT_FALSE(ParseHidId(bad)) << bad;
}

TEST(Hotplug, OnlyBridgeNodesAreReported) {
    BridgeNodeTracker t;
    t.Seed("/sys/hidraw0", false);  // a keyboard
    t.Seed("/sys/hidraw1", true);   // a bridge already present
    EXPECT_EQ(t.OnEvent("add", "/sys/hidraw2", false), std::nullopt) << "a mouse arrives";
    EXPECT_EQ(t.OnEvent("remove", "/sys/hidraw2", false), std::nullopt) << "and leaves";
    EXPECT_EQ(t.OnEvent("remove", "/sys/hidraw0", false), std::nullopt);
    EXPECT_EQ(t.OnEvent("remove", "/sys/hidraw1", false), DeviceChange::Removal);
    EXPECT_EQ(t.OnEvent("add", "/sys/hidraw3", true), DeviceChange::Arrival);
    EXPECT_EQ(t.OnEvent("change", "/sys/hidraw3", true), std::nullopt);
    EXPECT_EQ(t.OnEvent("remove", "/sys/hidraw3", false), DeviceChange::Removal);
    EXPECT_EQ(t.bridgeCount(), 0u);
}

TEST(Hotplug, PollingComparesEnumerations) {
    std::vector<std::string> present = {"/dev/hidraw1"};
    auto monitor = MakePollingHotplugMonitor([&] { return present; });
    EXPECT_EQ(monitor->fd(), -1);
    EXPECT_TRUE(monitor->ReadEvents().empty());
    present.push_back("/dev/hidraw4");
    EXPECT_EQ(monitor->ReadEvents(), std::vector<DeviceChange>{DeviceChange::Arrival});
    // One left and another came (a quick replug under a new node): the
    // removal comes first, so the handler closes the dead handle and then
    // opens the bridge that is there. The other order would leave the
    // arrival nothing to do (a handle is still held) and the removal would
    // end the link with a bridge plugged in.
    present = {"/dev/hidraw5"};
    EXPECT_EQ(monitor->ReadEvents(),
              (std::vector<DeviceChange>{DeviceChange::Removal, DeviceChange::Arrival}));
    present.clear();
    EXPECT_EQ(monitor->WaitEvents(std::chrono::milliseconds(0)),
              std::vector<DeviceChange>{DeviceChange::Removal});
}

TEST(Hotplug, TheMonitorOfThisMachineStartsWithoutEvents) {
    auto monitor = MakeHotplugMonitor([] { return std::vector<std::string>{}; });
    ASSERT_TRUE(monitor);
    EXPECT_TRUE(monitor->kind() == "udev" ? monitor->fd() >= 0 : monitor->fd() == -1);
    EXPECT_TRUE(monitor->ReadEvents().empty());
}

}  // namespace
}  // namespace halvaro::device
