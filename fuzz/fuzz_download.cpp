// Both download routes against a monitor whose every answer comes from the
// fuzzer, on virtual time: whatever it sends, the download ends, writes
// only whole records and never reads or allocates beyond what it checked.
#include <cstdint>

#include "download_rig.h"
#include "fuzz_support.h"
#include "replay_bridge.h"

using namespace halvaro;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < fuzz::kDownloadPrefix) return 0;
    const ByteSpan input(data, size);
    const auto setting = fuzz::ReadSetting(input.first(fuzz::kDownloadPrefix));
    auto clock = std::make_shared<device::FakeClock>();
    device::SharedBridge bridge(
        std::make_unique<fuzz::ReplayBridge>(input.subspan(fuzz::kDownloadPrefix)), clock);
    device::DeviceLinkState state;
    device::DeviceLink link{bridge, state};
    bridge.WithLock([](device::Bridge& b) {
        std::uint32_t n = 0;
        b.CountBridges(n);
        b.Open(0);
    });
    fuzz::RunDownload(link, state, setting, fuzz::ScratchFolder());
    fuzz::ClearScratchFolder();
    return 0;
}
