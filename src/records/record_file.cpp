/*
 * Builds record bytes and measurement headers for records made without a device. BuildRecordFile
 * lays out the EDF header from WriteEdfHeader, then the samples, then the trailer. SaveRecordFile
 * stores the result at the path derived from the header's kind and time. The two header makers
 * fill a zeroed header for ECG or BP, with the ECG date coding chosen by UsesBcdDate and the ECG
 * physical limits set from GainOfModel.
 */
#include "records/record_file.h"

#include <system_error>

#include "records/edf.h"
#include "records/record_naming.h"

namespace halvaro::records {

Bytes BuildRecordFile(const RecordContent& c) {
    const auto edfHeader = WriteEdfHeader(c.measurementHeader, c.bcdDate);
    // The sample count comes from the header's data length, not from `samples`. A shorter vector
    // is padded with zero samples and a longer one is cut, so the file matches what its header
    // announces.
    const std::size_t sampleCount = ReadU32LE(c.measurementHeader, header::kSampleDataLength) / 2;
    Bytes out;
    out.reserve(edfHeader.size() + sampleCount * 2 + kTrailerSize);
    out.insert(out.end(), edfHeader.begin(), edfHeader.end());
    for (std::size_t i = 0; i < sampleCount; ++i) {
        // Each sample goes low byte first. The cast to uint16 keeps the two's-complement bits of a
        // negative value.
        const auto v = static_cast<std::uint16_t>(i < c.samples.size() ? c.samples[i] : 0);
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    RecordTrailer t;
    // The trailer starts with a copy of the measurement header, and the device block goes at its
    // own offset. Every other trailer byte keeps what a default RecordTrailer holds.
    std::copy(c.measurementHeader.begin(), c.measurementHeader.end(), t.bytes.begin());
    std::copy(c.deviceBlock.begin(), c.deviceBlock.end(), t.bytes.begin() + trailer::kDeviceBlock);
    out.insert(out.end(), t.bytes.begin(), t.bytes.end());
    return out;
}

Result<std::filesystem::path> SaveRecordFile(const std::filesystem::path& userFolder,
                                             const RecordContent& c) {
    const auto path = userFolder / RecordPathInUserFolder(c.measurementHeader, c.bcdDate);
    std::error_code ec;
    // Folders that already exist are not an error; only a failure to create one returns
    // FileUnwritable.
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec)
        return MakeError(ErrorCode::FileUnwritable,
                         "Cannot create " + path.parent_path().string() + ": " + ec.message());
    const Bytes bytes = BuildRecordFile(c);
    // An existing file of the same name is replaced.
    if (auto written = WriteFileAtomically(path, bytes); !written) return written.error();
    return path;
}

}  // namespace halvaro::records

