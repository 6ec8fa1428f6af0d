#include "cli/sample_text.h"

#include <fmt/format.h>

#include "util/files.h"
#include "util/text.h"

namespace halvaro::cli {

Result<std::vector<long long>> ReadSampleText(const std::filesystem::path& path) {
    auto text = ReadTextFile(path);
    if (!text) return text.error();
    std::vector<long long> samples;
    std::string_view rest = *text;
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
        if (v < -32768 || v > 32767)
            return MakeError(ErrorCode::OutOfRange,
                             fmt::format("{}: sample {} ({}) is outside the 16-bit range "
                                         "-32768 to 32767",
                                         path.string(), i + 1, v));
        samples.push_back(static_cast<std::int16_t>(v));
    }
    return samples;
}

}  // namespace halvaro::cli
