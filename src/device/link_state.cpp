/*
 * Implements the record shared by the device worker and the windows. A single atomic word holds
 * the mailbox code, the result and the post number, and every conditional change to it is a
 * compare-exchange loop that re-tests its condition against the freshly reloaded word before it
 * retries. Each successful change then wakes waiting windows through NotifyChange. Device-change
 * events use a second word holding a code and a pending bit: OnDeviceChange raises the bit and the
 * worker drops it with FinishDeviceChange. Texts, blocks and settings are copied in and out under
 * dataMutex_, and the free functions at the end let a window post, wait and take back its own
 * post.
 */
#include "device/link_state.h"

#include <chrono>

namespace halvaro::device {

namespace {

constexpr std::uint32_t kCodeMask = 0xFF;
constexpr std::uint32_t kResultMask = 0xFF00;

// A worked word: 0x00073819 gives code 0x19, result 0x38 (56) and post 7.
constexpr std::uint8_t CodeOf(std::uint32_t word) {
    return static_cast<std::uint8_t>(word & kCodeMask);
}
constexpr std::uint16_t PostOf(std::uint32_t word) {
    return static_cast<std::uint16_t>(word >> 16);
}
// Only bits 8-15 are replaced, so WithResult(0x00073819, 1) is 0x00070119 and the code and post
// are kept.
constexpr std::uint32_t WithResult(std::uint32_t word, std::uint8_t result) {
    return (word & ~kResultMask) | std::uint32_t{result} << 8;
}
// A ticket with code 0, such as TakeCommand returns on an empty mailbox, never matches. The post
// check keeps an old ticket from matching a new post of the same code.
constexpr bool Holds(std::uint32_t word, CommandTicket ticket) {
    return ticket.code != kCommandNone && CodeOf(word) == ticket.code &&
           PostOf(word) == ticket.post;
}

}  // namespace

std::optional<CommandTicket> DeviceLinkState::Post(std::uint8_t code) {
    std::uint32_t now = mailbox_.load();
    std::uint16_t post;
    do {
        // On a failed exchange compare_exchange_weak reloads `now`, so this test runs again on the
        // current word: a post that slipped in meanwhile makes this one fail.
        if (CodeOf(now) != kCommandNone) return std::nullopt;
        // The 16-bit number wraps: after 0xFFFF comes 0, which is skipped to 1.
        post = static_cast<std::uint16_t>(PostOf(now) + 1);
        if (post == 0) post = 1;  // 0 means "no post"
    } while (!mailbox_.compare_exchange_weak(
        now, std::uint32_t{post} << 16 | std::uint32_t{kResultWaiting} << 8 | code));
    NotifyChange();
    return CommandTicket{code, post};
}

// Only reads the mailbox, leaving it unchanged. An empty mailbox leaves takenPost_ at the previous
// post.
CommandTicket DeviceLinkState::TakeCommand() {
    const std::uint32_t now = mailbox_.load();
    const CommandTicket ticket{CodeOf(now), PostOf(now)};
    if (ticket.code != kCommandNone) takenPost_.store(ticket.post);
    return ticket;
}

// `now & ~kCodeMask` empties the code but keeps the post number in bits 16-31, so the next Post
// counts on from it.
bool DeviceLinkState::CompleteCommand(CommandTicket ticket, std::uint8_t result) {
    std::uint32_t now = mailbox_.load();
    do {
        if (!Holds(now, ticket)) return false;
    } while (!mailbox_.compare_exchange_weak(now, WithResult(now & ~kCodeMask, result)));
    NotifyChange();
    return true;
}

// The code stays, so the post remains in the mailbox and can still be ended by its ticket.
bool DeviceLinkState::SetCommandResultOf(CommandTicket ticket, std::uint8_t result) {
    std::uint32_t now = mailbox_.load();
    do {
        if (!Holds(now, ticket)) return false;
    } while (!mailbox_.compare_exchange_weak(now, WithResult(now, result)));
    NotifyChange();
    return true;
}

bool DeviceLinkState::ReplaceCommandResultOf(CommandTicket ticket, std::uint8_t from,
                                             std::uint8_t to) {
    std::uint32_t now = mailbox_.load();
    do {
        if (!Holds(now, ticket) || ((now & kResultMask) >> 8) != from) return false;
    } while (!mailbox_.compare_exchange_weak(now, WithResult(now, to)));
    NotifyChange();
    return true;
}

// Only the code is emptied: the result and the post number stay, so a waiter still reads the last
// result (56 when nothing ran).
bool DeviceLinkState::ClearCommandMailboxIf(CommandTicket ticket) {
    std::uint32_t now = mailbox_.load();
    do {
        if (!Holds(now, ticket)) return false;
    } while (!mailbox_.compare_exchange_weak(now, now & ~kCodeMask));
    NotifyChange();
    return true;
}

// Unconditional: the loop only retries until the store lands, whatever post is in the mailbox.
void DeviceLinkState::SetCommandResult(std::uint8_t result) {
    std::uint32_t now = mailbox_.load();
    while (!mailbox_.compare_exchange_weak(now, WithResult(now, result))) {
    }
    NotifyChange();
}

// Unlike ReplaceCommandResultOf, this checks neither the code nor the post.
bool DeviceLinkState::ReplaceCommandResult(std::uint8_t from, std::uint8_t to) {
    std::uint32_t now = mailbox_.load();
    do {
        if (((now & kResultMask) >> 8) != from) return false;
    } while (!mailbox_.compare_exchange_weak(now, WithResult(now, to)));
    NotifyChange();
    return true;
}

// Clears the code bits whatever post is there, leaving result and number.
void DeviceLinkState::ClearCommandMailbox() {
    mailbox_.fetch_and(~kCodeMask);
    NotifyChange();
}

bool DeviceLinkState::CompleteCommand(std::uint8_t code, std::uint8_t result) {
    // Once the worker has taken a post, only that post is ended here; before
    // (a handler run on its own, in tests) the code alone decides.
    const std::uint16_t taken = takenPost_.load();
    std::uint32_t now = mailbox_.load();
    do {
        // Code 0 is refused, so an empty mailbox is never "completed".
        if (CodeOf(now) != code || code == kCommandNone) return false;
        if (taken != 0 && PostOf(now) != taken) return false;
    } while (!mailbox_.compare_exchange_weak(now, WithResult(now & ~kCodeMask, result)));
    NotifyChange();
    return true;
}

// Compares the code alone, whatever post number the mailbox holds.
bool DeviceLinkState::ClearCommandMailboxIf(std::uint8_t code) {
    std::uint32_t now = mailbox_.load();
    do {
        if (CodeOf(now) != code) return false;
    } while (!mailbox_.compare_exchange_weak(now, now & ~kCodeMask));
    NotifyChange();
    return true;
}

// One load, so code and pending flag always come from the same moment.
DeviceLinkState::DeviceChangeSnapshot DeviceLinkState::DeviceChangeNow() const {
    const std::uint16_t v = change_.load();
    return {static_cast<std::uint8_t>(v & 0xFF), (v & kPendingBit) != 0};
}

// Replaces the low byte only; a waiting event keeps its pending bit.
void DeviceLinkState::SetDeviceChangeCode(std::uint8_t code) {
    std::uint16_t now = change_.load();
    while (!change_.compare_exchange_weak(now,
                                          static_cast<std::uint16_t>((now & kPendingBit) | code))) {
    }
}

void DeviceLinkState::ClearDeviceChangePending() {
    change_.fetch_and(static_cast<std::uint16_t>(~kPendingBit));
}

// The expected word is rebuilt from the snapshot: for {150, true} it is 0x196. The new value has
// no pending bit, so success stores 0x96. A single strong exchange fails, storing nothing,
// whenever the word differs at all.
bool DeviceLinkState::FinishDeviceChange(DeviceChangeSnapshot seen,
                                         std::optional<std::uint8_t> code) {
    std::uint16_t expected =
        static_cast<std::uint16_t>(seen.code | (seen.pending ? kPendingBit : 0));
    return change_.compare_exchange_strong(expected, code.value_or(seen.code));
}

void DeviceLinkState::OnDeviceChange(DeviceChange change) {
    // Arrival maps to 149, removal to 150.
    const std::uint8_t code = change == DeviceChange::Arrival ? kDeviceArrived : kDeviceRemoved;
    std::uint16_t now = change_.load();
    if ((now & kPendingBit) != 0) return;  // an earlier event still waits: this one is dropped
    // Only this handler sets the pending flag, so the request made here is
    // in place before the worker can see the event.
    if (change == DeviceChange::Arrival) DeviceInfoRequest.store(1);
    do {
        // Re-tested on every retry, since another call may have raised the flag after the first
        // check.
        if ((now & kPendingBit) != 0) return;
    } while (!change_.compare_exchange_weak(now, static_cast<std::uint16_t>(kPendingBit | code)));
}

void DeviceLinkState::ApplyStartupValues() {
    // Keeps the pending bit as it is, as SetDeviceChangeCode always does.
    SetDeviceChangeCode(kDeviceRemoved);
    RescanRequest.store(true);
    DeviceInfoRequest.store(1);
    WorkerPollInterval.store(700);
}

// Each getter returns a copy made under the lock, so callers never hold a reference into the
// shared state.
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
// Copies the six fields as given, without checking them.
void ApplyDateTime(DeviceSettings& settings, const CivilTime& when) {
    settings.year = when.year;
    settings.month = when.month;
    settings.day = when.day;
    settings.hour = when.hour;
    settings.minute = when.minute;
    settings.second = when.second;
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
// `f` runs while dataMutex_ is held; calling another accessor of this state from inside it would
// lock the same non-recursive mutex again.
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
// The code is stored under the lock, so TakeDongleEvent never pairs it with a packet written
// before or after. Linked and terminated events update the code but keep the previous packet.
void DeviceLinkState::RecordDongleEvent(const DonglePacket& packet) {
    const std::uint8_t code = packet[0];
    if (code == kEventNone) return;
    std::lock_guard lock(dataMutex_);
    if (code != kEventLinked && code != kEventTerminated) lastEventPacket_ = packet;
    LastEventCode.store(code);
}

DongleEventRecord DeviceLinkState::TakeDongleEvent() {
    std::lock_guard lock(dataMutex_);
    DongleEventRecord taken;
    // exchange(0) reads and clears the code in one step.
    taken.code = LastEventCode.exchange(0);
    taken.packet = lastEventPacket_;
    return taken;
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
    // There is no predicate: any notification, a spurious wake-up or the timeout returns, and
    // callers re-read the state.
    wake_.wait_for(lock, timeout);
}

namespace {

// Posts when the slot is free, trying for up to 3 s and pumping events
// between tries.
std::optional<CommandTicket> PostWithin3s(DeviceLinkState& state, std::uint8_t code,
                                          const EventPump& pump) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    for (;;) {
        // A post is tried before the deadline check, so a free mailbox is taken even when the
        // deadline has already passed.
        if (const auto ticket = state.Post(code)) return ticket;
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        if (pump) pump();
        state.WaitForChange(std::chrono::milliseconds(10));
    }
}

}  // namespace

// The ticket is dropped, so the caller cannot later withdraw this exact post.
bool PostDeviceCommand(DeviceLinkState& state, std::uint8_t code, const EventPump& pump) {
    return PostWithin3s(state, code, pump).has_value();
}

std::uint8_t WaitForCommandResult(DeviceLinkState& state, int maxPasses, const EventPump& pump,
                                  bool whileDownloading) {
    std::uint8_t result = state.CommandResult();
    // With maxPasses of 0 or less the loop never runs and the current result is returned at once.
    for (int pass = 0; pass < maxPasses; ++pass) {
        result = state.CommandResult();
        if (result != kResultWaiting && !(whileDownloading && result == kResultDownloading)) break;
        if (pump) pump();
        state.WaitForChange(std::chrono::milliseconds(1));
    }
    // Read again after the loop, so it may differ from the value last tested.
    return state.CommandResult();
}

std::uint8_t RunDeviceCommand(DeviceLinkState& state, std::uint8_t code, int maxPasses,
                              const EventPump& pump) {
    const auto ticket = PostWithin3s(state, code, pump);
    // A mailbox busy for all 3 s reports failure (2) without waiting.
    if (!ticket) return kResultFailed;
    // A download reports 5 while it runs: that is not its end.
    const std::uint8_t result = WaitForCommandResult(state, maxPasses, pump, true);
    // Only this post is taken back: a later one of another window stays.
    if (result != kResultDone) state.ClearCommandMailboxIf(*ticket);
    // A wait that ran out of passes returns 56 after the post has been withdrawn.
    return result;
}

}  // namespace halvaro::device
