/*
 * Connects the HidApi and HidDevice interfaces to hidapi and converts hidapi's wide strings to
 * UTF-8. SystemHidApi hands out one shared SystemHidApiImpl, which calls hid_init once. Enumerate
 * copies each entry into a HidDeviceEntry, and Open wraps a handle in a SystemHidDevice that
 * closes it when destroyed. Device calls pass hidapi's return values through unchanged.
 */
#include "device/hid_api.h"

#include <hidapi/hidapi.h>

#include <mutex>

namespace halvaro::device {

// Encodes each wide character as 1 to 4 UTF-8 bytes. Values above U+10FFFF and surrogate code
// points become U+FFFD, and null input gives an empty string. For example, U+00E9 gives C3 A9.
std::string Utf8FromWide(const wchar_t* text) {
    std::string out;
    if (text == nullptr) return out;
    for (; *text != 0; ++text) {
        auto c = static_cast<std::uint32_t>(*text);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

namespace {

// Owns the hidapi handle. Copying is deleted so that hid_close runs exactly once, when the object
// is destroyed.
class SystemHidDevice final : public HidDevice {
public:
    explicit SystemHidDevice(hid_device* d) : device_(d) {}
    ~SystemHidDevice() override { hid_close(device_); }
    SystemHidDevice(const SystemHidDevice&) = delete;
    SystemHidDevice& operator=(const SystemHidDevice&) = delete;

    int Write(ByteSpan report) override { return hid_write(device_, report.data(), report.size()); }
    int ReadTimeout(MutableByteSpan report, int ms) override {
        return hid_read_timeout(device_, report.data(), report.size(), ms);
    }
    int SendFeatureReport(ByteSpan report) override {
        return hid_send_feature_report(device_, report.data(), report.size());
    }
    int GetFeatureReport(MutableByteSpan report) override {
        return hid_get_feature_report(device_, report.data(), report.size());
    }
    std::string LastError() override { return Utf8FromWide(hid_error(device_)); }

private:
    hid_device* device_;
};

class SystemHidApiImpl final : public HidApi {
public:
    // A failed hid_init is remembered and never retried. For the object's whole life, Enumerate
    // then returns an empty list and Open returns nullptr.
    SystemHidApiImpl() { initialised_ = hid_init() == 0; }

    std::vector<HidDeviceEntry> Enumerate(std::uint16_t vendorId,
                                          std::uint16_t productId) override {
        std::vector<HidDeviceEntry> out;
        if (!initialised_) return out;
        std::lock_guard lock(mutex_);
        // The strings are copied before hid_free_enumeration releases the list they point into. A
        // null path becomes an empty string.
        hid_device_info* list = hid_enumerate(vendorId, productId);
        for (const hid_device_info* d = list; d != nullptr; d = d->next) {
            HidDeviceEntry e;
            e.path = d->path != nullptr ? d->path : "";
            e.vendorId = d->vendor_id;
            e.productId = d->product_id;
            e.product = Utf8FromWide(d->product_string);
            e.manufacturer = Utf8FromWide(d->manufacturer_string);
            e.serialNumber = Utf8FromWide(d->serial_number);
            e.interfaceNumber = d->interface_number;
            out.push_back(std::move(e));
        }
        hid_free_enumeration(list);
        return out;
    }

    std::unique_ptr<HidDevice> Open(const std::string& path) override {
        if (!initialised_) return nullptr;
        std::lock_guard lock(mutex_);
        hid_device* d = hid_open_path(path.c_str());
        if (d == nullptr) return nullptr;
        return std::make_unique<SystemHidDevice>(d);
    }

private:
    bool initialised_ = false;
    std::mutex mutex_;  // guards hid_enumerate and hid_open_path, which share library state
};

}  // namespace

std::shared_ptr<HidApi> SystemHidApi() {
    // This function-local static is built on the first call. Every caller gets the same instance,
    // so all share its mutex and its single hid_init.
    static std::shared_ptr<HidApi> api = std::make_shared<SystemHidApiImpl>();
    return api;
}

}  // namespace halvaro::device
