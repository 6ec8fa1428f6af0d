// The download as the worker runs it, over a given bridge: the input's first
// bytes say the route, the model, the dongle's record count and the
// information block; the bridge answers the rest.
#pragma once

#include <algorithm>
#include <filesystem>
#include <memory>

#include "device/clock.h"
#include "device/device_link.h"
#include "device/download.h"
#include "device/link_state.h"
#include "device/shared_bridge.h"

namespace halvaro::fuzz {

// [route and model][dongle record count][information block]
inline constexpr std::size_t kDownloadPrefix = 2 + device::kInfoBlockSize;
inline constexpr std::uint8_t kDongleRouteBit = 4;
// Keeps a run short: every header request of the dongle route may wait.
inline constexpr int kMaxFuzzedDongleRecords = 16;

struct DownloadSetting {
    int modelCode = device::kModelEcg02;
    bool dongle = false;
    int dongleRecordCount = 0;
    device::InfoBlock block{};
};

inline DownloadSetting ReadSetting(ByteSpan prefix) {
    DownloadSetting s;
    s.modelCode = prefix[0] & 3;
    s.dongle = (prefix[0] & kDongleRouteBit) != 0;
    s.dongleRecordCount = prefix[1] % (kMaxFuzzedDongleRecords + 1);
    std::copy_n(prefix.begin() + 2, s.block.size(), s.block.begin());
    return s;
}

inline std::array<std::uint8_t, kDownloadPrefix> WriteSetting(const DownloadSetting& s) {
    std::array<std::uint8_t, kDownloadPrefix> p{};
    p[0] = static_cast<std::uint8_t>(s.modelCode | (s.dongle ? kDongleRouteBit : 0));
    p[1] = static_cast<std::uint8_t>(s.dongleRecordCount);
    std::copy(s.block.begin(), s.block.end(), p.begin() + 2);
    return p;
}

// Runs the download of `setting` on a link whose bridge is open; records go
// below `folder`.
inline void RunDownload(device::DeviceLink& link, device::DeviceLinkState& state,
                        const DownloadSetting& setting, const std::filesystem::path& folder) {
    using namespace halvaro::device;
    state.ModelCode.store(setting.modelCode);
    state.BleMode.store(setting.dongle);
    state.SetDeviceInfoBlock(setting.block);
    DownloadTarget target;
    target.dataFolder = folder / "DATA";
    target.userFolderName = "Ann Lee";
    state.SetTarget(target);
    const auto run = [&](std::uint8_t code, void (*handler)(WorkerContext&)) {
        const auto ticket = state.Post(code);
        if (!ticket) return;
        WorkerContext context{link, state, {}, setting.dongleRecordCount, *ticket};
        handler(context);
        state.ClearCommandMailboxIf(*ticket);
    };
    if (setting.dongle) {
        run(kCommandRecordHeaders, RunDongleHeaders);
        run(kCommandDownload, RunDongleDownload);
    } else {
        run(kCommandDownload, RunDirectDownload);
    }
}

}  // namespace halvaro::fuzz
