// The device worker as the desktop program runs it, on real time against the
// emulated monitors: how long from the worker's start until the status poll
// can show a link, and how long closing waits for the worker, idle or in the
// middle of a command to a monitor that does not answer (the close budget is
// one second).
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <thread>

#include "device/emulated_bridge.h"
#include "device/make_bridge.h"
#include "device/shared_bridge.h"
#include "device/usb_thread.h"

namespace {

using namespace halvaro::device;
using Seconds = std::chrono::duration<double>;

struct Rig {
    std::shared_ptr<Clock> clock = MakeSystemClock();
    EmulatedBridge* emulator = nullptr;
    std::shared_ptr<SharedBridge> bridge;
    std::shared_ptr<DeviceLinkState> state = std::make_shared<DeviceLinkState>();
    std::unique_ptr<USBThread> worker;

    explicit Rig(const char* model) {
        const auto target = ParseEmulateModel(model);
        emulator::EmulatorOptions options;
        options.model = target->model;
        options.viaDongle = target->viaDongle;
        auto b = std::make_unique<EmulatedBridge>(options, clock);
        emulator = b.get();
        bridge = std::make_shared<SharedBridge>(std::move(b), clock);
        state->ApplyStartupValues();
        worker = std::make_unique<USBThread>(state, bridge);
        worker->SetDongleSelfLink(true);
    }
    bool Linked() const {
        return state->UsbLinked.load() && (!state->BleMode.load() || state->BleLinked.load());
    }
    bool WaitFor(const std::function<bool()>& condition) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
};

const char* const kModels[] = {"ECG-01", "ECG-02", "BPM-01", "BLE:ECG-02"};

// From Start to a link the buttons can use (on the BLE route: the dongle
// linked to the monitor as well).
void BM_WorkerLinksAtStart(benchmark::State& state) {
    const char* model = kModels[state.range(0)];
    state.SetLabel(model);
    for (auto _ : state) {
        Rig rig(model);
        const auto start = std::chrono::steady_clock::now();
        rig.worker->Start();
        if (!rig.WaitFor([&] { return rig.Linked(); })) {
            state.SkipWithError("no link");
            return;
        }
        state.SetIterationTime(Seconds(std::chrono::steady_clock::now() - start).count());
        rig.worker->Close();
    }
}
BENCHMARK(BM_WorkerLinksAtStart)
    ->DenseRange(0, 3)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// Close: the terminate write and the wait for the worker. Argument 0: the
// worker idles between cycles; 1: it waits for the reply of a silent monitor.
void BM_WorkerClose(benchmark::State& state) {
    const bool waiting = state.range(0) == 1;
    state.SetLabel(waiting ? "while a command waits" : "idle");
    for (auto _ : state) {
        Rig rig("ECG-02");
        rig.worker->Start();
        if (!rig.WaitFor([&] { return rig.state->DeviceInfoRequest.load() == 2; })) {
            state.SkipWithError("no link");
            return;
        }
        if (waiting) {
            emulator::FaultPlan silent;
            silent.silent = true;
            rig.emulator->SetFaults(silent);
            if (!rig.state->TryPost(kCommandInformation)) {
                state.SkipWithError("mailbox busy");
                return;
            }
            // The worker takes it up within its poll pause (700 ms), sends
            // the sync burst and waits up to 2 s for the reply.
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        }
        const auto start = std::chrono::steady_clock::now();
        const bool ended = rig.worker->Close(std::chrono::milliseconds(1000));
        state.SetIterationTime(Seconds(std::chrono::steady_clock::now() - start).count());
        if (!ended) state.SkipWithError("the worker did not end within the budget");
    }
}
BENCHMARK(BM_WorkerClose)
    ->DenseRange(0, 1)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace
