// The few hidapi calls the bridge driver needs, behind an interface so that
// tests can put a fake device with byte fixtures in its place.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "util/bytes.h"

namespace halvaro::device {

// One HID interface as enumeration reports it, copied into owned strings.
struct HidDeviceEntry {
    std::string path;
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::string product;
    std::string manufacturer;
    std::string serialNumber;
    int interfaceNumber = -1;
};

// An open HID device. Return values follow hidapi: bytes transferred, 0 for
// a read that timed out, -1 on failure. Reports start with their report ID.
class HidDevice {
public:
    virtual ~HidDevice() = default;
    virtual int Write(ByteSpan report) = 0;
    virtual int ReadTimeout(MutableByteSpan report, int milliseconds) = 0;
    virtual int SendFeatureReport(ByteSpan report) = 0;
    // report[0] holds the ID asked for; the answer replaces the buffer.
    virtual int GetFeatureReport(MutableByteSpan report) = 0;
    virtual std::string LastError() = 0;
};

class HidApi {
public:
    virtual ~HidApi() = default;
    // Vendor and product 0 list every HID interface.
    virtual std::vector<HidDeviceEntry> Enumerate(std::uint16_t vendorId,
                                                  std::uint16_t productId) = 0;
    // Nullptr when the device cannot be opened (gone, or no permission).
    virtual std::unique_ptr<HidDevice> Open(const std::string& path) = 0;
};

// hidapi's hidraw backend; initialised once per process.
std::shared_ptr<HidApi> SystemHidApi();

// hidapi's wide strings (UTF-32 on Linux) as UTF-8.
std::string Utf8FromWide(const wchar_t* text);

}  // namespace halvaro::device
