// The rhythm analysis of one recording: beat detection and measurement over
// the raw samples, then the rhythm classification.
#pragma once

#include <cstdint>
#include <span>

#include "analysis/analysis_result.h"

namespace halvaro::analysis {

struct AnalysisInput {
    std::span<const std::int16_t> samples;  // the ECG channel, unfiltered
    int samplesPerSecond = 0;               // 128 or 256; anything else is unanalysable
    std::int16_t digitalMinimum = -32768;   // the channel's limits, for saturation
    std::int16_t digitalMaximum = 32767;
    int pauseThresholdSeconds = 2;
};

AnalysisResult AnalyseRecording(const AnalysisInput& input);

}  // namespace halvaro::analysis
