// What a monitor tells about itself: the 256-byte device information block
// in its two layouts, the model codes, the byte order of the "ECG-01"
// recorder, and the derived values shown to the user.
//
// Offsets of the block (multi-byte fields little-endian once converted):
//
//   offset  "ECG-01" layout                  layout of "BPM-01", "BPM-02", "ECG-02"
//   0       tag, 3 characters                tag, 3 characters
//   3       firmware version, u16            firmware version, u16
//   9       total recorded bytes, u32        records in area 0, u16
//   11      (inside the field above)         records in area 1, u16
//   13      model text, zero-terminated      model text, zero-terminated
//   19      device identifier, u32           bytes in area 0, u32
//   23      samples per second, u16          bytes in area 1, u32
//   27      -                                device identifier, u32
//   28, 29  key beep, heart-beat beep        -
//   30      seconds per record, u16          -
//   31      -                                second identifier, u32
//   38..41  tachycardia, bradycardia, pause, rhythm sensitivity (one byte each)
//   51, 52  -                                key beep, heart-beat beep
//   54      DC offset, i16                   -
//   56      second identifier, u32           -
//   60..63  -                                tachycardia, bradycardia, pause, sensitivity
//   75      -                                DC offset, i16
//   79      -                                time format: non-zero 12-hour
//
// Besides these, "ECG-01" converts 16-bit fields at 5 and 7 without naming
// them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/bytes.h"

namespace halvaro::device {

inline constexpr std::size_t kInfoBlockSize = 256;
using InfoBlock = std::array<std::uint8_t, kInfoBlockSize>;

// Model codes as the link keeps them.
enum ModelCode : int { kModelBpm01 = 0, kModelBpm02 = 1, kModelEcg01 = 2, kModelEcg02 = 3 };
inline constexpr int kInitialModelCode = kModelEcg01;
inline constexpr std::array<std::string_view, 4> kModelNames = {"BPM-01", "BPM-02", "ECG-01",
                                                                "ECG-02"};

namespace info {
inline constexpr std::size_t kTag = 0;
inline constexpr std::size_t kFirmware = 3;
inline constexpr std::size_t kModel = 13;
inline constexpr std::size_t kModelCompareSize = 7;  // six characters and the terminating zero
// "ECG-01"
inline constexpr std::size_t kEcg01TotalBytes = 9;
inline constexpr std::size_t kEcg01DeviceId = 19;
inline constexpr std::size_t kEcg01SamplesPerSecond = 23;
inline constexpr std::size_t kEcg01KeyBeep = 28;
inline constexpr std::size_t kEcg01HeartBeep = 29;
inline constexpr std::size_t kEcg01SecondsPerRecord = 30;
inline constexpr std::size_t kEcg01Limits = 38;  // tachycardia, bradycardia, pause, sensitivity
inline constexpr std::size_t kEcg01DcOffset = 54;
inline constexpr std::size_t kEcg01SecondId = 56;
// The other models
inline constexpr std::size_t kArea0Count = 9;
inline constexpr std::size_t kArea1Count = 11;
inline constexpr std::size_t kArea0Bytes = 19;
inline constexpr std::size_t kArea1Bytes = 23;
inline constexpr std::size_t kDeviceId = 27;
inline constexpr std::size_t kSecondId = 31;
inline constexpr std::size_t kKeyBeep = 51;
inline constexpr std::size_t kHeartBeep = 52;
inline constexpr std::size_t kField53 = 53;
inline constexpr std::size_t kField58 = 58;
inline constexpr std::size_t kLimits = 60;  // tachycardia, bradycardia, pause, sensitivity
inline constexpr std::size_t kDcOffset = 75;
inline constexpr std::size_t kTimeFormat = 79;
}  // namespace info

// The model code named by 7 bytes at `at` ("ECG-02" and a zero byte), or
// nullopt for any other text. In the "ECG-01" layout the seventh byte is the
// first byte of the identifier as sent (big-endian), so the layout of a
// converted block is decided by the model code, not by its text.
std::optional<int> ModelCodeAt(ByteSpan block, std::size_t at);
// The tag is "SHR", "BPM", "FHR" or "ECG".
bool HasValidInfoTag(ByteSpan block);

// Byte order of the "ECG-01" recorder on the direct route: it sends its
// multi-byte fields most significant byte first. Swapping is its own
// inverse, so the same calls convert to and from the wire.
void SwapEcg01InfoBlock(MutableByteSpan block);
void SwapEcg01MeasurementHeader(MutableByteSpan header);
void Swap16(MutableByteSpan b, std::size_t at);
void Swap32(MutableByteSpan b, std::size_t at);

// "1.20.00" for 12000: the decimal digits split 1, 2, 2 and joined by dots.
std::string FirmwareText(unsigned version);
// Eight upper-case hexadecimal digits.
std::string IdentifierText(std::uint32_t id);

// The block read as values, for the dialogs and halvaro-cli.
struct DeviceInfo {
    std::string tag;
    std::string model;
    int modelCode = kInitialModelCode;
    bool ecg01Layout = false;
    std::uint16_t firmwareVersion = 0;
    std::uint32_t deviceId = 0;
    std::uint32_t secondId = 0;
    std::uint32_t recordCount = 0;
    std::uint64_t totalBytes = 0;
    // The other models
    std::uint16_t area0Count = 0, area1Count = 0;
    std::uint32_t area0Bytes = 0, area1Bytes = 0;
    // "ECG-01"
    std::uint16_t samplesPerSecond = 0, secondsPerRecord = 0;
    // Settings
    std::uint8_t tachycardia = 0, bradycardia = 0, pause = 0, sensitivity = 0;
    std::uint8_t keyBeep = 0, heartBeatBeep = 0;
    std::optional<std::uint8_t> timeFormat;  // absent from the "ECG-01" layout
    std::int16_t dcOffset = 0;

    std::string firmwareText() const { return FirmwareText(firmwareVersion); }
    std::string identifierText() const { return IdentifierText(deviceId); }
};
// `block` after byte-order conversion; `modelCode` (ModelCode of the link
// state) chooses the layout.
DeviceInfo DecodeDeviceInfo(ByteSpan block, int modelCode);

// Records of an "ECG-01": total recorded bytes / (samples per second x
// seconds per record x 2); 0 when the divisor is 0.
std::uint32_t Ecg01RecordCount(std::uint32_t totalBytes, std::uint16_t samplesPerSecond,
                               std::uint16_t secondsPerRecord);

// Sensitivity as the dialogs name it: 0 high, 1 middle, other low.
std::string_view SensitivityName(std::uint8_t code);

// --- Stored records on the wire ------------------------------------------
// Direct route, per record: the measurement header, the sample data (header
// field 40 bytes, each sample high byte first), the tail, and a checksum
// frame whose first 16-bit word (device byte order) is the byte sum of the
// three.
inline constexpr std::size_t kRecordTailSize = 2816;  // 11 pages of 256
inline constexpr std::size_t kChecksumFrameSize = 64;
inline constexpr std::size_t kPageSize = 256;
std::uint16_t ByteSum16(ByteSpan bytes, std::uint16_t start = 0);

}  // namespace halvaro::device
