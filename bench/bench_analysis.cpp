// The rhythm analysis of one 30-second recording at 256 samples per second
// (7680 samples, of which the analysis takes every second), for the strips
// the emulator stores; and the QRS detector alone at 128 per second.
#include <benchmark/benchmark.h>

#include "analysis/qrs_detector.h"
#include "analysis/rhythm_analysis.h"
#include "analysis/synthetic_ecg.h"

namespace {

using namespace halvaro::analysis;

void BM_AnalyseRecording(benchmark::State& state) {
    const auto rhythm = static_cast<SyntheticRhythm>(state.range(0));
    const auto samples = GenerateSyntheticEcg(SyntheticStrip(rhythm, 256, 1));
    AnalysisInput input;
    input.samples = samples;
    input.samplesPerSecond = 256;
    for (auto _ : state) benchmark::DoNotOptimize(AnalyseRecording(input));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(samples.size()));
    state.SetLabel("items = recording samples at 256/s");
}
BENCHMARK(BM_AnalyseRecording)
    ->Arg(static_cast<int>(SyntheticRhythm::Normal))
    ->Arg(static_cast<int>(SyntheticRhythm::Fast))
    ->Arg(static_cast<int>(SyntheticRhythm::Irregular))
    ->Arg(static_cast<int>(SyntheticRhythm::Ectopic))
    ->Unit(benchmark::kMicrosecond);

void BM_DetectQrs(benchmark::State& state) {
    const auto samples = GenerateSyntheticEcg(SyntheticStrip(SyntheticRhythm::Normal, 128, 1));
    for (auto _ : state) {
        QrsDetector detector;
        unsigned beats = 0;
        for (const auto v : samples) beats += detector.DetectQrs(v) != 0;
        benchmark::DoNotOptimize(beats);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(samples.size()));
}
BENCHMARK(BM_DetectQrs)->Unit(benchmark::kMicrosecond);

// A block at a time, as the scan and `detect` drive it: the same delays.
void BM_DetectQrsBlock(benchmark::State& state) {
    const auto samples = GenerateSyntheticEcg(SyntheticStrip(SyntheticRhythm::Normal, 128, 1));
    std::vector<std::uint16_t> delays(samples.size());
    for (auto _ : state) {
        QrsDetector detector;
        detector.DetectBlock(samples, delays.data());
        benchmark::DoNotOptimize(delays.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(samples.size()));
}
BENCHMARK(BM_DetectQrsBlock)->Unit(benchmark::kMicrosecond);

}  // namespace
