#include "analysis/rhythm_analysis.h"

#include "analysis/rhythm_analyser.h"

namespace halvaro::analysis {

AnalysisResult AnalyseRecording(const AnalysisInput& input) {
    RhythmAnalyser analyser;
    analyser.SetRecording(input.digitalMinimum, input.digitalMaximum, input.pauseThresholdSeconds);
    // The analysis knows 128 and 256 samples per second; any other rate
    // leaves the recording unanalysed, with no beats.
    if (input.samplesPerSecond != 128 && input.samplesPerSecond != 256) {
        analyser.MarkUnanalysable(UnanalysableReason::Rate);
        return analyser.result();
    }
    // At 256 per second every second sample is taken, without filtering.
    const std::size_t step = input.samplesPerSecond == 256 ? 2 : 1;
    for (std::size_t i = 0; i < input.samples.size(); i += step)
        analyser.AnalyseSample(input.samples[i]);
    analyser.ClassifyRhythm();
    return analyser.result();
}

}  // namespace halvaro::analysis
