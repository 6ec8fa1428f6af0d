/*
 * Reads the 256-byte device information block. It recognises the model text and tag, swaps the
 * ECG-01 recorder's big-endian fields in place, and decodes either layout into a DeviceInfo. The
 * layout is chosen by the model code passed in, after swapping. Helpers turn the firmware number
 * into display text and compute record counts and 16-bit byte sums.
 */
#include "device/device_info.h"

#include <fmt/format.h>

#include <algorithm>

namespace halvaro::device {

std::optional<int> ModelCodeAt(ByteSpan block, std::size_t at) {
    if (at + info::kModelCompareSize > block.size()) return std::nullopt;
    for (std::size_t code = 0; code < kModelNames.size(); ++code) {
        const std::string_view name = kModelNames[code];
        // The byte after the six characters must be zero, so a name followed by more text matches
        // no code.
        bool same = block[at + name.size()] == 0;
        for (std::size_t i = 0; same && i < name.size(); ++i)
            same = block[at + i] == static_cast<std::uint8_t>(name[i]);
        if (same) return static_cast<int>(code);
    }
    return std::nullopt;
}

bool HasValidInfoTag(ByteSpan block) {
    if (block.size() < 3) return false;
    // Only the first three raw bytes are compared; no terminator is needed.
    const std::string_view tag(reinterpret_cast<const char*>(block.data()), 3);
    return tag == "SHR" || tag == "BPM" || tag == "FHR" || tag == "ECG";
}

void Swap16(MutableByteSpan b, std::size_t at) {
    if (at + 2 <= b.size()) std::swap(b[at], b[at + 1]);
}

void Swap32(MutableByteSpan b, std::size_t at) {
    if (at + 4 <= b.size())
        std::reverse(b.begin() + static_cast<std::ptrdiff_t>(at),
                     b.begin() + static_cast<std::ptrdiff_t>(at + 4));
}

void SwapEcg01InfoBlock(MutableByteSpan block) {
    // These offsets fit only the ECG-01 layout: on an area-layout block, the 32-bit swap at 9
    // would mix the two area counts.
    for (const std::size_t at :
         {info::kFirmware, std::size_t{5}, std::size_t{7}, info::kEcg01SamplesPerSecond,
          info::kEcg01SecondsPerRecord, info::kEcg01DcOffset})
        Swap16(block, at);
    for (const std::size_t at :
         {info::kEcg01TotalBytes, info::kEcg01DeviceId, info::kEcg01SecondId})
        Swap32(block, at);
}

void SwapEcg01MeasurementHeader(MutableByteSpan header) {
    for (const std::size_t at : {4, 6, 8, 26, 31, 33, 35, 37}) Swap16(header, at);
    for (const std::size_t at : {16, 40, 58}) Swap32(header, at);
}

std::string FirmwareText(unsigned version) {
    // 12000 splits into "1", "20", "00" to give "1.20.00"; 5 gives "5.." and 123456 gives
    // "1.23.45", because missing parts are empty and extra digits are dropped.
    const std::string digits = std::to_string(version);
    const auto part = [&](std::size_t from, std::size_t count) {
        return from < digits.size() ? digits.substr(from, count) : std::string();
    };
    return part(0, 1) + "." + part(1, 2) + "." + part(3, 2);
}

std::string IdentifierText(std::uint32_t id) {
    return fmt::format("{:08X}", id);
}

std::uint32_t Ecg01RecordCount(std::uint32_t totalBytes, std::uint16_t samplesPerSecond,
                               std::uint16_t secondsPerRecord) {
    // Computed in 64 bits because two 16-bit values times 2 can exceed 32 bits. Example: 250 x 30
    // x 2 = 15000 bytes per record, so 31000 total bytes round up to 3 records.
    const std::uint64_t perRecord = std::uint64_t{samplesPerSecond} * secondsPerRecord * 2;
    // A recording cut short (the recorder switched off in the middle) leaves
    // a total that is not a whole number of records: the part is a record of
    // its own, which the recorder serves with its real length.
    return perRecord == 0 ? 0
                          : static_cast<std::uint32_t>((totalBytes + perRecord - 1) / perRecord);
}

std::string_view SensitivityName(std::uint8_t code) {
    return code == 0 ? "high" : code == 1 ? "middle" : "low";
}

DeviceInfo DecodeDeviceInfo(ByteSpan b, int modelCode) {
    DeviceInfo d;
    // A short block gives the defaults: empty texts, zero values and the initial model code.
    if (b.size() < kInfoBlockSize) return d;
    d.tag = ReadFixedText(b, info::kTag, 3);
    d.model = ReadFixedText(b, info::kModel, 6);
    d.modelCode = modelCode;
    // Only code 2 selects the ECG-01 layout; every other code, valid or not, takes the area
    // layout.
    d.ecg01Layout = modelCode == kModelEcg01;
    d.firmwareVersion = ReadU16LE(b, info::kFirmware);
    if (d.ecg01Layout) {
        d.deviceId = ReadU32LE(b, info::kEcg01DeviceId);
        d.secondId = ReadU32LE(b, info::kEcg01SecondId);
        d.totalBytes = ReadU32LE(b, info::kEcg01TotalBytes);
        d.samplesPerSecond = ReadU16LE(b, info::kEcg01SamplesPerSecond);
        d.secondsPerRecord = ReadU16LE(b, info::kEcg01SecondsPerRecord);
        d.recordCount = Ecg01RecordCount(static_cast<std::uint32_t>(d.totalBytes),
                                         d.samplesPerSecond, d.secondsPerRecord);
        d.keyBeep = b[info::kEcg01KeyBeep];
        d.heartBeatBeep = b[info::kEcg01HeartBeep];
        d.tachycardia = b[info::kEcg01Limits];
        d.bradycardia = b[info::kEcg01Limits + 1];
        d.pause = b[info::kEcg01Limits + 2];
        d.sensitivity = b[info::kEcg01Limits + 3];
        d.dcOffset = ReadI16LE(b, info::kEcg01DcOffset);
    } else {
        d.area0Count = ReadU16LE(b, info::kArea0Count);
        d.area1Count = ReadU16LE(b, info::kArea1Count);
        d.area0Bytes = ReadU32LE(b, info::kArea0Bytes);
        d.area1Bytes = ReadU32LE(b, info::kArea1Bytes);
        // Both sums are widened before adding, so large areas cannot wrap.
        d.recordCount = std::uint32_t{d.area0Count} + d.area1Count;
        d.totalBytes = std::uint64_t{d.area0Bytes} + d.area1Bytes;
        d.deviceId = ReadU32LE(b, info::kDeviceId);
        d.secondId = ReadU32LE(b, info::kSecondId);
        d.keyBeep = b[info::kKeyBeep];
        d.heartBeatBeep = b[info::kHeartBeep];
        d.tachycardia = b[info::kLimits];
        d.bradycardia = b[info::kLimits + 1];
        d.pause = b[info::kLimits + 2];
        d.sensitivity = b[info::kLimits + 3];
        d.dcOffset = ReadI16LE(b, info::kDcOffset);
        // Only this layout sets timeFormat, so it stays empty for ECG-01.
        d.timeFormat = b[info::kTimeFormat];
    }
    return d;
}

std::uint16_t ByteSum16(ByteSpan bytes, std::uint16_t start) {
    // Summed in 32 bits and truncated, which gives the byte sum modulo 65536; start lets one sum
    // run on across the header, data and tail.
    std::uint32_t sum = start;
    for (const std::uint8_t v : bytes) sum += v;
    return static_cast<std::uint16_t>(sum);
}

}  // namespace halvaro::device
