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

inline AnalysisResult Analyse(const SyntheticEcgOptions& options, int pauseThresholdSeconds = 2) {
    return Analyse(GenerateSyntheticEcg(options), options.samplesPerSecond, pauseThresholdSeconds);
}

// A clean strip of `beats` at 128 per second.
inline SyntheticEcgOptions Strip(std::vector<SyntheticBeat> beats, int durationMs = 30000) {
    SyntheticEcgOptions options;
    options.samplesPerSecond = 128;
    options.durationMs = durationMs;
    options.beats = std::move(beats);
    return options;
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
