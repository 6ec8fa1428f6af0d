// The records an emulated monitor holds, and the bytes it sends for them.
//
// A record is kept as the program stores it (measurement header with
// little-endian fields, samples, a 2816-byte tail of 16-bit words) and put
// into the device's form when it is sent:
//
//   direct route   header, samples, tail, then a 64-byte checksum frame
//                  whose first word is the 16-bit byte sum of the three.
//                  "ECG-01" sends header fields and tail words big-endian.
//   dongle route   a stream of 256-byte pages: the header page (header field
//                  8 = 256 bytes to skip), the sample pages (the last one
//                  padded with zeros), the 11 tail pages.
//
// Samples travel high byte first on both routes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "device/device_info.h"
#include "device/device_link.h"

namespace halvaro::device::emulator {

struct StoredRecord {
    std::array<std::uint8_t, 256> header{};  // little-endian fields; BCD date for "ECG-01"
    std::vector<std::int16_t> samples;
    std::array<std::uint8_t, kRecordTailSize> tail{};  // little-endian 16-bit words
    int area = 0;
    std::string description;  // "ECG irregular 2024-03-02 07:41", for listings
};

struct RecordSetSpec {
    std::string model = "ECG-02";
    std::uint32_t deviceId = 0;
    CivilTime reference;  // the newest record lies a little before this
};

// ECG recorders: 30-second strips of normal, slow, fast, irregular and
// ectopic rhythm ("ECG-02": 256 per second, in both areas; "ECG-01": 128
// per second, area 0). Blood-pressure monitors: 24 measurements over about
// four months, every WHO class in every period of the day, the first user's
// in area 0 and the second user's in area 1. Area-0 records come first.
std::vector<StoredRecord> MakeStoredRecords(const RecordSetSpec& spec);

// Renumbers the records (header byte 0 and the device fields) after the
// list changed.
void NumberRecords(std::vector<StoredRecord>& records);

std::vector<std::uint8_t> DirectRouteBytes(const StoredRecord& record, bool ecg01,
                                           bool corruptChecksum = false);
// The checksum the direct route's frame carries.
std::uint16_t RecordChecksum(const StoredRecord& record, bool ecg01);
std::vector<std::uint8_t> DonglePageStream(const StoredRecord& record);
// Pages the record occupies in the monitor's memory.
std::uint32_t StoredPageCount(const StoredRecord& record);

}  // namespace halvaro::device::emulator
