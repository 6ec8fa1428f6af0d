// Where a record file lives:
//   <data folder>/<first name> <last name>/<kind>/<yyyymm>/<dd>/<hhmmss>.edf
// The kind folder is "BPM" for record type 39 and "ECG" for everything else.
// Every two-digit part comes from one byte of the measurement header
// (offsets 20..25): a decimal number with a leading zero, or, for an
// "ECG-01" recorder on the direct route, a binary-coded decimal byte whose
// two nibbles are the two digits.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "util/bytes.h"

namespace halvaro::records {

inline constexpr std::string_view kEcgKindFolder = "ECG";
inline constexpr std::string_view kBpKindFolder = "BPM";
inline constexpr std::string_view kRecordExtension = ".edf";
inline constexpr std::size_t kRecordFileNameLength = 10;  // hhmmss.edf

struct RecordTimeParts {
    std::string year, month, day, hour, minute, second;  // two characters each

    std::string monthFolder() const { return "20" + year + month; }  // yyyymm
    std::string fileName() const { return hour + minute + second + std::string(kRecordExtension); }
};

// Two characters for one date byte.
std::string DatePart(std::uint8_t value, bool bcd);
RecordTimeParts RecordTimePartsOf(ByteSpan measurementHeader, bool bcdDate);

std::string_view KindFolderOf(ByteSpan measurementHeader);

// <kind>/<yyyymm>/<dd>/<hhmmss>.edf below the user's folder.
std::filesystem::path RecordPathInUserFolder(ByteSpan measurementHeader, bool bcdDate);

// The user's folder name: first name, one blank, last name.
std::string UserFolderName(std::string_view firstName, std::string_view lastName);

// The hour a record file name starts with, or -1 when its first two
// characters are not digits.
int HourOfRecordName(std::string_view fileName);

// A record file's name: "hhmmss.edf", or "hhmmss_N.edf" (N from 2, no
// leading zero) for the N-th record stamped with the same second, ".edf" in
// lower case as every writer makes it. The time must be one a clock shows: hour below 24, minute
// and second below 60. Every reader takes its records by this rule; any other name ending in ".edf"
// is a problem to report, never a reading.
struct RecordFileName {
    int hour = 0, minute = 0, second = 0;
    int sequence = 1;  // 1 for "hhmmss.edf"
};
inline constexpr int kMaxRecordSequence = 99999;
std::optional<RecordFileName> ParseRecordFileName(std::string_view fileName);
// Whether the name ends in ".edf" in any case: a record, or a problem to
// report ("101530.EDF" is one).
bool HasRecordExtension(std::string_view fileName);
// "101530.edf" for sequence 1, "101530_2.edf" after.
std::string RecordFileNameText(const RecordFileName& name);

}  // namespace halvaro::records
