// DeviceLinkState: the one record the device worker and the windows share.
//
// Flags and numbers are atomics, each with the writers named beside it. The
// mailbox, the result and the number of the post live in one atomic word, so
// that a post stores the code and the waiting state 56 in a single step and
// the worker can never see the one without the other; the device-change code
// and its pending flag share a word for the same reason. Texts, blocks and
// settings are copied in and out under dataMutex_.
//
// Every post gets a number. The worker takes the post it runs (TakeCommand)
// and ends only that post: a window that gave up and posted the same code
// again keeps its new post, which then runs on its own.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "device/device_info.h"
#include "device/dongle.h"

namespace halvaro::device {

// Mailbox codes.
enum CommandCode : std::uint8_t {
    kCommandNone = 0,
    kCommandInformation = 0x20,  // both routes
    kCommandDownload = 0x19,     // both routes
    kCommandErase = 0x11,        // both routes
    kCommandWriteSettings = 0x97,
    kCommandRecordHeaders = 0x25,  // dongle route
    kCommandRecordCounts = 0x26,   // dongle route
};

// Values of CommandResult.
enum CommandResultCode : std::uint8_t {
    kResultDone = 1,
    kResultFailed = 2,
    kResultCancelled = 3,
    kResultDownloading = 5,
    kResultWaiting = 56,
};

// Device-change codes.
inline constexpr std::uint8_t kDeviceArrived = 149;
inline constexpr std::uint8_t kDeviceRemoved = 150;

enum class DeviceChange { Arrival, Removal };

// The values a settings dialog hands to the worker.
// A local date and time.
struct CivilTime {
    int year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

struct DeviceSettings {
    std::uint8_t tachycardia = 100;
    std::uint8_t bradycardia = 55;
    std::uint8_t pause = 2;
    std::uint8_t sensitivity = 1;  // 0 high, 1 middle, 2 low
    std::uint8_t keyBeep = 1;      // 1 on, 0 off
    std::uint8_t heartBeatBeep = 1;
    std::uint8_t timeFormat = 0;  // 1 12-hour, 0 24-hour
    int year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    std::string identifier;  // 8 hexadecimal digits
    std::int16_t dcOffset = 0;
    std::uint8_t modeByte = 0;  // 0 from the dialogs
};

// Sets the settings' date and time fields.
void ApplyDateTime(DeviceSettings& settings, const CivilTime& when);

// The record whose file path was built last by a download.
struct LastSavedRecordInfo {
    std::string identifier;   // 8 hexadecimal digits
    std::string monthFolder;  // yyyymm
    std::string dayFolder;    // dd
    std::string timeText;     // hhmmss
    std::uint8_t recordType = 0;
};

using MeasurementHeaderBytes = std::array<std::uint8_t, 256>;

// Where a download puts its record files and the words of its texts. The
// window sets it before it posts the download; the words come from the
// language table (English until set).
struct DownloadTarget {
    std::filesystem::path dataFolder;  // the data folder (ending in DATA)
    std::string userFolderName;        // first name, a blank, last name
    std::string wordFile = "File", wordName = "Name", wordSize = "Size", wordBytes = "Byte(s)";
};

// Why a download did not complete, for the window's and halvaro-cli's
// closing message.
enum class DownloadProblem : std::uint8_t {
    None,
    Cancelled,       // the user cancelled
    SaveFailed,      // records arrived but could not be written
    MonitorLost,     // the monitor was disconnected or stopped answering
    BleLinkLost,     // the radio link to the monitor dropped
    ChecksumFailed,  // a record kept failing its checksum
    NotReceived,     // the monitor announced more records than it sent
    VerifyFailed,    // a file written did not read back as received
    Closing,         // the program is closing
};

// A record file written (or found already stored) by a download: read back
// before an erase and compared with what was received.
struct SavedRecordCheck {
    std::filesystem::path path;
    std::uint64_t size = 0;
    std::uint64_t fingerprint = 0;  // records::RecordFingerprint
    int recordNumber = 0;           // 1-based, as CurrentRecordNumber counts them
};

// How the last download (mailbox 0x19) ended, for the window's final message
// and halvaro-cli: a download that left records behind is never "completed".
// Records are counted once each, however often the monitor sent them.
struct DownloadReport {
    int recordCount = 0;      // records the monitor announced (the real count, not cut to 8 bits)
    int recordsSaved = 0;     // distinct records on disk
    int recordsNotSaved = 0;  // records transferred but not written (reason below)
    bool finished = false;    // every record was transferred (saved or not)
    DownloadProblem problem = DownloadProblem::None;  // the first thing that went wrong
    std::string reason;  // empty when all were saved; else one line saying why not
    std::vector<std::filesystem::path> savedFiles;  // in the order saved
    std::vector<SavedRecordCheck> checks;           // one per record saved

