// ECG strips for the emulated recorders, made by the synthetic ECG
// generator the analysis tests use: Gaussian P, Q, R, S and T waves placed
// on a chosen sequence of beat intervals, with baseline wander and a little
// noise. Deterministic for a given seed.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace halvaro::device::emulator {

enum class Rhythm {
    Normal,     // 72 per minute
    Slow,       // 45 per minute
    Fast,       // 120 per minute
    Irregular,  // intervals at random between 400 and 1000 ms
    Ectopic,    // sinus rhythm with a premature wide beat in every fifth
};
std::string_view RhythmName(Rhythm rhythm);

struct EcgStripSpec {
    Rhythm rhythm = Rhythm::Normal;
    int seconds = 30;
    int samplesPerSecond = 256;
    int unitsPerMillivolt = 109;
    std::int16_t limit = 3500;  // samples are clamped to +/- this
    std::uint32_t seed = 1;
};

struct EcgStrip {
    std::vector<std::int16_t> samples;
    int meanHeartRate = 0;  // beats per minute over the strip
};

EcgStrip GenerateEcgStrip(const EcgStripSpec& spec);

}  // namespace halvaro::device::emulator
