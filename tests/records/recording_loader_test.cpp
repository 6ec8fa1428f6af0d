/*
 * Tests opening a record file. By default the loader reads the samples, analyses them and writes
 * the result into the trailer at the end of the file: it adds a trailer when there is no valid
 * one, and it writes only when the bytes change. Damaged files and sample rates that cannot be
 * shown give an error and leave the file unchanged. Writing can be turned off, and the model picks
 * the display gain and filter chain.
 */
#include "records/recording_loader.h"

#include <gtest/gtest.h>

#include "support/record_fixtures.h"

namespace halvaro::records {
namespace {

using testing::EcgRecord;
using testing::FileBytes;
using testing::TempDir;
using testing::WriteBytes;
using testing::WriteRecord;

TEST(RecordingLoader, OpeningTwiceKeepsTheLengthAndMarksTheTrailerAnalysed) {
    TempDir dir;
    const auto path = WriteRecord(dir / "101530.edf", EcgRecord());
    const auto size = FileBytes(path).size();

    auto first = OpenRecording(path);
    ASSERT_TRUE(first) << first.error().message;
    EXPECT_TRUE(first->trailerWasValid);
    EXPECT_TRUE(first->fileRewritten);
    const auto afterFirst = FileBytes(path);
    // The analysis is written over the existing trailer, so the length stays the same.
    EXPECT_EQ(afterFirst.size(), size);
    EXPECT_EQ(afterFirst[afterFirst.size() - kTrailerSize + trailer::kAnalysedFlag], 1);
    EXPECT_EQ(ReadU16LE(afterFirst, afterFirst.size() - kTrailerSize + 277), 128);

    auto second = OpenRecording(path);
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->fileRewritten);  // the same bytes: nothing to store
    EXPECT_EQ(FileBytes(path), afterFirst);
    EXPECT_EQ(second->recording.channels[0].samples, EcgRecord().samples);
}

TEST(RecordingLoader, AFileWithoutValidTrailerGrowsOnceAndNeverAgain) {
    TempDir dir;
    auto bytes = BuildRecordFile(EcgRecord());
    bytes.resize(bytes.size() - kTrailerSize);  // an EDF from elsewhere: no trailer
    const auto path = dir / "101530.edf";
    WriteBytes(path, bytes);

    auto first = OpenRecording(path);
    ASSERT_TRUE(first) << first.error().message;
    EXPECT_FALSE(first->trailerWasValid);
    const auto grown = FileBytes(path);
    ASSERT_EQ(grown.size(), bytes.size() + kTrailerSize);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), grown.begin()));  // samples untouched

    // In the added trailer, byte 47 copies byte 258, byte 50 copies byte 274, and the limits are
    // 100 and 60. Byte 51 is 2, the same pause threshold PauseThresholdSeconds returns when the
    // trailer is not valid.
    const ByteSpan t = ByteSpan(grown).last(kTrailerSize);
    EXPECT_TRUE(HasRecordTag(t));
    EXPECT_EQ(t[47], t[258]);
    EXPECT_EQ(t[48], 100);
    EXPECT_EQ(t[49], 60);
    EXPECT_EQ(t[50], t[274]);
    EXPECT_EQ(t[51], 2);
    for (const std::size_t one : {44, 45, 46, 55}) EXPECT_EQ(t[one], 1) << one;
    for (const std::size_t zero : {54, 56, 57}) EXPECT_EQ(t[zero], 0) << zero;
    EXPECT_EQ(t[trailer::kAnalysedFlag], 1);

    // Later opens find the added trailer valid and append nothing more.
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(OpenRecording(path));
    EXPECT_EQ(FileBytes(path).size(), grown.size());
}

TEST(RecordingLoader, SamplesThatSpellATagAreNotTakenForATrailer) {
    TempDir dir;
    auto content = EcgRecord(30, 256);
    auto bytes = BuildRecordFile(content);
    bytes.resize(bytes.size() - kTrailerSize);
    // The last 2582 bytes are samples; make them read "ECG" at offset 1.
    const std::size_t fakeTag = bytes.size() - kTrailerSize + 1;
    bytes[fakeTag] = 'E';
    bytes[fakeTag + 1] = 'C';
    bytes[fakeTag + 2] = 'G';
    const auto path = dir / "101530.edf";
    WriteBytes(path, bytes);
    ASSERT_TRUE(OpenRecording(path));
    const auto after = FileBytes(path);
    ASSERT_EQ(after.size(), bytes.size() + kTrailerSize);
    // The file still grows by a whole trailer and every earlier byte is kept, so the letters were
    // read as samples, not as a trailer.
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), after.begin()));
}

