#include "records/analysis_block.h"

#include <gtest/gtest.h>

#include "records/record_trailer.h"

namespace halvaro::records {
namespace {

using analysis::AnalysisResult;

RecordTrailer Written(const AnalysisResult& r) {
    RecordTrailer t;
    t.bytes.fill(0xEE);  // every byte of the block must be written
    WriteAnalysisBlock(r, t.bytes);
    return t;
}

// Ten beats from slot 2, classes and intervals chosen per slot.
AnalysisResult TenBeats() {
    AnalysisResult r;
    r.meanHeartRate = 72;
    r.rhythmFinding = true;
    r.waveformFinding = 1;
    r.pauseFinding = true;
    r.irregularRhythm = true;
    r.ectopyGrade = 3;
    r.beatCount = 12;
    r.firstAnalysedBeat = 2;
    r.firstBeatAfter3s = 4;
    for (int i = 0; i < 12; ++i) {
        r.beats[static_cast<std::size_t>(i)].rPosition = 100 * i;
        r.beats[static_cast<std::size_t>(i)].beatClass = 1;
        r.beats[static_cast<std::size_t>(i)].rrMs = 800;
    }
    r.beats[3].beatClass = 5;
    r.beats[6].beatClass = 8;
    r.beats[7].beatClass = 0;
    r.beats[5].rrMs = 600;   // qualifies: shortest, 100 per minute
    r.beats[8].rrMs = 1200;  // qualifies: longest, 50 per minute
    r.beats[4].rrMs = 400;   // index not above firstBeatAfter3s: ignored
    r.beats[9].rrMs = 3000;  // not below 3000: ignored
    r.beats[1].rrMs = 300;   // before the first analysed beat: ignored
    return r;
}

TEST(AnalysisBlock, WritesFindingsCountsAndRangeFromCountedBeats) {
    const RecordTrailer t = Written(TenBeats());
    const auto& b = t.bytes;
    EXPECT_EQ(b[258], 72);
    EXPECT_EQ(b[259], 1);
    EXPECT_EQ(b[260], 1);
    EXPECT_EQ(b[261], 4);  // grade + 1
    EXPECT_EQ(b[262], 1);
    EXPECT_EQ(b[263], 3);
    EXPECT_EQ(b[264], 2);  // classes 5 and 8; class 0 is not counted
    EXPECT_EQ(b[265], 7);  // beats 2..11 minus 3, 6, 7
    EXPECT_EQ(b[266], 12);
    EXPECT_EQ(b[267], 100);
    EXPECT_EQ(b[268], 50);
    EXPECT_EQ(b[269], 72);
    EXPECT_EQ(b[270], 1);
    EXPECT_EQ(b[271], 0);
    EXPECT_EQ(b[272], 1);
    EXPECT_EQ(b[273], 1);
    EXPECT_EQ(b[274], 1);
    EXPECT_EQ(b[275], 0);
    EXPECT_EQ(b[276], 0);
    EXPECT_EQ(ReadU16LE(b, 277), 128);
    EXPECT_EQ(ReadI32LE(b, 279 + 4 * 11), 1100);
    EXPECT_EQ(b[679 + 3], 5);
    EXPECT_EQ(ReadI16LE(b, 779), 12);
    EXPECT_EQ(ReadI16LE(b, 781 + 2 * 8), 1200);
    EXPECT_EQ(b[981], 0xEE);  // outside the block
    EXPECT_EQ(b[257], 0xEE);
}

TEST(AnalysisBlock, CategoryByteTellsUnanalysableAndUnstableFirst) {
    AnalysisResult r;
    r.ectopyGrade = 2;
    EXPECT_EQ(Written(r).bytes[261], 3);
    r.unstableSignal = true;
    EXPECT_EQ(Written(r).bytes[261], 1);
    r.unanalysable = true;
    EXPECT_EQ(Written(r).bytes[261], 0);
}

TEST(AnalysisBlock, BeatCountOf128OrMoreCountsNoBeats) {
    AnalysisResult r = TenBeats();
    r.beatCount = 130;  // -126 as a signed byte
    const RecordTrailer t = Written(r);
    for (const std::size_t zero : {264, 265, 267, 268, 272, 273})
        EXPECT_EQ(t.bytes[zero], 0) << zero;
    EXPECT_EQ(t.bytes[266], 130);
    EXPECT_EQ(ReadI16LE(t.bytes, 779), -126);         // sign-extended
    EXPECT_EQ(ReadI32LE(t.bytes, 279 + 4 * 5), 500);  // the tables are copied all the same
}

TEST(AnalysisBlock, NoAnalysedBeatCountsNone) {
    AnalysisResult r = TenBeats();
    r.firstAnalysedBeat = -1;
    const RecordTrailer t = Written(r);
    EXPECT_EQ(t.bytes[265], 0);
    EXPECT_EQ(t.bytes[267], 0);
}

TEST(AnalysisBlock, FirstQualifyingIntervalSetsBothEnds) {
    AnalysisResult r;
    r.beatCount = 3;
    r.firstAnalysedBeat = 0;
    r.firstBeatAfter3s = -1;
    r.beats[0].rrMs = 750;  // 80 per minute
    const RecordTrailer t = Written(r);
    EXPECT_EQ(t.bytes[267], 80);
    EXPECT_EQ(t.bytes[268], 80);
    // 60000 / 200 = 300 keeps its low 8 bits.
    r.beats[1].rrMs = 200;
    EXPECT_EQ(Written(r).bytes[267], 300 & 0xFF);
}

}  // namespace
}  // namespace halvaro::records
