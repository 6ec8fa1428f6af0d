// The monitor's side of the device link, emulated: a blood-pressure monitor
// or ECG recorder on the direct route, or the same monitor behind a BLE
// dongle. It answers every request the program sends, over a list of stored
// records, on a modelled serial line, and injects faults on request.
//
// Time is the host's: each call passes "now", and the monitor runs its own
// scheduled events (frames arriving, replies, dongle events, the fall back
// to the normal line speed) up to that time. Not thread-safe; the
// EmulatedBridge serialises the calls.
//
// Direct route: 64-byte frames; the sync burst is ignored; 0x20 answers the
// information block (device byte order), 0x41 switches the line speed
// (back to normal after 0x19/0x16 or 3 s without a frame), 0x19 serves
// records (first of an area, next, repeat, end), 0x11 erases, 0x21 writes
// the settings. A frame sent at a speed the monitor is not at is lost.
//
// Dongle route: the dongle answers 0x20 with a block starting "BLE", scans
// (a neighbour's device and the monitor, whose address starts 5C), links,
// opens the data channel, terminates, and carries device commands 4/1, 4/2,
// 4/3, 5/2, 6, 7/1 and 7/2, answering in 22-byte packets paced like a BLE
// link.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "device/clock.h"
#include "device/device_link.h"
#include "device/dongle.h"
#include "device/emulator/line_model.h"
#include "device/emulator/stored_records.h"
#include "util/result.h"

namespace halvaro::device::emulator {

struct EmulatorOptions {
    std::string model = "ECG-02";
    bool viaDongle = false;
    std::optional<std::uint32_t> deviceId;             // a fixed one per model otherwise
    std::optional<std::vector<StoredRecord>> records;  // generated otherwise
    std::optional<CivilTime> reference;                // now otherwise
    std::uint16_t firmwareVersion = 12000;
    // Settings as the monitor starts.
    std::uint8_t tachycardia = 120, bradycardia = 50, pause = 3, sensitivity = 0;
    std::uint8_t keyBeep = 1, heartBeatBeep = 1, timeFormat = 0;
    std::int16_t dcOffset = -12;
};

// Faults to inject. Each "once" fault clears itself when it has fired.
struct FaultPlan {
    std::optional<std::uint64_t>
        disconnectAfterBytes;  // the monitor vanishes after sending this many more bytes
    std::optional<int> badChecksumOnceForRecord{};  // record index (0-based, device order)
    std::optional<int> dropPacketOnce{};            // sequence number in the next data page
    std::optional<int> swapPacketOnce{};            // this packet and the next change places
    bool silent = false;                            // frames are ignored
    bool shortReplyOnce = false;                    // the next reply lacks its last byte
    // Dongle route: each packet of every data page is lost with this chance
    // (in percent), drawn from a generator with a fixed seed.
    int dropPacketsPercent = 0;
    // Dongle route: what a scan finds. By default a neighbour's device and
    // the monitor; "no-5c" finds only the neighbour, "no-devices" nothing.
    bool scanWithout5C = false;
    bool scanFindsNothing = false;
    // Dongle route, once: this long after the data channel opens (or, set
    // while it is open, after the next frame), the radio link drops: the
    // dongle reports it terminated, and answers every command it is asked
    // to carry with that report until linked again.
    std::optional<std::chrono::milliseconds> dropLinkAfter;

    // Record requests are counted from 1 over the monitor's life, as the
    // program sends them: on the direct route 0x19 with "first", "next" or
    // "repeat", behind the dongle the header and page requests 4/2 and 4/3.
    // The K-th never reaches the monitor (line noise): it is not answered.
    std::optional<int> lostRequest;
    // The program is held this long before it sends the K-th request. The
    // monitor does what it always does on a quiet line: after 3 s it is
    // back at the normal speed, and a frame sent at the download speed is
    // noise to it.
    std::optional<std::pair<int, std::chrono::milliseconds>> pauseBeforeRequest;
    // The reply to the K-th request leaves this much later than it would.
    std::optional<std::pair<int, std::chrono::milliseconds>> lateReply;
    // The counts the monitor reports claim this many records more than it
    // holds (in its last area; "ECG-01": that many records' bytes more).
    int overCount = 0;
    // Every record carries the first one's date and time, as after a clock
    // reset.
    bool sameSecond = false;
    // "ECG-01": the last recording was cut short, so the total byte count is
    // not a whole number of records.
    bool oddTotal = false;
    // Replies reach the host in reports of a random 1 to 63 bytes.
    bool splitReplies = false;
    // Seeds every random choice of the faults above (packet losses, report
    // sizes): the same plan gives the same run.
    std::uint32_t seed = 20240520;
};

// Adds one fault named as halvaro-cli takes it: "disconnect-after=BYTES",
// "bad-checksum=RECORD" (0-based, once), "drop-packet=SEQ" and
// "swap-packet=SEQ" (dongle route, once), "drop-packets=PERCENT%" (dongle
// route, every page), "short-reply" (once), "silent", for the dongle's
// radio "no-5c", "no-devices", "drop-link-after=SECONDS" (once), and
// "lost-request=K", "pause-before-request=K:MS", "late-reply=K:MS",
// "over-count=N", "same-second", "odd-total", "split-replies", "seed=N".
Status AddFault(FaultPlan& plan, std::string_view name);

// What the monitor has seen and done, for tests and the demo's log.
struct MonitorLog {
    int syncBursts = 0;
    int lostFrames = 0;                                // arrived at the wrong line speed
    std::vector<std::array<std::uint8_t, 64>> frames;  // every other frame, the newest 512
    std::vector<int> servedRecords;  // record indexes sent on the direct route, in order
    std::vector<std::array<std::uint8_t, 3>> pagesServed;  // dongle 4/3: byte 44, byte 0, page
    int settingsWrites = 0;
    std::optional<CivilTime> clockSet;
    std::uint8_t lastModeByte = 0;

