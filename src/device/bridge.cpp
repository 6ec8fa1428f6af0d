/*
 * Implements the link procedures on top of the chip's virtual operations. The open, close and
 * configure status is kept in status_, and the status of each write or read is kept apart in
 * lastTransfer_. Open and Close reset the speed code. Configure works only on an open handle and
 * closes it at the first failing step. Write and Read refuse while no handle is held.
 */
#include "device/bridge.h"

#include <algorithm>

namespace halvaro::device {

UartConfig LinkUartConfig(int speedCode) {
    UartConfig c;
    c.baud = BaudOfSpeedCode(speedCode);
    // Chip codes: 3 is 8 data bits, and the zeros mean no parity, one stop bit and no flow
    // control.
    c.dataBits = 3;
    c.parity = 0;
    c.stopBits = 0;
    c.flowControl = 0;
    return c;
}

int Bridge::Open(std::uint32_t index) {
    status_ = OpenIndex(index);
    // A fresh handle carries no configuration yet, so no speed code holds.
    speedCode_ = 0;
    return status_;
}

int Bridge::Close() {
    const int closed = CloseHandle();
    // Whatever closing reported, there is no handle any more: reads and
    // writes must not be attempted until the next open.
    status_ = kBridgeNotOpen;
    speedCode_ = 0;
    return closed;
}

int Bridge::Configure(int speedCode) {
    if (status_ != kBridgeOk) return status_;
    const auto fail = [&](int status) {
        CloseHandle();
        speedCode_ = 0;
        status_ = status;
        return status;
    };
    std::uint8_t part = 0, version = 0;
    if (const int s = PartNumber(part, version); s != kBridgeOk) return fail(s);
    const UartConfig wanted = LinkUartConfig(speedCode);
    if (const int s = SetUartConfig(wanted); s != kBridgeOk) return fail(s);
    UartConfig actual;
    if (const int s = GetUartConfig(actual); s != kBridgeOk) return fail(s);
    // Every field is compared, so any difference the chip reports back closes the handle with
    // status 4.
    if (!(actual == wanted)) return fail(kBridgeConfigMismatch);
    if (const int s = SetTimeouts(1000, 1000); s != kBridgeOk) return fail(s);
    speedCode_ = speedCode;
    return status_;
}

std::size_t Bridge::Write(ByteSpan data, std::uint32_t writeTimeoutMs) {
    if (status_ == kBridgeNotOpen) {
        lastTransfer_ = kBridgeNotOpen;
        return 0;
    }
    // Both FIFOs are purged before each write, so received bytes not yet read are dropped.
    FlushBuffers(true, true);
    SetTimeouts(0, writeTimeoutMs);
    std::uint32_t written = 0;
    lastTransfer_ = WriteRaw(data, written);
    if (lastTransfer_ != kBridgeOk) return 0;
    // Clamped so a count above the span size is never reported.
    return std::min<std::size_t>(written, data.size());
}

std::size_t Bridge::Read(MutableByteSpan buffer, std::uint32_t readTimeoutMs) {
    if (status_ == kBridgeNotOpen) {
        lastTransfer_ = kBridgeNotOpen;
        return 0;
    }
    SetTimeouts(readTimeoutMs, 0);
    std::size_t total = 0;
    lastTransfer_ = kBridgeOk;
    // An empty buffer skips the loop and returns 0 with the transfer status Ok.
    while (total < buffer.size()) {
        std::uint32_t got = 0;
        lastTransfer_ = ReadRaw(buffer.subspan(total), got);
        total += std::min<std::size_t>(got, buffer.size() - total);
        if (got == 0 || lastTransfer_ != kBridgeOk) break;  // nothing more came, or it failed
    }
    return total;
}

}  // namespace halvaro::device
