/*
 * Prepares what a download hands to the record store. DeviceBlockFromTail assembles the trailer's
 * device block from the tail pages, optionally swapping the bytes of each word. RecordWriter holds
 * the link state and the download target. Begin, given the header, computes the record's path and
 * publishes the current-file text and the last-saved marks. Save, given the whole content, removes
 * stale temporaries from the day folder and places the file.
 */
#include "device/record_writer.h"

#include "device/device_info.h"
#include "records/day_folder.h"
#include "records/record_naming.h"

namespace halvaro::device {

namespace hdr = records::header;

std::array<std::uint8_t, records::trailer::kDeviceBlockSize> DeviceBlockFromTail(ByteSpan tail,
                                                                                 bool swapWords) {
    std::array<std::uint8_t, records::trailer::kDeviceBlockSize> block{};
    const auto copy = [&](std::size_t from, std::size_t size, std::size_t to) {
        // A piece that would run past a short tail is skipped whole, so its part of the block
        // stays zero instead of reading out of range.
        if (from + size <= tail.size())
            std::copy_n(tail.begin() + static_cast<std::ptrdiff_t>(from), size, block.begin() + to);
    };
    for (std::size_t r = 0; r < kDeviceBlockRows; ++r)
        copy(r * kPageSize, kDeviceBlockRowSize, r * kDeviceBlockRowSize);
    copy(6 * kPageSize + kDeviceBlockRowSize, kPageSize - kDeviceBlockRowSize,
         kDeviceBlockRows * kDeviceBlockRowSize);
    if (swapWords)
        for (std::size_t at = 0; at < block.size(); at += 2) Swap16(block, at);
    return block;
}

RecordWriter::RecordWriter(DeviceLinkState& state, DownloadTarget target)
    : state_(state), target_(std::move(target)) {}

void RecordWriter::Begin(const records::RecordContent& c) {
    const auto relative = records::RecordPathInUserFolder(c.measurementHeader, c.bcdDate);
    path_ = userFolder() / relative;
    state_.SetCurrentFileText(
        target_.wordFile + target_.wordName + " : " +
        (std::filesystem::path(target_.userFolderName) / relative).generic_string());
    const auto parts = records::RecordTimePartsOf(c.measurementHeader, c.bcdDate);
    LastSavedRecordInfo last;
    last.identifier = IdentifierText(ReadU32LE(c.measurementHeader, hdr::kDeviceId));
    last.monthFolder = parts.monthFolder();
    last.dayFolder = parts.day;
    // The three time parts are joined with no separator.
    last.timeText = parts.hour + parts.minute + parts.second;
    last.recordType = c.measurementHeader[hdr::kRecordType];
    state_.SetLastSavedRecord(std::move(last));
}

Result<records::PlacedRecord> RecordWriter::Save(const records::RecordContent& content) const {
    // A download killed midway left its temporary copy in the day folder.
    records::RemoveStaleTemporaries(
        (userFolder() / records::RecordPathInUserFolder(content.measurementHeader, content.bcdDate))
            .parent_path());
    return records::PlaceRecordFile(userFolder(), content);
}

}  // namespace halvaro::device
