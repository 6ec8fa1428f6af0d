// What the rhythm analysis of one recording yields: the findings shown to
// the user, the per-beat table and the counters the recording loader
// stores in the record trailer.
#pragma once

#include <array>
#include <cstdint>

namespace halvaro::analysis {

inline constexpr int kBeatTableSize = 200;

// Beat classes.
inline constexpr std::uint8_t kClassUnusable = 0;
inline constexpr std::uint8_t kClassNormal = 1;
inline constexpr std::uint8_t kClassEctopicChangedShape = 5;
inline constexpr std::uint8_t kClassEctopicNormalShape = 8;
inline constexpr std::uint8_t kClassNotClassified = 13;

// Beat marks of the measurement stage, before the classification replaces
// them with classes.
inline constexpr std::uint8_t kMarkUnconfirmed = 0;
inline constexpr std::uint8_t kMarkUsable = 1;
inline constexpr std::uint8_t kMarkUsableAfterJump = 2;
inline constexpr std::uint8_t kMarkAmplitudeJump = 254;
inline constexpr std::uint8_t kMarkNoisy = 255;

// One slot of the beat table; a beat's slot is its beat number modulo 200.
// Amplitudes are raw sample units of the measurement signal, at 128 samples
// per second.
struct BeatSlot {
    std::int32_t rPosition = 0;  // sample index, at 128 per second, of the main peak
    std::int16_t rrMs = 0;       // interval from the previous beat, ms, capped at 32000
    std::uint8_t beatClass = 0;  // 1 normal, 5 or 8 ectopic kinds, 0 unusable, 13 not classified
    std::int16_t qrsWidthMs = 0;
    std::int16_t rAmplitude = 0;     // highest sample of the QRS window minus the baseline
    std::int16_t sAmplitude = 0;     // lowest sample minus the baseline (usually negative)
    std::int16_t rShare = 0;         // 100 * r / (r - s); 0 when undefined or beyond +-120
    std::int16_t qrsArea = 0;        // capped at 32000
    std::int16_t noiseRatio = 0;     // 0..120
    std::int16_t turningPoints = 0;  // 0..120
    std::int16_t baselineJump = 0;   // -1 in an unstable or recovering stretch
    std::int16_t subClass = 0;       // work value of the classification

    bool operator==(const BeatSlot&) const = default;
};

using BeatTable = std::array<BeatSlot, kBeatTableSize>;

// Why a recording could not be analysed: the first cause met.
enum class UnanalysableReason : std::uint8_t {
    None,
    Rate,          // a sampling rate the analysis does not know
    Flat,          // hardly any movement and too few beats
    FewBeats,      // too few beats found
    LowAmplitude,  // beats too small to measure
    Noise,         // too many noisy or too many beats, too little usable signal
    LongInterval,  // an interval of more than 6 s
};

struct AnalysisResult {
    std::int16_t meanHeartRate = 0;  // beats per minute; the trailer keeps its low 8 bits
    bool rhythmFinding = false;
    std::uint8_t waveformFinding = 0;  // 0 or 1
    bool pauseFinding = false;
    bool irregularRhythm = false;
    std::uint8_t ectopyGrade = 0;  // 1 none, 2 few, 3 some, 4 many or complex; 0 not graded
    bool unanalysable = false;
    bool unstableSignal = false;
    UnanalysableReason unanalysableReason = UnanalysableReason::None;

    std::int32_t beatCount = 0;      // beats detected; the trailer keeps its low 8 bits
    std::uint8_t analysedCount = 0;  // beats since the first analysed beat (wraps at 200)
    std::int16_t firstAnalysedBeat = -1;
    std::int16_t firstBeatAfter3s = -1;
    BeatTable beats{};
    // One byte per analysed beat, numbered from the first analysed beat:
    // the measurement marks, replaced by the beat classes when classified.
    std::array<std::uint8_t, kBeatTableSize> beatMarks{};

    // Recording-level values behind the findings, for inspection.
    std::int32_t sampleCount = 0;  // samples analysed, at 128 per second
    std::int16_t meanRr = 0;       // ms, 0 when not classified
    bool recordingClean = true;    // no saturation after the first beat, few noisy beats
    bool lowAmplitude = false;
    bool veryLowAmplitude = false;
    bool movementUnstable = false;  // the signal moved too much overall
    bool fastEctopic = false;       // an abnormal beat came less than 300 ms after the last

    bool operator==(const AnalysisResult&) const = default;
};

}  // namespace halvaro::analysis
