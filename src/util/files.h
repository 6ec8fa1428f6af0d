// File access with the guarantees the stores rely on: reads report what went
// wrong, and every rewrite goes through a temporary file in the same folder
// that is flushed to disk and renamed over the old file, so a crash leaves
// the old or the new content, never a mixture.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "util/bytes.h"
#include "util/result.h"

namespace halvaro {

using Bytes = std::vector<std::uint8_t>;

Result<Bytes> ReadWholeFile(const std::filesystem::path& path);
Result<std::string> ReadTextFile(const std::filesystem::path& path);

// Replaces (or creates) the file with exactly these bytes.
Status WriteFileAtomically(const std::filesystem::path& path, ByteSpan bytes);
Status WriteFileAtomically(const std::filesystem::path& path, std::string_view text);

// Reads `buffer.size()` bytes ending at the end of the file, and tells the
// size of the file. Fails with TooShort when the file is smaller.
Result<std::uint64_t> ReadFileTail(const std::filesystem::path& path, MutableByteSpan buffer);

std::string DescribeErrno(int err);

}  // namespace halvaro
