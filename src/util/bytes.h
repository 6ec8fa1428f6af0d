// Little- and big-endian access to fixed binary layouts. Every accessor takes
// a span and an offset and checks the offset against the span, so a layout
// constant that does not fit its buffer fails loudly in tests instead of
// reading a neighbour's bytes.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace halvaro {

using ByteSpan = std::span<const std::uint8_t>;
using MutableByteSpan = std::span<std::uint8_t>;

inline std::uint16_t ReadU16LE(ByteSpan b, std::size_t at) {
    assert(at + 2 <= b.size());
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
inline std::int16_t ReadI16LE(ByteSpan b, std::size_t at) {
    return static_cast<std::int16_t>(ReadU16LE(b, at));
}
inline std::uint32_t ReadU32LE(ByteSpan b, std::size_t at) {
    assert(at + 4 <= b.size());
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
inline std::int32_t ReadI32LE(ByteSpan b, std::size_t at) {
    return static_cast<std::int32_t>(ReadU32LE(b, at));
}
inline std::uint16_t ReadU16BE(ByteSpan b, std::size_t at) {
    assert(at + 2 <= b.size());
    return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
}
inline std::uint32_t ReadU32BE(ByteSpan b, std::size_t at) {
    assert(at + 4 <= b.size());
    return (static_cast<std::uint32_t>(b[at]) << 24) |
           (static_cast<std::uint32_t>(b[at + 1]) << 16) |
           (static_cast<std::uint32_t>(b[at + 2]) << 8) | static_cast<std::uint32_t>(b[at + 3]);
}

inline void WriteU16LE(MutableByteSpan b, std::size_t at, std::uint16_t v) {
    assert(at + 2 <= b.size());
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void WriteI16LE(MutableByteSpan b, std::size_t at, std::int16_t v) {
    WriteU16LE(b, at, static_cast<std::uint16_t>(v));
}
inline void WriteU32LE(MutableByteSpan b, std::size_t at, std::uint32_t v) {
    assert(at + 4 <= b.size());
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void WriteI32LE(MutableByteSpan b, std::size_t at, std::int32_t v) {
    WriteU32LE(b, at, static_cast<std::uint32_t>(v));
}
inline void WriteU16BE(MutableByteSpan b, std::size_t at, std::uint16_t v) {
    assert(at + 2 <= b.size());
    b[at] = static_cast<std::uint8_t>(v >> 8);
    b[at + 1] = static_cast<std::uint8_t>(v);
}
inline void WriteU32BE(MutableByteSpan b, std::size_t at, std::uint32_t v) {
    assert(at + 4 <= b.size());
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * (3 - i)));
}

// Text stored in a fixed field: the bytes up to the first zero byte or the
// end of the field.
inline std::string ReadFixedText(ByteSpan b, std::size_t at, std::size_t size) {
    assert(at + size <= b.size());
    std::string out;
    for (std::size_t i = 0; i < size && b[at + i] != 0; ++i)
        out.push_back(static_cast<char>(b[at + i]));
    return out;
}

// Copies text into the start of a field, without terminator, at most `size`
// bytes; the rest of the field is left as it is.
inline void WriteFieldText(MutableByteSpan b, std::size_t at, std::size_t size,
                           std::string_view text) {
    assert(at + size <= b.size());
    for (std::size_t i = 0; i < size && i < text.size(); ++i)
        b[at + i] = static_cast<std::uint8_t>(text[i]);
}

// A read cursor over a byte span that never reads past the end: a read that
// does not fit returns false and leaves the cursor where it was.
class ByteReader {
public:
    explicit ByteReader(ByteSpan bytes) : bytes_(bytes) {}

    std::size_t position() const { return pos_; }
    std::size_t remaining() const { return bytes_.size() - pos_; }

    bool Skip(std::size_t n) {
        if (n > remaining()) return false;
        pos_ += n;
        return true;
    }
    bool Take(std::size_t n, ByteSpan& out) {
        if (n > remaining()) return false;
        out = bytes_.subspan(pos_, n);
        pos_ += n;
        return true;
    }
    bool TakeText(std::size_t n, std::string& out) {
        ByteSpan s;
        if (!Take(n, s)) return false;
        out.assign(reinterpret_cast<const char*>(s.data()), s.size());
        return true;
    }

private:
    ByteSpan bytes_;
    std::size_t pos_ = 0;
};

}  // namespace halvaro
