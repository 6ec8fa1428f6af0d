// The bridge and framing layers against the line they drive: a direct-route
// download reads its samples two bytes at a time at speed code 8 (921600
// baud, 63-byte reports every millisecond, so at most 63000 payload bytes a
// second). These benchmarks tell how much of that limit a stream of
// two-byte reads achieves, and how much faster than the line the layers
// themselves could go.
#include <benchmark/benchmark.h>

#include <chrono>
#include <deque>

#include "device/device_link.h"
#include "device/emulated_bridge.h"
#include "device/emulator/emulator_ecg.h"
#include "device/emulator/line_model.h"
#include "device/hid_uart_bridge.h"
#include "device/shared_bridge.h"
#include "records/record_file.h"

namespace {

using namespace halvaro;
using namespace halvaro::device;

const double kLineLimit = emulator::LineLimitBytesPerSecond(BaudOfSpeedCode(kDownloadSpeedCode));

// One 60-second strip at 256 per second: 30720 sample bytes.
emulator::EmulatorOptions LongRecordMonitor() {
    const auto strip =
        emulator::GenerateEcgStrip({emulator::Rhythm::Normal, 60, 256, 109, 3500, 3});
    records::EcgHeaderSpec spec;
    spec.model = "ECG-02";
    spec.at = {2024, 5, 1, 8, 0, 0};
    spec.samplesPerSecond = 256;
    spec.sampleCount = strip.samples.size();
    emulator::StoredRecord r;
    r.header = records::MakeEcgMeasurementHeader(spec);
    r.samples = strip.samples;
    std::vector<emulator::StoredRecord> list{r};
    emulator::NumberRecords(list);
    emulator::EmulatorOptions o;
    o.model = "ECG-02";
    o.records = list;
    return o;
}

struct SampleStream {
    std::shared_ptr<Clock> clock;
    SharedBridge bridge;
    DeviceLinkState state;
    DeviceLink link{bridge, state};
    std::size_t sampleBytes = 0;

    explicit SampleStream(std::shared_ptr<Clock> c)
        : clock(c), bridge(std::make_unique<EmulatedBridge>(LongRecordMonitor(), c), c) {
        bridge.WithLock([](Bridge& b) {
            std::uint32_t n = 0;
            b.CountBridges(n);
            b.Open(0);
        });
        link.Probe();
        link.SendRequest(4, kDeviceSpeed, 'R', {kDownloadSpeedCode});
        link.Pause(std::chrono::milliseconds(200));
        link.Configure(kDownloadSpeedCode);
    }

