#include "device/download.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>
#include <vector>

#include "device/record_writer.h"
#include "records/record_placement.h"
#include "records/record_trailer.h"
#include "util/files.h"

namespace halvaro::device {

namespace {

namespace hdr = records::header;
using std::chrono::milliseconds;

constexpr std::size_t kTailPages = kRecordTailSize / kPageSize;
constexpr std::size_t kDongleSkipField = 8;   // header: bytes of the first page to skip
constexpr std::size_t kDongleRecordKey = 44;  // header byte the dongle route names a record by
constexpr std::uint8_t kDonglePageRequest = 3;
constexpr std::uint8_t kDongleHeaderRequest = 2;
// The page number of a dongle-route request is one byte.
constexpr std::uint32_t kMaxDonglePages = 256;
// So is the record index of a header request.
constexpr int kMaxDongleRecords = 256;
// What a monitor can report at most in the other layout (two 16-bit counts).
constexpr int kMaxRecordCount = 2 * 0xFFFF;

bool BridgeGone(const DeviceLink& link) {
    const int s = link.lastTransferStatus();
    return s == kBridgeIoError || s == kBridgeNotOpen;
}

// The dongle reported its link to the monitor terminated (the worker clears
// BleLinked on that event): nothing more will come through it.
bool BleLinkLost(const DeviceLinkState& s) {
    return s.BleMode.load() && !s.BleLinked.load();
}

// Sample words arrive high byte first; the store keeps them low byte first.
std::int16_t SampleOf(std::uint8_t first, std::uint8_t second) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(first << 8 | second));
}

std::string SizeTooLarge(std::uint32_t bytes) {
    return fmt::format("the monitor reported {} bytes of samples for one record, more than {}",
                       bytes, kMaxSampleDataBytes);
}

// Ends a download. The window's cancel (result 3) becomes a failure; a
// window that took its code back keeps its own mailbox.
void Finish(DeviceLinkState& state, std::uint8_t result, std::uint8_t code = kCommandDownload) {
    if (state.CompleteCommand(code, result)) return;
    state.ReplaceCommandResult(kResultCancelled, kResultFailed);
}

// Result `from` becomes `to` for the post being run only: a window that gave
// up and posted again keeps its new post's result. A handler run without a
// taken post (tests, benchmarks) goes by the mailbox's code.
void ReplaceResult(WorkerContext& c, std::uint8_t code, std::uint8_t from, std::uint8_t to) {
    if (c.command.code != kCommandNone)
        c.state.ReplaceCommandResultOf(c.command, from, to);
    else if (c.state.CommandMailbox() == code)
        c.state.ReplaceCommandResult(from, to);
}

// What makes two replies the same record: its number on the monitor, its
// date and time, its size and its checksum (0 on the dongle route, which
// has none). A monitor asked to repeat a record it never moved past sends
// the one before again; this is how that reply is known.
using RecordKey = std::array<std::uint8_t, 13>;

RecordKey KeyOf(const records::RecordContent& c, std::uint16_t checksum) {
    RecordKey k{};
    const auto& h = c.measurementHeader;
    k[0] = h[hdr::kRecordNumber];
    std::copy_n(h.begin() + hdr::kYear, 6, k.begin() + 1);
    std::copy_n(h.begin() + hdr::kSampleDataLength, 4, k.begin() + 7);
    k[11] = static_cast<std::uint8_t>(checksum);
    k[12] = static_cast<std::uint8_t>(checksum >> 8);
    return k;
}

// Progress, texts and the final report of one download.
class DownloadRun {
public:
    DownloadRun(WorkerContext& c) : c_(c), writer_(c.state, c.state.Target()) {
        c_.state.CurrentRecordNumber.store(0);
        c_.state.ProgressPercent.store(0);
        c_.state.SetProgressText({});
    }

    void Start(int recordCount) {
        report_.recordCount = recordCount;
        c_.state.SetDownloadReport(report_);
    }
    RecordWriter& writer() { return writer_; }
    const DownloadTarget& target() const { return writer_.target(); }

    // Progress over the whole download: `done` records behind, `part` of
    // the current one (0..1). Never goes back, whatever is asked again.
    void Progress(int done, double part) {
        if (report_.recordCount <= 0) return;
        const double whole = (done + std::clamp(part, 0.0, 1.0)) / report_.recordCount;
        const auto percent = static_cast<std::int32_t>(std::min(whole, 1.0) * 100.0);
        if (percent > c_.state.ProgressPercent.load()) c_.state.ProgressPercent.store(percent);
    }
    int distinct() const { return static_cast<int>(keys_.size()); }

