#include "device/emulator/emulator_ecg.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace halvaro::device::emulator {

namespace {

// A small, portable generator: the same strips on every machine.
class Random {
public:
    explicit Random(std::uint32_t seed) : state_(seed * 2654435761u + 1) {}
    double Uniform() {  // [0, 1)
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<double>(state_ >> 8) / 16777216.0;
    }
    double Normal() {  // Box-Muller
        const double u1 = std::max(Uniform(), 1e-12), u2 = Uniform();
        return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
    }

private:
    std::uint32_t state_;
};

struct Wave {
    double offset;  // seconds from the R peak
    double width;   // standard deviation, seconds
    double height;  // millivolts
};

struct Beat {
    double at;  // R peak, seconds
    bool ectopic;
    double rr;  // interval to the previous beat
};

double MeanRr(Rhythm r) {
    switch (r) {
        case Rhythm::Slow:
            return 60.0 / 45;
        case Rhythm::Fast:
            return 60.0 / 130;
        default:
            return 60.0 / 72;
    }
}

std::vector<Beat> PlaceBeats(const EcgStripSpec& spec, Random& random) {
    std::vector<Beat> beats;
    const double base = MeanRr(spec.rhythm);
    double t = 0.35 + 0.3 * random.Uniform();
    int sinceEctopic = 0;
    double rr = base;
    while (t < spec.seconds + 1.0) {
        Beat b{t, false, rr};
        beats.push_back(b);
        double next;
        if (spec.rhythm == Rhythm::Irregular) {
            next = 0.42 + 0.7 * random.Uniform();
        } else if (spec.rhythm == Rhythm::Ectopic &&
                   ++sinceEctopic >= 4 + static_cast<int>(3 * random.Uniform())) {
            // A premature beat, then the compensatory pause.
            sinceEctopic = 0;
            const double coupling = 0.6 * base;
            beats.push_back({t + coupling, true, coupling});
            t += coupling;
            next = 2 * base - coupling;
        } else {
            next = base *
                   (1.0 + 0.03 * std::sin(t * 2 * std::numbers::pi / 4.5) + 0.01 * random.Normal());
        }
        rr = next;
        t += next;
    }
    return beats;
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
    Random random(spec.seed);
    const std::vector<Beat> beats = PlaceBeats(spec, random);
    const int n = std::max(0, spec.seconds * spec.samplesPerSecond);
    std::vector<double> mv(static_cast<std::size_t>(n), 0.0);
    const double rate = spec.samplesPerSecond;

    for (const Beat& b : beats) {
        // The T wave comes later on slower beats (QT grows with the interval).
        const double qt = 0.4 * std::sqrt(std::clamp(b.rr, 0.3, 2.0));
        std::vector<Wave> waves;
        if (b.ectopic) {
            waves = {{0.0, 0.035, 1.5}, {0.07, 0.03, -0.5}, {qt * 0.75, 0.07, -0.45}};
        } else {
            if (spec.rhythm != Rhythm::Irregular) waves.push_back({-0.17, 0.022, 0.14});
            waves.insert(waves.end(), {{-0.03, 0.009, -0.12},
                                       {0.0, 0.011, 1.25},
                                       {0.028, 0.01, -0.28},
                                       {qt * 0.68, 0.045, 0.32}});
        }
        for (const Wave& w : waves) {
            const double centre = b.at + w.offset;
            const int from = std::max(0, static_cast<int>((centre - 5 * w.width) * rate));
            const int to = std::min(n, static_cast<int>((centre + 5 * w.width) * rate) + 1);
            for (int i = from; i < to; ++i) {
                const double d = (i / rate - centre) / w.width;
                mv[static_cast<std::size_t>(i)] += w.height * std::exp(-0.5 * d * d);
            }
        }
    }

    const double wanderPhase = 2 * std::numbers::pi * random.Uniform();
    EcgStrip strip;
    strip.samples.resize(mv.size());
    for (std::size_t i = 0; i < mv.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        double v = mv[i] + 0.06 * std::sin(2 * std::numbers::pi * 0.28 * t + wanderPhase) +
                   0.012 * random.Normal();
        if (spec.rhythm == Rhythm::Irregular)
            v += 0.04 * std::sin(2 * std::numbers::pi * 6.3 * t);  // fibrillatory waves
        const double units =
            std::clamp(v * spec.unitsPerMillivolt, -double(spec.limit), double(spec.limit));
        strip.samples[i] = static_cast<std::int16_t>(std::lround(units));
    }

    int counted = 0;
    for (const Beat& b : beats)
        if (b.at < spec.seconds) ++counted;
    strip.meanHeartRate = spec.seconds > 0 ? counted * 60 / spec.seconds : 0;
    return strip;
}

}  // namespace halvaro::device::emulator
