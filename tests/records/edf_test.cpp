/*
 * Checks writing and reading of EDF record files. WriteEdfHeader must fill all 512 header bytes of
 * a one-signal record from a measurement header. ParseEdf must read records built by
 * BuildRecordFile as well as foreign files of several signals built here byte by byte. It must
 * refuse damaged or oversized headers with an error code and a message naming the file.
 * CutEdfSamples must shorten a parsed record to a byte count.
 */
#include "records/edf.h"

#include <gtest/gtest.h>

#include <string>

#include "records/record_file.h"
#include "records/record_naming.h"
#include "support/record_fixtures.h"

namespace halvaro::records {
namespace {

using testing::EcgRecord;

// Returns the raw bytes of one fixed-width header field as text, padding included, so trailing
// blanks are compared too.
std::string Field(const std::array<std::uint8_t, 512>& h, std::size_t at, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(h.data()) + at, size);
}

// Expects text to be no longer than size and pads it with blanks on the right, the way EDF fields
// are filled.
std::string Padded(const std::string& text, std::size_t size) {
    return text + std::string(size - text.size(), ' ');
}

TEST(EdfHeaderWriter, WritesEveryFieldLeftAlignedAndBlankFilled) {
    struct Case {
        std::size_t samples;
        int rate;
        std::uint32_t id;
        const char* duration;
        const char* samplesPerRecord;
        const char* reserved;
    };
    const Case cases[] = {
        {7680, 256, 0x1A2B, "30", "7680", "00001a2b"},
        {7700, 256, 0x1A2B, "30", "7700", "00001a2b"},
        {3840, 128, 0xDEADBEEF, "30", "3840", "deadbeef"},
        {100, 256, 0, "0", "100", "00000000"},
    };
    // The duration is whole seconds of samples per second: 7680 / 256 = 30 and 7700 / 256 = 30
    // with the rest dropped, while 100 / 256 = 0. The reserved field is the device id as eight
    // lowercase hex digits.
    for (const Case& c : cases) {
        EcgHeaderSpec spec;
        spec.deviceId = c.id;
        spec.at = {2017, 3, 9, 9, 5, 7};
        spec.samplesPerSecond = c.rate;
        spec.sampleCount = c.samples;
        const auto h = WriteEdfHeader(MakeEcgMeasurementHeader(spec), false);
        SCOPED_TRACE(c.samples);
        const struct {
            std::size_t at, size;
            std::string text;
        } fields[] = {
            {0, 8, "0"},
            {8, 80, ""},
            {88, 80, ""},
            {168, 8, "09.03.17"},
            {176, 8, "09.05.07"},
            {184, 8, "512"},
            {192, 44, ""},
            {236, 8, "1"},
            {244, 8, c.duration},
            {252, 4, "1"},
            {256, 16, "ECG"},
            {272, 80, "transducer type not recorded"},
            {352, 8, "uV"},
            {360, 8, "-32110"},
            {368, 8, "32110"},
            {376, 8, "-3500"},
            {384, 8, "3500"},
            {392, 80, "prefiltering not recorded"},
            {472, 8, c.samplesPerRecord},
            {480, 32, c.reserved},
        };
        std::size_t covered = 0;
        for (const auto& f : fields) {
            EXPECT_EQ(Field(h, f.at, f.size), Padded(f.text, f.size)) << "offset " << f.at;
            covered += f.size;
        }
        // The twenty fields must tile the 256 bytes of the file header and the 256 bytes of the
        // one signal header with no gap.
        EXPECT_EQ(covered, 512u);
    }
}

TEST(EdfHeaderWriter, EcgOneDatesAreBinaryCodedDecimal) {
    EcgHeaderSpec spec;
    spec.model = "ECG-01";
    spec.at = {2017, 6, 15, 23, 59, 58};
    const auto mh = MakeEcgMeasurementHeader(spec);
    // ECG-01 stores each date part as binary-coded decimal, so the year 2017 is kept as 0x17 and
    // day 15 as 0x15.
    EXPECT_EQ(mh[header::kYear], 0x17);
    EXPECT_EQ(mh[header::kMonth], 0x06);
    EXPECT_EQ(mh[header::kDay], 0x15);
    const auto h = WriteEdfHeader(mh, true);
    EXPECT_EQ(Field(h, 168, 8), "15.06.17");
    EXPECT_EQ(Field(h, 176, 8), "23.59.58");
    // The record's path is built as yyyymm/dd/hhmmss.edf under the ECG folder.
    EXPECT_EQ(RecordPathInUserFolder(mh, true), "ECG/201706/15/235958.edf");
}

TEST(EdfReader, ReadsTheRecordProfileBack) {
    const auto bytes = BuildRecordFile(EcgRecord(30, 256));
    auto rec = ParseEdf(bytes, "x");
    ASSERT_TRUE(rec) << rec.error().message;
    // The date is read back as year.month.day without leading zeros.
    EXPECT_EQ(rec->startDate, "17.3.9");
    EXPECT_EQ(rec->startTime, "10.15.30");
    EXPECT_EQ(rec->signalCount, 1);
    EXPECT_EQ(rec->recordDuration, 30);
    EXPECT_EQ(rec->totalDuration, 30);
    const EDF_CHANNEL& ch = rec->channels.at(0);
    EXPECT_EQ(ch.samplesPerSecond, 256);
    EXPECT_EQ(ch.sampleCount, 7680);
    EXPECT_EQ(ch.physicalDimension, "uV");
    EXPECT_EQ(ch.digitalMinimum, -3500);
    EXPECT_EQ(ch.physicalMaximum, 32110.0);
    EXPECT_EQ(ch.samples, EcgRecord(30, 256).samples);
}

TEST(EdfReader, SevenThousandSevenHundredSamplesStillGive256PerSecond) {
    auto content = EcgRecord(30, 256);
    WriteU32LE(content.measurementHeader, header::kSampleDataLength, 7700 * 2);
    content.samples.resize(7700);
    // The header's sample data length is raised to 7700 × 2 bytes and the sample list is made to
    // match.
    auto rec = ParseEdf(BuildRecordFile(content), "x");
    ASSERT_TRUE(rec);
    // The rate is 7700 / 30 = 256.67, kept as the whole number 256.
    EXPECT_EQ(rec->recordDuration, 30);
    EXPECT_EQ(rec->channels[0].samplesPerSecond, 256);
    EXPECT_EQ(rec->channels[0].sampleCount, 7700);
}

// A small EDF of another origin, built field by field.
Bytes ForeignEdf(int signals, const std::vector<int>& samplesPerRecord, int records,
                 const std::string& duration = "1", const std::string& time = "09:05:07") {
    // Headers are 256 bytes plus 256 per signal and are filled with blanks, so any field not put
    // stays blank.
    std::string h(256 + 256 * signals, ' ');
    const auto put = [&](std::size_t at, const std::string& text) {
        h.replace(at, text.size(), text);
    };
    put(0, "0");
    put(168, "09.03.17");
    put(176, time);
    put(236, std::to_string(records));
    put(244, duration);
    put(252, std::to_string(signals));
    std::size_t at = 256;
    // Each per-signal field is stored as one block of that field for every signal in turn. The
    // lambda writes the block, then moves at past it.
    const auto perSignal = [&](std::size_t width, auto text) {
        for (int s = 0; s < signals; ++s) put(at + width * s, text(s));
        at += width * signals;
    };
    // The blocks are label 16, transducer 80, dimension 8, four limits of 8, prefiltering 80 and
    // samples per record 8. That makes 224 of the 256 bytes per signal, and the 32 reserved bytes
    // stay blank.
    perSignal(16, [](int s) { return "S" + std::to_string(s); });
    perSignal(80, [](int) { return std::string(); });
    perSignal(8, [](int) { return std::string("mV"); });
    perSignal(8, [](int) { return std::string("-5"); });
    perSignal(8, [](int) { return std::string("5"); });
    perSignal(8, [](int) { return std::string("-2048"); });
    perSignal(8, [](int) { return std::string("2047"); });
    perSignal(80, [](int) { return std::string(); });
    perSignal(8,
              [&](int s) { return std::to_string(samplesPerRecord[static_cast<std::size_t>(s)]); });
    Bytes out(h.begin(), h.end());
    std::int16_t value = 0;
    // Data records hold each signal's samples in turn as 16-bit little-endian values. One running
    // value numbers all samples, so each sample shows where it came from.
    for (int r = 0; r < records; ++r)
        for (int s = 0; s < signals; ++s)
            for (int i = 0; i < samplesPerRecord[static_cast<std::size_t>(s)]; ++i, ++value) {
                out.push_back(static_cast<std::uint8_t>(value));
                out.push_back(static_cast<std::uint8_t>(value >> 8));
            }
    return out;
}

TEST(EdfReader, WalksAnyNumberOfSignalsAndDataRecords) {
    // Two records of signal 0 (2 samples) and signal 1 (3 samples):
    // values 0..4 in record 0, 5..9 in record 1.
    auto rec = ParseEdf(ForeignEdf(2, {2, 3}, 2), "x");
    ASSERT_TRUE(rec) << rec.error().message;
    EXPECT_EQ(rec->startTime, "9.5.7");  // ":" separators read like "."
    ASSERT_EQ(rec->channels.size(), 2u);
    EXPECT_EQ(rec->channels[0].samples, (std::vector<std::int16_t>{0, 1, 5, 6}));
    EXPECT_EQ(rec->channels[1].samples, (std::vector<std::int16_t>{2, 3, 4, 7, 8, 9}));
    EXPECT_EQ(rec->channels[1].label, "S1");
    // The rate is samples per record divided by the one-second duration: 3 / 1 = 3.
    EXPECT_EQ(rec->channels[1].samplesPerSecond, 3);
}

TEST(EdfReader, NumbersMayBeRightAligned) {
    Bytes bytes = BuildRecordFile(EcgRecord(30, 256));
    const std::string duration = "      30", samples = "    7680";
    // Blanks before the numbers, in the duration at 244 and the samples per record at 472, must be
    // read the same as blanks after them.
    std::copy(duration.begin(), duration.end(), bytes.begin() + 244);
    std::copy(samples.begin(), samples.end(), bytes.begin() + 472);
    auto rec = ParseEdf(bytes, "x");
    ASSERT_TRUE(rec) << rec.error().message;
    EXPECT_EQ(rec->channels[0].samplesPerSecond, 256);
}

TEST(EdfReader, ZeroDurationGivesZeroSamplesPerSecond) {
    auto rec = ParseEdf(ForeignEdf(1, {100}, 1, "0"), "x");
    ASSERT_TRUE(rec);
    // A duration of 0 gives a rate of 0 rather than a division by zero.
    EXPECT_EQ(rec->channels[0].samplesPerSecond, 0);
}

TEST(EdfReader, RefusesDamagedHeadersWithAClearReason) {
    const Bytes good = BuildRecordFile(EcgRecord(30, 256));
    const auto with = [&](std::size_t at, const std::string& text) {
        Bytes b = good;
        std::copy(text.begin(), text.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
        return b;
    };
    struct Case {
        const char* what;
        Bytes bytes;
        ErrorCode code;
    };
    // A file cut short of its 256-byte header or of its signal headers, or claiming 9999 signals
    // it does not hold, is TooShort. Text that is not a number is BadHeader. Zero signals, the
    // record count -1 and a sample count beyond the data are BadLayout.
    const Case cases[] = {
        {"shorter than a header", Bytes(good.begin(), good.begin() + 200), ErrorCode::TooShort},
        {"signal headers cut off", Bytes(good.begin(), good.begin() + 400), ErrorCode::TooShort},
        {"garbage signal count", with(252, "ab  "), ErrorCode::BadHeader},
        {"zero signals", with(252, "0   "), ErrorCode::BadLayout},
        {"huge signal count", with(252, "9999"), ErrorCode::TooShort},
        {"garbage record count", with(236, "x1      "), ErrorCode::BadHeader},
        {"unknown record count", with(236, "-1      "), ErrorCode::BadLayout},
        {"garbage duration", with(244, "thirty  "), ErrorCode::BadHeader},
        {"huge sample count", with(472, "99999999"), ErrorCode::BadLayout},
        {"blank digital minimum", with(376, "        "), ErrorCode::BadHeader},
        {"garbage physical maximum", with(368, "1.2.3   "), ErrorCode::BadHeader},
    };
    for (const Case& c : cases) {
        auto rec = ParseEdf(c.bytes, "record.edf");
        ASSERT_FALSE(rec) << c.what;
        EXPECT_EQ(rec.error().code, c.code) << c.what << ": " << rec.error().message;
        // Every message must name the file it came from.
        EXPECT_NE(rec.error().message.find("record.edf"), std::string::npos) << c.what;
    }
}

TEST(EdfReader, MessagesShowTheBytesOfABadFieldEscaped) {
    // A file of 0xFF bytes, and a field holding a terminal's escape sequence.
    const std::vector<std::uint8_t> ff(600, 0xFF);
    auto escape = std::vector<std::uint8_t>(ff.size(), ' ');
    const std::string clear = "\x1b[2J";
    std::copy(clear.begin(), clear.end(), escape.begin() + 236);
    // An all-0xFF file shows its bytes as \xff in the message, and an escape sequence in the
    // record count field is shown as text, not sent.
    for (const auto& [file, shown] : {std::pair{ff, "\\xff\\xff"}, {escape, "\\x1b[2J"}}) {
        const auto parsed = ParseEdf(file, "bad.edf");
        ASSERT_FALSE(parsed);
        const std::string& message = parsed.error().message;
        EXPECT_NE(message.find(shown), std::string::npos) << message;
        // Every character of the message must be printable ASCII.
        for (const char c : message)
            EXPECT_TRUE(c >= 0x20 && c < 0x7F) << static_cast<int>(static_cast<unsigned char>(c));
    }
}

TEST(EdfReader, SizesThatWouldOverflowAreRefusedBeforeAnythingIsAllocated) {
    // 4096 signals of 2^26 samples in each of 2^26 data records: 2^64
    // samples, which wraps to 0 in 64 bits. Only the header is there.
    constexpr int kSignals = 4096;
    Bytes bytes = ForeignEdf(kSignals, std::vector<int>(kSignals, 0), 0);
    const auto put = [&](std::size_t at, const std::string& text) {
        std::copy(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    };
    put(236, "67108864");
    // The samples per record field starts after the 256-byte file header and 4096 × 216 bytes of
    // earlier per-signal fields.
    const std::size_t samplesPerRecordField = 256 + kSignals * (16 + 80 + 8 * 5 + 80);
    for (std::size_t s = 0; s < kSignals; ++s) put(samplesPerRecordField + 8 * s, "67108864");
    // The same claim a little smaller: no wrap, but far beyond the file.
    Bytes beyond = bytes;
    // 2^20 data records give 2^20 × 4096 × 2^26 = 2^58 samples, which fits in 64 bits but far
    // exceeds a header-only file.
    std::copy_n("1048576 ", 8, beyond.begin() + 236);
    for (const Bytes* file : {&bytes, &beyond}) {
        auto rec = ParseEdf(*file, "crafted.edf");
        ASSERT_FALSE(rec);
        EXPECT_EQ(rec.error().code, ErrorCode::BadLayout) << rec.error().message;
        EXPECT_NE(rec.error().message.find("crafted.edf"), std::string::npos);
    }
}

TEST(EdfReader, KeepsTheSampleRateAtFullWidth) {
    // 65,792 per second is 256 in 16 bits.
    auto rec = ParseEdf(ForeignEdf(1, {65792}, 1), "x");
    ASSERT_TRUE(rec) << rec.error().message;
    EXPECT_EQ(rec->channels[0].samplesPerSecond, 65792);
}

TEST(EdfReader, CuttingKeepsWholeDataRecordsThenEachSignalInTurn) {
    // Record 0: signal 0 {0, 1}, signal 1 {2, 3, 4}; record 1: {5, 6}, {7, 8, 9}.
    const struct {
        std::size_t samples;
        std::vector<std::int16_t> first, second;
    } cases[] = {
        {10, {0, 1, 5, 6}, {2, 3, 4, 7, 8, 9}},
        {7, {0, 1, 5, 6}, {2, 3, 4}},
        {6, {0, 1, 5}, {2, 3, 4}},
        {3, {0, 1}, {2}},
        {0, {}, {}},
    };
    // Each case parses afresh, because CutEdfSamples changes the record in place.
    for (const auto& c : cases) {
        auto rec = ParseEdf(ForeignEdf(2, {2, 3}, 2), "x");
        ASSERT_TRUE(rec);
        // With 7 samples, data record 0 keeps all 5, and the 2 left go to signal 0 of record 1,
        // giving {0, 1, 5, 6} and {2, 3, 4}. With 3 samples, signal 0 takes 2 and signal 1 takes
        // 1.
        CutEdfSamples(*rec, c.samples * 2 + 1);  // an odd byte is no sample
        EXPECT_EQ(rec->channels[0].samples, c.first) << c.samples;
        EXPECT_EQ(rec->channels[1].samples, c.second) << c.samples;
        EXPECT_EQ(rec->channels[1].sampleCount, static_cast<std::int32_t>(c.second.size()));
        // dataBytes is the count of whole samples kept, times 2. For the case of 10, the odd byte
        // on top of 20 is dropped.
        EXPECT_EQ(rec->dataBytes, std::min<std::size_t>(c.samples, 10) * 2);
        // The data record count keeps the value read from the header even when fewer records
        // remain.
        EXPECT_EQ(rec->dataRecordCount, 2);  // the header as read
    }
}

}  // namespace
}  // namespace halvaro::records