    int recordsMissing() const { return std::max(recordCount - recordsSaved, recordsNotSaved); }
    bool complete() const {
        return finished && recordsNotSaved == 0 && recordsSaved >= recordCount &&
               problem == DownloadProblem::None;
    }
};

// One post: its code and its number (never 0).
struct CommandTicket {
    std::uint8_t code = kCommandNone;
    std::uint16_t post = 0;
    bool operator==(const CommandTicket&) const = default;
};

class DeviceLinkState {
public:
    // --- Mailbox and result ------------------------------------------------
    std::uint8_t CommandMailbox() const {
        return static_cast<std::uint8_t>(mailbox_.load() & 0xFF);
    }
    std::uint8_t CommandResult() const {
        return static_cast<std::uint8_t>((mailbox_.load() >> 8) & 0xFF);
    }
    // When the mailbox is 0: stores `code`, the result 56 and a new post
    // number together.
    [[nodiscard]] bool TryPost(std::uint8_t code) { return Post(code).has_value(); }
    // As TryPost; the post's ticket, nullopt when the mailbox was busy.
    [[nodiscard]] std::optional<CommandTicket> Post(std::uint8_t code);
    // The worker: the post now in the mailbox (code 0 when none), which the
    // code-only CompleteCommand below ends from now on.
    CommandTicket TakeCommand();
    // While that very post is still in the mailbox: clears it and sets
    // `result` in one step.
    bool CompleteCommand(CommandTicket ticket, std::uint8_t result);
    // While that very post is still in the mailbox: sets its result (5 while
    // a download runs).
    bool SetCommandResultOf(CommandTicket ticket, std::uint8_t result);
    // While that very post is in the mailbox and its result is still
    // `from`: sets `to` (a download marks itself running without undoing a
    // cancel that came first).
    bool ReplaceCommandResultOf(CommandTicket ticket, std::uint8_t from, std::uint8_t to);
    // A window that gives up: clears the mailbox only while it holds its post.
    bool ClearCommandMailboxIf(CommandTicket ticket);
    void SetCommandResult(std::uint8_t result);
    // Result `from` becomes `to`, atomically; false when it was not `from`.
    bool ReplaceCommandResult(std::uint8_t from, std::uint8_t to);
    void ClearCommandMailbox();
    // The end of a command: while the mailbox still holds `code` (and, once
    // the worker has taken a post, that same post), clears it and sets
    // `result` in one step. A window that took its code back (and perhaps
    // posted it again) keeps its own mailbox and result.
    bool CompleteCommand(std::uint8_t code, std::uint8_t result);
    // Clears the mailbox only while it still holds `code`.
    bool ClearCommandMailboxIf(std::uint8_t code);

    // --- Device changes ----------------------------------------------------
    std::uint8_t DeviceChangeCode() const {
        return static_cast<std::uint8_t>(change_.load() & 0xFF);
    }
    bool DeviceChangePending() const { return (change_.load() & kPendingBit) != 0; }
    struct DeviceChangeSnapshot {
        std::uint8_t code;
        bool pending;
    };
    DeviceChangeSnapshot DeviceChangeNow() const;
    void SetDeviceChangeCode(std::uint8_t code);  // the pending flag stays as it is
    void ClearDeviceChangePending();
    // The worker's end of an event it saw as `seen`: when nothing has changed
    // since, clears the pending flag and sets `code` (the code seen when
    // none is given) in one step. False, changing nothing, when the handler
    // took a new event meanwhile: that one waits for the next cycle.
    bool FinishDeviceChange(DeviceChangeSnapshot seen, std::optional<std::uint8_t> code = {});

    // The main window's device-change handler: an arrival or removal is
    // taken only while no earlier event waits for the worker.
    void OnDeviceChange(DeviceChange change);
    // Start-up: code 150, rescan and information requests set, poll 700 ms.
    void ApplyStartupValues();

