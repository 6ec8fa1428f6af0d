/*
 * Encodes and parses the bridge chip's reports: data reports framed by a leading length byte, and
 * fixed-size feature reports for UART enable, purge, configuration, version and status. Parsers
 * check only the minimum length and the report ID, and return nullopt otherwise.
 */
#include "device/cp2110_reports.h"

#include <algorithm>

namespace halvaro::device::cp2110 {

std::optional<ByteSpan> DataPayload(ByteSpan report) {
    if (report.empty()) return std::nullopt;
    const std::size_t n = report[0];
    // Example: [3, a, b, c] yields the three bytes, while [0], a length of 64, or [3, a, b]
    // (claims 3 but carries 2) give nullopt.
    if (n < 1 || n > kMaxDataPayload || n + 1 > report.size()) return std::nullopt;
    return report.subspan(1, n);
}

std::size_t BuildDataReport(ByteSpan payload, MutableByteSpan report) {
    // Payloads over 63 bytes are cut to 63 and the rest is not written; an empty payload gives [0]
    // with length 1.
    const std::size_t n = std::min(payload.size(), kMaxDataPayload);
    report[0] = static_cast<std::uint8_t>(n);
    std::copy_n(payload.begin(), n, report.begin() + 1);
    return n + 1;
}

std::array<std::uint8_t, 2> UartEnableReport(bool enable) {
    return {kReportUartEnable, static_cast<std::uint8_t>(enable ? 1 : 0)};
}

std::array<std::uint8_t, 2> PurgeReport(bool transmit, bool receive) {
    return {kReportPurgeFifos, static_cast<std::uint8_t>((transmit ? kPurgeTransmit : 0) |
                                                         (receive ? kPurgeReceive : 0))};
}

std::optional<std::array<std::uint8_t, 9>> UartConfigReport(const UartConfig& c) {
    // Range checks use the chip's codes: speed code 8 gives 921600 baud and passes, while code 9
    // gives 1036800 and fails.
    if (c.baud < kMinBaud || c.baud > kMaxBaud || c.parity > 4 || c.flowControl > 1 ||
        c.dataBits > 3 || c.stopBits > 1)
        return std::nullopt;
    std::array<std::uint8_t, 9> r{};
    r[0] = kReportUartConfig;
    WriteU32BE(r, 1, c.baud);
    r[5] = c.parity;
    r[6] = c.flowControl;
    r[7] = c.dataBits;
    r[8] = c.stopBits;
    return r;
}

std::optional<UartConfig> ParseUartConfigReport(ByteSpan r) {
    // Field values are taken as they come, without range checks.
    if (r.size() < 9 || r[0] != kReportUartConfig) return std::nullopt;
    UartConfig c;
    c.baud = ReadU32BE(r, 1);
    c.parity = r[5];
    c.flowControl = r[6];
    c.dataBits = r[7];
    c.stopBits = r[8];
    return c;
}

std::optional<VersionInfo> ParseVersionReport(ByteSpan r) {
    if (r.size() < 3 || r[0] != kReportVersion) return std::nullopt;
    return VersionInfo{r[1], r[2]};
}

std::optional<UartStatus> ParseUartStatusReport(ByteSpan r) {
    if (r.size() < 7 || r[0] != kReportUartStatus) return std::nullopt;
    return UartStatus{ReadU16BE(r, 1), ReadU16BE(r, 3), r[5], r[6]};
}

}  // namespace halvaro::device::cp2110
