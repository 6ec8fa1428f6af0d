// The decoders of what a monitor or the dongle sends: the information block
// in every layout, byte-order conversion, record counts, and dongle packets.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "device/device_info.h"
#include "device/dongle.h"
#include "device/download.h"

using namespace halvaro;
using namespace halvaro::device;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ByteSpan input(data, size);
    InfoBlock block{};
    std::copy_n(data, std::min(size, block.size()), block.begin());
    for (int code = kModelBpm01; code <= kModelEcg02; ++code) {
        const DeviceInfo info = DecodeDeviceInfo(block, code);
        info.firmwareText();
        info.identifierText();
        SensitivityName(info.sensitivity);
        DownloadRecordCount(block, code);
    }
    ModelCodeAt(block, info::kModel);
    HasValidInfoTag(block);
    InfoBlock swapped = block;
    SwapEcg01InfoBlock(swapped);
    SwapEcg01InfoBlock(swapped);
    if (swapped != block) std::abort();  // swapping is its own inverse
    std::array<std::uint8_t, 256> header{};
    std::copy_n(data, std::min(size, header.size()), header.begin());
    SwapEcg01MeasurementHeader(header);
    Ecg01RecordCount(ReadU32LE(block, 9), ReadU16LE(block, 23), ReadU16LE(block, 30));
    ByteSum16(input);
    // Dongle packets: every 22 bytes of the input, and the short rest.
    for (std::size_t at = 0; at < size; at += kDonglePacketSize) {
        const ByteSpan packet = input.subspan(at, std::min(kDonglePacketSize, size - at));
        IsDeviceTraffic(packet);
        const auto addresses = ScanResultAddresses(packet);
        if (addresses.size() > kMaxScanAddresses) std::abort();
        EventText(packet);
    }
    return 0;
}
