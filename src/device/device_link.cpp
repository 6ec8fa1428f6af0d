#include "device/device_link.h"

#include <ctime>

#include "device/ble_link_machine.h"

namespace halvaro::device {

namespace {

constexpr std::uint8_t kRepairLimits[4] = {100, 55, 2, 1};
constexpr std::uint8_t kRepairModeByte = 2;

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

CivilTime LocalNow() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::uint8_t SettingsYearByte(int year) {
    return static_cast<std::uint8_t>(((year & 0xFF) + 48) % 256);
}

std::optional<std::array<std::uint8_t, 4>> IdentifierBytes(std::string_view text) {
    if (text.size() != 8) return std::nullopt;
    std::array<std::uint8_t, 4> out{};
    for (std::size_t i = 0; i < 4; ++i) {
        const int hi = HexDigit(text[2 * i]), lo = HexDigit(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out[i] = static_cast<std::uint8_t>(hi << 4 | lo);
    }
    return out;
}

DeviceLink::DeviceLink(SharedBridge& bridge, DeviceLinkState& state, std::stop_token stop)
    : bridge_(bridge), state_(state), stop_(std::move(stop)) {}

bool DeviceLink::Pause(std::chrono::milliseconds ms) {
    return bridge_.clock().SleepFor(ms, stop_);
}

bool DeviceLink::Configure(int speedCode) {
    return bridge_.WithLock([&](Bridge& b) { return b.Configure(speedCode); })
               .value_or(kBridgeNotOpen) == kBridgeOk;
}

bool DeviceLink::SendSyncBurst() {
    std::array<std::uint8_t, kRequestSize> burst;
    for (std::size_t i = 0; i < burst.size(); ++i) burst[i] = static_cast<std::uint8_t>(i);
    const bool sent =
        bridge_.Write(burst, 1000, SharedBridge::kLockWait, &lastTransfer_) == burst.size();
    Pause(std::chrono::milliseconds(300));
    return sent;
}

bool DeviceLink::SendRequest(std::uint8_t length, std::uint8_t code, char access,
                             std::initializer_list<std::uint8_t> parameters,
                             std::uint32_t writeTimeoutMs) {
    request_[0] = length;
    request_[1] = code;
    request_[2] = 0;
    request_[3] = static_cast<std::uint8_t>(access);
    std::size_t at = 4;
    for (const std::uint8_t p : parameters)
        if (at < request_.size()) request_[at++] = p;
    return bridge_.Write(request_, writeTimeoutMs, SharedBridge::kLockWait, &lastTransfer_) ==
           request_.size();
}

bool DeviceLink::SendDongleDeviceCommand(std::uint8_t command, std::uint8_t subCommand,
                                         std::initializer_list<std::uint8_t> parameters) {
    TakeWaitingEvents();
    request_[0] = 3;
    request_[1] = kDongleDeviceCommand;
    request_[2] = 0;
    request_[3] = 'R';
    request_[4] = 0;
    request_[5] = command;
    request_[6] = subCommand;
    std::size_t at = 7;
    for (const std::uint8_t p : parameters)
        if (at < request_.size()) request_[at++] = p;
    return bridge_.Write(request_, 1000, SharedBridge::kLockWait, &lastTransfer_) ==
           request_.size();
}

void DeviceLink::TakeWaitingEvents() {
    // The write flushes the receive buffer: an event already there (the link
    // terminated right after a page came in) would be lost with it. Whole
    // packets waiting now are read first; device traffic among them is
    // stale and dropped as the flush would drop it.
    const auto exchange = bridge_.BeginExchange();
    if (!exchange) return;
    // A packet already begun is waited for (a packet takes about 1 ms on the
    // line): cut by the flush, its rest would shift every later packet.
    for (int i = 0; i < 64; ++i) {
        const auto packet = ReadPacket(partialSize_ > 0 ? 30 : 0);
        if (!packet) break;
        if (!IsDeviceTraffic(*packet)) HandleEvent(*packet);
    }
}

std::size_t DeviceLink::ReadReply(MutableByteSpan buffer, std::uint32_t timeoutMs) {
    return bridge_.Read(buffer, timeoutMs, stop_, &lastTransfer_);
}

void DeviceLink::ForgetMonitor() {
    state_.ModelCode.store(kInitialModelCode);
    state_.ClearDeviceInfoBlock();
    infoModel_.reset();
    partialSize_ = 0;
}

ProbeResult DeviceLink::Probe() {
    InfoBlock reply{};
    bool answered = false;
    if (const auto exchange = bridge_.BeginExchange()) {
        Configure(kNormalSpeedCode);
        SendSyncBurst();
        SendRequest(3, kDeviceInformation, 'R', {}, 1000);
        const std::size_t got = ReadReply(reply, 2000);
        state_.LastProbeReplyBytes.store(static_cast<std::int32_t>(got));
        answered = got == reply.size();
    }
    if (!answered) {
        ForgetMonitor();
        return ProbeResult::Failed;
    }
    if (reply[0] == 'B' && reply[1] == 'L' && reply[2] == 'E') {
        state_.BleMode.store(true);
        return ProbeResult::Dongle;
    }
    state_.BleMode.store(false);
    if (const auto code = ModelCodeAt(reply, info::kModel)) state_.ModelCode.store(*code);
    return ProbeResult::Direct;
}

bool DeviceLink::ReadInformation() {
    infoModel_.reset();
    const auto exchange = bridge_.BeginExchange();
    if (!exchange) return false;
    Configure(kNormalSpeedCode);
    SendSyncBurst();
    state_.ClearDeviceInfoBlock();
    SendRequest(3, kDeviceInformation, 'R', {}, 1000);
    InfoBlock block{};
    const std::size_t got = ReadReply(block, 2000);
    // A short block would leave zeros where settings belong, and a repair
    // or settings write built from it would put them on the device.
    if (got < block.size()) return false;
    if (!HasValidInfoTag(block)) return false;
    // The model decides the byte order; it is read before the conversion,
    // which may move the byte that ends the model text.
    infoModel_ = ModelCodeAt(block, info::kModel);
    if (infoModel_) state_.ModelCode.store(*infoModel_);
    if (state_.ModelCode.load() == kModelEcg01) SwapEcg01InfoBlock(block);
    state_.SetDeviceInfoBlock(block);
    return true;
}

bool DeviceLink::RepairSettingsIfNeeded() {
    const InfoBlock block = state_.DeviceInfoBlock();
    if (state_.BleMode.load() || state_.ModelCode.load() != kModelEcg02) return false;
    // A model code kept from an earlier monitor says nothing about this
    // block's layout: its settings are not sent back.
    if (infoModel_ != kModelEcg02) return false;
    if (std::equal(std::begin(kRepairLimits), std::end(kRepairLimits),
                   block.begin() + info::kLimits))
        return false;
    DeviceSettings s;
    s.tachycardia = kRepairLimits[0];
    s.bradycardia = kRepairLimits[1];
    s.pause = kRepairLimits[2];
    s.sensitivity = kRepairLimits[3];
    s.modeByte = kRepairModeByte;
    const CivilTime now = wallClock_();
    ApplyDateTime(s, now);
    // The recorder's own DC offset goes back unchanged: it is a calibration
    // value, and writing anything else would change the recordings.
    s.dcOffset = ReadI16LE(block, info::kDcOffset);
    s.keyBeep = block[info::kKeyBeep];
    s.heartBeatBeep = block[info::kHeartBeep];
    s.timeFormat = block[info::kTimeFormat];
    std::array<std::uint8_t, 4> id{};
    WriteU32BE(id, 0, ReadU32LE(block, info::kDeviceId));
    const auto exchange = bridge_.BeginExchange();
    if (!exchange) return false;
    WriteSettingsDirect(s, id);  // the reply is read and not checked
    return true;
}

bool DeviceLink::Erase() {
    const auto exchange = bridge_.BeginExchange();
    if (!exchange) return false;
    if (state_.BleMode.load()) {
        if (!SendDongleDeviceCommand(kDongleDeviceErase, 0)) return false;
        // The monitor's reply is not inspected, but it must come: an erase
        // that never reached the monitor is not reported as done. Dongle
        // events met on the way are handed over and do not count.
        const TimePoint deadline = bridge_.clock().Now() + std::chrono::milliseconds(1000);
        while (!stop_.stop_requested()) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(deadline - bridge_.clock().Now());
            if (left.count() <= 0) return false;
            const auto packet = ReadPacket(static_cast<std::uint32_t>(left.count()));
            if (!packet) return false;  // the wait is over, or the bridge failed
            if (!IsDeviceTraffic(*packet)) {
                HandleEvent(*packet);
                continue;
            }
            CountDevicePacket();
            return true;
        }
        return false;
    }
    Configure(kNormalSpeedCode);
    SendSyncBurst();
    if (!SendRequest(3, kDeviceErase, 'W')) return false;
    std::array<std::uint8_t, 64> reply{};
    return ReadReply(reply, 1000) > 3 && reply[3] == kDeviceErase;
}

bool DeviceLink::WriteSettings(const DeviceSettings& settings) {
    const auto exchange = bridge_.BeginExchange();
    if (!exchange) return false;
    if (state_.BleMode.load()) return WriteSettingsViaDongle(settings);
    // An identifier that is not 8 hexadecimal digits would be written as
    // some other identifier; nothing is sent.
    const auto id = IdentifierBytes(settings.identifier);
    if (!id) return false;
    Configure(kNormalSpeedCode);
    SendSyncBurst();
    return WriteSettingsDirect(settings, *id);
}

bool DeviceLink::WriteSettingsDirect(const DeviceSettings& s,
                                     const std::array<std::uint8_t, 4>& id) {
    const auto dc = static_cast<std::uint16_t>(s.dcOffset);
    const bool sent = SendRequest(22, kDeviceSettings, 'W',
                                  {s.tachycardia,
                                   s.bradycardia,
                                   s.pause,
                                   s.sensitivity,
                                   s.modeByte,
                                   SettingsYearByte(s.year),
                                   static_cast<std::uint8_t>(s.month),
                                   static_cast<std::uint8_t>(s.day),
                                   static_cast<std::uint8_t>(s.hour),
                                   static_cast<std::uint8_t>(s.minute),
                                   static_cast<std::uint8_t>(s.second),
                                   id[0],
                                   id[1],
                                   id[2],
                                   id[3],
                                   static_cast<std::uint8_t>(dc & 0xFF),
                                   static_cast<std::uint8_t>(dc >> 8),
                                   s.keyBeep,
                                   s.heartBeatBeep,
                                   s.timeFormat});
    std::array<std::uint8_t, 64> reply{};
    const std::size_t got = ReadReply(reply, 1000);
    return sent && got > 3 && reply[3] == kDeviceSettings;
}

bool DeviceLink::WriteSettingsViaDongle(const DeviceSettings& s) {
    if (!SendDongleDeviceCommand(
            kDongleDeviceSettings, 2,
            {SettingsYearByte(s.year), static_cast<std::uint8_t>(s.month),
             static_cast<std::uint8_t>(s.day), static_cast<std::uint8_t>(s.hour),
             static_cast<std::uint8_t>(s.minute), static_cast<std::uint8_t>(s.second), s.keyBeep,
             s.heartBeatBeep, s.timeFormat}))
        return false;
    // The first packet (the dongle's acknowledgement) is taken as it comes.
    if (const auto first = ReadPacket(2000)) {
        if (IsDeviceTraffic(*first))
            CountDevicePacket();
        else
            HandleEvent(*first);
    }
    return AwaitDevicePacket(5, 1000,
                             [](const DonglePacket& p) { return p[2] == kDongleDeviceSettings; })
        .has_value();
}

bool DeviceLink::ReadDongleInformation() {
    const auto exchange = bridge_.BeginExchange();
    if (!exchange) return false;
    if (!SendDongleDeviceCommand(kDongleDeviceInfo, 1)) return false;
    const auto identity = AwaitDevicePacket(
        5, 1000, [](const DonglePacket& p) { return p[2] == kDongleDeviceInfo && p[3] == 1; });
    if (!identity) return false;
    if (!SendDongleDeviceCommand(kDongleDeviceInfo, 2)) return false;
    const auto firmware = AwaitDevicePacket(
        5, 1000, [](const DonglePacket& p) { return p[2] == kDongleDeviceInfo && p[3] == 2; });
    if (!firmware) return false;
    const DonglePacket& a = *identity;
    const DonglePacket& f = *firmware;
    state_.UpdateDeviceInfoBlock([&](InfoBlock& b) {
        std::copy_n(a.begin() + 4, 3, b.begin() + info::kTag);
        std::copy_n(a.begin() + 7, 6, b.begin() + info::kModel);
        WriteU32LE(b, info::kDeviceId, ReadU32BE(a, 13));
        WriteU32LE(b, info::kSecondId, ReadU32BE(a, 17));
        WriteU16LE(b, info::kFirmware, ReadU16BE(f, 4));
        b[info::kKeyBeep] = f[6];
        b[info::kHeartBeep] = f[7];
        b[info::kTimeFormat] = f[8];
    });
    // Only the models that can sit behind the dongle are taken.
    std::array<std::uint8_t, info::kModelCompareSize> model{};
    std::copy_n(a.begin() + 7, 6, model.begin());
    if (const auto code = ModelCodeAt(model, 0); code && *code != kModelEcg01)
        state_.ModelCode.store(*code);
    return true;
}

std::optional<int> DeviceLink::ReadDongleRecordCounts() {
    const auto exchange = bridge_.BeginExchange();
    if (!exchange) return std::nullopt;
    if (!SendDongleDeviceCommand(kDongleDeviceRecords, 1)) return std::nullopt;
    const auto counts = AwaitDevicePacket(
        5, 1000, [](const DonglePacket& p) { return p[2] == kDongleDeviceRecords && p[3] == 1; });
    if (!counts) return std::nullopt;
    const std::uint8_t area0 = (*counts)[4], area1 = (*counts)[5];
    state_.UpdateDeviceInfoBlock([&](InfoBlock& b) {
        WriteU16LE(b, info::kArea0Count, area0);
        WriteU16LE(b, info::kArea1Count, area1);
        WriteU32LE(b, info::kArea0Bytes, area0 * 17408u);
        WriteU32LE(b, info::kArea1Bytes, area1 * 17408u);
        WriteU16LE(b, info::kField53, 256);
        WriteU16LE(b, info::kField58, 34);
    });
    return area0 + area1;
}

std::optional<DonglePacket> DeviceLink::ReadPacket(std::uint32_t timeoutMs) {
    // The check for a flush and the read belong together: no write between.
    const auto exchange = bridge_.BeginExchange();
    if (!exchange) return std::nullopt;
    if (const std::uint64_t writes = bridge_.writeCount(); writes != partialWrites_) {
        partialSize_ = 0;  // a write flushed the receive FIFO: the piece is gone
        partialWrites_ = writes;
    }
    partialSize_ += bridge_.Read(MutableByteSpan(partial_).subspan(partialSize_), timeoutMs, stop_,
                                 &lastTransfer_);
    if (partialSize_ < partial_.size()) return std::nullopt;
    partialSize_ = 0;
    return partial_;
}

std::optional<DonglePacket> DeviceLink::AwaitDevicePacket(
    int maxReads, std::uint32_t timeoutMs, const std::function<bool(const DonglePacket&)>& wanted) {
    for (int i = 0; i < maxReads && !stop_.stop_requested(); ++i) {
        const auto packet = ReadPacket(timeoutMs);
        if (!packet) continue;
        if (!IsDeviceTraffic(*packet)) {
            HandleEvent(*packet);
            continue;
        }
        CountDevicePacket();
        if (wanted(*packet)) return packet;
    }
    return std::nullopt;
}

void DeviceLink::HandleEvent(const DonglePacket& packet) {
    const std::uint8_t code = packet[0];
    if (code == kEventNone) return;
    if (code == kEventTerminated) state_.BleLinked.store(false);
    state_.RecordDongleEvent(packet);
}

void DeviceLink::CountDevicePacket() {
    ++packetCount_;
}

void DeviceLink::DongleCycleRead() {
    // The packet is read and its event recorded under one hold of the
    // bridge, the lock the BLE link window takes the event under.
    if (const auto exchange = bridge_.BeginExchange()) {
        if (const auto packet = ReadPacket(10)) {
            if (IsDeviceTraffic(*packet))
                CountDevicePacket();
            else
                HandleEvent(*packet);
        }
    }
    const TimePoint now = bridge_.clock().Now();
    if (now - lastPublication_ > std::chrono::milliseconds(1000)) {
        state_.DonglePacketsPerSecond.store(packetCount_);
        packetCount_ = 0;
        lastPublication_ = now;
    }
}

}  // namespace halvaro::device

namespace halvaro::device {

std::optional<DonglePacket> DeviceLink::AwaitEvent(std::uint8_t code,
                                                   std::chrono::milliseconds wait) {
    const TimePoint deadline = bridge_.clock().Now() + wait;
    while (bridge_.clock().Now() < deadline && !stop_.stop_requested()) {
        const auto packet = ReadPacket(100);
        if (!packet) {
            if (lastTransfer_ != kBridgeOk && lastTransfer_ != kBridgeTimeout)
                return std::nullopt;  // the bridge is gone
            continue;
        }
        if (IsDeviceTraffic(*packet)) {
            CountDevicePacket();
            continue;
        }
        HandleEvent(*packet);
        if ((*packet)[0] == code) return packet;
    }
    return std::nullopt;
}

bool DeviceLink::ConnectDongle(std::chrono::milliseconds scanWait) {
    // The dongle commands and the events they wait for form one exchange.
    const auto exchange = bridge_.BeginExchange();
    if (!exchange) return false;
    // A link the dongle may still hold (this side lost track of it) is
    // ended first: a dongle asked to link while linked never answers.
    if (!SendDongleCommand(bridge_, kDongleTerminate) || !Pause(std::chrono::milliseconds(100)))
        return false;
    if (!SendDongleCommand(bridge_, kDongleScan)) return false;
    const auto scan = AwaitEvent(kEventScanResult, scanWait);
    if (!scan) return false;
    const auto addresses = ScanResultAddresses(*scan);
    std::optional<std::uint8_t> row;
    for (std::size_t i = 0; i < addresses.size() && !row; ++i)
        if (addresses[i].rfind("5C", 0) == 0) row = static_cast<std::uint8_t>(i);
    // The link window's pauses hold on every route: the dongle is given
    // time after a scan result and after "Established".
    if (!row || !Pause(BleLinkMachine::kPauseBeforeLink) ||
        !SendDongleCommand(bridge_, kDongleLink, *row))
        return false;
    if (!AwaitEvent(kEventLinked, BleLinkMachine::kLinkWait)) return false;
    if (!Pause(BleLinkMachine::kPauseBeforeChannel) ||
        !SendDongleCommand(bridge_, kDongleOpenChannel))
        return false;
    if (!AwaitEvent(kEventDataWritten, std::chrono::milliseconds(2000))) return false;
    state_.BleLinked.store(true);
    state_.BleLinkState.store(1);
    return true;
}

}  // namespace halvaro::device
