// The download of every record a monitor holds into the user's folder, run
// by the device worker for the mailbox codes:
//
//   0x19  direct route: sync burst, speed switch (0x41 to speed code 8, up
//         to three attempts, the later ones at the normal speed after the
//         monitor has fallen back: the fallback mark), then per record 0x19
//         with sub-command 0x38 (first of an area), 0x39 (next) or 0x40
//         (repeat after a failed attempt): the 256-byte measurement header,
//         the samples read two bytes at a time, the 2816-byte tail in reads
//         of 256, and a 64-byte frame whose first word is the 16-bit byte
//         sum of the three. Three failed attempts in a row end the download.
//         The transfer is closed with 0x19/0x16 unless the fallback happened.
//   0x26  dongle route: the record counts (device command 4/1).
//   0x25  dongle route: the measurement headers of all records (4/2 each),
//         into RecordHeaderTable.
//   0x19  dongle route: page by page (4/3), no checksum.
//
// Published while it runs: CommandResult 5, CurrentRecordNumber (1-based),
// ProgressPercent of the current record, ProgressText, CurrentFileText and
// LastSavedRecord; at its end LastDownloadReport. CancelRequest ends the
// download before the next record, AbortRequest at once.
//
// Every size a monitor reports is bounded before it drives an allocation or
// a loop: a record whose header claims more than kMaxSampleDataBytes of
// samples is not saved (and, on the direct route, the rest of its bytes
// are drained) and the download goes on with the next record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "device/device_info.h"
#include "device/usb_thread.h"

namespace halvaro::device {

// 4 MiB: over two hours at 256 samples a second.
inline constexpr std::uint32_t kMaxSampleDataBytes = 4u << 20;
// Failed attempts at one record before the direct-route download ends.
inline constexpr int kMaxDirectAttempts = 3;
// Dongle route: failed header reads, and failed pages over the download.
inline constexpr int kMaxHeaderRetries = 9;
inline constexpr int kMaxPageRetries = 99;

// The number of records in a converted information block, as the download
// and its window count them: for "ECG-01" total bytes / (samples per second
// x seconds per record x 2), otherwise the two area counts added. Full
// width: not cut to the 8 bits of older programs.
int DownloadRecordCount(const InfoBlock& block, int modelCode);

// Reads back every file the report says was saved and compares it with what
// was received; checks that every record announced is among them. One line
// per problem, naming the record file; empty when all is well. Run when a
// download ends and again right before an erase.
std::vector<std::string> VerifySavedRecords(const DownloadReport& report);

// The erase (mailbox 0x11). After it the files are the only copy: the
// monitor is erased only when the last download saved every record it
// announced and each file still reads back as received; otherwise the
// report's reason says why not, and false.
bool EraseAfterVerifiedDownload(DeviceLink& link, DeviceLinkState& state);

void RunDirectDownload(WorkerContext& context);
void RunDongleHeaders(WorkerContext& context);
void RunDongleDownload(WorkerContext& context);

// The three handlers above, as the worker installs them.
TransferHandlers DownloadHandlers();

}  // namespace halvaro::device
