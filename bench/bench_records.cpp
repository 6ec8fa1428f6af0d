// The record store's hot paths: a year of BP measurements read for a chart,
// and opening a 30-second recording.
#include <benchmark/benchmark.h>

#include <fmt/format.h>
#include <chrono>

#include "records/bp_store.h"
#include "records/recording_loader.h"
#include "support/record_fixtures.h"

namespace {

using namespace halvaro;
using namespace std::chrono;

constexpr records::Date kFirstDay = 2017y / January / 1d;

// 365 days with 6 measurements a day: 2,190 record files.
struct YearOfMeasurements {
    testing::TempDir dir;
    YearOfMeasurements() {
        sys_days day = sys_days(kFirstDay);
        static constexpr const char* kTimes[] = {"063000", "081500", "120000",
                                                 "183000", "213000", "234500"};
        for (int d = 0; d < 365; ++d, day += days{1})
            for (int m = 0; m < 6; ++m)
                testing::WriteBpRecord(records::DayFolder(dir.path(), records::Date(day)),
                                       kTimes[m], 110 + (d + m) % 50, 70 + m * 3, 55 + d % 30,
                                       1 + m);
    }
};

void BM_LoadDailyPeriodAveragesYear(benchmark::State& state) {
    static YearOfMeasurements year;
    records::LoadDailyPeriodAverages(year.dir.path(), kFirstDay, 365);  // warm the file cache
    for (auto _ : state)
        benchmark::DoNotOptimize(records::LoadDailyPeriodAverages(year.dir.path(), kFirstDay, 365));
    state.counters["files"] = benchmark::Counter(2190.0 * static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LoadDailyPeriodAveragesYear)->Unit(benchmark::kMillisecond);

void BM_CountWhoClassesYear(benchmark::State& state) {
    static YearOfMeasurements year;
    for (auto _ : state)
        benchmark::DoNotOptimize(records::CountWhoClassesByPeriod(year.dir.path(), kFirstDay, 365));
}
BENCHMARK(BM_CountWhoClassesYear)->Unit(benchmark::kMillisecond);

// Opening a 30-second, 256-per-second record without analysis. After the
// first opening the trailer is unchanged, so this measures reading, parsing
// and the comparison that spares the rewrite.
void BM_OpenRecordingWithoutAnalysis(benchmark::State& state) {
    testing::TempDir dir;
    const auto path = testing::WriteRecord(dir / "101530.edf", testing::EcgRecord(30, 256));
    const records::LoaderOptions options{.analyse = false, .write = true};
    (void)records::OpenRecording(path, options);
    for (auto _ : state) benchmark::DoNotOptimize(records::OpenRecording(path, options));
}
BENCHMARK(BM_OpenRecordingWithoutAnalysis)->Unit(benchmark::kMicrosecond);

// The first opening of a downloaded record, which stores the trailer back
// through a temporary file, a flush and a rename.
void BM_OpenRecordingFirstTime(benchmark::State& state) {
    testing::TempDir dir;
    const auto content = records::BuildRecordFile(testing::EcgRecord(30, 256));
    const auto path = dir / "101530.edf";
    const records::LoaderOptions options{.analyse = false, .write = true};
    for (auto _ : state) {
        state.PauseTiming();
        testing::WriteBytes(path, content);
        state.ResumeTiming();
        benchmark::DoNotOptimize(records::OpenRecording(path, options));
    }
}
BENCHMARK(BM_OpenRecordingFirstTime)->Unit(benchmark::kMicrosecond);

}  // namespace
