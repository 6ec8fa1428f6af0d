/*
 * Chooses the file name for a new record among the same-second names in its day folder, and tells
 * a record delivered again from a different one. SameRecordBytes and RecordFingerprint both skip
 * the loader's part of the trailer that LoaderPart locates. Because of that, a fingerprint of the
 * bytes written still matches the stored file after it has been opened. PlaceRecordFile tries copy
 * numbers from 1 and stops at the first identical file or the first free name.
 */
#include "records/record_placement.h"

#include <algorithm>
#include <utility>

#include "records/record_naming.h"

namespace halvaro::records {

namespace fs = std::filesystem;

namespace {

// The loader's part of the trailer (from the summary value up to the device
// block), [from, to) in a file of `size` bytes.
std::pair<std::size_t, std::size_t> LoaderPart(std::size_t size) {
    // A file shorter than a trailer has no loader part, and the empty range makes every byte
    // count.
    if (size < kTrailerSize) return {size, size};
    return {size - kTrailerSize + trailer::kSummaryValue,
            size - kTrailerSize + trailer::kDeviceBlock};
}

}  // namespace

std::string RecordFileNameForCopy(const std::string& baseName, int copy) {
    // Copy 1 and any lower number keep the base name.
    if (copy <= 1) return baseName;
    const std::string stem = fs::path(baseName).stem().string();
    return stem + "_" + std::to_string(copy) + std::string(kRecordExtension);
}

bool SameRecordBytes(ByteSpan a, ByteSpan b) {
    if (a.size() != b.size()) return false;
    // Sizes match at this point, so the skipped range has the same offsets in both spans.
    const auto [from, to] = LoaderPart(a.size());
    return std::equal(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(from), b.begin()) &&
           std::equal(a.begin() + static_cast<std::ptrdiff_t>(to), a.end(),
                      b.begin() + static_cast<std::ptrdiff_t>(to));
}

std::uint64_t RecordFingerprint(ByteSpan bytes) {
    const auto [from, to] = LoaderPart(bytes.size());
    std::uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // On reaching the skipped range the index jumps past it. The break covers a range that
        // reaches the end of the file.
        if (i == from) i = to;
        if (i >= bytes.size()) break;
        h = (h ^ bytes[i]) * 0x100000001b3ull;
    }
    // The size is mixed in after the bytes.
    return h ^ bytes.size();
}

Result<PlacedRecord> PlaceRecordFile(const fs::path& userFolder, const RecordContent& c) {
    const fs::path first = userFolder / RecordPathInUserFolder(c.measurementHeader, c.bcdDate);
    const fs::path folder = first.parent_path();
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        return MakeError(ErrorCode::FileUnwritable,
                         "Cannot create " + folder.string() + ": " + ec.message());
    const Bytes bytes = BuildRecordFile(c);
    const std::string baseName = first.filename().string();
    for (int copy = 1; copy <= kMaxRecordsPerSecond; ++copy) {
        const fs::path path = folder / RecordFileNameForCopy(baseName, copy);
        // symlink_status looks at the name itself, so a link is not followed and counts as an
        // entry that is not a regular file.
        const auto status = fs::symlink_status(path, ec);
        if (!ec && fs::exists(status)) {
            // Only a regular file of the same size can be the same record;
            // anything else under that name is left alone.
            if (!fs::is_regular_file(status) || fs::file_size(path, ec) != bytes.size() || ec)
                continue;
            const auto there = ReadWholeFile(path);
            if (there && SameRecordBytes(*there, bytes))
                return PlacedRecord{path, true, bytes.size(), RecordFingerprint(bytes)};
            continue;
        }
        // A name with no existing entry is written, and every lower copy number held something
        // else.
        if (auto written = WriteFileAtomically(path, bytes); !written) return written.error();
        return PlacedRecord{path, false, bytes.size(), RecordFingerprint(bytes)};
    }
    // All kMaxRecordsPerSecond names hold other records or entries.
    return MakeError(ErrorCode::FileUnwritable,
                     "More than " + std::to_string(kMaxRecordsPerSecond) + " records of " +
                         baseName + " in " + folder.string());
}

}  // namespace halvaro::records
