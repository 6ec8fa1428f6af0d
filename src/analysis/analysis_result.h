// What the rhythm analysis of one recording yields: the findings shown to
// the user, the per-beat table and the counters the recording loader
// stores in the record trailer.
#pragma once

#include <array>
#include <cstdint>

namespace halvaro::analysis {

inline constexpr int kBeatTableSize = 200;

// One slot of the beat table; a beat's slot is its beat number modulo 200.
struct BeatSlot {
    std::int32_t rPosition = 0;  // sample index, at 128 per second, of the main peak
    std::int16_t rrMs = 0;       // interval from the previous beat, ms, capped at 32000
    std::uint8_t beatClass = 0;  // 1 normal, 5 or 8 ectopic kinds, 0 unclassified
    std::int16_t qrsWidthMs = 0;
    std::int16_t rAmplitude = 0;
    std::int16_t sAmplitude = 0;
    std::int16_t rShare = 0;
    std::int16_t qrsArea = 0;
    std::int16_t noiseRatio = 0;
    std::int16_t turningPoints = 0;
    std::int16_t baselineJump = 0;
    std::int16_t subClass = 0;
};

struct AnalysisResult {
    std::uint8_t meanHeartRate = 0;  // beats per minute
    bool rhythmFinding = false;
    std::uint8_t waveformFinding = 0;
    bool pauseFinding = false;
    bool irregularRhythm = false;
    std::uint8_t ectopyGrade = 0;
    bool unanalysable = false;
    bool unstableSignal = false;

    std::int32_t beatCount = 0;      // beats detected; the trailer keeps its low 8 bits
    std::uint8_t analysedCount = 0;  // beats since the first analysed beat
    std::int16_t firstAnalysedBeat = -1;
    std::int16_t firstBeatAfter3s = -1;
    std::array<BeatSlot, kBeatTableSize> beats{};
};

}  // namespace halvaro::analysis