    // Asks for the record again and reads it as the download does; returns
    // the seconds the samples took, from the first to the last pair.
    double ReadRecord(bool first) {
        link.SendRequest(4, kDeviceTransfer, 'R', {first ? kTransferFirst : kTransferRepeat, 0});
        std::array<std::uint8_t, 256> header{};
        link.ReadReply(header, 1000);
        sampleBytes = ReadU32LE(header, records::header::kSampleDataLength);
        std::array<std::uint8_t, 2> pair{};
        const TimePoint start = clock->Now();
        std::size_t got = 0;
        for (std::size_t at = 0; at < sampleBytes; at += 2) got += link.ReadReply(pair, 1000);
        const TimePoint end = clock->Now();
        std::array<std::uint8_t, 256> page{};
        for (int p = 0; p < 11; ++p) link.ReadReply(page, 500);
        std::array<std::uint8_t, 64> checksum{};
        link.ReadReply(checksum, 1000);
        if (got != sampleBytes) return -1;
        return std::chrono::duration<double>(end - start).count();
    }
};

// Real time: the emulated line paces the bytes as the bridge would.
void BM_TwoByteReadsAtSpeed8_RealTime(benchmark::State& state) {
    SampleStream stream(MakeSystemClock());
    bool first = true;
    double bytes = 0, seconds = 0;
    for (auto _ : state) {
        const double s = stream.ReadRecord(first);
        first = false;
        if (s <= 0) {
            state.SkipWithError("the record did not arrive whole");
            return;
        }
        state.SetIterationTime(s);
        bytes += static_cast<double>(stream.sampleBytes);
        seconds += s;
    }
    const double rate = bytes / seconds;
    state.counters["payloadBytesPerSecond"] = rate;
    state.counters["lineLimit"] = kLineLimit;
    state.counters["shareOfLimit"] = rate / kLineLimit;
}
BENCHMARK(BM_TwoByteReadsAtSpeed8_RealTime)
    ->UseManualTime()
    ->Iterations(4)
    ->Unit(benchmark::kMillisecond);

// Virtual time: the same path without waiting for the line; what the
// emulator, the shared bridge and the framing cost per byte.
void BM_TwoByteReadsAtSpeed8_Unpaced(benchmark::State& state) {
    SampleStream stream(std::make_shared<FakeClock>());
    bool first = true;
    for (auto _ : state) {
        if (stream.ReadRecord(first) <= 0) {
            state.SkipWithError("the record did not arrive whole");
            return;
        }
        first = false;
    }
    const double bytes =
        static_cast<double>(stream.sampleBytes) * static_cast<double>(state.iterations());
    state.counters["payloadBytesPerSecond"] =
        benchmark::Counter(bytes, benchmark::Counter::kIsRate);
    state.counters["timesLineLimit"] =
        benchmark::Counter(bytes / kLineLimit, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TwoByteReadsAtSpeed8_Unpaced)->Unit(benchmark::kMillisecond);

// The CP2110-class driver with a device that always has a full report
// ready: the cost of two-byte reads served from buffered reports.
struct EndlessReports final : HidApi {
    struct Device final : HidDevice {
        int Write(ByteSpan r) override { return static_cast<int>(r.size()); }
        int ReadTimeout(MutableByteSpan r, int) override {
            r[0] = 63;
            for (std::size_t i = 1; i < 64; ++i) r[i] = static_cast<std::uint8_t>(i);
            return 64;
        }
        int SendFeatureReport(ByteSpan r) override { return static_cast<int>(r.size()); }
        int GetFeatureReport(MutableByteSpan r) override {
            static const std::uint8_t version[] = {0x46, 0x0A, 0x01};
            static const std::uint8_t config[] = {0x50, 0x00, 0x0E, 0x10, 0x00, 0, 0, 3, 0};
            const auto& answer = r[0] == 0x46 ? ByteSpan(version) : ByteSpan(config);
            std::copy(answer.begin(), answer.end(), r.begin());
            return static_cast<int>(answer.size());
        }
        std::string LastError() override { return {}; }
    };
    std::vector<HidDeviceEntry> Enumerate(std::uint16_t, std::uint16_t) override {
        return {{"/dev/hidraw0", 0x10C4, 0xEA80, "bridge", "", "", 0}};
    }
    std::unique_ptr<HidDevice> Open(const std::string&) override {
        return std::make_unique<Device>();
    }
};

void BM_HidUartTwoByteReads(benchmark::State& state) {
    auto clock = std::make_shared<FakeClock>();
    SharedBridge bridge(std::make_unique<HidUartBridge>(std::make_shared<EndlessReports>(), clock),
                        clock);
    bridge.WithLock([](Bridge& b) {
        std::uint32_t n = 0;
        b.CountBridges(n);
        b.Open(0);
        b.Configure(kDownloadSpeedCode);
    });
    std::array<std::uint8_t, 2> pair{};
    std::int64_t bytes = 0;
    for (auto _ : state) {
        bytes += static_cast<std::int64_t>(bridge.Read(pair, 1000));
        benchmark::DoNotOptimize(pair);
    }
    state.counters["payloadBytesPerSecond"] =
        benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kIsRate);
    state.counters["timesLineLimit"] =
        benchmark::Counter(static_cast<double>(bytes) / kLineLimit, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HidUartTwoByteReads);

}  // namespace
