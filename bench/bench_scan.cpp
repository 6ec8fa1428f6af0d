// The windowed scan of a 24-hour two-channel EDF at 256 per second, in the
// process and as `halvaro-cli scan` end to end (with its peak memory), and
// the process CPU time of `halvaro-cli analyse` on one 30-s record.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <string>
#include <vector>

#include "analysis/recording_scan.h"
#include "analysis/synthetic_ecg.h"
#include "support/foreign_edf.h"
#include "support/record_fixtures.h"
#include "support/temp_dir.h"

namespace {

using namespace halvaro;
using namespace halvaro::analysis;

constexpr int kDaySeconds = 24 * 3600;

// Written once per run: 88 MB, a respiration channel first and the ECG
// second, the ECG five minutes of varied rhythm over and over.
const std::filesystem::path& DayRecording() {
    static testing::TempDir dir;
    static const std::filesystem::path file = [] {
        std::vector<std::int16_t> ecg;
        for (const auto rhythm :
             {SyntheticRhythm::Normal, SyntheticRhythm::Ectopic, SyntheticRhythm::Irregular,
              SyntheticRhythm::Slow, SyntheticRhythm::Fast}) {
            const auto part = GenerateSyntheticEcg(SyntheticStrip(rhythm, 256, 9, 60000));
            ecg.insert(ecg.end(), part.begin(), part.end());
        }
        testing::ForeignChannel resp{.label = "Resp"};
        resp.sample = [](std::int64_t i) { return static_cast<std::int16_t>(i % 2000 - 1000); };
        // 1 uV per digit; the synthetic samples are at 109 units per mV.
        testing::ForeignChannel lead{
            .label = "ECG", .physicalMinimum = -32768, .physicalMaximum = 32767};
        lead.sample = [ecg](std::int64_t i) {
            return static_cast<std::int16_t>(ecg[static_cast<std::size_t>(i) % ecg.size()] * 9);
        };
        const auto path = dir / "day.edf";
        testing::WriteForeignEdf(path, {resp, lead}, kDaySeconds);
        return path;
    }();
    return file;
}

void BM_ScanDayInProcess(benchmark::State& state) {
    const auto& file = DayRecording();
    for (auto _ : state) {
        std::int64_t windows = 0;
        auto summary = ScanEdfRecording({.file = file,
                                         .channel = "ECG",
                                         .toSeconds = {},
                                         .threads = static_cast<int>(state.range(0))},
                                        [&](const WindowOutcome&) { ++windows; });
        if (!summary) state.SkipWithError(summary.error().message.c_str());
        benchmark::DoNotOptimize(windows);
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t{kDaySeconds} * 256);
    state.SetLabel("items = samples of the analysed channel");
}
BENCHMARK(BM_ScanDayInProcess)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

struct ChildRun {
    double wallSeconds = 0;
    double cpuSeconds = 0;
    long peakKb = 0;
    int status = -1;
};

ChildRun RunChild(const std::vector<std::string>& args) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    ChildRun run;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                     usage.ru_stime.tv_usec / 1e6;
    run.peakKb = usage.ru_maxrss;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

void BM_ScanDayCommand(benchmark::State& state) {
    const auto& file = DayRecording();
    long peak = 0;
    double cpu = 0;
    for (auto _ : state) {
        const ChildRun run = RunChild({HALVARO_CLI, "scan", file.string(), "--csv"});
        if (run.status != 0) state.SkipWithError("halvaro-cli scan failed");
        state.SetIterationTime(run.wallSeconds);
        peak = std::max(peak, run.peakKb);
        cpu += run.cpuSeconds;
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t{kDaySeconds} * 256);
    state.counters["peak_MB"] = static_cast<double>(peak) / 1024;
    state.counters["cpu_s"] = cpu / static_cast<double>(state.iterations());
    state.SetLabel("halvaro-cli scan --csv, items = samples of the analysed channel");
}
BENCHMARK(BM_ScanDayCommand)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AnalyseCommandCpu(benchmark::State& state) {
    static testing::TempDir dir;
    auto content = testing::EcgRecord();
    content.samples = GenerateSyntheticEcg(SyntheticStrip(SyntheticRhythm::Normal, 256, 1));
    const auto file = testing::WriteRecord(dir / "101530.edf", content);
    double cpu = 0;
    for (auto _ : state) {
        const ChildRun run = RunChild({HALVARO_CLI, "analyse", file.string()});
        if (run.status != 0) state.SkipWithError("halvaro-cli analyse failed");
        state.SetIterationTime(run.cpuSeconds);
        cpu += run.cpuSeconds;
    }
    state.counters["cpu_ms"] = 1000 * cpu / static_cast<double>(state.iterations());
    state.SetLabel("time = process CPU time of halvaro-cli analyse");
}
BENCHMARK(BM_AnalyseCommandCpu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace
