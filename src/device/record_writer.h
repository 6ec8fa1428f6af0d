// The download's side of the record store: the device block taken from a
// record's tail, the texts and the "saved last" marks a window shows while a
// record arrives, and the record file itself.
//
// A record file is written under a temporary name in its folder and renamed
// when complete, so a disconnect, a cancel or a crash never leaves a
// truncated ".edf" behind, and files written before stay as they were.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "device/link_state.h"
#include "records/record_file.h"
#include "records/record_placement.h"
#include "util/bytes.h"
#include "util/result.h"

namespace halvaro::device {

inline constexpr std::size_t kDeviceBlockRowSize = 200;
inline constexpr std::size_t kDeviceBlockRows = 7;

// The 1600-byte device block of the record trailer from the record's 2816
// tail bytes: row r (0..6) is the first 200 bytes of tail page r, bytes
// 1400..1455 are bytes 200..255 of page 6, the rest stays zero. An
// "ECG-01" on the direct route sends the block's 800 words most significant
// byte first; `swapWords` turns them round.
std::array<std::uint8_t, records::trailer::kDeviceBlockSize> DeviceBlockFromTail(ByteSpan tail,
                                                                                 bool swapWords);

// One record on its way into the store: the converted measurement header
// and where it goes.
class RecordWriter {
public:
    RecordWriter(DeviceLinkState& state, DownloadTarget target);

    // Builds the record's path from its header and publishes
    // CurrentFileText and LastSavedRecord.
    void Begin(const records::RecordContent& headerOnly);
    const std::filesystem::path& path() const { return path_; }

    // Writes the whole record under the first free name of its second
    // ("hhmmss.edf", "hhmmss_2.edf", ...); a record already stored byte for
    // byte is not written again. Where it is, or why it could not be saved.
    Result<records::PlacedRecord> Save(const records::RecordContent& content) const;

    std::filesystem::path userFolder() const { return target_.dataFolder / target_.userFolderName; }
    const DownloadTarget& target() const { return target_; }

private:
    DeviceLinkState& state_;
    DownloadTarget target_;
    std::filesystem::path path_;
};

}  // namespace halvaro::device
