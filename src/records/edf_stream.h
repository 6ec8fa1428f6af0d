// Reading one signal of an EDF file of any length in pieces: the header is
// parsed as the whole-file reader parses it, then the data records are read
// a block at a time, so memory stays bounded however long the recording.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "records/edf.h"
#include "util/result.h"

namespace halvaro::records {

class EdfStreamReader {
public:
    // Parses the header and checks that the data records it claims are in
    // the file. The channels of `header()` hold no samples.
    static Result<EdfStreamReader> Open(const std::filesystem::path& path);

    const EDF_RECORD& header() const { return header_; }

    // Positions the reader at data record `first`.
    Status Seek(std::int64_t first);
    // Appends the samples of `channel` from up to `records` further data
    // records to `out`; returns how many data records were read (0 at the
    // end).
    Result<std::int64_t> Read(std::size_t channel, std::int64_t records,
                              std::vector<std::int16_t>& out);

private:
    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, FileCloser> file_;
    std::string name_;
    EDF_RECORD header_;
    std::size_t recordBytes_ = 0;
    std::int64_t next_ = 0;
    std::vector<std::uint8_t> buffer_;
};

}  // namespace halvaro::records
