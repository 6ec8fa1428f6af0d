// The messages of the device link and the commands built from them.
//
// Request frame: every request is one write of exactly 64 bytes from a
// single buffer that lives as long as the link and is never cleared, so the
// bytes after a command's own parameters keep what earlier requests put
// there:
//
//   [0] length of the meaningful bytes after this one   [1] command code
//   [2] 0                                                [3] "R" or "W"
//   [4...] parameters
//
// Direct-route commands:
//   0x20  3, 0x20, 0, "R"                  256-byte information block (2000 ms)
//   0x41  4, 0x41, 0, "R", speed code      no reply; switches the line speed
//   0x19  4, 0x19, 0, "R", sub, area       record transfer (the download)
//   0x11  3, 0x11, 0, "W"                  64-byte reply echoing 0x11 at [3]: erase
//   0x21  22, 0x21, 0, "W", 20 bytes       64-byte reply echoing 0x21 at [3]: settings
//
// Settings parameters of 0x21 (request offsets): 4 tachycardia, 5
// bradycardia, 6 pause, 7 sensitivity, 8 mode byte, 9 year - 2000, 10 month,
// 11 day, 12 hour, 13 minute, 14 second, 15..18 the identifier's bytes in the
// order of its hexadecimal text, 19..20 DC offset low byte first, 21 key
// beep, 22 heart-beat beep, 23 time format.
//
// On the dongle route a device command travels inside dongle command 5:
// 3, 5, 0, "R", 0, device command, sub-command, parameters; the replies are
// dongle packets (dongle.h).
//
// Most direct-route exchanges start with the sync burst: the 64 bytes
// 0x00...0x3F, then a 300 ms pause.
//
// Each command below holds the bridge for its requests and their replies
// (SharedBridge::BeginExchange), so another thread's write can never flush
// a reply half read. A download does the same around each of its requests.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <stop_token>

#include "device/device_info.h"
#include "device/dongle.h"
#include "device/link_state.h"
#include "device/shared_bridge.h"

namespace halvaro::device {

inline constexpr std::size_t kRequestSize = 64;

enum DeviceCommandCode : std::uint8_t {
    kDeviceInformation = 0x20,
    kDeviceSpeed = 0x41,
    kDeviceTransfer = 0x19,
    kDeviceErase = 0x11,
    kDeviceSettings = 0x21,
};

// Sub-commands of the record transfer 0x19.
enum TransferSubCommand : std::uint8_t {
    kTransferFirst = 0x38,
    kTransferNext = 0x39,
    kTransferRepeat = 0x40,
    kTransferEnd = 0x16,
};

// Device commands of the dongle route (command, sub-command).
inline constexpr std::uint8_t kDongleDeviceRecords = 4;   // 4/1 counts, 4/2 header, 4/3 page
inline constexpr std::uint8_t kDongleDeviceSettings = 5;  // 5/2 clock and beeps
inline constexpr std::uint8_t kDongleDeviceErase = 6;
inline constexpr std::uint8_t kDongleDeviceInfo = 7;  // 7/1 identity, 7/2 firmware and beeps

CivilTime LocalNow();

// The year byte of the settings: the low byte of the year plus 48, modulo
// 256 (that is, the year - 2000).
std::uint8_t SettingsYearByte(int year);
// The identifier's 8 hexadecimal digits as four bytes in text order;
// nullopt unless the text is exactly 8 hexadecimal digits.
std::optional<std::array<std::uint8_t, 4>> IdentifierBytes(std::string_view text);

enum class ProbeResult { Failed, Direct, Dongle };

class DeviceLink {
public:
    DeviceLink(SharedBridge& bridge, DeviceLinkState& state, std::stop_token stop = {});

    void SetStopToken(std::stop_token stop) { stop_ = std::move(stop); }
    // Where "now" comes from for the settings repair.
    void SetWallClock(std::function<CivilTime()> now) { wallClock_ = std::move(now); }

