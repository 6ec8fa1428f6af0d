/*
 * Turns a strip spec into samples: the emulator's rhythm is mapped to the synthetic generator's,
 * the generator builds beat options for the spec's rate, seed, length in milliseconds and scale,
 * and its samples are clamped to the spec's limit. The reported heart rate is counted from those
 * same beat options, not measured from the samples.
 */
#include "device/emulator/emulator_ecg.h"

#include <algorithm>

#include "analysis/synthetic_ecg.h"

namespace halvaro::device::emulator {

namespace {

analysis::SyntheticRhythm SyntheticRhythmOf(Rhythm r) {
    switch (r) {
        case Rhythm::Normal: return analysis::SyntheticRhythm::Normal;
        case Rhythm::Slow: return analysis::SyntheticRhythm::Slow;
        case Rhythm::Fast: return analysis::SyntheticRhythm::Fast;
        case Rhythm::Irregular: return analysis::SyntheticRhythm::Irregular;
        case Rhythm::Ectopic: return analysis::SyntheticRhythm::Ectopic;
    }
    // Reached only for a value outside the enumerators.
    return analysis::SyntheticRhythm::Normal;
}

// Beats whose R peak falls inside the strip, per minute.
int MeanHeartRate(const analysis::SyntheticEcgOptions& o) {
    // An empty beat list or a strip of no length gives 0, so the division below never sees zero.
    if (o.beats.empty() || o.durationMs <= 0) return 0;
    int beats = 0;
    // The gap after the beat at firstBeatMs is taken from beats[1 % size], and the list repeats.
    // With firstBeatMs 0, every rrMs 1000 and 30000 ms, beats at 0 to 29000 give 30, and 30 *
    // 60000 / 30000 = 60 per minute.
    for (long at = o.firstBeatMs, i = 1; at < o.durationMs; ++i) {
        ++beats;
        const int rr = o.beats[static_cast<std::size_t>(i) % o.beats.size()].rrMs;
        // A zero or negative interval would never move past the strip's end, so counting stops
        // there.
        if (rr <= 0) break;
        at += rr;
    }
    return static_cast<int>(static_cast<long>(beats) * 60000 / o.durationMs);
}

}  // namespace

std::string_view RhythmName(Rhythm rhythm) {
    switch (rhythm) {
        case Rhythm::Normal:
            return "normal";
        case Rhythm::Slow:
            return "slow";
        case Rhythm::Fast:
            return "fast";
        case Rhythm::Irregular:
            return "irregular";
        case Rhythm::Ectopic:
            return "ectopic";
    }
    return "normal";
}

EcgStrip GenerateEcgStrip(const EcgStripSpec& spec) {
    const analysis::SyntheticEcgOptions options =
        analysis::SyntheticStrip(SyntheticRhythmOf(spec.rhythm), spec.samplesPerSecond, spec.seed,
                                 spec.seconds * 1000, spec.unitsPerMillivolt);
    EcgStrip strip;
    strip.samples = analysis::GenerateSyntheticEcg(options);
    for (auto& s : strip.samples) s = std::clamp<std::int16_t>(s, -spec.limit, spec.limit);
    strip.meanHeartRate = MeanHeartRate(options);
    return strip;
}

}  // namespace halvaro::device::emulator
