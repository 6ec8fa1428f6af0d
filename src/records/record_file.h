// Writing one record file the way a download stores it: the one-signal EDF
// header, the samples, then the trailer holding the measurement header, a
// zero summary value, an empty analysis block and the device block.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "records/record_trailer.h"
#include "util/files.h"
#include "util/result.h"

namespace halvaro::records {

struct RecordContent {
    std::array<std::uint8_t, kMeasurementHeaderSize> measurementHeader{};  // little-endian fields
    std::vector<std::int16_t> samples;  // header field 40 / 2 of them are written
    std::array<std::uint8_t, trailer::kDeviceBlockSize> deviceBlock{};
    bool bcdDate = false;  // "ECG-01" on the direct route
};

Bytes BuildRecordFile(const RecordContent& content);

// Writes the record below the user's folder, creating each missing folder
// level, replacing a file of the same name; returns the path written.
Result<std::filesystem::path> SaveRecordFile(const std::filesystem::path& userFolder,
                                             const RecordContent& content);

}  // namespace halvaro::records

namespace halvaro::records {

// What a recorder or monitor puts into a measurement header, for the tools
// that write records without a device (import, the emulator, tests).
struct MeasurementTime {
    int year = 2000;  // full year, 2000..2099
    int month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

// Sample-unit limits written for an ECG record: wide enough for any
// ECG trace, narrow enough that the physical limits in microvolts fit the
// header's signed 16-bit fields at either gain.
inline constexpr std::int16_t kRecorderDigitalLimit = 3500;

// Sample units per millivolt of a model: 186 for "ECG-01", 109 otherwise.
int GainOfModel(std::string_view model);

struct EcgHeaderSpec {
    std::string model = "ECG-02";
    std::uint32_t deviceId = 0;
    MeasurementTime at;
    int samplesPerSecond = 256;
    std::size_t sampleCount = 0;
};
// Date bytes are binary-coded decimal for "ECG-01" (its only route is the
// direct one); the recorder's result bytes 44..57 hold the neutral values a
// trailer created by the program has.
std::array<std::uint8_t, kMeasurementHeaderSize> MakeEcgMeasurementHeader(
    const EcgHeaderSpec& spec);
bool UsesBcdDate(std::string_view model);

struct BpHeaderSpec {
    std::string model = "BPM-01";
    std::uint32_t deviceId = 0;
    MeasurementTime at;
    int systolic = 120, diastolic = 80, pulse = 60;
    int whoClass = 1;
    bool error = false;
};
std::array<std::uint8_t, kMeasurementHeaderSize> MakeBpMeasurementHeader(const BpHeaderSpec& spec);

// The class a monitor gives a reading: the higher of the systolic and
// diastolic categories (optimal <120/<80, normal <130/<85, high normal
// <140/<90, stage 1 <160/<100, stage 2 <180/<110, stage 3 above).
int WhoClassOfPressures(int systolic, int diastolic);

}  // namespace halvaro::records
