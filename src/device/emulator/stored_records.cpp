/*
 * Builds the sample records an emulated monitor holds and turns each one into the bytes it sends
 * on the direct route or the dongle route. MakeStoredRecords picks ECG strips or blood-pressure
 * readings by model, then NumberRecords writes each record's position, page count and sample
 * length into its header. That numbering must be redone whenever the list changes, because each
 * record's start page depends on every record before it. The wire helpers work on copies:
 * WireHeader and WireTail swap byte order only for "ECG-01", and RecordChecksum sums the same
 * bytes that DirectRouteBytes sends.
 */
#include "device/emulator/stored_records.h"

#include <fmt/format.h>

#include <chrono>

#include "device/emulator/emulator_ecg.h"
#include "records/record_file.h"
#include "records/record_trailer.h"

namespace halvaro::device::emulator {

namespace {

using namespace std::chrono;
namespace hdr = records::header;

// NumberRecords stores kPageSize at this offset, so the reader skips the whole header page.
constexpr std::size_t kDeviceSkipField = 8;  // bytes of the first page to skip (dongle route)

// Steps back daysBack calendar days from the reference date. An invalid reference date falls back
// to 2024-01-01, and the year is clamped to 2000–2099. For example, reference 2024-03-10 with
// daysBack 8 gives 2024-03-02. The time-of-day fields are copied without checks.
records::MeasurementTime TimeBefore(const CivilTime& reference, int daysBack, int hour, int minute,
                                    int second) {
    const year_month_day ref{year(reference.year), month(static_cast<unsigned>(reference.month)),
                             day(static_cast<unsigned>(reference.day))};
    const year_month_day d{sys_days(ref.ok() ? ref : year_month_day{2024y / January / 1d}) -
                           days(daysBack)};
    records::MeasurementTime t;
    t.year = std::clamp(static_cast<int>(d.year()), 2000, 2099);
    t.month = static_cast<int>(static_cast<unsigned>(d.month()));
    t.day = static_cast<int>(static_cast<unsigned>(d.day()));
    t.hour = hour;
    t.minute = minute;
    t.second = second;
    return t;
}

std::string DateText(const records::MeasurementTime& t) {
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}", t.year, t.month, t.day, t.hour, t.minute);
}

// Fills each 16-bit tail word with a 12-bit value (0 to 4095) taken from the seed and the word
// index. Seed 11 gives word 0 = 1441 and word 1 = 1448.
void FillTail(StoredRecord& r, std::uint32_t seed) {
    for (std::size_t w = 0; w < r.tail.size() / 2; ++w)
        WriteU16LE(r.tail, 2 * w, static_cast<std::uint16_t>((seed * 131 + w * 7) & 0x0FFF));
}

std::vector<StoredRecord> EcgRecords(const RecordSetSpec& spec) {
    const bool ecg01 = spec.model == "ECG-01";
    const int rate = ecg01 ? 128 : 256;
    const int gain = records::GainOfModel(spec.model);
    struct Plan {
        Rhythm rhythm;
        int daysBack, hour, minute;
        int area;
    };
    std::vector<Plan> plans = {
        {Rhythm::Normal, 58, 7, 41, 0}, {Rhythm::Slow, 44, 22, 5, 0},
        {Rhythm::Fast, 31, 13, 17, 0},  {Rhythm::Irregular, 19, 18, 52, 0},
        {Rhythm::Ectopic, 8, 9, 3, 1},  {Rhythm::Normal, 2, 20, 30, 1},
    };
    if (ecg01) {
        plans.pop_back();  // five strips, all in area 0
        for (auto& p : plans) p.area = 0;
    }
    std::vector<StoredRecord> out;
    // The seed grows by 7 per strip (11, 18, 25, ...). It drives both the generated waveform and
    // the seconds field, 12 + seed % 40, so the first strip's time ends in :23 and the sixth one's
    // in :18.
    std::uint32_t seed = 11;
    for (const Plan& p : plans) {
        const EcgStrip strip =
            GenerateEcgStrip({p.rhythm, 30, rate, gain, records::kRecorderDigitalLimit, seed});
        records::EcgHeaderSpec h;
        h.model = spec.model;
        h.deviceId = spec.deviceId;
        h.at = TimeBefore(spec.reference, p.daysBack, p.hour, p.minute,
                          12 + static_cast<int>(seed % 40));
        h.samplesPerSecond = rate;
        h.sampleCount = strip.samples.size();
        StoredRecord r;
        r.header = records::MakeEcgMeasurementHeader(h);
        // The recorder's own findings.
        r.header[47] = static_cast<std::uint8_t>(strip.meanHeartRate);
        r.header[48] = 100;
        r.header[49] = 55;
        r.header[52] = p.rhythm == Rhythm::Irregular ? 1 : 0;
        r.header[53] = p.rhythm == Rhythm::Ectopic ? 1 : 0;
        // The two rate flags come from the generated strip's mean rate, not from the planned
        // rhythm, so a Slow strip whose mean stays at 55 or more leaves byte 57 at 0.
        r.header[56] = strip.meanHeartRate > 100 ? 1 : 0;
        r.header[57] = strip.meanHeartRate < 55 ? 1 : 0;
        r.samples = strip.samples;
        r.area = p.area;
        r.description = fmt::format("ECG {} {}", RhythmName(p.rhythm), DateText(h.at));
        FillTail(r, seed);
        out.push_back(std::move(r));
        seed += 7;
    }
    return out;
}

// Makes twenty-four readings five days apart, oldest first (118 days back down to 3). i % 6 cycles
// the class, and (i / 6 + i) % 4 shifts the period by one for each round of six, so each class
// lands once in each of the four periods. Plain i % 4 would give class 0 only periods 0 and 2.
std::vector<StoredRecord> BpRecords(const RecordSetSpec& spec) {
    // Pressures typical of each WHO class, 1 to 6.
    static constexpr int kSys[] = {112, 124, 134, 149, 168, 187};
    static constexpr int kDia[] = {71, 81, 87, 94, 104, 115};
    // One hour in each period of the day: morning, daytime, evening, night.
    static constexpr int kHours[] = {7, 13, 18, 23};
    std::vector<StoredRecord> area0, area1;
    for (int i = 0; i < 24; ++i) {
        const int cls = i % 6;
        const int period = (i / 6 + i) % 4;
        records::BpHeaderSpec h;
        h.model = spec.model;
        h.deviceId = spec.deviceId;
        h.at =
            TimeBefore(spec.reference, 118 - i * 5, kHours[period], (i * 13) % 60, (i * 29) % 60);
        // The offsets vary systolic by -1 to +1 and diastolic by 0 to 1. If that moves the pair
        // out of the intended class, the table values are used instead, so whoClass always matches
        // the pressures.
        h.systolic = kSys[cls] + (i % 3) - 1;
        h.diastolic = kDia[cls] + (i % 2);
        if (records::WhoClassOfPressures(h.systolic, h.diastolic) != cls + 1) {
            h.systolic = kSys[cls];
            h.diastolic = kDia[cls];
        }
        h.pulse = 58 + (i * 7) % 35;
        h.whoClass = cls + 1;
        StoredRecord r;
        r.header = records::MakeBpMeasurementHeader(h);
        // BP records carry no waveform. The sample vector holds zeros, sized from the header's
        // sample data length, so page counts and wire lengths agree with the header.
        r.samples.assign(ReadU32LE(r.header, hdr::kSampleDataLength) / 2, 0);
        // i % 3 == 2 puts eight readings in area 1 and sixteen in area 0. The two lists are joined
        // with area 0 first, and each keeps its oldest-first order.
        r.area = i % 3 == 2 ? 1 : 0;
        r.description = fmt::format("BP {}/{} pulse {} class {} {}", h.systolic, h.diastolic,
                                    h.pulse, h.whoClass, DateText(h.at));
        FillTail(r, static_cast<std::uint32_t>(i + 1));
        (r.area == 0 ? area0 : area1).push_back(std::move(r));
    }
    area0.insert(area0.end(), std::make_move_iterator(area1.begin()),
                 std::make_move_iterator(area1.end()));
    return area0;
}

// Writes each sample high byte first for every model; -2 becomes FF FE.
void PutWireSamples(std::vector<std::uint8_t>& out, const std::vector<std::int16_t>& samples) {
    for (const std::int16_t s : samples) {
        const auto v = static_cast<std::uint16_t>(s);
        out.push_back(static_cast<std::uint8_t>(v >> 8));
        out.push_back(static_cast<std::uint8_t>(v));
    }
}

std::array<std::uint8_t, kRecordTailSize> WireTail(const StoredRecord& r, bool ecg01) {
    auto tail = r.tail;
    // Only "ECG-01" turns each little-endian tail word big-endian. The stored record itself is not
    // changed.
    if (ecg01)
        for (std::size_t at = 0; at < tail.size(); at += 2) Swap16(tail, at);
    return tail;
}

std::array<std::uint8_t, 256> WireHeader(const StoredRecord& r, bool ecg01) {
    auto header = r.header;
    if (ecg01) SwapEcg01MeasurementHeader(header);
    return header;
}

}  // namespace

