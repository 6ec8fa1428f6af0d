// Running the analysis on synthetic strips, for the tests.
#pragma once

#include <vector>

#include "analysis/rhythm_analysis.h"
#include "analysis/synthetic_ecg.h"

namespace halvaro::analysis::testing {

inline AnalysisResult Analyse(const std::vector<std::int16_t>& samples, int rate = 128,
                              int pauseThresholdSeconds = 2) {
    AnalysisInput input;
    input.samples = samples;
    input.samplesPerSecond = rate;
    input.pauseThresholdSeconds = pauseThresholdSeconds;
    return AnalyseRecording(input);
}

inline AnalysisResult Analyse(const SyntheticEcgSpec& spec, int pauseThresholdSeconds = 2) {
    return Analyse(GenerateSyntheticEcg(spec), spec.samplesPerSecond, pauseThresholdSeconds);
}

// A clean strip of `beats` at 128 per second.
inline SyntheticEcgSpec Strip(std::vector<SyntheticBeat> beats, int durationMs = 30000) {
    SyntheticEcgSpec spec;
    spec.samplesPerSecond = 128;
    spec.durationMs = durationMs;
    spec.beats = std::move(beats);
    return spec;
}

// `count` beats at `perMinute`, then the given beats, then beats at
// `perMinute` to the end.
inline std::vector<SyntheticBeat> Around(int perMinute, int count,
                                         const std::vector<SyntheticBeat>& middle) {
    std::vector<SyntheticBeat> beats = RegularBeats(perMinute, count);
    beats.insert(beats.end(), middle.begin(), middle.end());
    const auto tail = RegularBeats(perMinute, 100);
    beats.insert(beats.end(), tail.begin(), tail.end());
    return beats;
}

}  // namespace halvaro::analysis::testing
