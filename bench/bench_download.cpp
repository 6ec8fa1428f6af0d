// The direct-route download as the worker runs it: 50 ECG records of 30 s
// at 256 samples a second from the emulated monitor over the modelled line
// (921600 baud after the speed switch, 63-byte HID reports one a
// millisecond: at most 63000 payload bytes a second), written into a
// temporary record store.
//
// The line runs on virtual time, so the figures of the line do not depend
// on this machine: the model charges every request its reports (one
// millisecond per 63 bytes) plus its UART time into the monitor, and every
// reply its UART time (10 bits a byte) and the 1 ms report pacing before
// the host can read it; the monitor's own latencies and the download's
// pauses (sync burst, speed switch) pass on the same clock. The benchmark's
// wall time is what the program itself costs (framing, checksums, files).
//
//   payloadShare       record bytes (header, samples, tail, checksum frame)
//                      per line second, as a share of the line limit, over
//                      the whole download including its set-up
//   recordPhaseShare   the same from the first record request on
//   lineMsPerRecord    line time per record
//   cpuMsPerRecord     wall time of the program per record
#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>

#include "device/device_link.h"
#include "device/download.h"
#include "device/emulated_bridge.h"
#include "device/emulator/emulator_ecg.h"
#include "device/emulator/line_model.h"
#include "device/shared_bridge.h"
#include "records/record_file.h"
#include "support/temp_dir.h"

namespace {

using namespace halvaro;
using namespace halvaro::device;

constexpr int kRecords = 50;
const double kLineLimit = emulator::LineLimitBytesPerSecond(BaudOfSpeedCode(kDownloadSpeedCode));

std::vector<emulator::StoredRecord> FiftyRecords() {
    std::vector<emulator::StoredRecord> list;
    for (int i = 0; i < kRecords; ++i) {
        const auto strip = emulator::GenerateEcgStrip(
            {emulator::Rhythm::Normal, 30, 256, 109, 3500, static_cast<std::uint32_t>(i + 1)});
        records::EcgHeaderSpec spec;
        spec.model = "ECG-02";
        spec.at = {2024, 1 + i / 28, 1 + i % 28, 8, i % 60, 0};
        spec.samplesPerSecond = 256;
        spec.sampleCount = strip.samples.size();
        emulator::StoredRecord r;
        r.header = records::MakeEcgMeasurementHeader(spec);
        r.samples = strip.samples;
        list.push_back(r);
    }
    emulator::NumberRecords(list);
    return list;
}

// Virtual time that marks when the first record was asked for: the worker
// publishes the record number right after the request, before it waits
// for the header.
class MarkingClock final : public Clock {
public:
    TimePoint Now() override { return inner_.Now(); }
    bool SleepFor(Duration d, std::stop_token stop) override {
        if (!firstRecord_ && state_ != nullptr && state_->CurrentRecordNumber.load() > 0)
            firstRecord_ = inner_.Now();
        return inner_.SleepFor(d, stop);
    }
    void Watch(const DeviceLinkState* state) { state_ = state; }
    std::optional<TimePoint> firstRecord() const { return firstRecord_; }

private:
    FakeClock inner_;
    const DeviceLinkState* state_ = nullptr;
    std::optional<TimePoint> firstRecord_;
};

struct Run {
    std::shared_ptr<MarkingClock> clock = std::make_shared<MarkingClock>();
    SharedBridge bridge;
    DeviceLinkState state;
    DeviceLink link{bridge, state};
    testing::TempDir dir;

    explicit Run(const std::vector<emulator::StoredRecord>& records)
        : bridge(
              [&] {
                  emulator::EmulatorOptions o;
                  o.model = "ECG-02";
                  o.records = records;
                  return std::make_unique<EmulatedBridge>(o, clock);
              }(),
              clock) {
        bridge.WithLock([](Bridge& b) {
            std::uint32_t n = 0;
            b.CountBridges(n);
            b.Open(0);
        });
        link.Probe();
        link.ReadInformation();
        DownloadTarget target;
        target.dataFolder = dir / "DATA";
        target.userFolderName = "Ann Lee";
        state.SetTarget(target);
        state.CurrentRecordNumber.store(0);
        clock->Watch(&state);
    }
};

void BM_DirectDownload50EcgRecords(benchmark::State& st) {
    const auto records = FiftyRecords();
    double recordBytes = 0;
    for (const auto& r : records) recordBytes += 256 + r.samples.size() * 2 + 2816 + 64;
    double lineSeconds = 0, recordPhaseSeconds = 0, cpuSeconds = 0;
    for (auto _ : st) {
        st.PauseTiming();
        Run run(records);
        if (!run.state.TryPost(kCommandDownload)) {
            st.SkipWithError("the mailbox was busy");
            return;
        }
        const TimePoint start = run.clock->Now();
        WorkerContext context{run.link, run.state, {}, 0};
        st.ResumeTiming();
        const auto wall = std::chrono::steady_clock::now();
        RunDirectDownload(context);
        cpuSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
        st.PauseTiming();
        const TimePoint end = run.clock->Now();
        if (run.state.CommandResult() != kResultDone ||
            run.state.LastDownloadReport().recordsSaved != kRecords) {
            st.SkipWithError("the download did not save every record");
            return;
        }
        lineSeconds += std::chrono::duration<double>(end - start).count();
        recordPhaseSeconds +=
            std::chrono::duration<double>(end - run.clock->firstRecord().value_or(start)).count();
        st.ResumeTiming();
    }
    const double n = static_cast<double>(st.iterations());
    st.counters["payloadShare"] = recordBytes * n / lineSeconds / kLineLimit;
    st.counters["recordPhaseShare"] = recordBytes * n / recordPhaseSeconds / kLineLimit;
    st.counters["lineMsPerRecord"] = lineSeconds / n / kRecords * 1000;
    st.counters["cpuMsPerRecord"] = cpuSeconds / n / kRecords * 1000;
    st.counters["lineSecondsPerDownload"] = lineSeconds / n;
}
BENCHMARK(BM_DirectDownload50EcgRecords)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
