// An emulated monitor on virtual time, wired the way the program wires the
// real bridge: EmulatedBridge -> SharedBridge -> DeviceLink / USBThread.
#pragma once

#include <chrono>
#include <memory>
#include <thread>

#include "device/device_link.h"
#include "device/emulated_bridge.h"
#include "device/link_state.h"
#include "device/make_bridge.h"
#include "device/shared_bridge.h"

namespace halvaro::testing {

// Expects a spelling that ParseEmulateModel accepts, because the result is dereferenced without a
// check. The fixed reference time makes the generated records identical in every run.
inline device::emulator::EmulatorOptions Options(const std::string& modelSyntax) {
    const auto target = device::ParseEmulateModel(modelSyntax);
    device::emulator::EmulatorOptions o;
    o.model = target->model;
    o.viaDongle = target->viaDongle;
    o.reference = device::CivilTime{2024, 5, 20, 12, 0, 0};
    return o;
}

struct EmulatedRig {
    // One FakeClock is shared by the emulator and SharedBridge, so both advance on the same
    // virtual time.
    std::shared_ptr<device::FakeClock> clock = std::make_shared<device::FakeClock>();
    device::EmulatedBridge* emulator = nullptr;  // owned by `bridge`
    std::shared_ptr<device::SharedBridge> bridge;
    std::shared_ptr<device::DeviceLinkState> state = std::make_shared<device::DeviceLinkState>();

    explicit EmulatedRig(device::emulator::EmulatorOptions options) {
        // The raw pointer is taken before ownership moves into SharedBridge; it stays valid only
        // while `bridge` lives.
        auto b = std::make_unique<device::EmulatedBridge>(std::move(options), clock);
        emulator = b.get();
        bridge = std::make_shared<device::SharedBridge>(std::move(b), clock);
    }
    explicit EmulatedRig(const std::string& modelSyntax) : EmulatedRig(Options(modelSyntax)) {}

    // Opens bridge 0 as the worker does.
    bool Open() {
        // Runs under the bridge lock and succeeds only when exactly one bridge is counted and
        // index 0 opens; the result of WithLock is dereferenced.
        return *bridge->WithLock([](device::Bridge& b) {
            std::uint32_t n = 0;
            return b.CountBridges(n) == device::kBridgeOk && n == 1 &&
                   b.Open(0) == device::kBridgeOk;
        });
    }

    template <class F>
    auto Monitor(F&& f) {
        // Lets `f` read the emulated monitor's state through the emulator's own Inspect.
        return emulator->Inspect(std::forward<F>(f));
    }
};

// Fault plans with one fault each.
inline device::emulator::FaultPlan Faults(void (*set)(device::emulator::FaultPlan&)) {
    // `set` is a captureless lambda converted to a function pointer, which changes one field of a
    // default plan.
    device::emulator::FaultPlan f;
    set(f);
    return f;
}
inline device::emulator::FaultPlan Silent() {
    return Faults([](auto& f) { f.silent = true; });
}
inline device::emulator::FaultPlan ShortReplyOnce() {
    return Faults([](auto& f) { f.shortReplyOnce = true; });
}
inline device::emulator::FaultPlan DisconnectAfter(std::uint64_t bytes) {
    device::emulator::FaultPlan f;
    f.disconnectAfterBytes = bytes;
    return f;
}
inline device::emulator::FaultPlan BadChecksumOnce(int record) {
    device::emulator::FaultPlan f;
    f.badChecksumOnceForRecord = record;
    return f;
}
inline device::emulator::FaultPlan DropPacketOnce(int sequence) {
    device::emulator::FaultPlan f;
    f.dropPacketOnce = sequence;
    return f;
}
inline device::emulator::FaultPlan SwapPacketOnce(int sequence) {
    device::emulator::FaultPlan f;
    f.swapPacketOnce = sequence;
    return f;
}

// Waits in real time, at most `limit`, for `condition`.
template <class F>
bool Eventually(F&& condition, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    // Polls in real steady_clock time rather than on the FakeClock, checking every 200 µs. It
    // returns true as soon as the condition holds and false once the limit has passed.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

}  // namespace halvaro::testing