    bool IsRepeat(const RecordKey& key) const { return keys_.count(key) > 0; }

    // Writes a record not seen before in this download; false when it could
    // not be written (the reason is in the report).
    bool Saved(const records::RecordContent& content, const RecordKey& key) {
        if (IsRepeat(key)) return true;
        auto saved = writer_.Save(content);
        if (saved) {
            keys_.insert(key);
            ++report_.recordsSaved;
            report_.savedFiles.push_back(saved->path);
            report_.checks.push_back({saved->path, saved->size, saved->fingerprint,
                                      c_.state.CurrentRecordNumber.load()});
        } else {
            NotSaved(saved.error().message, DownloadProblem::SaveFailed);
        }
        c_.state.SetDownloadReport(report_);
        return static_cast<bool>(saved);
    }
    void NotSaved(const std::string& why, DownloadProblem problem = DownloadProblem::None) {
        NotSaved(1, why, problem);
    }
    void NotSaved(int count, const std::string& why,
                  DownloadProblem problem = DownloadProblem::None) {
        report_.recordsNotSaved += count;
        Problem(problem);
        report_.reason = fmt::format(
            "{} of {} records {}: {}", report_.recordsNotSaved, report_.recordCount,
            problem == DownloadProblem::NotReceived ? "were not received" : "not saved", why);
        c_.state.SetDownloadReport(report_);
    }
    // The download stops before every record came.
    void Stopped(const std::string& why, DownloadProblem problem) {
        Problem(problem);
        const int missing = report_.recordCount - report_.recordsSaved;
        report_.reason =
            report_.recordCount > 0
                ? fmt::format(
                      "{} of {} records {}: {}", missing, report_.recordCount,
                      problem == DownloadProblem::NotReceived ? "were not received" : "not saved",
                      why)
                : why;
        c_.state.SetDownloadReport(report_);
    }
    // Every record was asked for. The files are read back: a download is
    // complete only when each one holds what was received and every record
    // announced is among them.
    void Finished() {
        report_.finished = true;
        if (report_.problem == DownloadProblem::None) {
            if (const auto problems = VerifySavedRecords(report_); !problems.empty()) {
                Problem(DownloadProblem::VerifyFailed);
                report_.reason = problems.front();
                for (std::size_t i = 1; i < problems.size(); ++i)
                    report_.reason += "; " + problems[i];
            }
        }
        c_.state.SetDownloadReport(report_);
    }
    bool complete() const { return report_.complete(); }
    const DownloadReport& report() const { return report_; }

private:
    void Problem(DownloadProblem p) {
        if (report_.problem == DownloadProblem::None) report_.problem = p;
    }

    WorkerContext& c_;
    RecordWriter writer_;
    DownloadReport report_;
    std::set<RecordKey> keys_;
};

// --- Direct route ------------------------------------------------------------

class DirectDownload {
public:
    explicit DirectDownload(WorkerContext& c) : c_(c), link_(c.link), state_(c.state), run_(c) {}

    void Run();

private:
    enum class Attempt { Saved, Repeat, Failed, BadChecksum, Skipped, Aborted, Gone };

    bool SwitchSpeed();
    Attempt ReadRecord(int t, std::uint8_t subCommand, std::uint8_t area);
    bool ReadExactly(MutableByteSpan buffer, std::uint32_t timeoutMs);
    void Drain();
    void CloseTransfer(std::uint8_t area);
    void End(std::uint8_t area, bool ok);

    WorkerContext& c_;
    DeviceLink& link_;
    DeviceLinkState& state_;
    DownloadRun run_;
    bool ecg01_ = false;
    bool fallback_ = false;
    int n_ = 0;
    int area0_ = 0;
    std::uint16_t checksum_ = 0;
    std::vector<std::int16_t> samples_;
};

bool DirectDownload::ReadExactly(MutableByteSpan buffer, std::uint32_t timeoutMs) {
    return link_.ReadReply(buffer, timeoutMs) == buffer.size();
}

void DirectDownload::Drain() {
    std::array<std::uint8_t, kPageSize> sink{};
    while (!c_.stop.stop_requested() && link_.ReadReply(sink, 500) > 0) {
    }
}

