/*
 * Fills the analysis bytes of a record trailer from one analysis result: fixed fields are copied
 * from the result, counts, class flags and rate extremes are gathered over the counted beats, and
 * the first 100 beat slots are written as three parallel tables.
 */
#include "records/analysis_block.h"

#include <cassert>

#include "records/record_trailer.h"

namespace halvaro::records {

namespace {
constexpr std::size_t kRate = 258, kRhythm = 259, kWaveform = 260, kCategory = 261,
                      kRhythmAgain = 262, kGrade = 263, kOtherBeats = 264, kNormalBeats = 265,
                      kBeatCount = 266, kFastestRate = 267, kSlowestRate = 268, kRateAgain = 269,
                      kIrregular = 270, kZero271 = 271, kClass5 = 272, kClass5Or8 = 273,
                      kPause = 274, kZero275 = 275, kZero276 = 276, kAnalysisRate = 277,
                      kPositions = 279, kClasses = 679, kBeatCount16 = 779, kIntervals = 781;
constexpr int kSlotsStored = 100;
}  // namespace

void WriteAnalysisBlock(const analysis::AnalysisResult& r, MutableByteSpan t) {
    // The offsets below are trailer offsets, so only a buffer of exactly trailer size is accepted.
    assert(t.size() == kTrailerSize);
    const auto flag = [](bool b) { return static_cast<std::uint8_t>(b ? 1 : 0); };
    const auto beatCount8 = static_cast<std::uint8_t>(r.beatCount);
    // The count is cut to 8 bits and read as signed: a count of 200 is stored as byte 200 but
    // gives countedEnd = -56, so the loop counts no beat.
    const int countedEnd = static_cast<std::int8_t>(beatCount8);

    int otherBeats = 0, normalBeats = 0;
    bool class5 = false, class5Or8 = false;
    bool haveInterval = false;
    int shortest = 0, longest = 0;
    // A recording with no analysed beat has none counted (the index would
    // otherwise start below the table).
    for (int i = r.firstAnalysedBeat; i >= 0 && i < countedEnd; ++i) {
        const auto& beat = r.beats[static_cast<std::size_t>(i)];
        if (beat.beatClass != 0 && beat.beatClass != 1) ++otherBeats;
        if (beat.beatClass == 1) ++normalBeats;
        if (beat.beatClass == 5) class5 = true;
        if (beat.beatClass == 5 || beat.beatClass == 8) class5Or8 = true;
        const int rr = beat.rrMs;
        // Only the first qualifying interval sets both extremes; each later one can move at most
        // one of them, which is enough because shortest never exceeds longest.
        if (rr != 0 && rr < 3000 && i > r.firstBeatAfter3s) {
            if (!haveInterval) {
                shortest = longest = rr;
                haveInterval = true;
            } else if (rr > longest) {
                longest = rr;
            } else if (rr < shortest) {
                shortest = rr;
            }
        }
    }
    // rr is only divided by once an interval was found, so it is never 0 there: an 800 ms interval
    // gives 75.
    const auto perMinute = [&](int rr) {
        return static_cast<std::uint8_t>(haveInterval ? 60000 / rr : 0);
    };

    t[kRate] = static_cast<std::uint8_t>(r.meanHeartRate);
    t[kRhythm] = flag(r.rhythmFinding);
    t[kWaveform] = r.waveformFinding;
    // Unanalysable wins over unstable; grade 2 with neither set stores 3.
    t[kCategory] = r.unanalysable     ? 0
                   : r.unstableSignal ? 1
                                      : static_cast<std::uint8_t>(r.ectopyGrade + 1);
    t[kRhythmAgain] = flag(r.rhythmFinding);
    t[kGrade] = r.ectopyGrade;
    t[kOtherBeats] = static_cast<std::uint8_t>(otherBeats);
    t[kNormalBeats] = static_cast<std::uint8_t>(normalBeats);
    t[kBeatCount] = beatCount8;
    t[kFastestRate] = perMinute(shortest);
    t[kSlowestRate] = perMinute(longest);
    t[kRateAgain] = static_cast<std::uint8_t>(r.meanHeartRate);
    t[kIrregular] = flag(r.irregularRhythm);
    t[kZero271] = 0;
    t[kClass5] = flag(class5);
    t[kClass5Or8] = flag(class5Or8);
    t[kPause] = flag(r.pauseFinding);
    t[kZero275] = 0;
    t[kZero276] = 0;
    WriteU16LE(t, kAnalysisRate, 128);
    // All 100 slots are written whatever the beat count, so slots past the beats hold whatever the
    // result's beat table has there.
    for (int i = 0; i < kSlotsStored; ++i) {
        const auto& beat = r.beats[static_cast<std::size_t>(i)];
        WriteI32LE(t, kPositions + 4 * static_cast<std::size_t>(i), beat.rPosition);
        t[kClasses + static_cast<std::size_t>(i)] = beat.beatClass;
        WriteI16LE(t, kIntervals + 2 * static_cast<std::size_t>(i), beat.rrMs);
    }
    // The same signed 8-bit reading as countedEnd, widened to 16 bits: byte 200 is stored as -56.
    WriteI16LE(t, kBeatCount16, static_cast<std::int8_t>(beatCount8));
}

}  // namespace halvaro::records
