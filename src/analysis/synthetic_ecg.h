// Synthetic single-lead ECG for tests, benchmarks and the monitor emulator.
//
// Every beat is a sum of Gaussian waves (P, Q, R, S, T) placed around its R
// peak; the beats follow a chosen sequence of intervals. White noise and a
// sinusoidal baseline wander can be added. The output is deterministic for a
// given set of options and seed: the random numbers come from our own generator, not
// from the standard library's distributions, whose results differ between
// implementations.
#pragma once

#include <cstdint>
#include <vector>

namespace halvaro::analysis {

// The waves of one beat, in millivolts and milliseconds.
struct BeatShape {
    double pMv = 0.12;  // 0: no P wave (ectopic ventricular beats)
    double qMv = -0.08;
    double rMv = 1.0;
    double sMv = -0.25;
    double tMv = 0.25;       // negative: inverted T wave
    double qrsWidthMs = 90;  // from Q onset to S end, about
    double tDelayMs = 260;   // R peak to T peak
};

// A narrow, upright sinus beat.
BeatShape NormalBeat();
// A wide premature ventricular beat: no P wave, a tall broad R, a deep S
// and a T wave opposite to the QRS.
BeatShape WideEctopicBeat();

struct SyntheticBeat {
    int rrMs = 800;  // interval from the previous beat's R peak
    BeatShape shape;
};

struct SyntheticEcgOptions {
    int samplesPerSecond = 128;
    int durationMs = 30000;
    double unitsPerMv = 109;  // sample units per millivolt (186 for "ECG-01")
    // Taken in turn, starting over from the first when exhausted.
    std::vector<SyntheticBeat> beats;
    int firstBeatMs = 400;  // R peak of the first beat; later beats follow their rrMs
    double noiseMv = 0;     // standard deviation of white noise
    double wanderMv = 0;    // amplitude of the baseline wander
    double wanderHz = 0.3;
    std::uint64_t seed = 1;
};

// The samples, rounded and clamped to the signed 16-bit range. Empty when
// the rate or the duration is not positive.
std::vector<std::int16_t> GenerateSyntheticEcg(const SyntheticEcgOptions& options);

// `count` copies of one beat at a steady rate.
std::vector<SyntheticBeat> RegularBeats(int perMinute, int count = 1,
                                        const BeatShape& shape = NormalBeat());
// `count` normal beats with intervals drawn uniformly from [minMs, maxMs].
std::vector<SyntheticBeat> RandomIntervalBeats(int minMs, int maxMs, int count, std::uint64_t seed);
// Sinus rhythm at `perMinute` where every `every`-th beat is a wide beat
// coming at `prematurity` of the normal interval, followed by a full
// compensatory pause (the two intervals add up to two normal ones).
std::vector<SyntheticBeat> EctopicBeats(int perMinute, int every, double prematurity = 0.6);

// The strips the emulator stores: sinus rhythm at 72 per minute, slow (45),
// fast (120), irregular (intervals of 400 to 1000 ms) and sinus rhythm with
// a premature wide beat in every fifth, each with a little noise and wander.
enum class SyntheticRhythm { Normal, Slow, Fast, Irregular, Ectopic };
SyntheticEcgOptions SyntheticStrip(SyntheticRhythm rhythm, int samplesPerSecond, std::uint64_t seed,
                                   int durationMs = 30000, double unitsPerMv = 109);

}  // namespace halvaro::analysis
