// What the year view of the BP trend costs on a store of three years with
// six readings a day: the first drawing (every day folder read) and a
// redraw after a period box changes (the day cache warm: each folder is
// listed and compared, no record is opened). Both compute the figures and
// paint the chart into a bitmap of the panel's size.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "app/application.h"
#include "bp/statistics.h"
#include "bp/trend.h"
#include "bp/who_distribution.h"
#include "bpview/trend_painter.h"
#include "support/bp_fixtures.h"
#include "support/temp_dir.h"

namespace {

using namespace halvaro;
using namespace std::chrono;

constexpr bp::Date kYear = 2016y / January / 1d;

// Three years of readings, written once for the whole run.
const std::filesystem::path& Store() {
    static testing::TempDir dir;
    static const bool written = [] {
        testing::ImportRealisticBpLog(dir.path(), 2015y / January / 1d, 3 * 365 + 1, 6);
        return true;
    }();
    (void)written;
    static const std::filesystem::path bpFolder = dir.path() / "BPM";
    return bpFolder;
}

void DrawYear(bp::BpDayCache& cache, const bp::PeriodFilter& periods, QImage& image) {
    static const bpview::TrendTexts texts{};
    const bp::TrendResult trend = bp::ComputeTrend(cache, bp::RangeMode::Year, kYear);
    const bp::TrendLayout layout = bp::LayoutTrend(trend, periods, image.width(), image.height());
    QPainter p(&image);
    bpview::TrendPainter(trend, layout, texts).Paint(p);
}

void BM_YearTrendFirstDrawing(benchmark::State& state) {
    QImage image(761, 437, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        bp::BpDayCache cache(Store());
        DrawYear(cache, bp::kAllPeriods, image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_YearTrendFirstDrawing)->Unit(benchmark::kMillisecond);

void BM_YearTrendRedrawAfterPeriodBox(benchmark::State& state) {
    QImage image(761, 437, QImage::Format_ARGB32_Premultiplied);
    bp::BpDayCache cache(Store());
    DrawYear(cache, bp::kAllPeriods, image);
    const auto readsBefore = cache.folderReads();
    bp::PeriodFilter periods = bp::kAllPeriods;
    for (auto _ : state) {
        periods[records::kNight] = !periods[records::kNight];
        DrawYear(cache, periods, image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["folders_read"] = static_cast<double>(cache.folderReads() - readsBefore);
}
BENCHMARK(BM_YearTrendRedrawAfterPeriodBox)->Unit(benchmark::kMillisecond);

// The statistics and WHO figures of a year, cache warm.
void BM_YearStatisticsAndWhoWarm(benchmark::State& state) {
    bp::BpDayCache cache(Store());
    (void)bp::LoadDailyPeriodAverages(cache, kYear, 365);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            bp::ComputeStatistics(bp::LoadDailyPeriodAverages(cache, kYear, 365)));
        benchmark::DoNotOptimize(bp::ComputeWhoDistribution(
            bp::CountWhoClassesByPeriod(cache, kYear, 365), bp::kAllPeriods));
    }
}
BENCHMARK(BM_YearStatisticsAndWhoWarm)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    app::HalvaroApplication application(argc, argv);
    (void)Store();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
