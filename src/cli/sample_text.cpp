/*
 * Reads samples from text files in which the first field of each line, up to a comma, semicolon or
 * tab, is an integer. Lines whose first field is blank are skipped, and only the first line may
 * hold something that is not an integer (a heading). ReadSampleText reads the whole file at once,
 * and ReadSampleText16 narrows its values to 16 bits with a range check. SampleTextStream reads
 * the same format in blocks: Open first, then repeated Next calls, each appending up to `count`
 * samples.
 */
#include "cli/sample_text.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>

#include "util/files.h"
#include "util/text.h"

namespace halvaro::cli {

Result<std::vector<long long>> ReadSampleText(const std::filesystem::path& path) {
    auto text = ReadTextFile(path);
    if (!text) return text.error();
    std::vector<long long> samples;
    std::string_view rest = *text;
    // lineNumber counts every line, including blank ones, so messages name the line as it appears
    // in the file. "ecg\n12,3\n\n-4" gives 12 and -4.
    for (int lineNumber = 1; !rest.empty(); ++lineNumber) {
        const std::size_t lf = rest.find('\n');
        std::string_view line = rest.substr(0, lf);
        rest = lf == std::string_view::npos ? std::string_view() : rest.substr(lf + 1);
        const std::size_t comma = line.find_first_of(",;\t");
        const std::string_view field = Trim(line.substr(0, comma));
        if (field.empty()) continue;
        const auto value = ParseInteger(field);
        if (!value) {
            if (lineNumber == 1) continue;
            return MakeError(ErrorCode::BadHeader,
                             fmt::format("{}:{}: not an integer sample: \"{}\"", path.string(),
                                         lineNumber, field));
        }
        samples.push_back(*value);
    }
    return samples;
}

Result<std::vector<std::int16_t>> ReadSampleText16(const std::filesystem::path& path) {
    auto values = ReadSampleText(path);
    if (!values) return values.error();
    std::vector<std::int16_t> samples;
    samples.reserve(values->size());
    for (std::size_t i = 0; i < values->size(); ++i) {
        const long long v = (*values)[i];
        // The message numbers samples from 1, counting values that were read and not lines.
        if (v < -32768 || v > 32767)
            return MakeError(ErrorCode::OutOfRange,
                             fmt::format("{}: sample {} ({}) is outside the 16-bit range "
                                         "-32768 to 32767",
                                         path.string(), i + 1, v));
        samples.push_back(static_cast<std::int16_t>(v));
    }
    return samples;
}

namespace {
// The first buffer holds 1 MiB.
constexpr std::size_t kStreamBlock = 1 << 20;
}  // namespace

// begin_ and end_ mark the unread bytes in buffer_. A missing file (ENOENT) is reported as
// FileMissing, and any other open failure as FileUnreadable.
Result<SampleTextStream> SampleTextStream::Open(const std::filesystem::path& path) {
    SampleTextStream s;
    s.name_ = path.string();
    s.file_.reset(std::fopen(path.c_str(), "rb"));
    if (!s.file_)
        return MakeError(errno == ENOENT ? ErrorCode::FileMissing : ErrorCode::FileUnreadable,
                         fmt::format("{}: cannot open: {}", s.name_, DescribeErrno(errno)));
    s.buffer_.resize(kStreamBlock);
    return s;
}

// Returns how many samples were appended to `out`; 0 means the file is used up. samples_ and line_
// keep counting across calls, so messages give file-wide positions and the heading rule applies
// only to the file's first line.
Result<std::size_t> SampleTextStream::Next(std::vector<std::int16_t>& out, std::size_t count) {
    std::size_t taken = 0;
    const auto take = [&](long long value) -> Status {
        ++samples_;
        if (value < -32768 || value > 32767)
            return MakeError(ErrorCode::OutOfRange,
                             fmt::format("{}: sample {} ({}) is outside the 16-bit range "
                                         "-32768 to 32767",
                                         name_, samples_, value));
        out.push_back(static_cast<std::int16_t>(value));
        ++taken;
        return Done{};
    };
    while (taken < count) {
        const char* start = buffer_.data() + begin_;
        // The common line, a bare number ("-123\n"), is read on the spot;
        // anything else takes the general way below.
        {
            const char* p = start;
            const char* const e = buffer_.data() + end_;
            const bool negative = p < e && *p == '-';
            if (p < e && (*p == '-' || *p == '+')) ++p;
            const char* const digits = p;
            long long v = 0;
            // The loop reads at most 18 digits, which stay below the long long limit. The cast to
            // unsigned turns any character below '0' into a large number, so the loop stops at it.
            // "-123\r\n" is taken here as -123; a field, a blank, a longer number or a line not
            // yet fully in the buffer goes the general way.
            while (p < e && p - digits < 18 && static_cast<unsigned>(*p - '0') < 10)
                v = v * 10 + (*p++ - '0');
            if (p > digits && p - digits < 18 && p < e && *p == '\r') ++p;
            if (p > digits && p < e && *p == '\n') {
                begin_ = static_cast<std::size_t>(p + 1 - buffer_.data());
                ++line_;
                if (auto s = take(negative ? -v : v); !s) return s.error();
                continue;
            }
        }
        // A whole line in the buffer, or the last line of the file.
        const char* nl = static_cast<const char*>(std::memchr(start, '\n', end_ - begin_));
        // When no line end is in the buffer and the file has more, the partial line moves to the
        // front. The buffer doubles only when that line already fills it. A read of 0 bytes with
        // no error sets atEnd_, so the last line, even one without a line end, is then handled
        // below.
        if (nl == nullptr && !atEnd_) {
            // Move the partial line to the front and read more; a line
            // longer than the buffer makes it grow.
            std::memmove(buffer_.data(), start, end_ - begin_);
            end_ -= begin_;
            begin_ = 0;
            if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
            const std::size_t got =
                std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, file_.get());
            if (got == 0) {
                if (std::ferror(file_.get()))
                    return MakeError(
                        ErrorCode::FileUnreadable,
                        fmt::format("{}: cannot read: {}", name_, DescribeErrno(errno)));
                atEnd_ = true;
            }
            end_ += got;
            continue;
        }
        // No line end and no bytes left: every line has been read.
        if (nl == nullptr && begin_ == end_) break;  // the end
        const char* lineEnd = nl != nullptr ? nl : buffer_.data() + end_;
        const std::string_view line(start, static_cast<std::size_t>(lineEnd - start));
        begin_ = nl != nullptr ? static_cast<std::size_t>(nl + 1 - buffer_.data()) : end_;
        ++line_;
        const std::size_t comma = line.find_first_of(",;\t");
        const std::string_view field = Trim(line.substr(0, comma));
        if (field.empty()) continue;
        const auto value = ParseInteger(field);
        if (!value) {
            if (line_ == 1) continue;  // a heading
            return MakeError(
                ErrorCode::BadHeader,
                fmt::format("{}:{}: not an integer sample: \"{}\"", name_, line_, field));
        }
        if (auto s = take(*value); !s) return s.error();
    }
    return taken;
}

}  // namespace halvaro::cli