    // --- Commands -----------------------------------------------------------
    // Configure at speed 2, sync burst, 0x20, 256 bytes. "BLE" at the start
    // of the reply: the dongle route (BleMode set). Otherwise the direct
    // route, with the model code from offset 13. A failed probe forgets the
    // monitor (ForgetMonitor).
    ProbeResult Probe();
    // Direct route: configure, sync burst, cleared block, 0x20, byte order.
    // Succeeds with all 256 bytes and a valid tag.
    bool ReadInformation();
    // "ECG-02" on the direct route: limits other than 100, 55, 2, 1 are
    // written back as those. Only from a block whose own model text named
    // "ECG-02" in this link's last information read: a block laid out by a
    // model code left from another monitor is never written back. True when
    // a repair write was sent.
    bool RepairSettingsIfNeeded();
    // The monitor went away (removal, failed probe, closed handle): the
    // model code returns to its start value and the information block is
    // cleared, so the next monitor is read in its own layout.
    void ForgetMonitor();
    bool Erase();                                        // by route
    bool WriteSettings(const DeviceSettings& settings);  // by route
    // Dongle route: 7/1 and 7/2 into the information block.
    bool ReadDongleInformation();
    // Dongle route: 4/1; the number of records, nullopt when no count came.
    std::optional<int> ReadDongleRecordCounts();
    // Dongle route, once per worker cycle: one packet within 10 ms.
    void DongleCycleRead();
    // Dongle route, for tools without the BLE link window: scan, link to the
    // first device whose address starts with "5C", open the data channel,
    // reading the dongle's events here. Sets BleLinked on success.
    bool ConnectDongle(std::chrono::milliseconds scanWait = std::chrono::milliseconds(12000));

    // --- Building blocks (also for the download) ----------------------------
    bool Configure(int speedCode);
    bool SendSyncBurst();
    // Sets bytes 0..3 and the parameters from offset 4; writes all 64 bytes.
    bool SendRequest(std::uint8_t length, std::uint8_t code, char access,
                     std::initializer_list<std::uint8_t> parameters = {},
                     std::uint32_t writeTimeoutMs = 1000);
    bool SendDongleDeviceCommand(std::uint8_t command, std::uint8_t subCommand,
                                 std::initializer_list<std::uint8_t> parameters = {});
    std::size_t ReadReply(MutableByteSpan buffer, std::uint32_t timeoutMs);
    // The next whole packet within the timeout. Bytes of a packet that did
    // not complete are kept for the next call until a write flushes them.
    std::optional<DonglePacket> ReadPacket(std::uint32_t timeoutMs);
    // Reads up to `maxReads` packets until a device packet satisfies
    // `wanted`; dongle events met on the way are handed to the state.
    std::optional<DonglePacket> AwaitDevicePacket(
        int maxReads, std::uint32_t timeoutMs,
        const std::function<bool(const DonglePacket&)>& wanted);
    // Records a dongle event in the state.
    void HandleEvent(const DonglePacket& packet);
    // Dongle route: hands over the events among the whole packets already
    // received (without waiting), before a write flushes them.
    void TakeWaitingEvents();

    const std::array<std::uint8_t, kRequestSize>& request() const { return request_; }
    SharedBridge& bridge() { return bridge_; }
    DeviceLinkState& state() { return state_; }
    Clock& clock() { return bridge_.clock(); }
    // The chip's status of this link's last write or read: a failed
    // transfer (kBridgeIoError, kBridgeNotOpen) tells that the bridge is gone.
    int lastTransferStatus() const { return lastTransfer_; }
    std::stop_token stopToken() const { return stop_; }
    bool Pause(std::chrono::milliseconds ms);  // false when stopped

private:
    std::optional<DonglePacket> AwaitEvent(std::uint8_t code, std::chrono::milliseconds wait);
    bool WriteSettingsDirect(const DeviceSettings& settings, const std::array<std::uint8_t, 4>& id);
    bool WriteSettingsViaDongle(const DeviceSettings& settings);
    void CountDevicePacket();

    SharedBridge& bridge_;
    DeviceLinkState& state_;
    std::stop_token stop_;
    std::function<CivilTime()> wallClock_ = LocalNow;
    std::array<std::uint8_t, kRequestSize> request_{};  // the request buffer, never cleared
    DonglePacket partial_{};
    std::size_t partialSize_ = 0;
    std::uint64_t partialWrites_ = 0;
    int packetCount_ = 0;
    int lastTransfer_ = kBridgeOk;
    // The model the last information read's own block named (none: it named
    // no known model, or the read failed).
    std::optional<int> infoModel_;
    TimePoint lastPublication_{};
};

}  // namespace halvaro::device