bool DirectDownload::SwitchSpeed() {
    for (int attempt = 0; attempt < 3 && !c_.stop.stop_requested(); ++attempt) {
        int speed = kDownloadSpeedCode;
        if (attempt == 0) {
            link_.SendRequest(4, kDeviceSpeed, 'R', {kDownloadSpeedCode});
        } else {
            fallback_ = true;
            speed = kNormalSpeedCode;
            link_.Pause(milliseconds(3500));
        }
        InfoBlock block{};
        bool whole = false;
        if (const auto exchange = link_.bridge().BeginExchange()) {
            link_.Pause(milliseconds(200));
            link_.Configure(speed);
            state_.ClearDeviceInfoBlock();
            link_.SendRequest(3, kDeviceInformation, 'R');
            whole = ReadExactly(block, 2000);
        }
        // The window's cancel may already have turned the result into 3.
        ReplaceResult(c_, kCommandDownload, kResultWaiting, kResultDownloading);
        if (whole && HasValidInfoTag(block)) {
            if (const auto code = ModelCodeAt(block, info::kModel)) state_.ModelCode.store(*code);
            if (state_.ModelCode.load() == kModelEcg01) SwapEcg01InfoBlock(block);
            state_.SetDeviceInfoBlock(block);
            return true;
        }
        if (BridgeGone(link_)) return false;
    }
    return false;
}

void DirectDownload::CloseTransfer(std::uint8_t area) {
    if (!fallback_) link_.SendRequest(4, kDeviceTransfer, 'R', {kTransferEnd, area});
    link_.Configure(kNormalSpeedCode);
}

void DirectDownload::End(std::uint8_t area, bool ok) {
    CloseTransfer(area);
    if (ok) run_.Finished();
    const std::uint8_t now = state_.CommandResult();
    Finish(state_, ok && now != kResultCancelled && run_.complete() ? kResultDone : kResultFailed);
}

// A download with no user folder to write into would scatter records into
// the working folder: it fails before any transfer.
bool HasTarget(WorkerContext& c) {
    const DownloadTarget t = c.state.Target();
    if (!t.dataFolder.empty() && !t.userFolderName.empty()) return true;
    DownloadReport report;
    report.reason = "no user folder was given for the records";
    report.problem = DownloadProblem::SaveFailed;
    c.state.SetDownloadReport(report);
    Finish(c.state, kResultFailed);
    return false;
}