TEST(RecordingLoader, DamagedFilesGiveAnErrorAndStayByteForByte) {
    TempDir dir;
    const auto good = BuildRecordFile(EcgRecord());
    auto hugeCount = good;
    const std::string huge = "99999999";
    // This writes "99999999" into the eight-character field at offset 472, which this case treats
    // as the sample count.
    std::copy(huge.begin(), huge.end(), hugeCount.begin() + 472);
    auto garbage = good;
    std::fill(garbage.begin(), garbage.begin() + 256, 'x');
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"truncated", Bytes(good.begin(), good.begin() + 300)},
        {"garbage header", garbage},
        {"huge sample count", hugeCount},
        {"empty", Bytes{}},
    };
    for (const auto& c : cases) {
        const auto path = dir / (std::string(c.name) + ".edf");
        WriteBytes(path, c.bytes);
        auto loaded = OpenRecording(path);
        EXPECT_FALSE(loaded) << c.name;
        // Every failure, including a truncated or empty file, leaves the bytes exactly as they
        // were written.
        EXPECT_EQ(FileBytes(path), c.bytes) << c.name;
    }
    auto missing = OpenRecording(dir / "gone.edf");
    ASSERT_FALSE(missing);
    // A missing file reports FileMissing and is not created.
    EXPECT_EQ(missing.error().code, ErrorCode::FileMissing);
    EXPECT_FALSE(std::filesystem::exists(dir / "gone.edf"));
}

TEST(RecordingLoader, WithoutWriteNothingIsTouched) {
    TempDir dir;
    const auto path = WriteRecord(dir / "101530.edf", EcgRecord());
    const auto before = FileBytes(path);
    // With analysis on and writing off, the returned trailer is marked analysed while the file
    // keeps its bytes.
    auto loaded = OpenRecording(path, {.analyse = true, .write = false});
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->trailer.analysedFlag(), 1);
    EXPECT_EQ(FileBytes(path), before);
}

// ECG-01 gets gain 186 and the zero-phase chain, while ECG-02 and BPM-01 get 109 and the standard
// chain.
TEST(RecordingLoader, DisplaySettingsFollowTheModel) {
    TempDir dir;
    const struct {
        const char* model;
        int gain;
        DisplayChain chain;
    } cases[] = {
        {"ECG-01", 186, DisplayChain::Ecg01ZeroPhase},
        {"ECG-02", 109, DisplayChain::Standard},
        {"BPM-01", 109, DisplayChain::Standard},
    };
    for (const auto& c : cases) {
        const auto path =
            WriteRecord(dir / (std::string(c.model) + ".edf"), EcgRecord(30, 256, c.model));
        auto loaded = OpenRecording(path);
        ASSERT_TRUE(loaded) << c.model;
        EXPECT_EQ(loaded->display.gain, c.gain) << c.model;
        EXPECT_EQ(loaded->display.chain, c.chain) << c.model;
    }
}

TEST(RecordingLoader, AHeaderThatOverCountsKeepsItsTrailerInPlace) {
    // The header claims 100 samples more than there are, so the samples it
    // claims run into the trailer.
    TempDir dir;
    const auto content = EcgRecord(30, 256);
    Bytes bytes = BuildRecordFile(content);
    // The recording has 30 × 256 = 7680 samples, and "7780" claims 100 more.
    const std::string overCount = "7780    ";
    std::copy(overCount.begin(), overCount.end(), bytes.begin() + 472);
    const auto path = dir / "101530.edf";
    WriteBytes(path, bytes);

    auto loaded = OpenRecording(path);
    ASSERT_TRUE(loaded) << loaded.error().message;
    EXPECT_TRUE(loaded->trailerWasValid);
    EXPECT_EQ(loaded->recording.channels[0].samples, content.samples);  // what is there
    // sampleCount reports the 7680 samples the file holds, not the 7780 of the header.
    EXPECT_EQ(loaded->recording.channels[0].sampleCount, 7680);
    const auto after = FileBytes(path);
    ASSERT_EQ(after.size(), bytes.size());  // replaced, not appended
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end() - kTrailerSize, after.begin()));
    EXPECT_TRUE(HasRecordTag(ByteSpan(after).last(kTrailerSize)));
    EXPECT_EQ(after[after.size() - kTrailerSize + trailer::kAnalysedFlag], 1);

    // The trailer found at the end is valid, so a second open changes nothing.
    ASSERT_TRUE(OpenRecording(path));
    EXPECT_EQ(FileBytes(path), after);
}

TEST(RecordingLoader, ARateTheProgramCannotShowIsRefusedAndTheFileKept) {
    TempDir dir;
    const struct {
        int rate;
        bool shown;
    } cases[] = {{32767, true}, {32768, false}, {65792 / 2, false}};
    for (const auto& c : cases) {
        const auto path =
            WriteRecord(dir / (std::to_string(c.rate) + ".edf"), EcgRecord(1, c.rate));
        const auto before = FileBytes(path);
        auto loaded = OpenRecording(path);
        ASSERT_EQ(loaded.ok(), c.shown) << c.rate;
        if (c.shown) {
            EXPECT_EQ(loaded->recording.channels[0].samplesPerSecond, c.rate);
            continue;
        }
        EXPECT_EQ(loaded.error().code, ErrorCode::BadLayout);
        EXPECT_NE(loaded.error().message.find("32767"), std::string::npos)
            << loaded.error().message;
        EXPECT_EQ(FileBytes(path), before);
    }
}

TEST(RecordingLoader, PauseThresholdComesFromAValidTrailerOnly) {
    RecordTrailer t;
    t.bytes[51] = 5;
    // Byte 51 gives the pause threshold only when the trailer is valid; otherwise the threshold is
    // 2 seconds.
    EXPECT_EQ(PauseThresholdSeconds(t, true), 5);
    EXPECT_EQ(PauseThresholdSeconds(t, false), 2);
}

}  // namespace
}  // namespace halvaro::records
