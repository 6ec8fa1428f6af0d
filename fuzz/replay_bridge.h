// A bridge whose monitor answers with whatever a byte script says, for
// fuzzing the download: every ReadRaw takes the next chunk of the script,
// [status][length, 16-bit little-endian][bytes], and a spent script reads as
// a silent line. Writes always succeed. RecordingBridge writes such a script
// from another bridge's answers, so a real download becomes a seed.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "device/bridge.h"

namespace halvaro::fuzz {

class ReplayBridge final : public device::Bridge {
public:
    // The script is held as a view, so the bytes it points at must outlive the bridge; reading
    // starts at the script's first byte.
    explicit ReplayBridge(ByteSpan script) : script_(script) {}

    int CountBridges(std::uint32_t& count) override {
        count = 1;
        return device::kBridgeOk;
    }
    int DescriptiveString(std::uint32_t, std::string& text) override {
        text = "replay";
        return device::kBridgeOk;
    }
    std::vector<device::BridgeInfo> LastEnumeration() const override {
        device::BridgeInfo info;
        info.path = "replay";
        return {info};
    }
    // Returns 0 while opened and 1 otherwise; OpenIndex and CloseHandle only flip the flag,
    // whatever index is passed.
    int IsOpened() override { return open_ ? 0 : 1; }
    int OpenIndex(std::uint32_t) override {
        open_ = true;
        return device::kBridgeOk;
    }
    int CloseHandle() override {
        open_ = false;
        return device::kBridgeOk;
    }
    int PartNumber(std::uint8_t& part, std::uint8_t& version) override {
        part = 0x0A;
        version = 1;
        return device::kBridgeOk;
    }
    int SetUartConfig(const device::UartConfig& config) override {
        config_ = config;
        return device::kBridgeOk;
    }
    int GetUartConfig(device::UartConfig& config) override {
        config = config_;
        return device::kBridgeOk;
    }
    int SetTimeouts(std::uint32_t, std::uint32_t) override { return device::kBridgeOk; }
    int FlushBuffers(bool, bool) override { return device::kBridgeOk; }
    // The data is dropped, and the full size is reported as written, so callers never see a short
    // write.
    int WriteRaw(ByteSpan data, std::uint32_t& written) override {
        written = static_cast<std::uint32_t>(data.size());
        return device::kBridgeOk;
    }
    int ReadRaw(MutableByteSpan buffer, std::uint32_t& received) override {
        received = 0;
        // Fewer than three bytes left cannot hold a header, so the read times out with nothing
        // received, and so does every later read.
        if (at_ + 3 > script_.size()) return device::kBridgeTimeout;
        // Any status byte maps to a return code from 0 to 6, so every script gives a status the
        // bridge can return; 0x09, for example, gives 2.
        const int status = script_[at_] % 7;
        // Header bytes 0x02 0x2C 0x01 give status 2 and a length of 0x012C, which is 300 bytes.
        const std::size_t length = script_[at_ + 1] | script_[at_ + 2] << 8;
        at_ += 3;
        // The copy is limited by what the script still holds and by the caller's buffer; a
        // 300-byte chunk read into a 64-byte buffer delivers 64 bytes.
        const std::size_t n = std::min({length, script_.size() - at_, buffer.size()});
        std::copy_n(script_.begin() + static_cast<std::ptrdiff_t>(at_), n, buffer.begin());
        // The cursor passes the whole declared chunk even when the buffer took less, so bytes that
        // did not fit are skipped rather than served to the next read; a truncated last chunk ends
        // the script.
        at_ += std::min(length, script_.size() - at_);
        received = static_cast<std::uint32_t>(n);
        return status;
    }

private:
    ByteSpan script_;
    // Offset in script_ of the next chunk header.
    std::size_t at_ = 0;
    bool open_ = false;
    device::UartConfig config_;
};

// Passes everything to `inner` and, while recording, appends each read's
// answer to `script` in ReplayBridge's form.
class RecordingBridge final : public device::Bridge {
public:
    // The script vector is held by reference and must outlive the bridge; recording starts
    // switched off.
    RecordingBridge(std::unique_ptr<device::Bridge> inner, std::vector<std::uint8_t>& script)
        : inner_(std::move(inner)), script_(script) {}
    // Only reads made while this is on are appended; switching it off keeps what was already
    // recorded.
    void SetRecording(bool on) { recording_ = on; }

    int CountBridges(std::uint32_t& count) override { return inner_->CountBridges(count); }
    int DescriptiveString(std::uint32_t i, std::string& t) override {
        return inner_->DescriptiveString(i, t);
    }
    std::vector<device::BridgeInfo> LastEnumeration() const override {
        return inner_->LastEnumeration();
    }
    int IsOpened() override { return inner_->IsOpened(); }
    int OpenIndex(std::uint32_t i) override { return inner_->OpenIndex(i); }
    int CloseHandle() override { return inner_->CloseHandle(); }
    int PartNumber(std::uint8_t& p, std::uint8_t& v) override { return inner_->PartNumber(p, v); }
    int SetUartConfig(const device::UartConfig& c) override { return inner_->SetUartConfig(c); }
    int GetUartConfig(device::UartConfig& c) override { return inner_->GetUartConfig(c); }
    int SetTimeouts(std::uint32_t r, std::uint32_t w) override { return inner_->SetTimeouts(r, w); }
    int FlushBuffers(bool t, bool r) override { return inner_->FlushBuffers(t, r); }
    int WriteRaw(ByteSpan d, std::uint32_t& w) override { return inner_->WriteRaw(d, w); }
    int ReadRaw(MutableByteSpan buffer, std::uint32_t& received) override {
        const int status = inner_->ReadRaw(buffer, received);
        if (recording_) {
            // Every read is recorded, timeouts and failures included, with the status cut to its
            // low byte, which ReplayBridge then reduces modulo 7.
            script_.push_back(static_cast<std::uint8_t>(status));
            // The received count is stored as two little-endian bytes; 300 received bytes give
            // 0x2C and then 0x01.
            script_.push_back(static_cast<std::uint8_t>(received));
            script_.push_back(static_cast<std::uint8_t>(received >> 8));
            // Exactly the received bytes of the caller's buffer follow, so on replay the chunk
            // gives the same length and content.
            script_.insert(script_.end(), buffer.begin(), buffer.begin() + received);
        }
        return status;
    }

private:
    std::unique_ptr<device::Bridge> inner_;
    std::vector<std::uint8_t>& script_;
    bool recording_ = false;
};

}  // namespace halvaro::fuzz
