// The USB HID-to-UART bridge as the device link sees it.
//
// A Bridge offers the bridge chip's operations (enumerate, open, close, part
// number, UART configuration, timeouts, flush, write, read), each returning
// a status code, 0 meaning success. On top of them it runs the link's three
// procedures, which keep the status of the last open, close or
// configuration call:
//
//   Configure(speed)  part number; UART at 115200 x speed code, 8 data bits,
//                     no parity, 1 stop bit, no flow control; read back (any
//                     difference is status 4); timeouts 1000/1000 ms. Runs
//                     only while the kept status is 0; the first failing step
//                     sets the kept status and closes the handle.
//   Write(data, ms)   flush both FIFOs, timeouts (read 0, write ms), one
//                     write; the bytes written, 0 on failure.
//   Read(buf, ms)     timeouts (read ms, write 0), then reads into the rest of
//                     the buffer until it is full, a call fails or a call
//                     returns nothing; the bytes received.
//
// While the kept status is 2 (no handle) Write and Read do nothing and
// report 0 bytes. A Bridge is not thread-safe: SharedBridge serialises the
// worker's and the windows' calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "util/bytes.h"

namespace halvaro::device {

// Status codes of the bridge operations.
enum BridgeStatus : int {
    kBridgeOk = 0,
    kBridgeNotFound = 1,        // no bridge with that index, or it is gone
    kBridgeNotOpen = 2,         // no handle: never opened, closed, or failed
    kBridgeIoError = 3,         // a transfer with the chip failed
    kBridgeConfigMismatch = 4,  // the UART configuration read back differs
    kBridgeInvalidParameter = 5,
    kBridgeTimeout = 6,  // fewer bytes than asked for within the timeout
};

// Line speed codes: baud = 115200 x code. 2 is the normal speed, 8 the
// download speed of the direct route.
inline constexpr int kNormalSpeedCode = 2;
inline constexpr int kDownloadSpeedCode = 8;
inline constexpr std::uint32_t BaudOfSpeedCode(int code) {
    return 115200u * static_cast<std::uint32_t>(code);
}

// The UART settings in the chip's codes.
struct UartConfig {
    std::uint32_t baud = 0;
    std::uint8_t dataBits = 3;     // 0..3: 5..8 bits
    std::uint8_t parity = 0;       // 0 none, 1 odd, 2 even, 3 mark, 4 space
    std::uint8_t stopBits = 0;     // 0 one, 1 one and a half or two
    std::uint8_t flowControl = 0;  // 0 none, 1 RTS/CTS
    bool operator==(const UartConfig&) const = default;
};
UartConfig LinkUartConfig(int speedCode);  // 8N1, no flow control

// One bridge as enumeration finds it, copied out of the platform's records.
struct BridgeInfo {
    std::string path;  // platform path ("/dev/hidraw3"), or the emulator's name
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::string description;  // the descriptive string
    std::string serialNumber;
    std::string manufacturer;
};

class Bridge {
public:
    virtual ~Bridge() = default;

    // --- The chip's operations -----------------------------------------
    // Enumerates anew; indexes below refer to the last enumeration.
    virtual int CountBridges(std::uint32_t& count) = 0;
    virtual int DescriptiveString(std::uint32_t index, std::string& text) = 0;
    virtual std::vector<BridgeInfo> LastEnumeration() const = 0;
    // 0 while a handle is held and usable, non-zero otherwise.
    virtual int IsOpened() = 0;
    virtual int OpenIndex(std::uint32_t index) = 0;
    virtual int CloseHandle() = 0;
    virtual int PartNumber(std::uint8_t& part, std::uint8_t& version) = 0;
    virtual int SetUartConfig(const UartConfig& config) = 0;
    virtual int GetUartConfig(UartConfig& config) = 0;
    virtual int SetTimeouts(std::uint32_t readMs, std::uint32_t writeMs) = 0;
    virtual int FlushBuffers(bool transmit, bool receive) = 0;
    virtual int WriteRaw(ByteSpan data, std::uint32_t& written) = 0;
    virtual int ReadRaw(MutableByteSpan buffer, std::uint32_t& received) = 0;

    // --- The link's procedures -------------------------------------------
    int Open(std::uint32_t index);
    int Close();
    int Configure(int speedCode);
    std::size_t Write(ByteSpan data, std::uint32_t writeTimeoutMs);
    std::size_t Read(MutableByteSpan buffer, std::uint32_t readTimeoutMs);

    // The status kept from the last open, close or configuration call.
    int status() const { return status_; }
    // The speed code of the last successful Configure, 0 when none holds.
    int speedCode() const { return speedCode_; }
    // The status of the last write or read call on the chip: tells a timeout
    // from a failed transfer.
    int lastTransferStatus() const { return lastTransfer_; }

private:
    int status_ = kBridgeNotOpen;
    int speedCode_ = 0;
    int lastTransfer_ = kBridgeOk;
};

}  // namespace halvaro::device
