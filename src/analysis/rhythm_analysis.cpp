#include "analysis/rhythm_analysis.h"

namespace halvaro::analysis {

// Placeholder until the beat detector and classifier are in place: the
// recording is reported as not analysed.
AnalysisResult AnalyseRecording(const AnalysisInput&) {
    AnalysisResult result;
    result.unanalysable = true;
    return result;
}

}  // namespace halvaro::analysis
