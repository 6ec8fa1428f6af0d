#include "cli/output.h"

#include <fmt/format.h>

#include <iostream>

#include "util/text.h"

namespace halvaro::cli {

namespace {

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
    return PrintableText(text);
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
