/*
 * Builds a synthetic ECG as int16 samples by summing Gaussian waves for each beat, then adding a
 * sine baseline wander and Gaussian noise from a seeded generator. A beat list, repeated
 * cyclically, gives each beat's wave shapes and its interval from the beat before. The helper
 * functions build such lists for regular, random-interval and ectopic rhythms, and SyntheticStrip
 * pairs one of them with fixed noise and wander settings. The same seed and options reproduce the
 * same random draws.
 */
#include "analysis/synthetic_ecg.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace halvaro::analysis {

namespace {

// SplitMix64: small, fast, and the same sequence on every platform.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1).
    double Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
    // Standard normal, by the Box-Muller transform.
    double Normal() {
        // Taking 1 - Uniform keeps u1 away from 0, so the logarithm stays finite.
        const double u1 = 1.0 - Uniform();  // (0, 1]
        const double u2 = Uniform();
        return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
    }

private:
    std::uint64_t state_;
};

struct Wave {
    double centreMs;
    double sigmaMs;
    double mv;
};

// The waves of a beat relative to its R peak.
std::vector<Wave> WavesOf(const BeatShape& s) {
    // QRS width is held to at least 20 ms so the sigmas derived from it stay positive. The P wave
    // is left out when its amplitude is 0.
    const double w = std::max(s.qrsWidthMs, 20.0);
    std::vector<Wave> waves;
    if (s.pMv != 0) waves.push_back({-160, 22, s.pMv});
    waves.push_back({-0.30 * w, w / 14, s.qMv});
    waves.push_back({0, w / 8, s.rMv});
    waves.push_back({0.30 * w, w / 12, s.sMv});
    waves.push_back({s.tDelayMs, 45, s.tMv});
    return waves;
}

}  // namespace

BeatShape NormalBeat() {
    return BeatShape{};
}

BeatShape WideEctopicBeat() {
    BeatShape s;
    s.pMv = 0;
    s.qMv = -0.1;
    s.rMv = 1.5;
    s.sMv = -0.6;
    s.tMv = -0.45;
    s.qrsWidthMs = 170;
    s.tDelayMs = 300;
    return s;
}

std::vector<std::int16_t> GenerateSyntheticEcg(const SyntheticEcgOptions& options) {
    if (options.samplesPerSecond <= 0 || options.durationMs <= 0) return {};
    // The sample count rounds down: 10000 ms at 250 samples per second gives 2500 samples.
    const auto count = static_cast<std::size_t>(static_cast<long long>(options.durationMs) *
                                                options.samplesPerSecond / 1000);
    std::vector<double> mv(count, 0.0);
    const double msPerSample = 1000.0 / options.samplesPerSecond;

    // Place the beats; each wave reaches four standard deviations.
    std::vector<SyntheticBeat> beats = options.beats;
    if (beats.empty()) beats = RegularBeats(60);
    double rMs = options.firstBeatMs;
    // Beats continue until 500 ms past the end, so the earlier waves of a beat whose R peak lies
    // just after the strip, such as its P wave, still reach in.
    for (std::size_t b = 0; rMs < options.durationMs + 500.0; ++b) {
        const SyntheticBeat& beat = beats[b % beats.size()];
        // A beat's rrMs is the interval before its R peak, and the 1 ms floor keeps the loop
        // advancing.
        if (b > 0) rMs += std::max(beat.rrMs, 1);
        for (const Wave& wave : WavesOf(beat.shape)) {
            const double centre = rMs + wave.centreMs;
            const double reach = 4 * wave.sigmaMs;
            // Only samples within four sigma of the centre are touched, clipped to the strip at
            // both ends.
            const auto first =
                static_cast<long long>(std::max(0.0, std::ceil((centre - reach) / msPerSample)));
            const auto last = static_cast<long long>(std::floor((centre + reach) / msPerSample));
            for (long long i = first; i <= last && i < static_cast<long long>(count); ++i) {
                const double d = (static_cast<double>(i) * msPerSample - centre) / wave.sigmaMs;
                mv[static_cast<std::size_t>(i)] += wave.mv * std::exp(-0.5 * d * d);
            }
        }
    }

    Random random(options.seed);
    // The wander phase is drawn first, then one normal value per sample only when noise is on.
    const double phase = 2.0 * std::numbers::pi * random.Uniform();
    std::vector<std::int16_t> out(count);
    for (std::size_t i = 0; i < count; ++i) {
        double v = mv[i];
        if (options.wanderMv != 0) {
            const double t = static_cast<double>(i) / options.samplesPerSecond;
            v += options.wanderMv * std::sin(2.0 * std::numbers::pi * options.wanderHz * t + phase);
        }
        if (options.noiseMv != 0) v += options.noiseMv * random.Normal();
        // Here values out of range clip to the int16 limits rather than wrapping.
        const double units = std::clamp(std::round(v * options.unitsPerMv), -32768.0, 32767.0);
        out[i] = static_cast<std::int16_t>(units);
    }
    return out;
}