void DirectDownload::Run() {
    state_.AbortRequest.store(false);
    link_.SendSyncBurst();
    state_.CancelRequest.store(false);
    fallback_ = false;

    if (!SwitchSpeed() || state_.CommandResult() == kResultCancelled) {
        const bool cancelled = state_.CommandResult() == kResultCancelled;
        run_.Stopped(cancelled           ? "the download was cancelled"
                     : BridgeGone(link_) ? "the monitor was disconnected"
                                         : "the monitor did not answer at the download speed",
                     cancelled ? DownloadProblem::Cancelled : DownloadProblem::MonitorLost);
        End(0, false);
        return;
    }
    const InfoBlock block = state_.DeviceInfoBlock();
    ecg01_ = state_.ModelCode.load() == kModelEcg01;
    n_ = DownloadRecordCount(block, state_.ModelCode.load());
    area0_ = ecg01_ ? n_ : ReadU16LE(block, info::kArea0Count);
    run_.Start(n_);

    // A request the monitor never heard is answered by nothing; asked to
    // repeat, the monitor then sends the record it served last, which is
    // the one before. So after a failed attempt the record is asked for with
    // "repeat" (right when the monitor did move on and only its reply was
    // lost), and a reply that repeats a record already saved is dropped and
    // followed by "next" again. The first record of an area is always asked
    // for with "first", which cannot land on another record.
    int failures = 0;        // attempts in a row that brought nothing
    int repeats = 0;         // replies in a row that repeated a saved record
    int badChecksums = 0;    // checksum failures in a row
    bool nextAgain = false;  // the monitor sits on the record before: ask "next"
    std::uint8_t area = 0;
    for (int t = 0; t < n_;) {
        area = (!ecg01_ && t >= area0_) ? 1 : 0;
        // After a failure the rest of the download runs at the normal
        // speed: the monitor falls back on its own when the line is quiet.
        if (failures > 0 && !fallback_) {
            fallback_ = true;
            link_.Configure(kNormalSpeedCode);
            link_.Pause(milliseconds(3500));
        }
        if (failures >= kMaxDirectAttempts || repeats >= kMaxDirectAttempts ||
            state_.CancelRequest.load()) {
            if (failures == 0 && repeats == 0)
                run_.Stopped("the download was cancelled", DownloadProblem::Cancelled);
            else if (badChecksums >= kMaxDirectAttempts)
                run_.Stopped(fmt::format("record {} failed its checksum {} times in a row", t + 1,
                                         badChecksums),
                             DownloadProblem::ChecksumFailed);
            else
                run_.Stopped(fmt::format("the monitor announced {} records but did not send "
                                         "record {}",
                                         n_, t + 1),
                             DownloadProblem::NotReceived);
            End(area, false);
            return;
        }
        const bool first = t == 0 || (!ecg01_ && t == area0_);
        std::uint8_t sub = kTransferNext;
        if (first)
            sub = kTransferFirst;
        else if (failures > 0 && !nextAgain)
            sub = kTransferRepeat;
        const Attempt outcome = ReadRecord(t, sub, area);
        switch (outcome) {
            case Attempt::Saved:
            case Attempt::Skipped:
                failures = repeats = badChecksums = 0;
                nextAgain = false;
                run_.Progress(t + 1, 0);
                ++t;
                break;
            case Attempt::Repeat:
                ++repeats;
                nextAgain = true;
                break;
            case Attempt::BadChecksum:
            case Attempt::Failed: {
                badChecksums = outcome == Attempt::BadChecksum ? badChecksums + 1 : 0;
                // What is left of the broken attempt must not be read as
                // the start of the next one.
                if (const auto exchange = link_.bridge().BeginExchange()) Drain();
                ++failures;
                nextAgain = false;
                break;
            }
            case Attempt::Aborted:
                run_.Stopped("the download was cancelled", DownloadProblem::Cancelled);
                Finish(state_, kResultFailed);
                return;
            case Attempt::Gone:
                run_.Stopped("the monitor was disconnected", DownloadProblem::MonitorLost);
                End(area, false);
                return;
        }
        if (c_.stop.stop_requested()) {
            run_.Stopped("the program is closing", DownloadProblem::Closing);
            End(area, false);
            return;
        }
    }
    End(area, true);
}

DirectDownload::Attempt DirectDownload::ReadRecord(int t, std::uint8_t sub, std::uint8_t area) {
    // The request and the whole record are one exchange: no other thread's
    // write may flush the record half read.
    const auto exchange = link_.bridge().BeginExchange();
    if (!exchange) return Attempt::Failed;
    link_.SendRequest(4, kDeviceTransfer, 'R', {sub, area});
    if (state_.AbortRequest.exchange(false)) {
        link_.SendRequest(4, kDeviceTransfer, 'R', {kTransferEnd, area});
        link_.Configure(kNormalSpeedCode);
        return Attempt::Aborted;
    }
    state_.CurrentRecordNumber.store(t + 1);

    records::RecordContent content;
    content.bcdDate = ecg01_;
    if (!ReadExactly(content.measurementHeader, 1000))
        return BridgeGone(link_) ? Attempt::Gone : Attempt::Failed;
    checksum_ = ByteSum16(content.measurementHeader);
    if (ecg01_) SwapEcg01MeasurementHeader(content.measurementHeader);

    const std::uint32_t length = ReadU32LE(content.measurementHeader, hdr::kSampleDataLength);
    if (length > kMaxSampleDataBytes) {
        Drain();
        if (BridgeGone(link_)) return Attempt::Gone;
        run_.NotSaved(SizeTooLarge(length));
        return Attempt::Skipped;
    }
    const DownloadTarget& words = run_.target();
    state_.SetProgressText(fmt::format("{}: {} / {}     {}: {} {}", words.wordFile, t + 1, n_,
                                       words.wordSize, length, words.wordBytes));

    // The samples, two bytes a read, as the monitor sends them.
    samples_.clear();
    samples_.reserve(length / 2 + 1);
    std::array<std::uint8_t, 2> pair{};
    for (std::uint32_t progress = 0; progress < length;) {
        if (!ReadExactly(pair, 1000)) return BridgeGone(link_) ? Attempt::Gone : Attempt::Failed;
        checksum_ = ByteSum16(pair, checksum_);
        samples_.push_back(SampleOf(pair[0], pair[1]));
        progress += 2;
        run_.Progress(t, static_cast<double>(progress) / length);
    }
    std::array<std::uint8_t, kRecordTailSize> tail{};
    for (std::size_t page = 0; page < kTailPages; ++page)
        if (!ReadExactly(MutableByteSpan(tail).subspan(page * kPageSize, kPageSize), 500))
            return BridgeGone(link_) ? Attempt::Gone : Attempt::Failed;
    checksum_ = ByteSum16(tail, checksum_);
    std::array<std::uint8_t, kChecksumFrameSize> frame{};
    if (!ReadExactly(frame, 1000)) return BridgeGone(link_) ? Attempt::Gone : Attempt::Failed;
    const std::uint16_t sent = ecg01_ ? ReadU16BE(frame, 0) : ReadU16LE(frame, 0);
    if (sent != checksum_) return Attempt::BadChecksum;

    const RecordKey key = KeyOf(content, checksum_);
    if (run_.IsRepeat(key)) return Attempt::Repeat;
    // Only a record that passed its checksum and is new names the row and
    // the "saved last" marks.
    run_.writer().Begin(content);
    content.samples = std::move(samples_);
    content.deviceBlock = DeviceBlockFromTail(tail, ecg01_);
    const bool saved = run_.Saved(content, key);
    samples_ = std::move(content.samples);
    return saved ? Attempt::Saved : Attempt::Skipped;
}

