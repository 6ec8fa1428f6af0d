// A CP2110-class HID-to-UART bridge driven through hidapi (hidraw backend).
//
// Enumeration lists the interfaces with the bridge's vendor and product id.
// Opening enables the UART. Writes are cut into data reports of at most 63
// bytes. Incoming data reports are buffered: a read takes what the last
// reports left over before it asks the device for more, so the download's
// two-byte reads cost a USB transfer only once per report.
#pragma once

#include <memory>
#include <vector>

#include "device/bridge.h"
#include "device/clock.h"
#include "device/hid_api.h"

namespace halvaro::device {

class HidUartBridge final : public Bridge {
public:
    explicit HidUartBridge(std::shared_ptr<HidApi> api = SystemHidApi(),
                           std::shared_ptr<Clock> clock = MakeSystemClock());

    int CountBridges(std::uint32_t& count) override;
    int DescriptiveString(std::uint32_t index, std::string& text) override;
    std::vector<BridgeInfo> LastEnumeration() const override { return found_; }
    int IsOpened() override;
    int OpenIndex(std::uint32_t index) override;
    int CloseHandle() override;
    int PartNumber(std::uint8_t& part, std::uint8_t& version) override;
    int SetUartConfig(const UartConfig& config) override;
    int GetUartConfig(UartConfig& config) override;
    int SetTimeouts(std::uint32_t readMs, std::uint32_t writeMs) override;
    int FlushBuffers(bool transmit, bool receive) override;
    int WriteRaw(ByteSpan data, std::uint32_t& written) override;
    int ReadRaw(MutableByteSpan buffer, std::uint32_t& received) override;

    // Bytes received from the device and not yet read.
    std::size_t buffered() const { return rx_.size() - rxStart_; }

private:
    std::size_t TakeBuffered(MutableByteSpan out);

    std::shared_ptr<HidApi> api_;
    std::shared_ptr<Clock> clock_;
    std::vector<BridgeInfo> found_;
    std::unique_ptr<HidDevice> device_;
    std::uint32_t readTimeoutMs_ = 1000;
    std::uint32_t writeTimeoutMs_ = 1000;
    std::vector<std::uint8_t> rx_;  // payload bytes of received reports; rx_[rxStart_] is next
    std::size_t rxStart_ = 0;
};

// Every bridge hidapi sees, for listings.
std::vector<BridgeInfo> ListHidUartBridges(HidApi& api);

}  // namespace halvaro::device
