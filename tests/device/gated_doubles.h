// Doubles that stop a thread at a chosen call, so a test can force one
// interleaving of the worker and another thread without sleeping:
//
//   Gate         the stopped thread parks in it until the test resumes it.
//   GatedBridge  forwards to one of several bridges (a test may swap the
//                monitor behind it); parks the caller after a chosen call;
//                can hand out reads in small pieces, as a slow line does.
//   GatedClock   virtual time (FakeClock) whose Now() parks the reader once
//                between two slices of a read, outside every bridge call.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "device/bridge.h"
#include "device/clock.h"

namespace halvaro::testing {

class Gate {
public:
    // On the stopped thread: waits until Resume.
    void Park() {
        std::unique_lock lock(m_);
        ++parks_;
        cv_.notify_all();
        const int ticket = parks_;
        cv_.wait(lock, [&] { return resumes_ >= ticket; });
    }
    // On the test's thread: until the `n`-th park (1-based) has happened,
    // at most `limit` (real time: a bound for a broken build, not an order).
    bool WaitParked(int n, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        std::unique_lock lock(m_);
        return cv_.wait_for(lock, limit, [&] { return parks_ >= n; });
    }
    void Resume() {
        std::lock_guard lock(m_);
        ++resumes_;
        cv_.notify_all();
    }
    int parks() {
        std::lock_guard lock(m_);
        return parks_;
    }

private:
    std::mutex m_;  // guards parks_ and resumes_
    std::condition_variable cv_;
    int parks_ = 0;
    int resumes_ = 0;
};

// True on a thread while it is inside a call of a GatedBridge.
inline thread_local bool tInBridgeCall = false;

class GatedBridge final : public device::Bridge {
public:
    enum class Op { Count, Write, Read };
    // Decides, after a call of its kind, whether the caller parks.
    using Trigger = std::function<bool(Op op, ByteSpan bytes)>;

    explicit GatedBridge(std::vector<std::unique_ptr<device::Bridge>> inner)
        : inner_(std::move(inner)) {}

    // Test controls; call them under the SharedBridge lock (or before the
    // worker starts), as every bridge call is made.
    void Use(std::size_t index) { current_ = index; }
    // Each read hands out at most this many bytes and then reports a
    // timeout, ending the slice (0: no limit).
    void SetReadPiece(std::size_t bytes) { piece_ = bytes; }
    // Parks the caller in `gate` after calls for which `trigger` says so.
    void SetTrigger(Trigger trigger) {
        std::lock_guard lock(m_);
        trigger_ = std::move(trigger);
    }
    // A read that brought bytes after a write of a frame with this code at
    // byte 1 calls `onReply` (on the reading thread).
    void OnReplyTo(std::uint8_t code, std::function<void()> onReply) {
        std::lock_guard lock(m_);
        replyCode_ = code;
        onReply_ = std::move(onReply);
    }
    Gate gate;

    int CountBridges(std::uint32_t& n) override {
        const int s = Call([&](Bridge& b) { return b.CountBridges(n); });
        After(Op::Count, {});
        return s;
    }
    int DescriptiveString(std::uint32_t i, std::string& t) override {
        return Call([&](Bridge& b) { return b.DescriptiveString(i, t); });
    }
    std::vector<device::BridgeInfo> LastEnumeration() const override {
        return inner_[current_]->LastEnumeration();
    }
    int IsOpened() override {
        return Call([&](Bridge& b) { return b.IsOpened(); });
    }
    int OpenIndex(std::uint32_t i) override {
        return Call([&](Bridge& b) { return b.OpenIndex(i); });
    }
    int CloseHandle() override {
        return Call([&](Bridge& b) { return b.CloseHandle(); });
    }
    int PartNumber(std::uint8_t& p, std::uint8_t& v) override {
        return Call([&](Bridge& b) { return b.PartNumber(p, v); });
    }
    int SetUartConfig(const device::UartConfig& c) override {
        return Call([&](Bridge& b) { return b.SetUartConfig(c); });
    }
    int GetUartConfig(device::UartConfig& c) override {
        return Call([&](Bridge& b) { return b.GetUartConfig(c); });
    }
    int SetTimeouts(std::uint32_t r, std::uint32_t w) override {
        return Call([&](Bridge& b) { return b.SetTimeouts(r, w); });
    }
    int FlushBuffers(bool t, bool r) override {
        return Call([&](Bridge& b) { return b.FlushBuffers(t, r); });
    }
    int WriteRaw(ByteSpan d, std::uint32_t& w) override {
        const int s = Call([&](Bridge& b) { return b.WriteRaw(d, w); });
        lastWriteCode_ = d.size() > 1 ? d[1] : 0;
        After(Op::Write, d);
        return s;
    }
    int ReadRaw(MutableByteSpan buf, std::uint32_t& r) override {
        const bool cut = piece_ != 0 && buf.size() > piece_;
        const MutableByteSpan part = cut ? buf.first(piece_) : buf;
        int s = Call([&](Bridge& b) { return b.ReadRaw(part, r); });
        if (cut && s == device::kBridgeOk) s = device::kBridgeTimeout;
        if (r > 0) {
            std::function<void()> onReply;
            {
                std::lock_guard lock(m_);
                if (replyCode_ != 0 && lastWriteCode_ == replyCode_) onReply = std::move(onReply_);
                if (onReply) replyCode_ = 0;
            }
            if (onReply) onReply();
        }
        After(Op::Read, ByteSpan(buf.data(), r));
        return s;
    }

private:
    template <class F>
    int Call(F&& f) {
        tInBridgeCall = true;
        const int s = f(*inner_[current_]);
        tInBridgeCall = false;
        return s;
    }
    void After(Op op, ByteSpan bytes) {
        bool park = false;
        {
            std::lock_guard lock(m_);
            park = trigger_ && trigger_(op, bytes);
        }
        if (park) gate.Park();
    }

    std::vector<std::unique_ptr<device::Bridge>> inner_;
    std::size_t current_ = 0;
    std::size_t piece_ = 0;
    std::uint8_t lastWriteCode_ = 0;
    std::mutex m_;  // guards trigger_, replyCode_ and onReply_
    Trigger trigger_;
    std::uint8_t replyCode_ = 0;
    std::function<void()> onReply_;
};

class GatedClock final : public device::Clock {
public:
    device::TimePoint Now() override {
        bool park = false;
        {
            std::lock_guard lock(m_);
            if (armed_ && std::this_thread::get_id() == armedFor_ && !tInBridgeCall) {
                armed_ = false;
                park = true;
            }
        }
        if (park) gate.Park();
        return fake_.Now();
    }
    bool SleepFor(device::Duration d, std::stop_token stop = {}) override {
        return fake_.SleepFor(d, stop);
    }
    // The calling thread parks at its next Now() outside a bridge call.
    void ArmForThisThread() {
        std::lock_guard lock(m_);
        armed_ = true;
        armedFor_ = std::this_thread::get_id();
    }
    device::Duration slept() const { return fake_.slept(); }
    Gate gate;

private:
    device::FakeClock fake_;
    std::mutex m_;  // guards armed_ and armedFor_
    bool armed_ = false;
    std::thread::id armedFor_;
};

}  // namespace halvaro::testing
