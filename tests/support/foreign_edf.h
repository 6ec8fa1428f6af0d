// EDF files as other programs write them, built by code: any number of
// signals, one-second data records, written a data record at a time so
// that long recordings never sit in memory whole.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace halvaro::testing {

struct ForeignChannel {
    std::string label = "ECG";
    std::string dimension = "uV";
    double physicalMinimum = -3276.8, physicalMaximum = 3276.7;  // 0.1 uV per digit
    int digitalMinimum = -32768, digitalMaximum = 32767;
    int samplesPerRecord = 256;  // per second
    // The digital value of sample i.
    std::function<std::int16_t(std::int64_t)> sample = [](std::int64_t) { return 0; };
};

inline void WriteForeignEdf(const std::filesystem::path& path,
                            const std::vector<ForeignChannel>& channels, int seconds) {
    const std::size_t ns = channels.size();
    std::string h(256 * (ns + 1), ' ');
    const auto put = [&](std::size_t at, const std::string& t) { h.replace(at, t.size(), t); };
    put(0, "0");
    put(168, "13.12.26");
    put(176, "08.00.00");
    put(184, std::to_string(256 * (ns + 1)));
    put(236, std::to_string(seconds));
    put(244, "1");
    put(252, std::to_string(ns));
    const auto field = [&](std::size_t base, std::size_t width, auto text) {
        for (std::size_t i = 0; i < ns; ++i) put(256 + base * ns + width * i, text(channels[i]));
    };
    // Field offsets inside the signal header block, in units of ns.
    field(0, 16, [](const ForeignChannel& c) { return c.label; });
    field(96, 8, [](const ForeignChannel& c) { return c.dimension; });
    const auto number = [](double v) {
        char b[32];
        std::snprintf(b, sizeof b, "%.8g", v);
        return std::string(b).substr(0, 8);
    };
    field(104, 8, [&](const ForeignChannel& c) { return number(c.physicalMinimum); });
    field(112, 8, [&](const ForeignChannel& c) { return number(c.physicalMaximum); });
    field(120, 8, [](const ForeignChannel& c) { return std::to_string(c.digitalMinimum); });
    field(128, 8, [](const ForeignChannel& c) { return std::to_string(c.digitalMaximum); });
    field(216, 8, [](const ForeignChannel& c) { return std::to_string(c.samplesPerRecord); });
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return;
    std::fwrite(h.data(), 1, h.size(), f);
    std::vector<std::uint8_t> record;
    for (int r = 0; r < seconds; ++r) {
        record.clear();
        for (const auto& c : channels)
            for (int i = 0; i < c.samplesPerRecord; ++i) {
                const auto v = static_cast<std::uint16_t>(
                    c.sample(static_cast<std::int64_t>(r) * c.samplesPerRecord + i));
                record.push_back(static_cast<std::uint8_t>(v));
                record.push_back(static_cast<std::uint8_t>(v >> 8));
            }
        std::fwrite(record.data(), 1, record.size(), f);
    }
    std::fclose(f);
}

}  // namespace halvaro::testing
