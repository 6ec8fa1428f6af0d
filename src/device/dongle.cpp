/*
 * Sorts packets read from the dongle into device traffic and events, turns a scan-result event
 * into address strings and an event into text, and builds the dongle's 64-byte command frames. A
 * command is sent through the shared bridge with a 1000 ms timeout and succeeds only when all 64
 * bytes went out.
 */
#include "device/dongle.h"

#include <fmt/format.h>

#include "device/shared_bridge.h"

namespace halvaro::device {

bool IsDeviceTraffic(ByteSpan p) {
    if (p.size() < 6) return false;
    // Under 6 bytes a packet is always an event; otherwise the traffic mark at [0] or "R"/"W" at
    // [5] makes it device traffic.
    return p[0] == kDeviceTrafficMark || p[5] == 'R' || p[5] == 'W';
}

std::vector<std::string> ScanResultAddresses(ByteSpan p) {
    std::vector<std::string> out;
    if (p.size() < 2) return out;
    // Byte 1 claims the count of six-byte addresses from offset 2; a claim of 3 in a 14-byte
    // packet yields two.
    const std::size_t claimed = p[1];
    for (std::size_t i = 0; i < claimed && i < kMaxScanAddresses && 2 + 6 * (i + 1) <= p.size();
         ++i) {
        const std::size_t at = 2 + 6 * i;
        out.push_back(fmt::format("{:02X}:{:02X}:{:02X}:{:02X}:{:02X}:{:02X}", p[at], p[at + 1],
                                  p[at + 2], p[at + 3], p[at + 4], p[at + 5]));
    }
    return out;
}

std::string EventText(ByteSpan p) {
    std::string text;
    // The text follows the code byte at [0] and ends at the first zero byte or the packet's end.
    for (std::size_t i = 1; i < p.size() && p[i] != 0; ++i) text.push_back(static_cast<char>(p[i]));
    return text;
}

std::array<std::uint8_t, 64> DongleCommandFrame(DongleCommand command, std::uint8_t row) {
    std::array<std::uint8_t, 64> f{};
    f[0] = 3;
    f[1] = command;
    f[2] = 0;
    // Only the open-channel command is a write, and only the link command carries the row at [4].
    f[3] = command == kDongleOpenChannel ? 'W' : 'R';
    if (command == kDongleLink) f[4] = row;
    return f;
}

bool SendDongleCommand(SharedBridge& bridge, DongleCommand command, std::uint8_t row) {
    const auto frame = DongleCommandFrame(command, row);
    return bridge.Write(frame, 1000) == frame.size();
}

bool TerminateLink(SharedBridge& bridge) {
    return SendDongleCommand(bridge, kDongleTerminate);
}

}  // namespace halvaro::device
