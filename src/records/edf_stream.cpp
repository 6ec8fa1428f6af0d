/*
 * Opens an EDF file for streaming: it reads only the header, validates it with the whole-file
 * parser, checks the claimed data records against the file size, then hands out one channel's
 * samples a block of data records at a time. Open fills header_ and recordBytes_ and positions the
 * file; Seek sets next_ and the file position together, and Read advances both as it consumes
 * whole records. next_ must stay in step with the FILE position, so Seek and Read are the only
 * moves on file_.
 */
#include "records/edf_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "util/files.h"
#include "util/text.h"

namespace halvaro::records {

namespace {

// Byte offsets and widths of the number-of-data-records and number-of-signals fields in the fixed
// header.
constexpr std::size_t kRecordCountOffset = 236;
constexpr std::size_t kRecordCountSize = 8;
constexpr std::size_t kSignalCountOffset = 252;
constexpr std::size_t kBlockBytes = 1 << 20;  // what one read asks for, about

}  // namespace

Result<EdfStreamReader> EdfStreamReader::Open(const std::filesystem::path& path) {
    EdfStreamReader r;
    r.name_ = path.string();
    // A regular file only: a named pipe would never end (or never open).
    auto opened = OpenForReading(AT_FDCWD, path, kAnyRegularFile);
    if (!opened) return opened.error();
    // Once fdopen succeeds the FILE owns the descriptor and FileCloser closes it; the descriptor
    // is closed by hand only when fdopen fails.
    r.file_.reset(::fdopen(opened->fd, "rb"));
    if (!r.file_) {
        const int err = errno;
        ::close(opened->fd);
        return MakeError(ErrorCode::FileUnreadable,
                         fmt::format("{}: cannot open: {}", r.name_, DescribeErrno(err)));
    }
    const std::uint64_t fileSize = opened->size;

    std::vector<std::uint8_t> head(kEdfFixedHeaderSize);
    const std::size_t got = std::fread(head.data(), 1, head.size(), r.file_.get());
    // A file shorter than the fixed header cannot be EDF at all.
    if (got < kEdfFixedHeaderSize)
        return MakeError(
            ErrorCode::TooShort,
            fmt::format("{}: file is shorter than an EDF header ({} bytes)", r.name_, got));
    const auto signals = ParseInteger(
        Trim(std::string_view(reinterpret_cast<const char*>(head.data()) + kSignalCountOffset, 4)));
    // Only a count from 1 to one below the int16 maximum grows the buffer to the full header,
    // (signals + 1) * 256 bytes, so 3 signals need 1024 and the most is about 8 MB. Any other
    // count leaves the fixed header alone for ParseEdf to reject.
    if (signals && *signals > 0 && *signals < std::numeric_limits<std::int16_t>::max()) {
        head.resize(kEdfFixedHeaderSize * static_cast<std::size_t>(*signals + 1));
        const std::size_t more = std::fread(head.data() + kEdfFixedHeaderSize, 1,
                                            head.size() - kEdfFixedHeaderSize, r.file_.get());
        // Shrinking to the bytes actually read lets ParseEdf see a truncated header as short
        // instead of as zero bytes.
        head.resize(kEdfFixedHeaderSize + more);
    }
    // The whole-file parser checks every header field and that the data
    // fits the bytes it is given. It is given the header alone with no
    // data records claimed; the claim is then checked against the file's
    // size here, in checked arithmetic.
    const std::string countText(reinterpret_cast<const char*>(head.data()) + kRecordCountOffset,
                                kRecordCountSize);
    std::vector<std::uint8_t> headerOnly = head;
    // The count becomes "0" padded to the 8-byte field, so ParseEdf does not require data after
    // the header; the original text stays in countText.
    std::memcpy(headerOnly.data() + kRecordCountOffset, "0       ", kRecordCountSize);
    auto parsed = ParseEdf(headerOnly, r.name_);
    if (!parsed) return parsed.error();
    const auto records = ParseInteger(Trim(countText));
    if (!records)
        return MakeError(ErrorCode::BadHeader,
                         fmt::format("{}: EDF header field 'number of data records' is not a "
                                     "number (\"{}\")",
                                     r.name_, countText));
    // The count must fit the int32 dataRecordCount it is stored in.
    if (*records < 0 || *records > std::numeric_limits<std::int32_t>::max())
        return MakeError(ErrorCode::BadLayout,
                         fmt::format("{}: invalid number of data records ({})", r.name_, *records));
    r.header_ = std::move(parsed).value();
    std::uint64_t perRecord = 0;
    for (const auto& ch : r.header_.channels)
        perRecord += static_cast<std::uint64_t>(ch.samplesPerDataRecord);
    // Bytes after the header; 0 if the header claims to end beyond the file.
    const std::uint64_t dataBytes =
        fileSize - std::min<std::uint64_t>(fileSize, r.header_.dataOffset);
    const std::uint64_t count = static_cast<std::uint64_t>(*records);
    // Comparing with dataBytes / count avoids multiplying count by the record size, which could
    // overflow; with integer division the test refuses exactly when count * perRecord * 2 exceeds
    // dataBytes. Example: 250 + 25 samples per record is 550 bytes, so 3600 records need 1,980,000
    // data bytes. Surplus bytes after the last record are allowed.
    if (perRecord != 0 && count != 0 && perRecord * 2 > dataBytes / count)
        return MakeError(ErrorCode::BadLayout,
                         fmt::format("{}: the header claims {} data records of {} samples but the "
                                     "file holds {} samples",
                                     r.name_, *records, perRecord, dataBytes / 2));
    r.header_.dataRecordCount = static_cast<std::int32_t>(*records);
    // Uses the whole-second duration and caps the product at the int32 maximum.
    r.header_.totalDuration = static_cast<std::int32_t>(
        std::min<long long>(static_cast<long long>(*records) * r.header_.recordDuration,
                            std::numeric_limits<std::int32_t>::max()));
    // Cannot overflow: the check above bounds it by the file's data bytes.
    r.header_.dataBytes = static_cast<std::size_t>(count * perRecord * 2);
    for (auto& ch : r.header_.channels)
        ch.sampleCount = static_cast<std::int32_t>(
            std::min<std::uint64_t>(count * static_cast<std::uint64_t>(ch.samplesPerDataRecord),
                                    std::numeric_limits<std::int32_t>::max()));
    r.recordBytes_ = static_cast<std::size_t>(perRecord * 2);
    if (auto s = r.Seek(0); !s) return s.error();
    return r;
}

Status EdfStreamReader::Seek(std::int64_t first) {
    // Clamping puts a request before the start at record 0 and one past the end at the end, where
    // Read returns 0.
    next_ = std::clamp<std::int64_t>(first, 0, header_.dataRecordCount);
    const auto offset = static_cast<long long>(header_.dataOffset) +
                        static_cast<long long>(next_) * static_cast<long long>(recordBytes_);
    if (fseeko(file_.get(), static_cast<off_t>(offset), SEEK_SET) != 0)
        return MakeError(ErrorCode::FileUnreadable,
                         fmt::format("{}: cannot seek: {}", name_, DescribeErrno(errno)));
    return Done{};
}

Result<std::int64_t> EdfStreamReader::Read(std::size_t channel, std::int64_t records,
                                           std::vector<std::int16_t>& out) {
    if (channel >= header_.channels.size())
        return MakeError(ErrorCode::InvalidArgument,
                         fmt::format("{}: no channel {}", name_, channel + 1));
    const std::int64_t wanted =
        std::clamp<std::int64_t>(records, 0, header_.dataRecordCount - next_);
    // recordBytes_ is 0 when every channel has zero samples per record; returning then also keeps
    // the block size below from dividing by zero.
    if (wanted == 0 || recordBytes_ == 0) return std::int64_t{0};
    std::size_t offset = 0;  // of the channel inside a data record, bytes
    // A data record holds each channel's samples in turn, so this channel starts after the bytes
    // of every channel before it.
    for (std::size_t c = 0; c < channel; ++c)
        offset += static_cast<std::size_t>(header_.channels[c].samplesPerDataRecord) * 2;
    const auto perRecord = static_cast<std::size_t>(header_.channels[channel].samplesPerDataRecord);

    std::int64_t done = 0;
    while (done < wanted) {
        // About 1 MiB of whole records per read, and at least one however large a record is: with
        // 550-byte records, 1048576 / 550 gives 1906 records.
        const auto block = std::clamp<std::int64_t>(
            static_cast<std::int64_t>(kBlockBytes / recordBytes_), 1, wanted - done);
        buffer_.resize(static_cast<std::size_t>(block) * recordBytes_);
        const std::size_t got = std::fread(buffer_.data(), 1, buffer_.size(), file_.get());
        // The message names the first data record not fully present; next_ is not advanced for
        // this block.
        if (got < buffer_.size())
            return MakeError(ErrorCode::FileUnreadable,
                             fmt::format("{}: the data ends early (data record {})", name_,
                                         next_ + static_cast<std::int64_t>(got / recordBytes_)));
        const std::size_t start = out.size();
        out.resize(start + static_cast<std::size_t>(block) * perRecord);
        std::int16_t* dst = out.data() + start;
        for (std::int64_t b = 0; b < block; ++b) {
            const std::uint8_t* src =
                buffer_.data() + static_cast<std::size_t>(b) * recordBytes_ + offset;
            for (std::size_t i = 0; i < perRecord; ++i, src += 2)
                *dst++ = static_cast<std::int16_t>(src[0] | (src[1] << 8));
        }
        done += block;
        // next_ follows the file position, so a later Read or Seek stays in step.
        next_ += block;
    }
    return done;
}

}  // namespace halvaro::records
