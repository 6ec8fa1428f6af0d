#include "device/ble_link_machine.h"

#include <fmt/format.h>

#include <array>

#include "device/link_state.h"
#include "device/shared_bridge.h"

namespace halvaro::device {

namespace {

using std::chrono::milliseconds;

constexpr milliseconds kLinkedInterval{300};
constexpr milliseconds kRetryInterval{100};
constexpr milliseconds kSoon{10};

// The names logged by the steps, by state (states 1 and 7 log nothing).
constexpr std::array<const char*, 8> kStateNames = {
    "BLE_TERMINATED",  "", "BLE_SCANNING", "BLE_SCANNED", "BLE_CONNECTING", "BLE_ESTABLISH_LINK",
    "BLE_TERMINATING", ""};

const char* StateName(std::int32_t state) {
    return state >= 0 && state < static_cast<std::int32_t>(kStateNames.size())
               ? kStateNames[static_cast<std::size_t>(state)]
               : "";
}

}  // namespace

bool BridgeDonglePort::Send(DongleCommand command, std::uint8_t row) {
    return SendDongleCommand(bridge_, command, row);
}

std::optional<DongleEventRecord> BridgeDonglePort::TakeEvent() {
    // Under the bridge lock: the worker records an event while it holds the
    // bridge for the read that brought it.
    return bridge_.WithLock([&](Bridge&) { return state_.TakeDongleEvent(); }, kEventLockWait);
}

BleLinkMachine::BleLinkMachine(DeviceLinkState& state, Clock& clock, DonglePort& port,
                               LinkTimers& timers)
    : state_(state), clock_(clock), port_(port), timers_(timers) {}

void BleLinkMachine::Start() {
    SetTimer1(kStartInterval);
    SetUiTimer(true);
}

std::int32_t BleLinkMachine::state() const {
    return state_.BleLinkState.load();
}

void BleLinkMachine::SetState(std::int32_t state) {
    state_.BleLinkState.store(state);
}

void BleLinkMachine::SetTimer1(milliseconds interval, bool enabled) {
    timer1Interval_ = interval;
    timer1Enabled_ = enabled;
    timers_.SetTimer1(interval, enabled);
}

void BleLinkMachine::SetUiTimer(bool enabled) {
    uiTimerEnabled_ = enabled;
    timers_.SetUiTimerEnabled(enabled);
}

void BleLinkMachine::Log(std::string text) {
    if (log_.size() > kLogLimit) log_.clear();
    log_.push_back(std::move(text));
    ++revision_;
}

bool BleLinkMachine::Send(DongleCommand command, std::uint8_t row) {
    // Apart from the scan, a command that does not go out shows in the
    // machine's next steps (no event comes).
    return port_.Send(command, row);
}

void BleLinkMachine::SelectRow(int row) {
    selectedRow_ = row >= 0 && row < static_cast<int>(devices_.size()) ? row : -1;
    ++revision_;
}

void BleLinkMachine::Timer1Timer() {
    if (!state_.BleMode.load()) return;
    SetTimer1(timer1Interval_, false);
    const milliseconds next = pending_ != Pending::None ? RunPending() : Step();
    SetTimer1(next);
}

milliseconds BleLinkMachine::RunPending() {
    // The state moved on meanwhile (the worker reset it, or an event came):
    // the request is dropped and the new state's step runs.
    const std::int32_t expected =
        pending_ == Pending::LinkRequest ? kBleScanned : kBleEstablishLink;
    if (state() != expected) {
        pending_ = Pending::None;
        return Step();
    }
    if (const TimePoint now = clock_.Now(); now < pendingAt_)
        return std::chrono::ceil<milliseconds>(pendingAt_ - now);
    const Pending what = std::exchange(pending_, Pending::None);
    if (what == Pending::LinkRequest) {
        Send(kDongleLink, pendingRow_);
        SetState(kBleConnecting);
        return kLinkWait;
    }
    Send(kDongleOpenChannel);
    SetUiTimer(false);
    channelWait_ = 0;
    SetState(kBleAwaitChannel);
    return kSoon;
}

milliseconds BleLinkMachine::Step() {
    const std::int32_t now = state();
    switch (now) {
        case kBleTerminated:
            Log(StateName(now));
            devices_.clear();
            selectedRow_ = -1;
            ++revision_;
            // A scan that never reached the dongle (it is being replugged)
            // is not waited out for 12 s: the next try comes in a second.
            if (!Send(kDongleScan)) return kStartInterval;
            SetState(kBleScanning);
            return kScanInterval;
        case kBleLinked:
            // The worker clears BleLinked when the dongle reports the link
            // terminated. The event itself may have been overwritten by a
            // later one before it was taken (during a download the window
            // rarely gets the bridge): the flag still tells, and the machine
            // starts over.
            if (!state_.BleLinked.load()) {
                Log("Terminated");
                SetState(kBleTerminated);
                return kRetryInterval;
            }
            return kLinkedInterval;
        case kBleScanning:
        case kBleConnecting:
            // The scan or the link request found no answer in time.
            Log(StateName(now));
            SetState(kBleTerminated);
            return kRetryInterval;
        case kBleScanned: {
            Log(StateName(now));
            for (std::size_t row = 0; row < devices_.size(); ++row) {
                if (devices_[row].rfind("5C", 0) != 0) continue;
                SelectRow(static_cast<int>(row));
                pending_ = Pending::LinkRequest;
                pendingRow_ = static_cast<std::uint8_t>(row);
                pendingAt_ = clock_.Now() + kPauseBeforeLink;
                return kPauseBeforeLink;
            }
            SetState(kBleTerminated);
            return kRetryInterval;
        }
        case kBleEstablishLink:
            Log(StateName(now));
            pending_ = Pending::OpenChannel;
            pendingAt_ = clock_.Now() + kPauseBeforeChannel;
            return kPauseBeforeChannel;
        case kBleTerminating:
            Log(StateName(now));
            state_.BleLinked.store(false);
            Send(kDongleTerminate);
            SetState(kBleTerminated);
            return kRetryInterval;
        case kBleAwaitChannel:
            // The counter is raised first; the 201st step without the
            // confirmation gives up (about 2 s of 10 ms steps).
            if (++channelWait_ > kChannelWaitSteps) {
                SetUiTimer(true);
                SetState(kBleTerminating);
                return kRetryInterval;
            }
            if (state_.LastEventCode.load() == kEventDataWritten) {
                state_.BleLinked.store(true);
                SetUiTimer(true);
                SetState(kBleLinked);
                return kRetryInterval;
            }
            return kSoon;
        default:
            // A value no step knows (never written by this program).
            SetState(kBleTerminated);
            return kRetryInterval;
    }
}

void BleLinkMachine::UITimerTimer() {
    if (!state_.BleMode.load()) return;
    const auto event = port_.TakeEvent();
    if (!event || event->code == kEventNone) return;
    HandleEvent(*event);
}

void BleLinkMachine::HandleEvent(const DongleEventRecord& event) {
    const DonglePacket& p = event.packet;
    const auto restartAt = [&](std::int32_t state) {
        pending_ = Pending::None;
        SetState(state);
        SetTimer1(kSoon, timer1Enabled_);
    };
    switch (event.code) {
        case kEventScanResult:
            devices_ = ScanResultAddresses(p);
            selectedRow_ = -1;
            ++revision_;
            restartAt(kBleScanned);
            break;
        case kEventLinked:
            Log("Established");
            restartAt(kBleEstablishLink);
            break;
        case kEventTerminated:
            Log("Terminated");
            restartAt(kBleTerminated);
            break;
        case kEventDataWritten:
            Log(fmt::format("EVT_WRITE_DATA:{}", p[1]));
            break;
        case kEventText:
            Log(EventText(p));
            break;
        default:
            // The dongle's acknowledgement of a carried device command is not
            // an unknown event.
            if (p[0] == kDongleDeviceCommand && (p[5] == 'W' || p[5] == 'R')) break;
            Log(fmt::format("Unknown:{},{}", event.code, p[1]));
            pending_ = Pending::None;
            SetState(kBleTerminating);
            break;
    }
}

bool BleLinkMachine::DownloadRunning() const {
    const std::uint8_t code = state_.CommandMailbox();
    return code == kCommandDownload || code == kCommandRecordHeaders;
}

bool BleLinkMachine::EndLinkForButton() {
    const std::int32_t now = state();
    if (now != kBleLinked && now != kBleEstablishLink && now != kBleAwaitChannel &&
        !state_.BleLinked.load())
        return false;
    // A dongle asked to scan or link while linked keeps its link and never
    // answers the link request: the link is ended first, and the machine
    // starts over from a scan on its own.
    Log("Terminating the link first");
    pending_ = Pending::None;
    SetState(kBleTerminating);
    SetTimer1(kSoon, timer1Enabled_);
    return true;
}

void BleLinkMachine::btnScanClick() {
    // Records are on their way through the link: it is not dropped for a
    // button.
    if (DownloadRunning()) {
        Log("A download is running");
        return;
    }
    if (EndLinkForButton()) return;
    Send(kDongleScan);
}

void BleLinkMachine::btnLinkClick() {
    if (DownloadRunning()) {
        Log("A download is running");
        return;
    }
    if (EndLinkForButton()) return;
    // Nothing selected: there is no row to link to.
    if (selectedRow_ >= 0) Send(kDongleLink, static_cast<std::uint8_t>(selectedRow_));
}

void BleLinkMachine::btnTerminateClick() {
    Send(kDongleTerminate);
}

void BleLinkMachine::btnClearClick() {
    log_.clear();
    ++revision_;
}

void BleLinkMachine::Button1Click() {
    SetTimer1(kStartInterval);
}

void BleLinkMachine::Pause() {
    if (paused_) return;
    paused_ = true;
    pausedTimer1_ = timer1Interval_;
    SetTimer1(timer1Interval_, false);
    SetUiTimer(false);
}

void BleLinkMachine::Resume() {
    if (!paused_) return;
    paused_ = false;
    SetTimer1(pausedTimer1_);
    SetUiTimer(true);
}

}  // namespace halvaro::device
