// The record trailer: the fixed 2582-byte block at the end of every record
// file. Its first 256 bytes are the monitor's measurement header of the
// record, little-endian after the download's byte-order conversion; then a
// 16-bit summary value, the analysis block the loader writes at each
// opening, the "analysed" flag and the device block copied from the
// monitor's tail pages.
//
//   offset  size  content
//   0       256   measurement header (field offsets in namespace header)
//   256     2     signed 16-bit value, 0 as written
//   258     723   analysis block (analysis_block.h)
//   981     1     1 once the loader has written the analysis block
//   982     1600  device block: 8 rows of 100 16-bit values
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "util/bytes.h"
#include "util/files.h"
#include "util/result.h"

namespace halvaro::records {

inline constexpr std::size_t kTrailerSize = 2582;
inline constexpr std::size_t kMeasurementHeaderSize = 256;

namespace trailer {
inline constexpr std::size_t kSummaryValue = 256;
inline constexpr std::size_t kAnalysisBlock = 258;
inline constexpr std::size_t kAnalysisBlockSize = 723;
inline constexpr std::size_t kAnalysedFlag = 981;
inline constexpr std::size_t kDeviceBlock = 982;
inline constexpr std::size_t kDeviceBlockSize = 1600;
}  // namespace trailer

// Offsets of the measurement header's fields (also trailer offsets).
namespace header {
inline constexpr std::size_t kRecordNumber = 0;  // byte, device field
inline constexpr std::size_t kTag = 1;           // 3 characters
inline constexpr std::size_t kModel = 10;        // 6 characters
inline constexpr std::size_t kModelSize = 6;
inline constexpr std::size_t kDeviceId = 16;  // unsigned 32-bit
inline constexpr std::size_t kYear = 20;      // two digits, century 20
inline constexpr std::size_t kMonth = 21;
inline constexpr std::size_t kDay = 22;
inline constexpr std::size_t kHour = 23;
inline constexpr std::size_t kMinute = 24;
inline constexpr std::size_t kSecond = 25;
inline constexpr std::size_t kSamplesPerSecond = 26;  // unsigned 16-bit
inline constexpr std::size_t kEcgStatus = 30;         // byte
inline constexpr std::size_t kPhysicalMinimum = 31;   // signed 16-bit
inline constexpr std::size_t kPhysicalMaximum = 33;
inline constexpr std::size_t kDigitalMinimum = 35;
inline constexpr std::size_t kDigitalMaximum = 37;
inline constexpr std::size_t kSampleDataLength = 40;  // unsigned 32-bit, bytes
inline constexpr std::size_t kEcgResults = 44;        // 14 bytes reported by the recorder
inline constexpr std::size_t kEcgResultsSize = 14;
inline constexpr std::size_t kBpErrorFlag = 62;
inline constexpr std::size_t kPulse = 63;
inline constexpr std::size_t kSystolic = 64;   // unsigned 16-bit, mmHg
inline constexpr std::size_t kDiastolic = 66;  // unsigned 16-bit, mmHg
inline constexpr std::size_t kWhoClass = 68;   // 1..6; 0 is read as 1
inline constexpr std::size_t kRecordType = 71;
}  // namespace header

inline constexpr std::uint8_t kRecordTypeEcg = 38;
inline constexpr std::uint8_t kRecordTypeBp = 39;

enum class RecordKind { Ecg, Bp, Other };
std::string_view RecordKindName(RecordKind kind);  // "ECG", "BP", "other"

// The three characters at offset 1 name a record the program knows.
bool HasRecordTag(ByteSpan trailerOrHeader);

struct RecordTrailer {
    std::array<std::uint8_t, kTrailerSize> bytes{};

    ByteSpan span() const { return bytes; }
    MutableByteSpan span() { return bytes; }

    bool hasValidTag() const { return HasRecordTag(bytes); }
    std::string tag() const;
    std::string model() const;  // up to 6 characters, cut at a zero byte
    bool isEcgModel() const { return model().rfind("ECG", 0) == 0; }
    bool isEcg01() const { return model() == "ECG-01"; }
    std::uint32_t deviceId() const { return ReadU32LE(bytes, header::kDeviceId); }
    std::uint8_t recordType() const { return bytes[header::kRecordType]; }
    RecordKind kind() const;

    std::uint16_t samplesPerSecond() const { return ReadU16LE(bytes, header::kSamplesPerSecond); }
    std::uint32_t sampleDataLength() const { return ReadU32LE(bytes, header::kSampleDataLength); }
    std::uint8_t ecgStatus() const { return bytes[header::kEcgStatus]; }
    std::array<std::uint8_t, header::kEcgResultsSize> ecgResults() const {
        std::array<std::uint8_t, header::kEcgResultsSize> r;
        std::copy_n(bytes.begin() + header::kEcgResults, r.size(), r.begin());
        return r;
    }

    std::uint16_t systolic() const { return ReadU16LE(bytes, header::kSystolic); }
    std::uint16_t diastolic() const { return ReadU16LE(bytes, header::kDiastolic); }
    std::uint8_t pulse() const { return bytes[header::kPulse]; }
    std::uint8_t storedWhoClass() const { return bytes[header::kWhoClass]; }
    // The monitor's class with 0 read as 1; values above 6 stay as they are.
    int whoClass() const { return storedWhoClass() == 0 ? 1 : storedWhoClass(); }
    bool bpError() const { return bytes[header::kBpErrorFlag] == 1; }

    std::uint8_t analysedFlag() const { return bytes[trailer::kAnalysedFlag]; }
};

// Reads the last 2582 bytes of the file. The error case covers a file that
// is missing, unreadable or shorter than a trailer; on success the caller
// still asks `hasValidTag()`. Only the trailer is read, from a regular file
// within `limits`.
Result<RecordTrailer> ReadRecordTrailer(const std::filesystem::path& path,
                                        const ReadLimits& limits = kAnyRegularFile);

// WHO classes as the monitor codes them, 1 to 6.
inline constexpr int kWhoClassCount = 6;
struct WhoClassStyle {
    const char* text;       // English text
    const char* styleName;  // label style of the BP list
    std::uint32_t argb;
};
// Entry for a class 1..6; nullptr for codes outside that range.
const WhoClassStyle* WhoClassStyleOf(int whoClass);

}  // namespace halvaro::records
