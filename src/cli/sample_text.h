// Samples given as text: one integer per line, or a CSV whose first column
// holds them. A first line that is not a number is taken as a heading.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "util/result.h"

namespace halvaro::cli {

Result<std::vector<long long>> ReadSampleText(const std::filesystem::path& path);

// The same, for tools that take recorder samples as they are: every value
// must fit a signed 16-bit sample.
Result<std::vector<std::int16_t>> ReadSampleText16(const std::filesystem::path& path);

}  // namespace halvaro::cli
