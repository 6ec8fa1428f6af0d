// The rhythm analysis on arbitrary sample streams at 128 and 256 samples a
// second, with the channel limits and pause threshold from the input, and
// its result written into a trailer's analysis block.
#include <cstdint>
#include <cstring>
#include <vector>

#include "analysis/rhythm_analysis.h"
#include "records/analysis_block.h"
#include "records/record_trailer.h"

using namespace halvaro;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5) return 0;
    analysis::AnalysisInput input;
    input.samplesPerSecond = (data[0] & 1) ? 256 : 128;
    input.pauseThresholdSeconds = data[0] >> 5;  // 0..7
    std::int16_t limits[2];
    std::memcpy(limits, data + 1, sizeof limits);
    input.digitalMinimum = std::min(limits[0], limits[1]);
    input.digitalMaximum = std::max(limits[0], limits[1]);
    std::vector<std::int16_t> samples((size - 5) / 2);
    if (!samples.empty()) std::memcpy(samples.data(), data + 5, samples.size() * 2);
    input.samples = samples;
    const analysis::AnalysisResult result = analysis::AnalyseRecording(input);
    records::RecordTrailer trailer;
    records::WriteAnalysisBlock(result, trailer.bytes);
    return 0;
}