namespace halvaro::records {

namespace {

std::uint8_t Bcd(int value) {
    // Codes two decimal digits per byte, e.g. 17 gives 0x17. Only the last two digits of the value
    // are coded.
    return static_cast<std::uint8_t>(((value / 10) % 10) << 4 | (value % 10));
}

void PutTime(std::array<std::uint8_t, kMeasurementHeaderSize>& h, const MeasurementTime& t,
             bool bcd) {
    // The six parts go to consecutive bytes from header::kYear, with the year as its last two
    // digits. For 2017-03-09 that is 17, 3, 9, or 0x17, 0x03, 0x09 when coded.
    const int parts[6] = {t.year % 100, t.month, t.day, t.hour, t.minute, t.second};
    for (int i = 0; i < 6; ++i)
        h[header::kYear + static_cast<std::size_t>(i)] =
            bcd ? Bcd(parts[i]) : static_cast<std::uint8_t>(parts[i]);
}

void PutModel(std::array<std::uint8_t, kMeasurementHeaderSize>& h, std::string_view tag,
              std::string_view model) {
    WriteFieldText(h, header::kTag, 3, tag);
    WriteFieldText(h, header::kModel, header::kModelSize, model);
}

}  // namespace

int GainOfModel(std::string_view model) {
    return model == "ECG-01" ? 186 : 109;
}
bool UsesBcdDate(std::string_view model) {
    return model == "ECG-01";
}

std::array<std::uint8_t, kMeasurementHeaderSize> MakeEcgMeasurementHeader(const EcgHeaderSpec& s) {
    std::array<std::uint8_t, kMeasurementHeaderSize> h{};
    PutModel(h, "ECG", s.model);
    WriteU32LE(h, header::kDeviceId, s.deviceId);
    PutTime(h, s.at, UsesBcdDate(s.model));
    WriteU16LE(h, header::kSamplesPerSecond, static_cast<std::uint16_t>(s.samplesPerSecond));
    const int gain = GainOfModel(s.model);
    // Rounded division: at gain 186, (3500000 + 93) / 186 gives 18817 microvolts. At gain 109,
    // (3500000 + 54) / 109 gives 32110, which still fits the signed 16-bit fields.
    const int physical = (kRecorderDigitalLimit * 1000 + gain / 2) / gain;  // microvolts
    WriteI16LE(h, header::kPhysicalMinimum, static_cast<std::int16_t>(-physical));
    WriteI16LE(h, header::kPhysicalMaximum, static_cast<std::int16_t>(physical));
    WriteI16LE(h, header::kDigitalMinimum, static_cast<std::int16_t>(-kRecorderDigitalLimit));
    WriteI16LE(h, header::kDigitalMaximum, kRecorderDigitalLimit);
    // The length is in bytes, two per sample; BuildRecordFile divides it back by two.
    WriteU32LE(h, header::kSampleDataLength, static_cast<std::uint32_t>(s.sampleCount * 2));
    h[44] = h[45] = h[46] = h[55] = 1;
    h[48] = 100;  // upper heart-rate limit
    h[49] = 60;   // lower heart-rate limit
    h[51] = 2;    // pause threshold, seconds
    h[header::kRecordType] = kRecordTypeEcg;
    return h;
}

std::array<std::uint8_t, kMeasurementHeaderSize> MakeBpMeasurementHeader(const BpHeaderSpec& s) {
    std::array<std::uint8_t, kMeasurementHeaderSize> h{};
    PutModel(h, "BPM", s.model);
    WriteU32LE(h, header::kDeviceId, s.deviceId);
    // BP dates are always plain binary, whatever the model.
    PutTime(h, s.at, false);
    // A reading has no trace. One zero sample at one per second keeps the
    // EDF well-formed for other readers (a positive record duration, at
    // least one sample), and the limits give it a scale.
    WriteU16LE(h, header::kSamplesPerSecond, 1);
    WriteU32LE(h, header::kSampleDataLength, 2);
    WriteI16LE(h, header::kPhysicalMinimum, -1);
    WriteI16LE(h, header::kPhysicalMaximum, 1);
    WriteI16LE(h, header::kDigitalMinimum, -1);
    WriteI16LE(h, header::kDigitalMaximum, 1);
    h[header::kBpErrorFlag] = s.error ? 1 : 0;
    // Pulse has one byte and the pressures two each, so the casts cut the values to those widths.
    h[header::kPulse] = static_cast<std::uint8_t>(s.pulse);
    WriteU16LE(h, header::kSystolic, static_cast<std::uint16_t>(s.systolic));
    WriteU16LE(h, header::kDiastolic, static_cast<std::uint16_t>(s.diastolic));
    h[header::kWhoClass] = static_cast<std::uint8_t>(s.whoClass);
    h[header::kRecordType] = kRecordTypeBp;
    return h;
}

int WhoClassOfPressures(int systolic, int diastolic) {
    static constexpr int kSystolicBelow[] = {120, 130, 140, 160, 180};
    static constexpr int kDiastolicBelow[] = {80, 85, 90, 100, 110};
    const auto category = [](int value, const int(&limits)[5]) {
        // A value's category is 1 plus the number of limits it reaches. For 135/95, systolic gives
        // 3 and diastolic 4, so the class is 4; a systolic of 180 or more gives 6.
        int c = 1;
        for (const int limit : limits)
            if (value >= limit) ++c;
        return c;
    };
    return std::max(category(systolic, kSystolicBelow), category(diastolic, kDiastolicBelow));
}

}  // namespace halvaro::records
