// Where a new record file goes when its day folder may already hold others
// of the same second: a monitor whose clock was reset stamps every record
// alike, and each one must keep its own file.
//
// The first record of a second is "hhmmss.edf"; a later one whose bytes
// differ is "hhmmss_2.edf", then "hhmmss_3.edf" and so on, in the same day
// folder. A record whose bytes equal a file already there (a record
// downloaded or imported again) is not written a second time. Bytes the
// loader fills in when a record is first opened (the summary value, the
// analysis block and its flag) are left out of the comparison, so an
// opened record still counts as the same.
#pragma once

#include <cstdint>
#include <filesystem>

#include "records/record_file.h"
#include "util/result.h"

namespace halvaro::records {

// More files of one second than this are refused rather than searched for
// ever.
inline constexpr int kMaxRecordsPerSecond = 999;

struct PlacedRecord {
    std::filesystem::path path;
    bool alreadyStored = false;     // an identical record was there; nothing written
    std::uint64_t size = 0;         // of the file
    std::uint64_t fingerprint = 0;  // RecordFingerprint of its bytes
};

// "hhmmss.edf" for copy 1, "hhmmss_N.edf" for copy N >= 2.
std::string RecordFileNameForCopy(const std::string& baseName, int copy);

// Whether two record files hold the same record (see above).
bool SameRecordBytes(ByteSpan a, ByteSpan b);
// A 64-bit hash of the bytes SameRecordBytes compares: a file read back is
// checked against what was written without keeping the whole record.
std::uint64_t RecordFingerprint(ByteSpan bytes);

// Writes the record below the user's folder under the first free name of
// its second, creating each missing folder level; nothing is replaced.
Result<PlacedRecord> PlaceRecordFile(const std::filesystem::path& userFolder,
                                     const RecordContent& content);

}  // namespace halvaro::records
