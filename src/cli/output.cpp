#include "cli/output.h"

#include <fmt/format.h>

#include <iostream>

namespace halvaro::cli {

namespace {

// The length of the well-formed UTF-8 character of two or more bytes at the
// start of `text` whose code point is not a C1 control, or 0.
std::size_t PrintableUtf8Length(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t cp = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (byte(i) & 0x3F);
    }
    // Overlong forms, surrogates, code points past U+10FFFF, C1 controls.
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kSmallest[length] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF ||
        (cp >= 0x80 && cp <= 0x9F))
        return 0;
    return length;
}

std::string Scalar(const nlohmann::ordered_json& v) {
    if (v.is_string()) return TerminalText(v.get<std::string>());
    if (v.is_null()) return "-";
    return v.dump();
}

void PrintText(std::ostream& out, const nlohmann::ordered_json& value, int indent) {
    const std::string pad(static_cast<std::size_t>(indent), ' ');
    std::size_t width = 0;
    for (const auto& [key, v] : value.items())
        if (!v.is_structured()) width = std::max(width, key.size());
    for (const auto& [key, v] : value.items()) {
        if (v.is_object()) {
            out << pad << key << ":\n";
            PrintText(out, v, indent + 2);
        } else if (v.is_array() && !v.empty() && v.front().is_object()) {
            for (std::size_t i = 0; i < v.size(); ++i) {
                out << pad << key << " " << i << ":\n";
                PrintText(out, v[i], indent + 2);
            }
        } else if (v.is_array()) {
            std::string joined;
            for (const auto& e : v) joined += (joined.empty() ? "" : " ") + Scalar(e);
            out << pad << fmt::format("{:<{}}", key + ":", width + 2) << joined << "\n";
        } else {
            out << pad << fmt::format("{:<{}}", key + ":", width + 2) << Scalar(v) << "\n";
        }
    }
}

}  // namespace

void PrintResult(std::ostream& out, const nlohmann::ordered_json& value, bool asJson) {
    if (asJson)
        out << value.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
    else
        PrintText(out, value, 0);
}

std::string TerminalText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
            ++i;
        } else if (const std::size_t n = PrintableUtf8Length(text.substr(i)); n > 0) {
            out.append(text.substr(i, n));
            i += n;
        } else {
            out += fmt::format("\\x{:02x}", c);
            ++i;
        }
    }
    return out;
}

void PrintError(std::string_view message) {
    std::cerr << TerminalText(message) << "\n";
}

std::string HexBytes(const unsigned char* data, std::size_t size) {
    std::string s;
    s.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) s += fmt::format("{:02x}", data[i]);
    return s;
}

}  // namespace halvaro::cli
