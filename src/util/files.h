// File access with the guarantees the stores rely on: reads report what went
// wrong, and every rewrite goes through a temporary file in the same folder
// that is flushed to disk and renamed over the old file, so a crash leaves
// the old or the new content, never a mixture.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "util/bytes.h"
#include "util/result.h"

namespace halvaro {

using Bytes = std::vector<std::uint8_t>;

// What a reader accepts before it reads a byte. Only a regular file is ever
// opened for reading: a named pipe or a device would block or never end, so
// the open does not wait and the type is checked before anything is read.
struct ReadLimits {
    std::uint64_t maxBytes = UINT64_MAX;  // a larger file is refused unread
    bool followLinks = true;              // false: a symbolic link is refused
};
inline constexpr ReadLimits kAnyRegularFile{};

// The one open for reading behind every reader here: a descriptor to a
// regular file within the limits, and its size. `dirFd` may be AT_FDCWD.
struct OpenedFile {
    int fd = -1;  // owned by the caller
    std::uint64_t size = 0;
};
Result<OpenedFile> OpenForReading(int dirFd, const std::filesystem::path& path,
                                  const ReadLimits& limits);

Result<Bytes> ReadWholeFile(const std::filesystem::path& path,
                            const ReadLimits& limits = kAnyRegularFile);
Result<std::string> ReadTextFile(const std::filesystem::path& path,
                                 const ReadLimits& limits = kAnyRegularFile);

// Replaces (or creates) the file with exactly these bytes. The temporary
// file is ".NAME.XXXXXX" beside it; the folder is synced after the rename
// so that the new name survives a power cut too.
Status WriteFileAtomically(const std::filesystem::path& path, ByteSpan bytes);
Status WriteFileAtomically(const std::filesystem::path& path, std::string_view text);

// Whether `name` is the name of a temporary file WriteFileAtomically makes:
// "." + a file name + "." + six letters or digits.
bool IsTemporaryFileName(std::string_view name);
// Removes `path` when it is a temporary file of WriteFileAtomically (by its
// name) and a regular file last changed more than `olderThan` ago: a
// rewrite killed midway leaves one behind. A younger one may belong to a
// rewrite still running and stays. True when it was removed.
bool RemoveStaleTemporaryFile(const std::filesystem::path& path,
                              std::chrono::seconds olderThan = std::chrono::minutes(1));

// RemoveStaleTemporaryFile for every file directly in `folder`; the number
// removed.
int RemoveStaleTemporaryFiles(const std::filesystem::path& folder,
                              std::chrono::seconds olderThan = std::chrono::minutes(1));

// Whether `path` lies strictly inside `folder`, both taken as absolute,
// normalised paths with their existing links resolved.
bool IsInsideFolder(const std::filesystem::path& path, const std::filesystem::path& folder);

// Reads `buffer.size()` bytes ending at the end of the file, and tells the
// size of the file. Fails with TooShort when the file is smaller.
Result<std::uint64_t> ReadFileTail(const std::filesystem::path& path, MutableByteSpan buffer,
                                   const ReadLimits& limits = kAnyRegularFile);
// Reads exactly `buffer.size()` bytes at `offset` of a file already opened.
bool ReadFileBytesAt(int fd, MutableByteSpan buffer, std::uint64_t offset);

std::string DescribeErrno(int err);

}  // namespace halvaro
