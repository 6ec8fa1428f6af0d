/*
 * Implements the Bridge interface for a CP2110-class bridge reached through a HidApi. CountBridges
 * refreshes the list that DescriptiveString and OpenIndex index into, so it must run before them
 * and again after devices change. After OpenIndex enables the UART, configuration goes through
 * feature reports, WriteRaw splits data into output reports, and ReadRaw collects incoming data
 * payloads in rx_, handing out leftovers from earlier reads first. Read deadlines come from the
 * injected Clock.
 */
#include "device/hid_uart_bridge.h"

#include <algorithm>
#include <array>

#include "device/cp2110_reports.h"

namespace halvaro::device {

namespace {

// Input reports already queued when the receive FIFO is purged are read
// and dropped too; the bound keeps a chattering device from holding us.
constexpr int kMaxDrainedReports = 256;

// An entry without a product string gets a generic description.
BridgeInfo InfoOf(const HidDeviceEntry& e) {
    BridgeInfo b;
    b.path = e.path;
    b.vendorId = e.vendorId;
    b.productId = e.productId;
    b.description = e.product.empty() ? "HID-to-UART bridge" : e.product;
    b.serialNumber = e.serialNumber;
    b.manufacturer = e.manufacturer;
    return b;
}

}  // namespace

std::vector<BridgeInfo> ListHidUartBridges(HidApi& api) {
    std::vector<BridgeInfo> out;
    // Keeps only entries whose ids match the bridge, whatever Enumerate returned for the filter.
    for (const auto& e : api.Enumerate(cp2110::kVendorId, cp2110::kProductId))
        if (e.vendorId == cp2110::kVendorId && e.productId == cp2110::kProductId)
            out.push_back(InfoOf(e));
    return out;
}

HidUartBridge::HidUartBridge(std::shared_ptr<HidApi> api, std::shared_ptr<Clock> clock)
    : api_(std::move(api)), clock_(std::move(clock)) {}

int HidUartBridge::CountBridges(std::uint32_t& count) {
    found_ = ListHidUartBridges(*api_);
    count = static_cast<std::uint32_t>(found_.size());
    return kBridgeOk;
}

int HidUartBridge::DescriptiveString(std::uint32_t index, std::string& text) {
    if (index >= found_.size()) return kBridgeNotFound;
    text = found_[index].description;
    return kBridgeOk;
}

int HidUartBridge::IsOpened() {
    return device_ ? kBridgeOk : kBridgeNotOpen;
}

int HidUartBridge::OpenIndex(std::uint32_t index) {
    if (device_) return kBridgeInvalidParameter;  // close the held handle first
    // The index refers to found_ as of the last CountBridges.
    if (index >= found_.size()) return kBridgeNotFound;
    auto device = api_->Open(found_[index].path);
    if (!device) return kBridgeNotFound;
    // The UART is enabled before the handle is kept. If that report fails, device goes out of
    // scope, its handle closes and the bridge stays unopened. rx_ is reset so that no bytes from
    // an earlier handle reach reads on this one.
    const auto enable = cp2110::UartEnableReport(true);
    if (device->SendFeatureReport(enable) < 0) return kBridgeIoError;
    device_ = std::move(device);
    rx_.clear();
    rxStart_ = 0;
    return kBridgeOk;
}

int HidUartBridge::CloseHandle() {
    if (!device_) return kBridgeNotOpen;
    device_.reset();
    rx_.clear();
    rxStart_ = 0;
    return kBridgeOk;
}

int HidUartBridge::PartNumber(std::uint8_t& part, std::uint8_t& version) {
    if (!device_) return kBridgeNotOpen;
    std::array<std::uint8_t, 3> r{cp2110::kReportVersion, 0, 0};
    const int n = device_->GetFeatureReport(r);
    if (n < 0) return kBridgeIoError;
    // Only the n bytes the device returned are parsed; a short or malformed answer gives
    // kBridgeIoError.
    const auto info = cp2110::ParseVersionReport(ByteSpan(r).first(static_cast<std::size_t>(n)));
    if (!info) return kBridgeIoError;
    part = info->partNumber;
    version = info->version;
    return kBridgeOk;
}

int HidUartBridge::SetUartConfig(const UartConfig& config) {
    if (!device_) return kBridgeNotOpen;
    const auto report = cp2110::UartConfigReport(config);
    if (!report) return kBridgeInvalidParameter;
    return device_->SendFeatureReport(*report) < 0 ? kBridgeIoError : kBridgeOk;
}

int HidUartBridge::GetUartConfig(UartConfig& config) {
    if (!device_) return kBridgeNotOpen;
    std::array<std::uint8_t, 9> r{};
    r[0] = cp2110::kReportUartConfig;
    const int n = device_->GetFeatureReport(r);
    if (n < 0) return kBridgeIoError;
    const auto parsed =
        cp2110::ParseUartConfigReport(ByteSpan(r).first(static_cast<std::size_t>(n)));
    if (!parsed) return kBridgeIoError;
    config = *parsed;
    return kBridgeOk;
}

int HidUartBridge::SetTimeouts(std::uint32_t readMs, std::uint32_t writeMs) {
    if (!device_) return kBridgeNotOpen;
    readTimeoutMs_ = readMs;
    writeTimeoutMs_ = writeMs;
    return kBridgeOk;
}

int HidUartBridge::FlushBuffers(bool transmit, bool receive) {
    if (!device_) return kBridgeNotOpen;
    // With both flags false, nothing is sent.
    if (!transmit && !receive) return kBridgeOk;
    const int sent = device_->SendFeatureReport(cp2110::PurgeReport(transmit, receive));
    // After a receive purge, the local buffer is cleared and queued input reports are read with
    // zero timeout and thrown away. The result depends only on whether the purge report was sent.
    if (receive) {
        rx_.clear();
        rxStart_ = 0;
        std::array<std::uint8_t, cp2110::kMaxReportSize> report;
        for (int i = 0; i < kMaxDrainedReports && device_->ReadTimeout(report, 0) > 0; ++i) {
        }
    }
    return sent < 0 ? kBridgeIoError : kBridgeOk;
}

int HidUartBridge::WriteRaw(ByteSpan data, std::uint32_t& written) {
    written = 0;
    if (!device_) return kBridgeNotOpen;
    std::array<std::uint8_t, cp2110::kMaxReportSize> report;
    while (written < data.size()) {
        // BuildDataReport returns the length including the report ID, so length - 1 payload bytes
        // go out per report; 100 bytes go as 63 then 37. On a failed write, written counts only
        // the bytes of earlier reports.
        const std::size_t length = cp2110::BuildDataReport(data.subspan(written), report);
        if (device_->Write(ByteSpan(report).first(length)) < 0) return kBridgeIoError;
        written += static_cast<std::uint32_t>(length - 1);
    }
    return kBridgeOk;
}

// Copies up to out.size() bytes starting at rxStart_. With 5 buffered and 2 asked for, rxStart_
// moves by 2 and 3 remain. Once everything is taken, the vector is emptied so it does not grow
// across reads.
std::size_t HidUartBridge::TakeBuffered(MutableByteSpan out) {
    const std::size_t n = std::min(out.size(), buffered());
    std::copy_n(rx_.begin() + static_cast<std::ptrdiff_t>(rxStart_), n, out.begin());
    rxStart_ += n;
    if (rxStart_ == rx_.size()) {
        rx_.clear();
        rxStart_ = 0;
    }
    return n;
}

int HidUartBridge::ReadRaw(MutableByteSpan buffer, std::uint32_t& received) {
    received = 0;
    if (!device_) return kBridgeNotOpen;
    std::size_t got = TakeBuffered(buffer);
    // The deadline is fixed once, so skipped non-data reports and repeated reads all share one
    // readTimeoutMs_ budget.
    const TimePoint deadline = clock_->Now() + std::chrono::milliseconds(readTimeoutMs_);
    std::array<std::uint8_t, cp2110::kMaxReportSize> report;
    int status = kBridgeOk;
    while (got < buffer.size()) {
        // The remaining time is rounded up to whole milliseconds, so 0.3 ms left still waits 1 ms.
        // Past the deadline it becomes 0, a read that does not wait.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - clock_->Now());
        const int ms = static_cast<int>(std::max<std::int64_t>(0, left.count()));
        const int n = device_->ReadTimeout(report, ms);
        if (n < 0) {
            status = kBridgeIoError;
            break;
        }
        // On a timeout or an error, received still reports the bytes gathered so far.
        if (n == 0) {  // the whole timeout passed without a report
            status = kBridgeTimeout;
            break;
        }
        const auto payload =
            cp2110::DataPayload(ByteSpan(report).first(static_cast<std::size_t>(n)));
        if (!payload) continue;  // not a data report: nothing for the UART stream
        if (rxStart_ > 0 && rxStart_ == rx_.size()) {
            rx_.clear();
            rxStart_ = 0;
        }
        // Payload beyond what buffer can take stays in rx_ for the next ReadRaw.
        rx_.insert(rx_.end(), payload->begin(), payload->end());
        got += TakeBuffered(buffer.subspan(got));
    }
    received = static_cast<std::uint32_t>(got);
    return status;
}

}  // namespace halvaro::device