// --- Dongle route ------------------------------------------------------------

// Collects one page of 16 packets in sequence after a 4/2 or 4/3 request;
// the dongle's acknowledgement and its events on the way are passed over.
// False on a gap, a packet out of order, or silence.
bool CollectPage(DeviceLink& link, std::uint8_t sub, std::array<std::uint8_t, kPageSize>& page,
                 const std::function<void(std::size_t)>& onPacket = {}) {
    std::size_t next = 0;
    // A page is 17 packets with the acknowledgement; a few events may come
    // between them.
    for (int reads = 0; next < kPagePackets && reads < 40; ++reads) {
        const auto packet = link.ReadPacket(1000);
        if (!packet) return false;
        const DonglePacket& p = *packet;
        if (!IsDeviceTraffic(p)) {
            link.HandleEvent(p);
            continue;
        }
        if (p[0] != kDeviceTrafficMark || p[2] != kDongleDeviceRecords || p[3] != sub)
            continue;  // the acknowledgement
        if (p[kPagePacketSequence] != next) return false;
        std::copy_n(p.begin() + kPagePacketData, kPagePacketBytes,
                    page.begin() + static_cast<std::ptrdiff_t>(next * kPagePacketBytes));
        ++next;
        if (onPacket) onPacket(next);
    }
    return next == kPagePackets;
}

// After a broken page: the rest of its packets are read and dropped, so
// they cannot be taken for the next page.
void DrainPackets(DeviceLink& link, std::uint32_t quietMs) {
    for (int i = 0; i < 64 && link.ReadPacket(quietMs); ++i) {
    }
}

}  // namespace

std::vector<std::string> VerifySavedRecords(const DownloadReport& report) {
    std::vector<std::string> problems;
    for (const SavedRecordCheck& check : report.checks) {
        const std::string name = check.path.filename().string();
        const auto bytes = ReadWholeFile(check.path);
        if (!bytes)
            problems.push_back(
                fmt::format("{} cannot be read back: {}", name, bytes.error().message));
        else if (bytes->size() != check.size ||
                 records::RecordFingerprint(*bytes) != check.fingerprint)
            problems.push_back(fmt::format("{} does not hold the record received", name));
    }
    const int onDisk = static_cast<int>(report.checks.size());
    if (onDisk < report.recordCount)
        problems.push_back(fmt::format("{} of {} records announced are not on disk",
                                       report.recordCount - onDisk, report.recordCount));
    return problems;
}

bool EraseAfterVerifiedDownload(DeviceLink& link, DeviceLinkState& state) {
    DownloadReport report = state.LastDownloadReport();
    auto problems = VerifySavedRecords(report);
    if (!report.complete() && problems.empty())
        problems.push_back(report.reason.empty() ? "no complete download came before"
                                                 : report.reason);
    if (!problems.empty()) {
        report.problem = DownloadProblem::VerifyFailed;
        report.reason = "not erased: " + problems.front();
        for (std::size_t i = 1; i < problems.size(); ++i) report.reason += "; " + problems[i];
        state.SetDownloadReport(std::move(report));
        return false;
    }
    return link.Erase();
}