std::vector<SyntheticBeat> RegularBeats(int perMinute, int count, const BeatShape& shape) {
    // Integer division: 72 per minute gives 833 ms, and a rate below 1 is treated as 1.
    const int rr = 60000 / std::max(perMinute, 1);
    return std::vector<SyntheticBeat>(static_cast<std::size_t>(std::max(count, 1)),
                                      SyntheticBeat{rr, shape});
}

std::vector<SyntheticBeat> RandomIntervalBeats(int minMs, int maxMs, int count,
                                               std::uint64_t seed) {
    Random random(seed);
    std::vector<SyntheticBeat> beats;
    for (int i = 0; i < std::max(count, 1); ++i) {
        // Intervals span minMs to maxMs inclusive: 400 to 1000 gives 601 possible values.
        const int rr = minMs + static_cast<int>(random.Uniform() * (maxMs - minMs + 1));
        beats.push_back({rr, NormalBeat()});
    }
    return beats;
}

std::vector<SyntheticBeat> EctopicBeats(int perMinute, int every, double prematurity) {
    const int rr = 60000 / std::max(perMinute, 1);
    // The early beat's interval is cut to the given fraction. The normal beat after it takes 2 *
    // rr - early, so the pair spans exactly two normal intervals: at 72 per minute and 0.6, 499
    // plus 1167 makes 1666.
    const int early = static_cast<int>(rr * prematurity);
    // There are at least two beats, since the last two slots are replaced.
    std::vector<SyntheticBeat> beats(static_cast<std::size_t>(std::max(every, 2)),
                                     SyntheticBeat{rr, NormalBeat()});
    beats[beats.size() - 2] = {early, WideEctopicBeat()};
    beats.back() = {2 * rr - early, NormalBeat()};
    return beats;
}

SyntheticEcgOptions SyntheticStrip(SyntheticRhythm rhythm, int samplesPerSecond, std::uint64_t seed,
                                   int durationMs, double unitsPerMv) {
    SyntheticEcgOptions options;
    options.samplesPerSecond = samplesPerSecond;
    options.durationMs = durationMs;
    options.unitsPerMv = unitsPerMv;
    options.seed = seed;
    options.noiseMv = 0.01;
    options.wanderMv = 0.05;
    options.wanderHz = 0.25;
    switch (rhythm) {
        case SyntheticRhythm::Normal:
            options.beats = RegularBeats(72);
            break;
        case SyntheticRhythm::Slow:
            options.beats = RegularBeats(45);
            break;
        case SyntheticRhythm::Fast:
            options.beats = RegularBeats(120);
            break;
        case SyntheticRhythm::Irregular:
            // The seed is mixed with a constant so the interval stream differs from the noise
            // stream seeded with the same value.
            options.beats = RandomIntervalBeats(400, 1000, 200, seed ^ 0x5EEDull);
            break;
        case SyntheticRhythm::Ectopic:
            options.beats = EctopicBeats(72, 5);
            break;
    }
    return options;
}

}  // namespace halvaro::analysis
