// The windowed scan of a 24-hour two-channel EDF at 256 per second, in the
// process and as `halvaro-cli scan` end to end (with its peak memory); the
// scan of one hour at 256, 360 and 500 per second (the CPU time of the
// other rates against 256); the peak memory of `scan --json --beats` and
// `info` on seven days at 256 per second and on a 124 MB EDF; `detect` end
// to end against reading its text and detecting in the process; and the
// process CPU time of `halvaro-cli analyse` on one 30-s record.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "analysis/qrs_detector.h"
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

// One channel "MLII" in mV at `rate`, `seconds` long: five minutes of
// varied rhythm at that rate over and over. Written once per file name.
std::filesystem::path LeadRecording(const std::string& name, int rate, int seconds,
                                    int channels = 1) {
    static testing::TempDir dir;
    const auto path = dir / name;
    if (std::filesystem::exists(path)) return path;
    auto ecg = std::make_shared<std::vector<std::int16_t>>();
    for (const auto rhythm :
         {SyntheticRhythm::Normal, SyntheticRhythm::Ectopic, SyntheticRhythm::Irregular,
          SyntheticRhythm::Slow, SyntheticRhythm::Fast}) {
        const auto part = GenerateSyntheticEcg(SyntheticStrip(rhythm, rate, 9, 60000));
        ecg->insert(ecg->end(), part.begin(), part.end());
    }
    std::vector<testing::ForeignChannel> leads;
    for (int c = 0; c < channels; ++c) {
        testing::ForeignChannel lead{.label = c == 0 ? "MLII" : "V5",
                                     .dimension = "mV",
                                     .physicalMinimum = -32.768,
                                     .physicalMaximum = 32.767,
                                     .samplesPerRecord = rate};
        // 1 uV per digit; the synthetic samples are at 109 units per mV.
        lead.sample = [ecg, c](std::int64_t i) {
            return static_cast<std::int16_t>((*ecg)[static_cast<std::size_t>(i) % ecg->size()] *
                                             (9 - c));
        };
        leads.push_back(lead);
    }
    testing::WriteForeignEdf(path, leads, seconds);
    return path;
}

// CPU time per hour of recording, with one thread, so that the rates
// compare: 360 and 500 per second resample to 256 first.
void BM_ScanHourAtRate(benchmark::State& state) {
    const int rate = static_cast<int>(state.range(0));
    const auto file = LeadRecording("hour" + std::to_string(rate) + ".edf", rate, 3600);
    for (auto _ : state) {
        std::int64_t beats = 0;
        auto summary = ScanEdfRecording(
            {.file = file, .toSeconds = {}, .threads = 1},
            [&](const WindowOutcome& w) { beats += static_cast<std::int64_t>(w.beats.size()); });
        if (!summary) state.SkipWithError(summary.error().message.c_str());
        benchmark::DoNotOptimize(beats);
    }
    state.SetItemsProcessed(state.iterations() * 3600);
    state.SetLabel("items = seconds of recording, one thread");
}
BENCHMARK(BM_ScanHourAtRate)->Arg(256)->Arg(360)->Arg(500)->Unit(benchmark::kMillisecond);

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

// Peak memory of the commands on long files: seven days at 256 per second
// (one channel, 310 MB) and 24 hours of two channels at 360 per second
// (124 MB).
void BM_LongFileCommand(benchmark::State& state) {
    const bool week = state.range(0) == 0;
    const auto file = week ? LeadRecording("week.edf", 256, 7 * kDaySeconds)
                           : LeadRecording("holter360.edf", 360, kDaySeconds, 2);
    const char* const commands[] = {"scan --json --beats", "scan --csv --beats", "info"};
    const std::string command = commands[state.range(1)];
    std::vector<std::string> args = {HALVARO_CLI};
    for (std::size_t at = 0; at < command.size();) {
        const std::size_t blank = command.find(' ', at);
        args.push_back(command.substr(at, blank - at));
        at = blank == std::string::npos ? command.size() : blank + 1;
    }
    args.push_back(file.string());
    long peak = 0;
    double cpu = 0;
    for (auto _ : state) {
        const ChildRun run = RunChild(args);
        if (run.status != 0) state.SkipWithError("halvaro-cli failed");
        state.SetIterationTime(run.wallSeconds);
        peak = std::max(peak, run.peakKb);
        cpu += run.cpuSeconds;
    }
    state.counters["peak_MB"] = static_cast<double>(peak) / 1024;
    state.counters["cpu_s"] = cpu / static_cast<double>(state.iterations());
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
    state.SetLabel((week ? "7 days at 256/s: " : "124 MB, 2 x 360/s: ") + command);
}
BENCHMARK(BM_LongFileCommand)
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// 30 minutes at 128 per second as text, one sample a line.
const std::filesystem::path& DetectInput() {
    static testing::TempDir dir;
    static const std::filesystem::path file = [] {
        const auto samples =
            GenerateSyntheticEcg(SyntheticStrip(SyntheticRhythm::Irregular, 128, 5, 1800 * 1000));
        std::string text;
        for (const auto v : samples) text += std::to_string(v) + "\n";
        const auto path = dir / "samples.txt";
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        return path;
    }();
    return file;
}

void BM_DetectCommandCpu(benchmark::State& state) {
    const auto& file = DetectInput();
    double cpu = 0;
    for (auto _ : state) {
        const ChildRun run = RunChild({HALVARO_CLI, "detect", "--samples", file.string()});
        if (run.status != 0) state.SkipWithError("halvaro-cli detect failed");
        state.SetIterationTime(run.cpuSeconds);
        cpu += run.cpuSeconds;
    }
    state.counters["cpu_ms"] = 1000 * cpu / static_cast<double>(state.iterations());
    state.SetLabel("time = process CPU time of halvaro-cli detect, 30 min at 128/s");
}
BENCHMARK(BM_DetectCommandCpu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The same 30 minutes detected in the process, for the share of detect's
// time that is detecting.
void BM_DetectThirtyMinutesInProcess(benchmark::State& state) {
    const auto samples =
        GenerateSyntheticEcg(SyntheticStrip(SyntheticRhythm::Irregular, 128, 5, 1800 * 1000));
    std::vector<std::uint16_t> delays(samples.size());
    for (auto _ : state) {
        QrsDetector detector;
        detector.DetectBlock(samples, delays.data());
        benchmark::DoNotOptimize(delays.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(samples.size()));
}
BENCHMARK(BM_DetectThirtyMinutesInProcess)->Unit(benchmark::kMillisecond);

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