    int CountFrames(std::uint8_t code) const;
};

class EmulatedMonitor {
public:
    explicit EmulatedMonitor(EmulatorOptions options);
    // Its scheduled events refer to it: it stays where it was made.
    EmulatedMonitor(const EmulatedMonitor&) = delete;
    EmulatedMonitor& operator=(const EmulatedMonitor&) = delete;

    // --- The host's side ------------------------------------------------------
    void SetHostBaud(std::uint32_t baud) { hostBaud_ = baud; }
    void HostWrite(ByteSpan bytes, TimePoint now);
    std::size_t HostRead(MutableByteSpan out, TimePoint now);
    // When more bytes or a scheduled event may come; nullopt when nothing is due.
    std::optional<TimePoint> NextActivity(TimePoint now);
    void PurgeReceive(TimePoint now);
    // False once an injected disconnect has happened (at or before `now`).
    bool Connected(TimePoint now);
    // A fresh connection: line emptied, normal speed, dongle unlinked.
    void Reconnect(TimePoint now);

    // --- Controls and inspection ------------------------------------------
    FaultPlan& faults() { return faults_; }
    // Sets the plan; the faults that change what the monitor holds
    // (same-second, odd-total) change its records at once.
    void SetFaults(const FaultPlan& faults);
    // How long the program is held before it writes `bytes` (the
    // pause-before-request fault), zero mostly.
    Duration HoldBeforeWrite(ByteSpan bytes) const;
    // How many bytes the host may take in one bridge report now (all of
    // them unless replies are split).
    std::size_t ReportLimit();
    const MonitorLog& log() const { return log_; }
    const std::vector<StoredRecord>& records() const { return records_; }
    const std::string& model() const { return options_.model; }
    bool viaDongle() const { return options_.viaDongle; }
    std::uint32_t deviceId() const { return deviceId_; }
    std::uint32_t deviceBaud() const { return deviceBaud_; }
    bool dongleLinked() const { return linked_; }
    bool dongleChannelOpen() const { return channelOpen_; }
    // The information block as the monitor sends it (device byte order).
    InfoBlock WireInfoBlock() const;
    // The address the monitor is found under in a scan.
    static constexpr std::array<std::uint8_t, 6> kMonitorAddress = {0x5C, 0xF3, 0x70,
                                                                    0x1A, 0x2B, 0x3C};
    static constexpr std::array<std::uint8_t, 6> kNeighbourAddress = {0xA4, 0xC1, 0x38,
                                                                      0x2F, 0x90, 0x11};

private:
    using Frame = std::array<std::uint8_t, 64>;
    void Advance(TimePoint now);
    void Schedule(TimePoint at, std::function<void(TimePoint)> action);
    void Receive(const std::vector<std::uint8_t>& bytes, TimePoint at);
    void Send(std::vector<std::uint8_t> bytes, TimePoint at);
    void ProcessDirectFrame(const Frame& f, TimePoint at);
    void ProcessDongleFrame(const Frame& f, TimePoint at);
    void ProcessDeviceCommand(const Frame& f, TimePoint at);
    void SendRecord(int index, TimePoint at);
    bool IsRecordRequest(ByteSpan bytes) const;
    void SendPackets(std::vector<DonglePacket> packets, TimePoint at, bool dataPage);
    void SendEvent(std::vector<std::uint8_t> content, TimePoint at);
    void ApplySettingsFrame(const Frame& f);
    void ReplyEcho(std::uint8_t code, TimePoint at);
    std::uint32_t NormalBaud() const;
    InfoBlock HostInfoBlock() const;
    const StoredRecord* FindRecord(std::uint8_t byte44, std::uint8_t byte0) const;

    EmulatorOptions options_;
    std::vector<StoredRecord> records_;
    std::uint32_t deviceId_;
    std::uint32_t secondId_;
    std::uint8_t tachycardia_, bradycardia_, pause_, sensitivity_;
    std::uint8_t keyBeep_, heartBeatBeep_, timeFormat_;
    std::int16_t dcOffset_;

    FaultPlan faults_;
    MonitorLog log_;
    LineModel line_;
    std::multimap<TimePoint, std::function<void(TimePoint)>> events_;
    std::vector<std::uint8_t> partialFrame_;
    TimePoint lastReceive_{};
    TimePoint lastFrame_{};
    std::uint32_t hostBaud_ = 0;
    std::uint32_t deviceBaud_;
    int cursor_ = -1;  // record of the last 0x19 request
    std::uint64_t sentBytes_ = 0;
    std::optional<TimePoint> disconnectAt_;
    bool linked_ = false, channelOpen_ = false, scanned_ = false;
    bool linkDropped_ = false;            // the link dropped: carried commands hear it terminated
    int linkGeneration_ = 0;              // counts links, so a drop meant for one spares the next
    std::mt19937 faultRandom_{20240520};  // seeded by the plan: the same losses every run
    int hostRecordRequests_ = 0;          // record requests the program wrote
    Duration pendingLateness_{};          // added to the next record reply
    bool recordsReshaped_ = false;
};

}  // namespace halvaro::device::emulator