int DownloadRecordCount(const InfoBlock& block, int modelCode) {
    const DeviceInfo info = DecodeDeviceInfo(block, modelCode);
    return static_cast<int>(std::min<std::uint32_t>(info.recordCount, kMaxRecordCount));
}

void RunDirectDownload(WorkerContext& context) {
    if (HasTarget(context)) DirectDownload(context).Run();
}

void RunDongleHeaders(WorkerContext& c) {
    DeviceLinkState& s = c.state;
    DeviceLink& link = c.link;
    s.AbortRequest.store(false);
    ReplaceResult(c, kCommandRecordHeaders, kResultWaiting, kResultDownloading);
    // The record index of 4/2 is one byte: past 256 records nothing more
    // can be addressed (the download reports those as not saved).
    const int n = std::clamp(c.dongleRecordCount, 0, kMaxDongleRecords);
    std::vector<MeasurementHeaderBytes> table(static_cast<std::size_t>(n));
    int retries = 0;
    for (int i = 0; i < n;) {
        const bool aborted = s.AbortRequest.exchange(false);
        if (retries > kMaxHeaderRetries && !aborted && !c.stop.stop_requested() &&
            !BridgeGone(link) && !BleLinkLost(s)) {
            // The link holds but the monitor sends no header for record i:
            // it announced more than it holds. The records before are
            // downloaded and the rest reported as not received.
            table.resize(static_cast<std::size_t>(i));
            break;
        }
        if (retries > kMaxHeaderRetries || aborted || c.stop.stop_requested() || BridgeGone(link) ||
            BleLinkLost(s)) {
            DownloadReport report;
            report.recordCount = n;
            report.problem = aborted                   ? DownloadProblem::Cancelled
                             : BleLinkLost(s)          ? DownloadProblem::BleLinkLost
                             : c.stop.stop_requested() ? DownloadProblem::Closing
                                                       : DownloadProblem::MonitorLost;
            report.reason =
                aborted          ? "the download was cancelled"
                : BleLinkLost(s) ? fmt::format(
                                       "the BLE link dropped while the header of record "
                                       "{} was read",
                                       i + 1)
                : BridgeGone(link)
                    ? "the monitor was disconnected"
                    : fmt::format("packets of the header of record {} were lost {} times", i + 1,
                                  retries);
            s.SetDownloadReport(report);
            s.SetRecordHeaderTable(std::move(table));
            Finish(s, kResultFailed, kCommandRecordHeaders);
            return;
        }
        const auto exchange = link.bridge().BeginExchange();
        link.SendDongleDeviceCommand(kDongleDeviceRecords, kDongleHeaderRequest,
                                     {static_cast<std::uint8_t>(i)});
        std::array<std::uint8_t, kPageSize> page{};
        // After packet k (0-based) of header i: ((16 i + k) x 100 + 100) / 16 N.
        const bool whole = CollectPage(link, kDongleHeaderRequest, page, [&](std::size_t got) {
            const int k = static_cast<int>(got) - 1;
            s.ProgressPercent.store(((16 * i + k) * 100 + 100) / (16 * n));
        });
        if (whole) {
            std::copy(page.begin(), page.end(), table[static_cast<std::size_t>(i)].begin());
            retries = 0;
            ++i;
            link.Pause(milliseconds(150));
        } else {
            ++retries;
            DrainPackets(link, 150);
        }
    }
    s.SetRecordHeaderTable(std::move(table));
    Finish(s, kResultDone, kCommandRecordHeaders);
}

