#include "device/link_state.h"

#include <chrono>

namespace halvaro::device {

bool DeviceLinkState::TryPost(std::uint8_t code) {
    std::uint16_t now = mailbox_.load();
    do {
        if ((now & 0xFF) != 0) return false;
    } while (!mailbox_.compare_exchange_weak(
        now, static_cast<std::uint16_t>(kResultWaiting << 8 | code)));
    NotifyChange();
    return true;
}

void DeviceLinkState::SetCommandResult(std::uint8_t result) {
    std::uint16_t now = mailbox_.load();
    while (!mailbox_.compare_exchange_weak(
        now, static_cast<std::uint16_t>(result << 8 | (now & 0xFF)))) {
    }
    NotifyChange();
}

bool DeviceLinkState::ReplaceCommandResult(std::uint8_t from, std::uint8_t to) {
    std::uint16_t now = mailbox_.load();
    do {
        if ((now >> 8) != from) return false;
    } while (
        !mailbox_.compare_exchange_weak(now, static_cast<std::uint16_t>(to << 8 | (now & 0xFF))));
    NotifyChange();
    return true;
}

void DeviceLinkState::ClearCommandMailbox() {
    mailbox_.fetch_and(0xFF00);
    NotifyChange();
}

bool DeviceLinkState::CompleteCommand(std::uint8_t code, std::uint8_t result) {
    std::uint16_t now = mailbox_.load();
    do {
        if ((now & 0xFF) != code) return false;
    } while (!mailbox_.compare_exchange_weak(now, static_cast<std::uint16_t>(result << 8)));
    NotifyChange();
    return true;
}

bool DeviceLinkState::ClearCommandMailboxIf(std::uint8_t code) {
    std::uint16_t now = mailbox_.load();
    do {
        if ((now & 0xFF) != code) return false;
    } while (!mailbox_.compare_exchange_weak(now, static_cast<std::uint16_t>(now & 0xFF00)));
    NotifyChange();
    return true;
}

DeviceLinkState::DeviceChangeSnapshot DeviceLinkState::DeviceChangeNow() const {
    const std::uint16_t v = change_.load();
    return {static_cast<std::uint8_t>(v & 0xFF), (v & kPendingBit) != 0};
}

void DeviceLinkState::SetDeviceChangeCode(std::uint8_t code) {
    std::uint16_t now = change_.load();
    while (!change_.compare_exchange_weak(now,
                                          static_cast<std::uint16_t>((now & kPendingBit) | code))) {
    }
}

void DeviceLinkState::ClearDeviceChangePending() {
    change_.fetch_and(static_cast<std::uint16_t>(~kPendingBit));
}

void DeviceLinkState::OnDeviceChange(DeviceChange change) {
    const std::uint8_t code = change == DeviceChange::Arrival ? kDeviceArrived : kDeviceRemoved;
    std::uint16_t now = change_.load();
    if ((now & kPendingBit) != 0) return;  // an earlier event still waits: this one is dropped
    // Only this handler sets the pending flag, so the request made here is
    // in place before the worker can see the event.
    if (change == DeviceChange::Arrival) DeviceInfoRequest.store(1);
    do {
        if ((now & kPendingBit) != 0) return;
    } while (!change_.compare_exchange_weak(now, static_cast<std::uint16_t>(kPendingBit | code)));
}

void DeviceLinkState::ApplyStartupValues() {
    SetDeviceChangeCode(kDeviceRemoved);
    RescanRequest.store(true);
    DeviceInfoRequest.store(1);
    WorkerPollInterval.store(700);
}

std::string DeviceLinkState::ProgressText() const {
    std::lock_guard lock(dataMutex_);
    return progressText_;
}
void DeviceLinkState::SetProgressText(std::string text) {
    std::lock_guard lock(dataMutex_);
    progressText_ = std::move(text);
}
std::string DeviceLinkState::CurrentFileText() const {
    std::lock_guard lock(dataMutex_);
    return currentFileText_;
}
void DeviceLinkState::SetCurrentFileText(std::string text) {
    std::lock_guard lock(dataMutex_);
    currentFileText_ = std::move(text);
}
LastSavedRecordInfo DeviceLinkState::LastSavedRecord() const {
    std::lock_guard lock(dataMutex_);
    return lastSaved_;
}
void DeviceLinkState::SetLastSavedRecord(LastSavedRecordInfo info) {
    std::lock_guard lock(dataMutex_);
    lastSaved_ = std::move(info);
}
DeviceSettings DeviceLinkState::Settings() const {
    std::lock_guard lock(dataMutex_);
    return settings_;
}
void DeviceLinkState::SetSettings(DeviceSettings settings) {
    std::lock_guard lock(dataMutex_);
    settings_ = std::move(settings);
}
InfoBlock DeviceLinkState::DeviceInfoBlock() const {
    std::lock_guard lock(dataMutex_);
    return infoBlock_;
}
void DeviceLinkState::SetDeviceInfoBlock(const InfoBlock& block) {
    std::lock_guard lock(dataMutex_);
    infoBlock_ = block;
}
void DeviceLinkState::ClearDeviceInfoBlock() {
    std::lock_guard lock(dataMutex_);
    infoBlock_.fill(0);
}
void DeviceLinkState::UpdateDeviceInfoBlock(const std::function<void(InfoBlock&)>& f) {
    std::lock_guard lock(dataMutex_);
    f(infoBlock_);
}
std::vector<MeasurementHeaderBytes> DeviceLinkState::RecordHeaderTable() const {
    std::lock_guard lock(dataMutex_);
    return headerTable_;
}
void DeviceLinkState::SetRecordHeaderTable(std::vector<MeasurementHeaderBytes> table) {
    std::lock_guard lock(dataMutex_);
    headerTable_ = std::move(table);
}
DonglePacket DeviceLinkState::LastEventPacket() const {
    std::lock_guard lock(dataMutex_);
    return lastEventPacket_;
}
void DeviceLinkState::SetLastEventPacket(const DonglePacket& packet) {
    std::lock_guard lock(dataMutex_);
    lastEventPacket_ = packet;
}

DownloadTarget DeviceLinkState::Target() const {
    std::lock_guard lock(dataMutex_);
    return target_;
}

void DeviceLinkState::SetTarget(DownloadTarget target) {
    std::lock_guard lock(dataMutex_);
    target_ = std::move(target);
}

DownloadReport DeviceLinkState::LastDownloadReport() const {
    std::lock_guard lock(dataMutex_);
    return report_;
}

void DeviceLinkState::SetDownloadReport(DownloadReport report) {
    std::lock_guard lock(dataMutex_);
    report_ = std::move(report);
}

void DeviceLinkState::NotifyChange() {
    { std::lock_guard lock(wakeMutex_); }
    wake_.notify_all();
}

void DeviceLinkState::WaitForChange(std::chrono::milliseconds timeout) {
    std::unique_lock lock(wakeMutex_);
    wake_.wait_for(lock, timeout);
}

bool PostDeviceCommand(DeviceLinkState& state, std::uint8_t code, const EventPump& pump) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    for (;;) {
        if (state.TryPost(code)) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        if (pump) pump();
        state.WaitForChange(std::chrono::milliseconds(10));
    }
}

std::uint8_t WaitForCommandResult(DeviceLinkState& state, int maxPasses, const EventPump& pump,
                                  bool whileDownloading) {
    std::uint8_t result = state.CommandResult();
    for (int pass = 0; pass < maxPasses; ++pass) {
        result = state.CommandResult();
        if (result != kResultWaiting && !(whileDownloading && result == kResultDownloading)) break;
        if (pump) pump();
        state.WaitForChange(std::chrono::milliseconds(1));
    }
    return state.CommandResult();
}

std::uint8_t RunDeviceCommand(DeviceLinkState& state, std::uint8_t code, int maxPasses,
                              const EventPump& pump) {
    if (!PostDeviceCommand(state, code, pump)) return kResultFailed;
    // A download reports 5 while it runs: that is not its end.
    const std::uint8_t result = WaitForCommandResult(state, maxPasses, pump, true);
    if (result != kResultDone) state.ClearCommandMailboxIf(code);
    return result;
}

}  // namespace halvaro::device
