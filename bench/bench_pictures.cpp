// What drawing the desktop program's pictures costs: every picture rendered
// from its SVG at 1x and 2x (the first paint of each window), a cached
// picture, and a whole repaint of the main window (the status poll asks for
// one every 100 ms).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPixmapCache>

#include "app/application.h"
#include "app/device_link.h"
#include "app/main_window.h"
#include "app/pictures.h"

namespace {

using namespace halvaro::app;

void BM_RenderEveryPictureUncached(benchmark::State& state) {
    const qreal ratio = static_cast<qreal>(state.range(0));
    for (auto _ : state) {
        QPixmapCache::clear();
        for (int i = 0; i < kPictureCount; ++i)
            benchmark::DoNotOptimize(LoadPicture(static_cast<Picture>(i), {}, ratio));
    }
    state.counters["pictures"] = kPictureCount;
    state.counters["per_picture"] = benchmark::Counter(
        static_cast<double>(kPictureCount) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RenderEveryPictureUncached)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_LoadCachedPicture(benchmark::State& state) {
    (void)LoadPicture(Picture::download, QSize(40, 40), 2.0);
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadPicture(Picture::download, QSize(40, 40), 2.0));
}
BENCHMARK(BM_LoadCachedPicture);

void BM_RepaintMainWindow(benchmark::State& state) {
    StartupOptions options;
    options.documentsFolder = "/nonexistent";
    TECGMain window(options, MakeDeviceLink(std::nullopt));
    (void)window.grab();  // first paint fills the picture cache
    for (auto _ : state) benchmark::DoNotOptimize(window.grab());
}
BENCHMARK(BM_RepaintMainWindow)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    HalvaroApplication app(argc, argv);
    ApplyStyleBook(app);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
