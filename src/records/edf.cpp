/*
 * Builds the EDF header text for a record from the device's binary header, parses EDF files into
 * EDF_RECORD, and can shorten a parsed record's samples. ParseEdf reads the fixed header and then
 * the per-signal fields, which come grouped field by field, through FieldReader. It checks every
 * count against the file size before any sample is read, then splits the data records into
 * per-channel sample vectors. ReadEdfRecording reads a whole file and hands it to ParseEdf with
 * its path as the name used in messages.
 */
#include "records/edf.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "records/record_naming.h"
#include "util/files.h"
#include "util/text.h"

namespace halvaro::records {

namespace {

void Put(MutableByteSpan b, std::size_t at, std::size_t size, std::string_view text) {
    WriteFieldText(b, at, size, text);
}

}  // namespace

// The array starts as all spaces, so every field is space-padded and unwritten fields stay blank.
// The result describes one signal held in one data record.
std::array<std::uint8_t, kEdfRecordHeaderSize> WriteEdfHeader(ByteSpan h, bool bcdDate) {
    std::array<std::uint8_t, kEdfRecordHeaderSize> out;
    out.fill(' ');
    const RecordTimeParts t = RecordTimePartsOf(h, bcdDate);
    const std::uint32_t sampleBytes = ReadU32LE(h, header::kSampleDataLength);
    const std::uint16_t rate = ReadU16LE(h, header::kSamplesPerSecond);
    // Samples are 16-bit. Example: 30000 sample bytes at rate 250 give 15000 samples and a
    // 60-second duration.
    const std::uint32_t samples = sampleBytes / 2;
    // A rate of 0 (a blood-pressure record may carry none) gives a duration
    // of 0 instead of a division by zero.
    const std::uint32_t duration = rate == 0 ? 0 : samples / rate;
    const int signals = 1;

    Put(out, 0, 8, "0");
    Put(out, 168, 8, t.day + "." + t.month + "." + t.year);
    Put(out, 176, 8, t.hour + "." + t.minute + "." + t.second);
    // Header size in bytes: (1 + 1) × 256 = 512.
    Put(out, 184, 8, fmt::format("{}", (signals + 1) * 256));
    // One data record holds the whole recording, so the record duration field (244) is the whole
    // length. The samples-per-record field (472) is the total sample count.
    Put(out, 236, 8, "1");
    Put(out, 244, 8, fmt::format("{}", duration));
    Put(out, 252, 4, fmt::format("{}", signals));
    Put(out, 256, 16, "ECG");
    Put(out, 272, 80, "transducer type not recorded");
    Put(out, 352, 8, "uV");
    Put(out, 360, 8, fmt::format("{}", ReadI16LE(h, header::kPhysicalMinimum)));
    Put(out, 368, 8, fmt::format("{}", ReadI16LE(h, header::kPhysicalMaximum)));
    Put(out, 376, 8, fmt::format("{}", ReadI16LE(h, header::kDigitalMinimum)));
    Put(out, 384, 8, fmt::format("{}", ReadI16LE(h, header::kDigitalMaximum)));
    Put(out, 392, 80, "prefiltering not recorded");
    Put(out, 472, 8, fmt::format("{}", samples));
    // The device id, as 8 lowercase hex digits, goes into the signal's reserved field.
    Put(out, 480, 8, fmt::format("{:08x}", ReadU32LE(h, header::kDeviceId)));
    return out;
}

namespace {

// Reads up to three integers separated by one character each, the way
// "%d%c%d%c%d" does, and joins them with "." without leading zeros. With
// `separator` set only that character may separate them. Text that does
// not hold three numbers is kept as it was read.
std::string ReadTriple(std::string_view text, char separator, bool reverse) {
    // Example: "05.03.24" with '.' and reverse gives "24.3.5". "08:30:15" with no separator given
    // gives "8.30.15". A piece ParseInteger rejects returns the text unchanged.
    long long parts[3];
    std::size_t pos = 0;
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            // A separator of 0 accepts any single character between the numbers.
            if (pos >= text.size() || (separator != 0 && text[pos] != separator))
                return std::string(text);
            ++pos;
        }
        while (pos < text.size() && text[pos] == ' ') ++pos;
        std::size_t end = pos;
        if (end < text.size() && (text[end] == '-' || text[end] == '+')) ++end;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
        const auto value = ParseInteger(text.substr(pos, end - pos));
        if (!value) return std::string(text);
        parts[i] = *value;
        pos = end;
    }
    if (reverse) std::swap(parts[0], parts[2]);
    return fmt::format("{}.{}.{}", parts[0], parts[1], parts[2]);
}

