// Showing a 30-second recording: the display filter chains, the strip
// drawing (filter, resample, grid, labels, pulse and trace on the panel's
// bitmaps), and the whole selection of a record (open, analyse, filter,
// draw). Runs on Qt's offscreen platform.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include "ecgview/strip_layout.h"
#include "ecgview/strip_painter.h"
#include "records/recording_loader.h"
#include "support/record_fixtures.h"

namespace {

using namespace halvaro;
using records::DisplayChain;

const records::RecordContent& ThirtySeconds() {
    static const records::RecordContent content = testing::EcgRecord(30, 256);
    return content;
}

DisplayChain ChainOf(const benchmark::State& state) {
    return state.range(0) == 0 ? DisplayChain::Ecg01ZeroPhase : DisplayChain::Standard;
}

void Label(benchmark::State& state) {
    state.SetLabel(state.range(0) == 0 ? "zero-phase" : "causal");
    state.counters["samples/s"] =
        benchmark::Counter(static_cast<double>(ThirtySeconds().samples.size() * state.iterations()),
                           benchmark::Counter::kIsRate);
}

void BM_FilterChain30s(benchmark::State& state) {
    const auto& samples = ThirtySeconds().samples;
    for (auto _ : state)
        benchmark::DoNotOptimize(ecgview::FilterForDisplay(samples, 256, ChainOf(state)));
    Label(state);
}
BENCHMARK(BM_FilterChain30s)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// What every redraw after a zoom or colour change costs.
void BM_DrawRecording30s(benchmark::State& state) {
    const auto& samples = ThirtySeconds().samples;
    const ecgview::StripPainter painter;
    const ecgview::StripViewSettings settings("1");
    ecgview::StripImages images;
    for (auto _ : state) {
        const auto filtered = ecgview::FilterForDisplay(samples, 256, ChainOf(state));
        painter.DrawRecording(images, {filtered, 256, 109}, settings, "Unit : sec");
        benchmark::DoNotOptimize(images.chart.constBits());
    }
    Label(state);
}
BENCHMARK(BM_DrawRecording30s)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_OpenRecording30s(benchmark::State& state) {
    testing::TempDir dir;
    const auto path = testing::WriteRecord(dir / "101530.edf", ThirtySeconds());
    (void)records::OpenRecording(path);  // the first opening stores the trailer
    for (auto _ : state) benchmark::DoNotOptimize(records::OpenRecording(path));
}
BENCHMARK(BM_OpenRecording30s)->Unit(benchmark::kMicrosecond);

// Selecting a record in the tree: open it (analysis included), filter a
// copy and draw the strip.
void BM_SelectRecord30s(benchmark::State& state) {
    testing::TempDir dir;
    const auto path = testing::WriteRecord(dir / "101530.edf", ThirtySeconds());
    (void)records::OpenRecording(path);
    const ecgview::StripPainter painter;
    const ecgview::StripViewSettings settings("1");
    ecgview::StripImages images;
    for (auto _ : state) {
        auto loaded = records::OpenRecording(path);
        const auto recording = ecgview::StripRecordingOf(*loaded);
        const auto filtered = ecgview::FilterForDisplay(
            recording.samples, recording.samplesPerSecond, recording.chain);
        painter.DrawRecording(images, {filtered, recording.samplesPerSecond, recording.gain},
                              settings, "Unit : sec");
        benchmark::DoNotOptimize(images.chart.constBits());
    }
}
BENCHMARK(BM_SelectRecord30s)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
