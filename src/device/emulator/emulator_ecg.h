// ECG strips for the emulated recorders: Gaussian P, Q, R, S and T waves
// placed on a chosen sequence of beat intervals, with baseline wander and a
// little noise. Deterministic for a given seed.
//
// This is the emulator's own small generator; GenerateEcgStrip is the one
// entry the rest of the emulator calls, so a shared generator can take its
// place without touching the records code.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace halvaro::device::emulator {

enum class Rhythm {
    Normal,     // about 72 per minute, slight sinus variation
    Slow,       // about 45 per minute
    Fast,       // about 130 per minute
    Irregular,  // intervals at random, no P waves
    Ectopic,    // normal rhythm with premature wide beats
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