std::vector<StoredRecord> MakeStoredRecords(const RecordSetSpec& spec) {
    // Any model not starting with "ECG" gets blood-pressure records.
    auto records = spec.model.rfind("ECG", 0) == 0 ? EcgRecords(spec) : BpRecords(spec);
    NumberRecords(records);
    return records;
}

// Counts one header page, the sample bytes rounded up to whole pages, and the tail's pages. With
// 256-byte pages, a record of 7680 samples (15360 bytes) takes 1 + 60 + 11 = 72 pages.
std::uint32_t StoredPageCount(const StoredRecord& r) {
    const std::size_t sampleBytes = r.samples.size() * 2;
    return static_cast<std::uint32_t>(1 + (sampleBytes + kPageSize - 1) / kPageSize +
                                      kRecordTailSize / kPageSize);
}

// Walks the list in order, so page always holds the next free page: after a 72-page record, the
// next one starts at page 72. The record-number byte gets the list index cut to 8 bits. Offset 4
// gets the index within the area, and any area other than 1 is counted as area 0.
void NumberRecords(std::vector<StoredRecord>& records) {
    std::uint32_t page = 0;
    int inArea[2] = {0, 0};
    for (std::size_t i = 0; i < records.size(); ++i) {
        StoredRecord& r = records[i];
        r.header[hdr::kRecordNumber] = static_cast<std::uint8_t>(i);
        WriteU16LE(r.header, 4, static_cast<std::uint16_t>(inArea[r.area == 1 ? 1 : 0]++));
        WriteU16LE(r.header, 6, static_cast<std::uint16_t>(StoredPageCount(r)));
        WriteU16LE(r.header, kDeviceSkipField, kPageSize);
        WriteU32LE(r.header, 58, page);
        WriteU32LE(r.header, hdr::kSampleDataLength,
                   static_cast<std::uint32_t>(r.samples.size() * 2));
        page += StoredPageCount(r);
    }
}

