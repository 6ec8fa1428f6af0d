// The BLE dongle's side of the link: its 22-byte packets, its own commands
// and its events.
//
// Everything the dongle sends is a packet of 22 bytes. A packet whose byte 0
// is 0x80, or whose byte 5 is "R" or "W", is traffic from the linked
// device; any other packet is a dongle event whose code is byte 0.
//
// Device replies: byte 2 echoes the device command, byte 3 the sub-command,
// the payload starts at byte 4. A data page is 16 packets whose byte 4 is the
// sequence number 0 to 15 and whose bytes 5 to 20 carry 16 bytes.
//
// Dongle commands are 64-byte request frames: [3, command, 0, access, ...]
// with 1 scan, 2 link to scan row (byte 4), 3 terminate the link, 4 open the
// data channel ("W"), 5 carry a device command (byte 5 the device command,
// byte 6 the sub-command, parameters from byte 7).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "util/bytes.h"

namespace halvaro::device {

class SharedBridge;

inline constexpr std::size_t kDonglePacketSize = 22;
using DonglePacket = std::array<std::uint8_t, kDonglePacketSize>;

inline constexpr std::uint8_t kDeviceTrafficMark = 0x80;
inline constexpr std::size_t kPagePackets = 16;
inline constexpr std::size_t kPagePacketBytes = 16;
inline constexpr std::size_t kPagePacketSequence = 4;
inline constexpr std::size_t kPagePacketData = 5;

bool IsDeviceTraffic(ByteSpan packet);

enum DongleCommand : std::uint8_t {
    kDongleScan = 1,
    kDongleLink = 2,
    kDongleTerminate = 3,
    kDongleOpenChannel = 4,
    kDongleDeviceCommand = 5,
};

enum DongleEvent : std::uint8_t {
    kEventNone = 0,
    kEventScanResult = 1,  // byte 1 device count, then 6 address bytes per device
    kEventLinked = 2,
    kEventTerminated = 3,
    kEventDataWritten = 0x93,  // byte 1 count
    kEventText = 0xA0,         // zero-terminated text from byte 1
};

// A dongle event as the worker recorded it: the code and, for every code
// but 2 and 3, the packet (zero otherwise).
struct DongleEventRecord {
    std::int32_t code = 0;
    DonglePacket packet{};
};

// A scan result packet holds at most this many addresses.
inline constexpr std::size_t kMaxScanAddresses = 3;
// The addresses a scan result reports, "5C:00:11:22:33:44" each; a count
// beyond what the packet holds is cut to the addresses present.
std::vector<std::string> ScanResultAddresses(ByteSpan packet);
// The text of a text event.
std::string EventText(ByteSpan packet);

// The 64-byte frame of dongle commands 1 to 4 (own buffer, zero beyond the
// listed bytes).
std::array<std::uint8_t, 64> DongleCommandFrame(DongleCommand command, std::uint8_t row = 0);

// Sends a dongle command from any thread (write timeout 1000 ms); true when
// all 64 bytes went out.
bool SendDongleCommand(SharedBridge& bridge, DongleCommand command, std::uint8_t row = 0);

// Ends the dongle's link: [3, 3, 0, "R"], the rest zero. Sent when the
// program closes.
bool TerminateLink(SharedBridge& bridge);

}  // namespace halvaro::device
