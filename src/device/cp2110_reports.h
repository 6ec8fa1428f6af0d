// The HID reports of a CP2110-class HID-to-UART bridge chip.
//
// UART data travels in interrupt reports whose report ID is the number of
// payload bytes (1 to 63): [n, byte 1, ..., byte n]. The chip is configured
// with feature reports:
//
//   0x41 get/set  [0x41, enable]: UART enable (0 off, 1 on)
//   0x42 get      [0x42, tx hi, tx lo, rx hi, rx lo, errors, break]: FIFO
//                 counts and line status
//   0x43 set      [0x43, what]: purge FIFOs (1 transmit, 2 receive, 3 both)
//   0x46 get      [0x46, part number, version]: version information
//   0x50 get/set  [0x50, baud (4, big-endian), parity, flow control, data
//                 bits, stop bits]: UART configuration
//
// Parity 0 none, 1 odd, 2 even, 3 mark, 4 space; flow control 0 none,
// 1 hardware; data bits 0..3 for 5..8 bits; stop bits 0 short, 1 long.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "device/bridge.h"
#include "util/bytes.h"

namespace halvaro::device::cp2110 {

inline constexpr std::uint16_t kVendorId = 0x10C4;
inline constexpr std::uint16_t kProductId = 0xEA80;

inline constexpr std::uint8_t kReportUartEnable = 0x41;
inline constexpr std::uint8_t kReportUartStatus = 0x42;
inline constexpr std::uint8_t kReportPurgeFifos = 0x43;
inline constexpr std::uint8_t kReportVersion = 0x46;
inline constexpr std::uint8_t kReportUartConfig = 0x50;

inline constexpr std::uint8_t kPurgeTransmit = 0x01;
inline constexpr std::uint8_t kPurgeReceive = 0x02;

inline constexpr std::size_t kMaxDataPayload = 63;
inline constexpr std::size_t kMaxReportSize = 64;  // report ID and 63 bytes

inline constexpr std::uint32_t kMinBaud = 300;
inline constexpr std::uint32_t kMaxBaud = 1000000;

// The payload of an input report, or nullopt when the report is not a data
// report or claims more bytes than it carries.
std::optional<ByteSpan> DataPayload(ByteSpan report);
// Writes [n, payload] into `report` (at least n + 1 bytes); n = payload size,
// 1 to 63. Returns the report length.
std::size_t BuildDataReport(ByteSpan payload, MutableByteSpan report);

std::array<std::uint8_t, 2> UartEnableReport(bool enable);
std::array<std::uint8_t, 2> PurgeReport(bool transmit, bool receive);
// Nullopt when a field is outside the chip's codes.
std::optional<std::array<std::uint8_t, 9>> UartConfigReport(const UartConfig& config);
std::optional<UartConfig> ParseUartConfigReport(ByteSpan report);

struct VersionInfo {
    std::uint8_t partNumber = 0;
    std::uint8_t version = 0;
};
std::optional<VersionInfo> ParseVersionReport(ByteSpan report);

struct UartStatus {
    std::uint16_t transmitFifo = 0;
    std::uint16_t receiveFifo = 0;
    std::uint8_t errors = 0;
    std::uint8_t breakStatus = 0;
};
std::optional<UartStatus> ParseUartStatusReport(ByteSpan report);

}  // namespace halvaro::device::cp2110