void RunDongleDownload(WorkerContext& c) {
    if (!HasTarget(c)) return;
    DeviceLinkState& s = c.state;
    DeviceLink& link = c.link;
    DownloadRun run(c);
    s.AbortRequest.store(false);
    ReplaceResult(c, kCommandDownload, kResultWaiting, kResultDownloading);
    const auto table = s.RecordHeaderTable();
    const int n = static_cast<int>(table.size());
    // The counts of 4/1 are in the information block; the dongle route
    // never carries the "ECG-01" layout.
    const int held = std::max(n, DownloadRecordCount(s.DeviceInfoBlock(), kModelEcg02));
    run.Start(held);
    if (held > n)
        run.NotSaved(
            held - n,
            n >= kMaxDongleRecords
                ? fmt::format("only the first {} records can be read through the dongle",
                              kMaxDongleRecords)
                : fmt::format("the monitor announced {} records but sent only {}", held, n),
            DownloadProblem::NotReceived);
    const DownloadTarget& words = run.target();
    const auto stop = [&](const std::string& why, DownloadProblem problem) {
        run.Stopped(why, problem);
        Finish(s, kResultFailed);
    };
    for (int i = 0; i < n; ++i) {
        records::RecordContent content;
        std::copy(table[static_cast<std::size_t>(i)].begin(),
                  table[static_cast<std::size_t>(i)].end(), content.measurementHeader.begin());
        const auto& header = content.measurementHeader;
        const std::uint32_t skip = ReadU16LE(header, kDongleSkipField);
        const std::uint32_t length = ReadU32LE(header, hdr::kSampleDataLength);
        s.CurrentRecordNumber.store(i + 1);
        // The bound on pages asked for again holds per record: counted over
        // the whole download, a long download on a link that loses a few
        // packets would fail however well each record comes through.
        int retries = 0;
        if (length > kMaxSampleDataBytes ||
            (skip + length + kRecordTailSize + kPageSize - 1) / kPageSize > kMaxDonglePages) {
            run.NotSaved(SizeTooLarge(length));
            continue;
        }
        const auto progressText = [&](std::uint32_t progress) {
            s.SetProgressText(fmt::format("{}: {} / {}     {}: {} / {} {}", words.wordFile, i + 1,
                                          n, words.wordSize, progress, length, words.wordBytes));
        };
        progressText(0);

        std::vector<std::int16_t> samples;
        samples.reserve(length / 2);
        std::vector<std::uint8_t> tail;
        tail.reserve(kRecordTailSize);
        std::uint32_t received = 0, progress = 0;
        std::uint8_t pageNumber = 0;
        while (received < skip + length + kRecordTailSize) {
            // Checked before every page: a monitor that never completes a
            // page cannot hold the download for ever.
            if (s.AbortRequest.exchange(false))
                return stop("the download was cancelled", DownloadProblem::Cancelled);
            if (retries > kMaxPageRetries)
                return stop(fmt::format("more than {} pages of record {} had to be asked for again",
                                        kMaxPageRetries, i + 1),
                            DownloadProblem::MonitorLost);
            if (c.stop.stop_requested())
                return stop("the program is closing", DownloadProblem::Closing);
            if (BridgeGone(link))
                return stop("the monitor was disconnected", DownloadProblem::MonitorLost);
            if (BleLinkLost(s))
                return stop("the BLE link to the monitor was lost", DownloadProblem::BleLinkLost);
            const auto exchange = link.bridge().BeginExchange();
            link.SendDongleDeviceCommand(
                kDongleDeviceRecords, kDonglePageRequest,
                {header[kDongleRecordKey], header[hdr::kRecordNumber], pageNumber});
            std::array<std::uint8_t, kPageSize> page{};
            if (!CollectPage(link, kDonglePageRequest, page)) {
                DrainPackets(link, 1000);
                ++retries;
                continue;
            }
            ++pageNumber;
            if (received < skip) {
                received += skip;
            } else if (received < skip + length) {
                for (std::size_t w = 0; w < kPageSize / 2; ++w) {
                    if (progress < length)
                        samples.push_back(SampleOf(page[2 * w], page[2 * w + 1]));
                    received += 2;
                    progress += 2;
                }
                progress = std::min(progress, length);
                if (length > 0) run.Progress(i, static_cast<double>(progress) / length);
                progressText(progress);
            } else {
                const std::size_t room = kRecordTailSize - tail.size();
                tail.insert(tail.end(), page.begin(),
                            page.begin() + static_cast<std::ptrdiff_t>(std::min(room, kPageSize)));
                received += kPageSize;
            }
        }
        tail.resize(kRecordTailSize, 0);
        content.samples = std::move(samples);
        content.deviceBlock = DeviceBlockFromTail(tail, false);
        run.writer().Begin(content);
        run.Saved(content, KeyOf(content, 0));
        run.Progress(i + 1, 0);
    }
    run.Finished();
    Finish(s, run.complete() ? kResultDone : kResultFailed);
}

TransferHandlers DownloadHandlers() {
    return {.directDownload = RunDirectDownload,
            .dongleHeaders = RunDongleHeaders,
            .dongleDownload = RunDongleDownload};
}

}  // namespace halvaro::device