// Chains ByteSum16 over exactly the header, samples and tail that DirectRouteBytes puts before its
// frame, so the result equals the frame's word when corruptChecksum is false.
std::uint16_t RecordChecksum(const StoredRecord& r, bool ecg01) {
    std::vector<std::uint8_t> samples;
    PutWireSamples(samples, r.samples);
    std::uint16_t sum = ByteSum16(WireHeader(r, ecg01));
    sum = ByteSum16(samples, sum);
    return ByteSum16(WireTail(r, ecg01), sum);
}

std::vector<std::uint8_t> DirectRouteBytes(const StoredRecord& r, bool ecg01,
                                           bool corruptChecksum) {
    std::vector<std::uint8_t> out;
    out.reserve(256 + r.samples.size() * 2 + kRecordTailSize + kChecksumFrameSize);
    const auto header = WireHeader(r, ecg01);
    out.insert(out.end(), header.begin(), header.end());
    PutWireSamples(out, r.samples);
    const auto tail = WireTail(r, ecg01);
    out.insert(out.end(), tail.begin(), tail.end());
    std::uint16_t sum = ByteSum16(out);
    // The 16-bit sum wraps, so 0xFFFF becomes 0.
    if (corruptChecksum) sum = static_cast<std::uint16_t>(sum + 1);
    std::array<std::uint8_t, kChecksumFrameSize> frame{};
    // "ECG-01" puts the sum big-endian and other models little-endian. The rest of the frame stays
    // zero.
    if (ecg01)
        WriteU16BE(frame, 0, sum);
    else
        WriteU16LE(frame, 0, sum);
    out.insert(out.end(), frame.begin(), frame.end());
    return out;
}

// Sends the header and tail as stored, with no "ECG-01" swapping. Samples are padded with zeros to
// a whole page, so 100 samples (200 bytes) give 512 bytes before the tail, and no samples gives
// the header page alone.
std::vector<std::uint8_t> DonglePageStream(const StoredRecord& r) {
    std::vector<std::uint8_t> out(r.header.begin(), r.header.end());
    PutWireSamples(out, r.samples);
    out.resize(kPageSize + (r.samples.size() * 2 + kPageSize - 1) / kPageSize * kPageSize, 0);
    out.insert(out.end(), r.tail.begin(), r.tail.end());
    return out;
}

}  // namespace halvaro::device::emulator
