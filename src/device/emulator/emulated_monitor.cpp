/*
 * Models a monitor, reached directly or through a BLE dongle, as a queue of timed events that
 * advances only when the host calls in with the current time. HostWrite schedules a Receive at the
 * time the bytes would arrive. Advance runs every due event in time order and applies the speed
 * fallback. Receive cuts the bytes into 64-byte frames and hands them to the direct or the dongle
 * handler. Replies go through Send onto line_, where HostRead takes them. A FaultPlan, parsed by
 * AddFault and installed by SetFaults, bends requests, replies, packets and timing; most of its
 * one-shot faults clear themselves once used.
 */
#include "device/emulator/emulated_monitor.h"

#include <algorithm>
#include <utility>

#include "records/record_trailer.h"

namespace halvaro::device::emulator {

namespace {

constexpr Duration kFrameGap =
    std::chrono::milliseconds(50);  // a partial frame older than this is dropped
// After this much quiet from the host, a monitor switched to the download speed goes back to the
// normal speed.
constexpr Duration kSpeedFallback = std::chrono::milliseconds(3000);
constexpr Duration kReplyLatency = std::chrono::microseconds(800);
constexpr Duration kBleLatency = std::chrono::milliseconds(15);  // two connection intervals
// Spacing between successive dongle packets of one reply.
constexpr Duration kBlePacketGap = std::chrono::microseconds(1250);
// Delay before the scan result event, and below it before the linked event.
constexpr Duration kScanTime = std::chrono::milliseconds(1200);
constexpr Duration kLinkTime = std::chrono::milliseconds(400);
// The frame log keeps only this many of the latest frames.
constexpr std::size_t kLogFrames = 512;
// Used to size an ECG-01 strip in the information block.
constexpr int kEcg01SamplesPerSecond = 128;
constexpr int kEcg01SecondsPerRecord = 30;

// A sync burst is the frame 0, 1, 2, …, 63. It is counted but never logged or answered.
bool IsSyncBurst(const std::array<std::uint8_t, 64>& f) {
    for (std::size_t i = 0; i < f.size(); ++i)
        if (f[i] != i) return false;
    return true;
}

std::uint32_t DefaultDeviceId(const std::string& model) {
    // "ECG-01" sends its identifier big-endian right after the model text,
    // whose terminating zero is the identifier's first byte.
    if (model == "ECG-01") return 0x0012ABCD;
    if (model == "ECG-02") return 0x5C0A13E2;
    if (model == "BPM-02") return 0x4B3302F1;
    return 0x4B31C0DE;
}

// Packet layout: traffic mark, a length byte that counts command, sub and payload, then the
// command, the sub and the payload. A payload of two bytes gives a length of 4. A payload that
// does not fit is cut short without notice.
DonglePacket DevicePacket(std::uint8_t command, std::uint8_t sub,
                          std::initializer_list<std::uint8_t> payload) {
    DonglePacket p{};
    p[0] = kDeviceTrafficMark;
    p[1] = static_cast<std::uint8_t>(2 + payload.size());
    p[2] = command;
    p[3] = sub;
    std::size_t at = 4;
    for (const std::uint8_t b : payload)
        if (at < p.size()) p[at++] = b;
    return p;
}

// The dongle's acknowledgement of a carried command: its own command code 5
// and the access letter at byte 5.
DonglePacket AckPacket(std::uint8_t command, std::uint8_t sub, char access) {
    DonglePacket p{};
    p[0] = kDongleDeviceCommand;
    p[1] = 4;
    p[2] = command;
    p[3] = sub;
    p[5] = static_cast<std::uint8_t>(access);
    return p;
}

// Always yields exactly kPagePackets packets, each holding kPagePacketBytes of the page behind its
// sequence number. Bytes past the end of the page are sent as zeros, so a short page still fills
// the last packets.
std::vector<DonglePacket> PagePackets(std::uint8_t command, std::uint8_t sub, ByteSpan page) {
    std::vector<DonglePacket> out;
    for (std::size_t k = 0; k < kPagePackets; ++k) {
        DonglePacket p{};
        p[0] = kDeviceTrafficMark;
        p[1] = 19;
        p[2] = command;
        p[3] = sub;
        p[kPagePacketSequence] = static_cast<std::uint8_t>(k);
        for (std::size_t i = 0; i < kPagePacketBytes; ++i) {
            const std::size_t at = k * kPagePacketBytes + i;
            p[kPagePacketData + i] = at < page.size() ? page[at] : 0;
        }
        out.push_back(p);
    }
    return out;
}

}  // namespace

// Accepts either "key" or "key=value". A flag fault given any '=', even with nothing after it, is
// refused. Every fault that takes a value is checked for range before the plan changes, so a
// refused name leaves the plan untouched.
Status AddFault(FaultPlan& plan, std::string_view name) {
    const std::size_t eq = name.find('=');
    const std::string_view key = name.substr(0, eq);
    const std::string_view value = eq == std::string_view::npos ? "" : name.substr(eq + 1);
    const auto bad = [&](std::string_view why) {
        return MakeError(
            ErrorCode::InvalidArgument,
            "Unknown emulator fault \"" + std::string(name) + "\": " + std::string(why));
    };
    const auto number = [&](std::uint64_t limit) -> std::optional<std::uint64_t> {
        // Twelve decimal digits keep n below 10^12, so the running n*10 cannot overflow 64 bits
        // before the limit is checked.
        if (value.empty() || value.size() > 12) return std::nullopt;
        std::uint64_t n = 0;
        for (const char c : value) {
            if (c < '0' || c > '9') return std::nullopt;
            n = n * 10 + static_cast<std::uint64_t>(c - '0');
        }
        if (n > limit) return std::nullopt;
        return n;
    };
    if (key == "silent" || key == "short-reply" || key == "no-5c" || key == "no-devices") {
        if (eq != std::string_view::npos) return bad("it takes no value");
        if (key == "silent")
            plan.silent = true;
        else if (key == "short-reply")
            plan.shortReplyOnce = true;
        else if (key == "no-5c")
            plan.scanWithout5C = true;
        else
            plan.scanFindsNothing = true;
        return Ok();
    }
    if (key == "same-second" || key == "odd-total" || key == "split-replies") {
        if (eq != std::string_view::npos) return bad("it takes no value");
        (key == "same-second" ? plan.sameSecond
         : key == "odd-total" ? plan.oddTotal
                              : plan.splitReplies) = true;
        return Ok();
    }
    if (key == "lost-request" || key == "over-count" || key == "seed") {
        const auto n = number(key == "seed" ? 0xFFFFFFFFu : 0xFFFF);
        // Requests are counted from 1, since HostWrite pre-increments, so a K of 0 could never
        // match. A seed above 0xFFFFFFFF is refused rather than cut down.
        if (!n || (key == "lost-request" && *n == 0))
            return bad(key == "lost-request" ? "K must be a request number from 1"
                       : key == "seed"       ? "N must be a whole number"
                                             : "N must be a number of records");
        if (key == "lost-request")
            plan.lostRequest = static_cast<int>(*n);
        else if (key == "over-count")
            plan.overCount = static_cast<int>(*n);
        else
            plan.seed = static_cast<std::uint32_t>(*n);
        return Ok();
    }
    if (key == "pause-before-request" || key == "late-reply") {
        // Both parts are required: "late-reply=3:500" delays the reply to the third record request
        // by 500 ms, while "3" or "3:" is refused.
        const std::size_t colon = value.find(':');
        const auto whole = [](std::string_view digits,
                              std::uint64_t limit) -> std::optional<std::uint64_t> {
            if (digits.empty() || digits.size() > 9) return std::nullopt;
            std::uint64_t n = 0;
            for (const char c : digits) {
                if (c < '0' || c > '9') return std::nullopt;
                n = n * 10 + static_cast<std::uint64_t>(c - '0');
            }
            return n <= limit ? std::optional(n) : std::nullopt;
        };
        const auto k =
            colon == std::string_view::npos ? std::nullopt : whole(value.substr(0, colon), 0xFFFF);
        const auto ms = colon == std::string_view::npos
                            ? std::nullopt
                            : whole(value.substr(colon + 1), 3600 * 1000);
        if (!k || *k == 0 || !ms)
            return bad("give K:MS, the request number from 1 and milliseconds up to an hour");
        auto& slot = key == "late-reply" ? plan.lateReply : plan.pauseBeforeRequest;
        slot = std::pair(static_cast<int>(*k), std::chrono::milliseconds(*ms));
        return Ok();
    }
    if (key == "drop-link-after") {
        const auto n = number(24 * 3600);
        if (!n) return bad("SECONDS must be a whole number of seconds");
        plan.dropLinkAfter = std::chrono::seconds(*n);
        return Ok();
    }
    if (key == "disconnect-after") {
        const auto n = number(std::uint64_t{1} << 40);
        if (!n) return bad("BYTES must be a whole number");
        plan.disconnectAfterBytes = *n;
        return Ok();
    }
    if (key == "bad-checksum") {
        const auto n = number(0xFFFF);
        if (!n) return bad("RECORD must be a record index from 0");
        plan.badChecksumOnceForRecord = static_cast<int>(*n);
        return Ok();
    }
    if (key == "drop-packet" || key == "swap-packet") {
        const auto n = number(kPagePackets - 1);
        if (!n) return bad("SEQ must be a packet number from 0 to 15");
        (key == "drop-packet" ? plan.dropPacketOnce : plan.swapPacketOnce) = static_cast<int>(*n);
        return Ok();
    }
    if (key == "drop-packets") {
        // "5%" gives 5. A bare "%", "101%" and anything other than digits before the sign are
        // refused.
        if (value.empty() || value.back() != '%') return bad("give a percentage such as 5%");
        const std::string_view digits = value.substr(0, value.size() - 1);
        std::uint64_t n = 0;
        if (digits.empty() || digits.size() > 3) return bad("give a percentage from 0% to 100%");
        for (const char c : digits) {
            if (c < '0' || c > '9') return bad("give a percentage from 0% to 100%");
            n = n * 10 + static_cast<std::uint64_t>(c - '0');
        }
        if (n > 100) return bad("give a percentage from 0% to 100%");
        plan.dropPacketsPercent = static_cast<int>(n);
        return Ok();
    }
    return bad(
        "known are disconnect-after=BYTES, bad-checksum=RECORD, drop-packet=SEQ, "
        "swap-packet=SEQ, drop-packets=PERCENT%, short-reply, silent, no-5c, no-devices, "
        "drop-link-after=SECONDS, lost-request=K, pause-before-request=K:MS, late-reply=K:MS, "
        "over-count=N, same-second, odd-total, split-replies, seed=N");
}

// Compares the command byte (index 1) of every logged frame, so only the latest kLogFrames frames
// are counted.
int MonitorLog::CountFrames(std::uint8_t code) const {
    return static_cast<int>(
        std::count_if(frames.begin(), frames.end(), [&](const auto& f) { return f[1] == code; }));
}

// The second identifier is the device identifier XOR 0x00FF00FF, with its top byte cleared for
// ECG-01. The speed starts at the normal code. When no records are given, a set is generated for
// this model and identifier, dated from the given reference or the local time now.
EmulatedMonitor::EmulatedMonitor(EmulatorOptions options)
    : options_(std::move(options)),
      deviceId_(options_.deviceId.value_or(DefaultDeviceId(options_.model))),
      secondId_(deviceId_ ^ 0x00FF00FFu),
      tachycardia_(options_.tachycardia),
      bradycardia_(options_.bradycardia),
      pause_(options_.pause),
      sensitivity_(options_.sensitivity),
      keyBeep_(options_.keyBeep),
      heartBeatBeep_(options_.heartBeatBeep),
      timeFormat_(options_.timeFormat),
      dcOffset_(options_.dcOffset),
      deviceBaud_(BaudOfSpeedCode(kNormalSpeedCode)) {
    if (options_.model == "ECG-01") secondId_ &= 0x00FFFFFF;
    if (options_.records) {
        records_ = *options_.records;
    } else {
        RecordSetSpec spec;
        spec.model = options_.model;
        spec.deviceId = deviceId_;
        spec.reference = options_.reference.value_or(LocalNow());
        records_ = MakeStoredRecords(spec);
    }
}

// The random generator is reseeded on every call, so split and drop sequences repeat for the same
// seed. Records are reshaped at most once, and only when a reshaping fault is present; a call
// without one leaves a later call free to reshape.
void EmulatedMonitor::SetFaults(const FaultPlan& faults) {
    faults_ = faults;
    faultRandom_.seed(faults.seed);
    if (recordsReshaped_ || records_.empty()) return;
    if (faults.sameSecond) {
        recordsReshaped_ = true;
        const auto& first = records_.front().header;
        // Copies the six bytes from the year field of the first record's header into every record,
        // leaving the other header bytes alone.
        for (StoredRecord& r : records_)
            std::copy_n(first.begin() + records::header::kYear, 6,
                        r.header.begin() + records::header::kYear);
    }
    if (faults.oddTotal && options_.model == "ECG-01") {
        // The recorder was switched off half way through its last strip.
        recordsReshaped_ = true;
        StoredRecord& last = records_.back();
        // A 30-second strip of 3840 samples becomes 1920, so the total in the ECG-01 information
        // block is no longer a whole number of strips. NumberRecords then runs over the set.
        last.samples.resize(last.samples.size() / 2);
        NumberRecords(records_);
    }
}

// This decides what the request-numbered faults count: direct-route transfers first, next and
// repeat, or dongle record commands with sub 2 (header) or 3 (page). A transfer end is never
// counted.
bool EmulatedMonitor::IsRecordRequest(ByteSpan b) const {
    if (b.size() != 64) return false;
    if (options_.viaDongle)
        return b[1] == kDongleDeviceCommand && b[5] == kDongleDeviceRecords &&
               (b[6] == 2 || b[6] == 3);
    return b[1] == kDeviceTransfer &&
           (b[4] == kTransferFirst || b[4] == kTransferNext || b[4] == kTransferRepeat);
}

Duration EmulatedMonitor::HoldBeforeWrite(ByteSpan bytes) const {
    const auto& pause = faults_.pauseBeforeRequest;
    // HostWrite increments the counter only after this hold, so the request about to be written is
    // number hostRecordRequests_ + 1.
    if (pause && IsRecordRequest(bytes) && pause->first == hostRecordRequests_ + 1)
        return pause->second;
    return Duration::zero();
}

std::size_t EmulatedMonitor::ReportLimit() {
    if (!faults_.splitReplies) return static_cast<std::size_t>(-1);
    // Gives 1 to kReportPayload bytes per take, so replies split at random points.
    return 1 + faultRandom_() % kReportPayload;
}

std::uint32_t EmulatedMonitor::NormalBaud() const {
    return BaudOfSpeedCode(kNormalSpeedCode);
}

void EmulatedMonitor::Schedule(TimePoint at, std::function<void(TimePoint)> action) {
    events_.emplace(at, std::move(action));
}

// Quiet time counts from the later of the last frame and the end of the line's sending. The
// fallback applies only before the next due event, so events after it run at the normal speed.
// Example: last frame at 1 s and line busy until 1.2 s give a fallback at 4.2 s.
void EmulatedMonitor::Advance(TimePoint now) {
    for (;;) {
        // Back to the normal speed when the host has been quiet for a while.
        const TimePoint quietSince = std::max(lastFrame_, line_.busyUntil());
        const TimePoint fallback = quietSince + kSpeedFallback;
        if (deviceBaud_ != NormalBaud() && fallback <= now &&
            (events_.empty() || fallback < events_.begin()->first))
            deviceBaud_ = NormalBaud();
        if (events_.empty() || events_.begin()->first > now) break;
        // The event is taken out before it runs, so its action can schedule new events without
        // disturbing the loop.
        auto node = events_.extract(events_.begin());
        node.mapped()(node.key());
    }
}

bool EmulatedMonitor::Connected(TimePoint now) {
    return !disconnectAt_ || now < *disconnectAt_;
}

// Records, faults and the log survive a reconnect; only the line, the timing and the dongle link
// state are reset. The quiet and frame-gap clocks restart from now.
void EmulatedMonitor::Reconnect(TimePoint now) {
    line_.Clear();
    events_.clear();
    partialFrame_.clear();
    disconnectAt_.reset();
    deviceBaud_ = NormalBaud();
    linked_ = channelOpen_ = scanned_ = linkDropped_ = false;
    lastFrame_ = lastReceive_ = now;
}

void EmulatedMonitor::HostWrite(ByteSpan bytes, TimePoint now) {
    Advance(now);
    if (!Connected(now)) return;
    if (IsRecordRequest(bytes)) {
        // Requests are counted before the speed check, so one sent at the wrong speed still uses
        // up its number for the lost-request, late-reply and pause faults.
        const int k = ++hostRecordRequests_;
        if (faults_.lostRequest == k) {
            ++log_.lostFrames;  // noise on the line: the monitor never hears it
            return;
        }
        if (faults_.lateReply && faults_.lateReply->first == k)
            pendingLateness_ = faults_.lateReply->second;
    }
    // Behind the dongle the UART always runs at the normal speed; only the direct route switches
    // speed.
    const std::uint32_t uart = options_.viaDongle ? NormalBaud() : deviceBaud_;
    if (hostBaud_ != uart) {
        ++log_.lostFrames;  // wrong speed: the monitor sees noise
        return;
    }
    // Reports of 63 bytes a millisecond to the bridge, then the UART.
    const auto reports =
        static_cast<std::int64_t>((bytes.size() + kReportPayload - 1) / kReportPayload);
    const TimePoint arrival =
        now + reports * kReportInterval + static_cast<std::int64_t>(bytes.size()) * ByteTime(uart);
    // The bytes are copied into the event, since the host's span need not outlive this call.
    std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
    Schedule(arrival, [this, copy = std::move(copy)](TimePoint at) { Receive(copy, at); });
}

void EmulatedMonitor::Receive(const std::vector<std::uint8_t>& bytes, TimePoint at) {
    // A leftover fragment older than kFrameGap is thrown away, so a broken write cannot shift
    // every later frame out of line.
    if (!partialFrame_.empty() && at - lastReceive_ > kFrameGap) partialFrame_.clear();
    lastReceive_ = at;
    partialFrame_.insert(partialFrame_.end(), bytes.begin(), bytes.end());
    while (partialFrame_.size() >= 64) {
        Frame f;
        std::copy_n(partialFrame_.begin(), 64, f.begin());
        partialFrame_.erase(partialFrame_.begin(), partialFrame_.begin() + 64);
        // The quiet clock is fed by every whole frame, sync bursts and frames ignored by the
        // silent fault included, so these too keep the download speed alive.
        lastFrame_ = at;
        if (faults_.silent) continue;
        if (IsSyncBurst(f)) {
            ++log_.syncBursts;
            continue;
        }
        log_.frames.push_back(f);
        // The oldest frame is dropped once the log exceeds kLogFrames.
        if (log_.frames.size() > kLogFrames) log_.frames.erase(log_.frames.begin());
        if (options_.viaDongle)
            ProcessDongleFrame(f, at);
        else
            ProcessDirectFrame(f, at);
    }
}

std::size_t EmulatedMonitor::HostRead(MutableByteSpan out, TimePoint now) {
    Advance(now);
    if (!Connected(now)) return 0;
    return line_.Take(out, now);
}

// Events are run first, so anything already due has put its bytes on the line. The speed fallback
// is not reported as activity.
std::optional<TimePoint> EmulatedMonitor::NextActivity(TimePoint now) {
    Advance(now);
    std::optional<TimePoint> next = line_.NextArrival(now);
    if (!events_.empty() && (!next || events_.begin()->first < *next))
        next = events_.begin()->first;
    return next;
}

void EmulatedMonitor::PurgeReceive(TimePoint now) {
    Advance(now);
    // Only bytes already visible by now are dropped; bytes still on the way arrive later as usual.
    line_.DropVisible(now);
}

void EmulatedMonitor::Send(std::vector<std::uint8_t> bytes, TimePoint at) {
    // The short-reply fault takes the last byte off the first non-empty reply, then clears itself.
    if (faults_.shortReplyOnce && !bytes.empty()) {
        bytes.pop_back();
        faults_.shortReplyOnce = false;
    }
    if (faults_.disconnectAfterBytes) {
        const std::uint64_t left = *faults_.disconnectAfterBytes;
        // The disconnect budget runs down across replies. Example: with 100 left, a 64-byte reply
        // leaves 36, and the next 64-byte reply is cut to 36 bytes. The monitor then disconnects
        // one report interval after that last byte.
        if (bytes.size() >= left) {
            bytes.resize(static_cast<std::size_t>(left));
            faults_.disconnectAfterBytes.reset();
            const std::uint32_t baud = options_.viaDongle ? NormalBaud() : deviceBaud_;
            const TimePoint last = bytes.empty() ? at : line_.Send(bytes, at, baud);
            disconnectAt_ = last + kReportInterval;
            sentBytes_ += bytes.size();
            return;
        }
        *faults_.disconnectAfterBytes -= bytes.size();
    }
    const std::uint32_t baud = options_.viaDongle ? NormalBaud() : deviceBaud_;
    // At the wrong host speed the reply is neither sent nor counted in sentBytes_.
    if (hostBaud_ != baud) return;  // the host listens at another speed: noise
    sentBytes_ += bytes.size();
    line_.Send(bytes, at, baud);
}

// Builds the block in the host's byte order. ECG-01 gets its own layout; every other model gets
// the two-area layout.
InfoBlock EmulatedMonitor::HostInfoBlock() const {
    InfoBlock b{};
    const bool ecg = options_.model.rfind("ECG", 0) == 0;
    WriteFieldText(b, info::kTag, 3, ecg ? "ECG" : "BPM");
    WriteU16LE(b, info::kFirmware, options_.firmwareVersion);
    WriteU16LE(b, 5, 0x0101);
    WriteU16LE(b, 7, 0x0203);
    WriteFieldText(b, info::kModel, 6, options_.model);
    if (options_.model == "ECG-01") {
        // A strip's length is the recorder's setting: the first record's,
        // in whole seconds (30 for the records made here).
        const std::uint16_t seconds =
            records_.empty()
                ? kEcg01SecondsPerRecord
                : static_cast<std::uint16_t>(std::max<std::size_t>(
                      1, (records_.front().samples.size() + kEcg01SamplesPerSecond - 1) /
                             kEcg01SamplesPerSecond));
        const auto perRecord = static_cast<std::uint32_t>(kEcg01SamplesPerSecond * seconds * 2);
        // Each over-count record adds a strip's bytes without any samples behind it. With three
        // stored 30-second strips and an over-count of 2, the total is 38400 bytes, which
        // DownloadRecordCount reads as five records.
        std::uint32_t total = static_cast<std::uint32_t>(faults_.overCount) * perRecord;
        for (const StoredRecord& r : records_)
            total += static_cast<std::uint32_t>(r.samples.size() * 2);
        WriteU32LE(b, info::kEcg01TotalBytes, total);
        WriteU32LE(b, info::kEcg01DeviceId, deviceId_);
        WriteU16LE(b, info::kEcg01SamplesPerSecond, kEcg01SamplesPerSecond);
        b[info::kEcg01KeyBeep] = keyBeep_;
        b[info::kEcg01HeartBeep] = heartBeatBeep_;
        WriteU16LE(b, info::kEcg01SecondsPerRecord, seconds);
        b[info::kEcg01Limits] = tachycardia_;
        b[info::kEcg01Limits + 1] = bradycardia_;
        b[info::kEcg01Limits + 2] = pause_;
        b[info::kEcg01Limits + 3] = sensitivity_;
        WriteI16LE(b, info::kEcg01DcOffset, dcOffset_);
        WriteU32LE(b, info::kEcg01SecondId, secondId_);
        return b;
    }
    std::uint16_t count[2] = {0, 0};
    std::uint32_t bytes[2] = {0, 0};
    for (const StoredRecord& r : records_) {
        const int a = r.area == 1 ? 1 : 0;
        ++count[a];
        bytes[a] += StoredPageCount(r) * static_cast<std::uint32_t>(kPageSize);
    }
    // Phantom records go into area 1 when it holds any records, and into area 0 otherwise.
    count[count[1] > 0 ? 1 : 0] += static_cast<std::uint16_t>(faults_.overCount);
    WriteU16LE(b, info::kArea0Count, count[0]);
    WriteU16LE(b, info::kArea1Count, count[1]);
    WriteU32LE(b, info::kArea0Bytes, bytes[0]);
    WriteU32LE(b, info::kArea1Bytes, bytes[1]);
    WriteU32LE(b, info::kDeviceId, deviceId_);
    WriteU32LE(b, info::kSecondId, secondId_);
    b[info::kKeyBeep] = keyBeep_;
    b[info::kHeartBeep] = heartBeatBeep_;
    WriteU16LE(b, info::kField53, 256);
    WriteU16LE(b, info::kField58, 34);
    b[info::kLimits] = tachycardia_;
    b[info::kLimits + 1] = bradycardia_;
    b[info::kLimits + 2] = pause_;
    b[info::kLimits + 3] = sensitivity_;
    WriteI16LE(b, info::kDcOffset, dcOffset_);
    b[info::kTimeFormat] = timeFormat_;
    return b;
}

InfoBlock EmulatedMonitor::WireInfoBlock() const {
    InfoBlock b = HostInfoBlock();
    // Only ECG-01 is rearranged into its wire layout; every other model sends the host layout as
    // it stands.
    if (options_.model == "ECG-01") SwapEcg01InfoBlock(b);
    return b;
}

void EmulatedMonitor::ReplyEcho(std::uint8_t code, TimePoint at) {
    std::vector<std::uint8_t> reply(64, 0);
    reply[0] = 3;
    reply[1] = code;
    reply[3] = code;
    Send(std::move(reply), at + kReplyLatency);
}

void EmulatedMonitor::ProcessDirectFrame(const Frame& f, TimePoint at) {
    switch (f[1]) {
        case kDeviceInformation: {
            const InfoBlock b = WireInfoBlock();
            Send(std::vector<std::uint8_t>(b.begin(), b.end()), at + 2 * kReplyLatency);
            break;
        }
        case kDeviceSpeed:
            // Speed codes outside the normal-to-download range are ignored, and no speed command
            // gets a reply.
            if (f[4] >= kNormalSpeedCode && f[4] <= kDownloadSpeedCode)
                deviceBaud_ = BaudOfSpeedCode(f[4]);
            break;
        case kDeviceTransfer: {
            // Byte 5 selects area 1; any other value means area 0.
            const int area = f[5] == 1 ? 1 : 0;
            const auto inArea = [&](int i) {
                return records_[static_cast<std::size_t>(i)].area == area;
            };
            const int n = static_cast<int>(records_.size());
            if (f[4] == kTransferFirst) {
                cursor_ = -1;
                // With no record in the area there is no reply, and the host waits until its read
                // times out.
                for (int i = 0; i < n && cursor_ < 0; ++i)
                    if (inArea(i)) cursor_ = i;
                if (cursor_ >= 0) SendRecord(cursor_, at);
            } else if (f[4] == kTransferNext) {
                int next = -1;
                // Next only works after a first; once the area runs out, the monitor stays silent.
                for (int i = cursor_ + 1; cursor_ >= 0 && i < n && next < 0; ++i)
                    if (inArea(i)) next = i;
                if (next >= 0) {
                    cursor_ = next;
                    SendRecord(cursor_, at);
                }
            } else if (f[4] == kTransferRepeat) {
                if (cursor_ >= 0 && cursor_ < n) SendRecord(cursor_, at);
            } else if (f[4] == kTransferEnd) {
                // The end of the transfer drops the speed back at once, without waiting for the
                // quiet fallback.
                deviceBaud_ = NormalBaud();
                cursor_ = -1;
            }
            break;
        }
        case kDeviceErase:
            records_.clear();
            cursor_ = -1;
            ReplyEcho(kDeviceErase, at);
            break;
        case kDeviceSettings:
            ApplySettingsFrame(f);
            ReplyEcho(kDeviceSettings, at);
            break;
        default:
            break;  // not a command of this monitor
    }
}

void EmulatedMonitor::SendRecord(int index, TimePoint at) {
    // A late reply is put off as a whole. The index is checked again when it fires, since an erase
    // may have emptied the records meanwhile.
    if (pendingLateness_ > Duration::zero()) {
        // A late reply leaves at the speed the monitor is at by then.
        const Duration late = std::exchange(pendingLateness_, Duration::zero());
        Schedule(at + late, [this, index](TimePoint t) {
            if (index < static_cast<int>(records_.size())) SendRecord(index, t);
        });
        return;
    }
    // The bad-checksum fault matches the position in records_, counted from 0, not the record
    // number. It spoils one send only, so a repeat of that record comes back intact.
    const bool corrupt = faults_.badChecksumOnceForRecord == index;
    if (corrupt) faults_.badChecksumOnceForRecord.reset();
    // Every send, repeats included, is logged by its position in the list.
    log_.servedRecords.push_back(index);
    Send(DirectRouteBytes(records_[static_cast<std::size_t>(index)], options_.model == "ECG-01",
                          corrupt),
         at + kReplyLatency);
}

// Frame layout: bytes 4 to 7 are limits, byte 8 is the mode (logged only), and bytes 9 to 14 are
// the clock, with the year given as 2000 plus byte 9. Bytes 15 to 18 are the identifier
// (big-endian), 19 and 20 the DC offset (little-endian), 21 and 22 the beeps, and byte 23 the time
// format, which ECG-01 ignores. The second identifier stays as built.
void EmulatedMonitor::ApplySettingsFrame(const Frame& f) {
    ++log_.settingsWrites;
    tachycardia_ = f[4];
    bradycardia_ = f[5];
    pause_ = f[6];
    sensitivity_ = f[7];
    log_.lastModeByte = f[8];
    log_.clockSet = CivilTime{2000 + f[9], f[10], f[11], f[12], f[13], f[14]};
    deviceId_ = ReadU32BE(f, 15);
    dcOffset_ = static_cast<std::int16_t>(ReadU16LE(f, 19));
    keyBeep_ = f[21];
    heartBeatBeep_ = f[22];
    if (options_.model != "ECG-01") timeFormat_ = f[23];
}

void EmulatedMonitor::SendEvent(std::vector<std::uint8_t> content, TimePoint at) {
    // Events are padded with zeros to one dongle packet.
    content.resize(kDonglePacketSize, 0);
    Send(std::move(content), at);
}

void EmulatedMonitor::ProcessDongleFrame(const Frame& f, TimePoint at) {
    switch (f[1]) {
        case kDeviceInformation: {  // the probe: the dongle names itself
            // The probe reply is a block of information-block size that starts with the dongle's
            // name text.
            std::vector<std::uint8_t> block(kInfoBlockSize, 0);
            const std::string_view text = "BLE DONGLE 1.3";
            std::copy(text.begin(), text.end(), block.begin());
            Send(std::move(block), at + kReplyLatency);
            break;
        }
        case kDongleScan:
            Schedule(at + kScanTime, [this](TimePoint t) {
                scanned_ = true;
                std::vector<std::uint8_t> event = {kEventScanResult, 0};
                if (!faults_.scanFindsNothing) {
                    event.insert(event.end(), kNeighbourAddress.begin(), kNeighbourAddress.end());
                    if (!faults_.scanWithout5C)
                        event.insert(event.end(), kMonitorAddress.begin(), kMonitorAddress.end());
                }
                // Each address takes six bytes after the two-byte head, so finding both the
                // neighbour and the monitor gives a count of 2.
                event[1] = static_cast<std::uint8_t>((event.size() - 2) / 6);
                SendEvent(std::move(event), t);
            });
            break;
        case kDongleLink:
            // A link is made only after a scan that found the monitor, for a link frame with byte
            // 4 equal to 1, and while not already linked; otherwise no reply at all.
            if (scanned_ && !faults_.scanWithout5C && !faults_.scanFindsNothing && f[4] == 1 &&
                !linked_)
                Schedule(at + kLinkTime, [this](TimePoint t) {
                    linked_ = true;
                    linkDropped_ = false;
                    ++linkGeneration_;
                    SendEvent({kEventLinked}, t);
                });
            break;
        case kDongleTerminate:
            linked_ = channelOpen_ = false;
            SendEvent({kEventTerminated}, at + std::chrono::milliseconds(30));
            break;
        case kDongleOpenChannel:
            if (linked_) {
                channelOpen_ = true;
                SendEvent({kEventDataWritten, 1}, at + std::chrono::milliseconds(50));

            } else {
                SendEvent({kEventText, 'N', 'O', ' ', 'L', 'I', 'N', 'K'}, at + kReplyLatency);
            }
            break;
        case kDongleDeviceCommand:
            if (channelOpen_)
                ProcessDeviceCommand(f, at + kBleLatency);
            else if (linkDropped_)
                SendEvent({kEventTerminated}, at + kReplyLatency);  // still no link
            else
                SendEvent({kEventText, 'N', 'O', ' ', 'L', 'I', 'N', 'K'}, at + kReplyLatency);
            break;
        default:
            break;
    }
    // A link drop asked for counts from the channel's opening, or from the
    // first frame after it was asked for while the channel was open.
    if (channelOpen_ && faults_.dropLinkAfter) {
        // The drop time is taken once and cleared. The captured generation makes sure a drop timed
        // for an earlier link cannot cut a newer one.
        const int generation = linkGeneration_;
        Schedule(at + *std::exchange(faults_.dropLinkAfter, std::nullopt),
                 [this, generation](TimePoint t) {
                     if (!linked_ || generation != linkGeneration_) return;
                     linked_ = channelOpen_ = false;
                     linkDropped_ = true;
                     SendEvent({kEventTerminated}, t);
                 });
    }
}

const StoredRecord* EmulatedMonitor::FindRecord(std::uint8_t byte44, std::uint8_t byte0) const {
    for (const StoredRecord& r : records_)
        if (r.header[records::header::kRecordNumber] == byte0 && r.header[44] == byte44) return &r;
    return nullptr;
}

void EmulatedMonitor::ProcessDeviceCommand(const Frame& f, TimePoint at) {
    const std::uint8_t command = f[5], sub = f[6];
    if (command == kDongleDeviceRecords && (sub == 2 || sub == 3))
        at += std::exchange(pendingLateness_, Duration::zero());
    if (command == kDongleDeviceInfo && sub == 1) {
        const InfoBlock b = HostInfoBlock();
        DonglePacket p = DevicePacket(command, sub, {});
        // Length 19: tag, model and both identifiers, the identifiers big-endian.
        p[1] = 19;
        std::copy_n(b.begin() + info::kTag, 3, p.begin() + 4);
        std::copy_n(b.begin() + info::kModel, 6, p.begin() + 7);
        WriteU32BE(p, 13, deviceId_);
        WriteU32BE(p, 17, secondId_);
        SendPackets({p}, at, false);
    } else if (command == kDongleDeviceInfo && sub == 2) {
        const auto fw = options_.firmwareVersion;
        SendPackets(
            {DevicePacket(command, sub,
                          {static_cast<std::uint8_t>(fw >> 8), static_cast<std::uint8_t>(fw),
                           keyBeep_, heartBeatBeep_, timeFormat_})},
            at, false);
    } else if (command == kDongleDeviceRecords && sub == 1) {
        std::size_t count[2] = {0, 0};
        for (const StoredRecord& r : records_) ++count[r.area == 1 ? 1 : 0];
        count[count[1] > 0 ? 1 : 0] += static_cast<std::size_t>(faults_.overCount);
        // Each area count is one byte, so anything above 255, phantom records included, is sent as
        // 255.
        SendPackets(
            {DevicePacket(command, sub,
                          {static_cast<std::uint8_t>(std::min<std::size_t>(count[0], 255)),
                           static_cast<std::uint8_t>(std::min<std::size_t>(count[1], 255))})},
            at, false);
    } else if (command == kDongleDeviceRecords && sub == 2) {
        std::vector<DonglePacket> packets = {AckPacket(command, sub, 'R')};
        // Headers are looked up by position in records_; past the end, only the acknowledgement
        // comes back.
        if (f[7] < records_.size()) {
            const auto page = PagePackets(command, sub, records_[f[7]].header);
            packets.insert(packets.end(), page.begin(), page.end());
        }
        SendPackets(std::move(packets), at, true);
    } else if (command == kDongleDeviceRecords && sub == 3) {
        log_.pagesServed.push_back({f[7], f[8], f[9]});
        std::vector<DonglePacket> packets = {AckPacket(command, sub, 'R')};
        if (const StoredRecord* r = FindRecord(f[7], f[8])) {
            const std::vector<std::uint8_t> stream = DonglePageStream(*r);
            // The request gives the header byte 44, the record number and the page index, so page
            // 2 begins at 2 × kPageSize in the record's page stream. A page past the end gets the
            // acknowledgement alone.
            const std::size_t from = std::size_t{f[9]} * kPageSize;
            if (from < stream.size()) {
                const auto page =
                    PagePackets(command, sub, ByteSpan(stream).subspan(from, kPageSize));
                packets.insert(packets.end(), page.begin(), page.end());
            }
        }
        SendPackets(std::move(packets), at, true);
    } else if (command == kDongleDeviceErase) {
        records_.clear();
        SendPackets({DevicePacket(command, sub, {0})}, at, false);
    } else if (command == kDongleDeviceSettings && sub == 2) {
        ++log_.settingsWrites;
        log_.clockSet = CivilTime{2000 + f[7], f[8], f[9], f[10], f[11], f[12]};
        keyBeep_ = f[13];
        heartBeatBeep_ = f[14];
        timeFormat_ = f[15];
        // A settings write is answered with a 'W' acknowledgement followed by a result packet.
        SendPackets({AckPacket(command, sub, 'W'), DevicePacket(command, sub, {0})}, at, false);
    }
}

void EmulatedMonitor::SendPackets(std::vector<DonglePacket> packets, TimePoint at, bool dataPage) {
    // Faults touch only data replies that carry the acknowledgement plus a full page, and run in
    // this order: swap, random drop, single drop. Page indexes are shifted by one past the
    // acknowledgement, so swap-packet=3 exchanges page packets 3 and 4.
    if (dataPage && packets.size() > kPagePackets) {
        // Faults apply to the page's packets (after the acknowledgement).
        if (faults_.swapPacketOnce &&
            *faults_.swapPacketOnce + 2 < static_cast<int>(packets.size())) {
            const auto k = static_cast<std::size_t>(*faults_.swapPacketOnce) + 1;
            std::swap(packets[k], packets[k + 1]);
            faults_.swapPacketOnce.reset();
        }
        if (faults_.dropPacketsPercent > 0) {
            std::vector<DonglePacket> kept = {packets.front()};  // the acknowledgement
            for (std::size_t k = 1; k < packets.size(); ++k)
                if (static_cast<int>(faultRandom_() % 100) >= faults_.dropPacketsPercent)
                    kept.push_back(packets[k]);
            packets = std::move(kept);
        }
        // After random drops, the single drop counts positions among the packets left, not the
        // original sequence numbers.
        if (faults_.dropPacketOnce &&
            *faults_.dropPacketOnce + 1 < static_cast<int>(packets.size())) {
            packets.erase(packets.begin() + *faults_.dropPacketOnce + 1);
            faults_.dropPacketOnce.reset();
        }
    }
    TimePoint t = at;
    for (const DonglePacket& p : packets) {
        Send(std::vector<std::uint8_t>(p.begin(), p.end()), t);
        // Each packet leaves kBlePacketGap after the one before it.
        t += kBlePacketGap;
    }
}

}  // namespace halvaro::device::emulator