    std::atomic<bool> RescanRequest{true};           // start-up sets; worker clears
    std::atomic<std::uint8_t> DeviceInfoRequest{1};  // start-up, handler set 1; worker sets 2
    std::atomic<bool> UsbLinked{false};              // worker
    // Bytes of the last probe's reply (256 when whole, -1 before any): a
    // reply cut short is told apart from silence.
    std::atomic<std::int32_t> LastProbeReplyBytes{-1};       // worker
    std::atomic<bool> BleLinked{false};                      // worker, dongle timer
    std::atomic<bool> BleMode{false};                        // worker (probe)
    std::atomic<std::int32_t> ModelCode{kInitialModelCode};  // worker
    std::atomic<std::int32_t> WorkerPollInterval{700};       // start-up; milliseconds
    std::atomic<std::int32_t> ProgressPercent{0};            // worker
    std::atomic<std::int32_t> CurrentRecordNumber{0};        // worker, 1-based
    std::atomic<bool> CancelRequest{false};                  // download dialog; worker
    std::atomic<bool> AbortRequest{false};                   // download dialog; worker
    std::atomic<std::int32_t> BleLinkState{0};               // dongle timers; worker resets
    std::atomic<std::int32_t> LastEventCode{0};              // worker; dongle timer clears
    std::atomic<std::int32_t> DonglePacketsPerSecond{0};     // worker, published each second

    // --- Texts, blocks, settings -------------------------------------------
    std::string ProgressText() const;
    void SetProgressText(std::string text);
    std::string CurrentFileText() const;
    void SetCurrentFileText(std::string text);
    LastSavedRecordInfo LastSavedRecord() const;
    void SetLastSavedRecord(LastSavedRecordInfo info);
    DeviceSettings Settings() const;
    void SetSettings(DeviceSettings settings);
    InfoBlock DeviceInfoBlock() const;
    void SetDeviceInfoBlock(const InfoBlock& block);
    void ClearDeviceInfoBlock();
    // Runs f(InfoBlock&) under the lock: partial updates from several replies.
    void UpdateDeviceInfoBlock(const std::function<void(InfoBlock&)>& f);
    std::vector<MeasurementHeaderBytes> RecordHeaderTable() const;
    void SetRecordHeaderTable(std::vector<MeasurementHeaderBytes> table);
    DonglePacket LastEventPacket() const;
    void SetLastEventPacket(const DonglePacket& packet);
    // The worker: records a dongle event, its packet (not for codes 2 and 3)
    // and its code together. Code 0 records nothing.
    void RecordDongleEvent(const DonglePacket& packet);
    // The BLE link window: reads the code and the packet and clears the code
    // in one step, so an event recorded meanwhile is neither lost nor paired
    // with the wrong packet.
    DongleEventRecord TakeDongleEvent();
    DownloadTarget Target() const;
    void SetTarget(DownloadTarget target);
    DownloadReport LastDownloadReport() const;
    void SetDownloadReport(DownloadReport report);

    // --- Waking the windows --------------------------------------------------
    // Waits until the mailbox or the result changes, at most `timeout`.
    void WaitForChange(std::chrono::milliseconds timeout);

private:
    static constexpr std::uint16_t kPendingBit = 0x100;
    void NotifyChange();

    // Bits 0-7 CommandMailbox, 8-15 CommandResult, 16-31 the post's number.
    std::atomic<std::uint32_t> mailbox_{0};
    std::atomic<std::uint16_t> takenPost_{0};            // worker: the post it runs (0: none yet)
    std::atomic<std::uint16_t> change_{kDeviceRemoved};  // low byte code, kPendingBit pending

    // Guards progressText_, currentFileText_, lastSaved_, settings_,
    // infoBlock_, headerTable_, lastEventPacket_, target_ and report_.
    mutable std::mutex dataMutex_;
    std::string progressText_;
    std::string currentFileText_;
    LastSavedRecordInfo lastSaved_;
    DeviceSettings settings_;
    InfoBlock infoBlock_{};
    std::vector<MeasurementHeaderBytes> headerTable_;
    DonglePacket lastEventPacket_{};
    DownloadTarget target_;
    DownloadReport report_;

    // Guards nothing but the condition below, which wakes a window that
    // waits for the mailbox or the result.
    std::mutex wakeMutex_;
    std::condition_variable wake_;
};

// Processes the calling window's pending events while it waits.
using EventPump = std::function<void()>;

// Posts `code` when the mailbox is free, trying for up to 3 s and pumping
// events between tries. False when the mailbox stayed busy.
bool PostDeviceCommand(DeviceLinkState& state, std::uint8_t code, const EventPump& pump = {});

// Waits, pumping events, until the result is no longer 56 (nor 5 when
// `whileDownloading`), at most `maxPasses` passes of about 1 ms. Returns
// the result then (56 when the wait gave up).
std::uint8_t WaitForCommandResult(DeviceLinkState& state, int maxPasses, const EventPump& pump = {},
                                  bool whileDownloading = false);

// Post, wait (through 56 and 5), and on anything but success take the code
// back out of the mailbox. Returns the result (2 when the post failed).
std::uint8_t RunDeviceCommand(DeviceLinkState& state, std::uint8_t code, int maxPasses = 10000,
                              const EventPump& pump = {});

}  // namespace halvaro::device
