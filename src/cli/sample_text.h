// Samples given as text: one integer per line, or a CSV whose first column
// holds them. A first line that is not a number is taken as a heading.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "util/result.h"

namespace halvaro::cli {

// The same text read a block at a time, for inputs of any length: Next
// appends up to `count` samples and returns how many (0 at the end), or
// the error of the first line that is not a 16-bit sample.
class SampleTextStream {
public:
    static Result<SampleTextStream> Open(const std::filesystem::path& path);
    Result<std::size_t> Next(std::vector<std::int16_t>& out, std::size_t count);

private:
    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, FileCloser> file_;
    std::string name_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0, end_ = 0;  // unread bytes of the buffer
    bool atEnd_ = false;
    long long line_ = 0;
    std::size_t samples_ = 0;
};

Result<std::vector<long long>> ReadSampleText(const std::filesystem::path& path);

// The same, for tools that take recorder samples as they are: every value
// must fit a signed 16-bit sample.
Result<std::vector<std::int16_t>> ReadSampleText16(const std::filesystem::path& path);

}  // namespace halvaro::cli