// Consumes fixed-width fields in file order. Text returns an empty string once the reader cannot
// supply the field, with trailing spaces trimmed. Bad turns a non-numeric field into a BadHeader
// error naming the file, the field and a printable copy of the value.
struct FieldReader {
    ByteReader reader;
    const std::string& name;
    std::string error;

    std::string Text(std::size_t size) {
        std::string raw;
        if (!reader.TakeText(size, raw)) return {};
        return std::string(TrimRight(raw));
    }
    Error Bad(std::string_view field, std::string_view value) const {
        return MakeError(ErrorCode::BadHeader,
                         fmt::format("{}: EDF header field '{}' is not a number (\"{}\")", name,
                                     field, PrintableText(value)));
    }
};

template <class T>
bool InRange(long long v) {
    return v >= std::numeric_limits<T>::min() && v <= std::numeric_limits<T>::max();
}

}  // namespace

// A file too short for the fixed header is rejected before any field is read.
Result<EDF_RECORD> ParseEdf(ByteSpan file, const std::string& name) {
    if (file.size() < kEdfFixedHeaderSize)
        return MakeError(
            ErrorCode::TooShort,
            fmt::format("{}: file is shorter than an EDF header ({} bytes)", name, file.size()));
    FieldReader f{ByteReader(file), name, {}};
    EDF_RECORD rec;
    rec.version = f.Text(8);
    rec.patientIdentification = f.Text(80);
    rec.recordingIdentification = f.Text(80);
    // The date is stored with its first and last numbers swapped.
    rec.startDate = ReadTriple(f.Text(8), '.', /*reverse=*/true);
    rec.startTime = ReadTriple(f.Text(8), 0, /*reverse=*/false);
    // Skipped; dataOffset is worked out from the signal count below.
    f.Text(8);   // header bytes: derived from the number of signals instead
    f.Text(44);  // reserved
    const std::string recordsText = f.Text(8);
    const std::string durationText = f.Text(8);
    const std::string signalsText = f.Text(4);

    const auto records = ParseInteger(Trim(recordsText));
    if (!records) return f.Bad("number of data records", recordsText);
    const auto duration = ParseDecimal(Trim(durationText));
    if (!duration) return f.Bad("duration of a data record", durationText);
    const auto signals = ParseInteger(Trim(signalsText));
    if (!signals) return f.Bad("number of signals", signalsText);

    if (*signals <= 0)
        return MakeError(ErrorCode::BadLayout, fmt::format("{}: the file has no signals", name));
    // Bounds the count to int16 and requires all (signals + 1) header blocks to fit in the file
    // before any per-signal field is read. This also ensures the later subtraction from
    // file.size() cannot underflow.
    if (!InRange<std::int16_t>(*signals) ||
        static_cast<unsigned long long>(*signals + 1) * kEdfSignalHeaderSize > file.size())
        return MakeError(
            ErrorCode::TooShort,
            fmt::format("{}: file is shorter than its EDF header ({} signals)", name, *signals));
    if (*records < 0 || !InRange<std::int32_t>(*records))
        return MakeError(ErrorCode::BadLayout,
                         fmt::format("{}: invalid number of data records ({})", name, *records));
    // The fraction is kept in recordDurationSeconds and cut off in recordDuration. A duration of
    // 0.5 truncates to 0, which makes samplesPerSecond 0 below.
    if (*duration < 0 || *duration > std::numeric_limits<std::int32_t>::max())
        return MakeError(ErrorCode::BadLayout, fmt::format("{}: invalid record duration ({})", name,
                                                           PrintableText(durationText)));

    rec.dataRecordCount = static_cast<std::int32_t>(*records);
    rec.recordDurationSeconds = *duration;
    rec.recordDuration = static_cast<std::int32_t>(std::trunc(*duration));
    rec.signalCount = static_cast<std::int16_t>(*signals);
    const auto ns = static_cast<std::size_t>(*signals);
    rec.channels.resize(ns);

    // Signal fields come grouped: all labels, then all transducers, ...
    for (auto& ch : rec.channels) ch.label = f.Text(16);
    f.reader.Skip(80 * ns);  // transducer types
    for (auto& ch : rec.channels) ch.physicalDimension = f.Text(8);
    // Reads one 8-character field per channel. Each store returns true on failure, and the first
    // failure ends the parse with Bad naming the field.
    const auto numbers = [&](std::string_view field, auto store) -> std::optional<Error> {
        for (auto& ch : rec.channels) {
            const std::string text = f.Text(8);
            if (auto err = store(ch, text)) return f.Bad(field, text);
        }
        return std::nullopt;
    };
    const auto physical = [](double EDF_CHANNEL::*member) {
        return [member](EDF_CHANNEL& ch, const std::string& t) {
            const auto v = ParseDecimal(Trim(t));
            if (v) ch.*member = *v;
            return !v;
        };
    };
    const auto digital = [](std::int16_t EDF_CHANNEL::*member) {
        return [member](EDF_CHANNEL& ch, const std::string& t) {
            const auto v = ParseInteger(Trim(t));
            if (v) ch.*member = static_cast<std::int16_t>(*v);
            return !v;
        };
    };
    if (auto e = numbers("physical minimum", physical(&EDF_CHANNEL::physicalMinimum))) return *e;
    if (auto e = numbers("physical maximum", physical(&EDF_CHANNEL::physicalMaximum))) return *e;
    if (auto e = numbers("digital minimum", digital(&EDF_CHANNEL::digitalMinimum))) return *e;
    if (auto e = numbers("digital maximum", digital(&EDF_CHANNEL::digitalMaximum))) return *e;
    f.reader.Skip(80 * ns);  // prefiltering
    // The sum over all signals of the samples in one data record.
    std::uint64_t samplesPerRecordAll = 0;
    for (auto& ch : rec.channels) {
        const std::string text = f.Text(8);
        const auto v = ParseInteger(Trim(text));
        if (!v) return f.Bad("samples per data record", text);
        if (*v < 0 || !InRange<std::int32_t>(*v))
            return MakeError(ErrorCode::BadLayout,
                             fmt::format("{}: invalid samples per data record ({})", name, *v));
        ch.samplesPerDataRecord = static_cast<std::int32_t>(*v);
        samplesPerRecordAll += static_cast<std::uint64_t>(*v);
    }

    rec.dataOffset = (ns + 1) * kEdfSignalHeaderSize;
    // Signals (< 2^15) times samples per data record (< 2^31) fit in 64
    // bits; times the data records they may not, so the product is checked
    // before it is compared with what the file holds.
    const std::uint64_t available = (file.size() - rec.dataOffset) / 2;
    const auto recordCount = static_cast<std::uint64_t>(rec.dataRecordCount);
    const bool overflows =
        recordCount != 0 &&
        samplesPerRecordAll > std::numeric_limits<std::uint64_t>::max() / recordCount;
    const std::uint64_t totalSamples = overflows ? 0 : samplesPerRecordAll * recordCount;
    // Example: two signals of 250 and 100 samples per record over 60 records need 21000 samples,
    // that is 42000 bytes after the header.
    if (overflows || totalSamples > available)
        return MakeError(ErrorCode::BadLayout,
                         fmt::format("{}: the header claims {} data records of {} samples but the "
                                     "file holds {} samples",
                                     name, rec.dataRecordCount, samplesPerRecordAll, available));
    // Capping the total at int32 is what lets each channel's count be stored in an int32 below.
    if (totalSamples > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
        return MakeError(ErrorCode::BadLayout,
                         fmt::format("{}: the file holds more samples than one recording can ({})",
                                     name, totalSamples));
    rec.dataBytes = static_cast<std::size_t>(totalSamples * 2);
    // Uses the truncated record duration and is capped at the int32 maximum.
    rec.totalDuration = static_cast<std::int32_t>(
        std::min<long long>(static_cast<long long>(rec.dataRecordCount) * rec.recordDuration,
                            std::numeric_limits<std::int32_t>::max()));

    for (auto& ch : rec.channels) {
        const std::uint64_t count = static_cast<std::uint64_t>(ch.samplesPerDataRecord) *
                                    static_cast<std::uint64_t>(rec.dataRecordCount);
        ch.sampleCount = static_cast<std::int32_t>(count);  // fits: checked above
        ch.samples.resize(static_cast<std::size_t>(count));
        // Integer division, so 250 samples in a 2-second record give 125.
        ch.samplesPerSecond =
            rec.recordDuration == 0 ? 0 : ch.samplesPerDataRecord / rec.recordDuration;
    }
    // Data records in turn, each holding every signal's samples in turn.
    const std::uint8_t* p = file.data() + rec.dataOffset;
    // With one signal the data records lie back to back, so a single loop reads them. Each sample
    // is little-endian 16-bit.
    if (ns == 1) {
        auto& out = rec.channels[0].samples;
        for (std::size_t i = 0; i < out.size(); ++i, p += 2)
            out[i] = static_cast<std::int16_t>(p[0] | (p[1] << 8));
    } else {
        // Data record r holds channel 0's samples for that record, then channel 1's, and so on.
        // Each block lands at offset r times that channel's per-record count.
        for (std::int32_t r = 0; r < rec.dataRecordCount; ++r) {
            for (auto& ch : rec.channels) {
                std::int16_t* out =
                    ch.samples.data() + static_cast<std::size_t>(r) * ch.samplesPerDataRecord;
                for (std::int32_t i = 0; i < ch.samplesPerDataRecord; ++i, p += 2)
                    out[i] = static_cast<std::int16_t>(p[0] | (p[1] << 8));
            }
        }
    }
    return rec;
}

// Keeps the leading dataBytes of sample data in file layout. Example: channels of 250 and 100
// samples per record make 700 bytes per record. A cut at 1500 bytes keeps 2 whole records plus 50
// samples, all from the first channel, giving 550 and 200 samples.
void CutEdfSamples(EDF_RECORD& rec, std::size_t dataBytes) {
    // A cut at or beyond the current size leaves the record as it is.
    if (dataBytes >= rec.dataBytes) return;
    std::size_t recordBytes = 0;
    for (const auto& ch : rec.channels)
        recordBytes += static_cast<std::size_t>(ch.samplesPerDataRecord) * 2;
    // With no samples per record nothing can be cut.
    if (recordBytes == 0) return;
    const std::size_t wholeRecords = dataBytes / recordBytes;
    std::size_t left = dataBytes % recordBytes / 2;  // samples of the record cut short
    for (auto& ch : rec.channels) {
        const auto perRecord = static_cast<std::size_t>(ch.samplesPerDataRecord);
        const std::size_t partial = std::min(left, perRecord);
        left -= partial;
        ch.samples.resize(wholeRecords * perRecord + partial);
        ch.sampleCount = static_cast<std::int32_t>(ch.samples.size());
    }
    // An odd byte count loses its last byte.
    rec.dataBytes = dataBytes / 2 * 2;
}

// A read error is returned as it is.
Result<EDF_RECORD> ReadEdfRecording(const std::filesystem::path& path) {
    auto bytes = ReadWholeFile(path);
    if (!bytes) return bytes.error();
    return ParseEdf(*bytes, path.string());
}

}  // namespace halvaro::records
