// BP stores built the way `halvaro-cli import --bp` and the download write
// them: record files under <user folder>/BPM/<yyyymm>/<dd>/<hhmmss>.edf.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "records/record_file.h"
#include "records/record_naming.h"

namespace halvaro::testing {

struct BpImport {
    int year = 2017, month = 3, day = 9, hour = 7, minute = 0, second = 0;
    int sys = 120, dia = 80, pulse = 60;
    int who = 0;  // 0: the class a monitor gives the pressures
    bool error = false;
};

// Writes the reading into the user's folder; returns its path.
inline std::filesystem::path ImportBp(const std::filesystem::path& userFolder, const BpImport& r) {
    records::BpHeaderSpec spec;
    spec.at = {r.year, r.month, r.day, r.hour, r.minute, r.second};
    spec.systolic = r.sys;
    spec.diastolic = r.dia;
    spec.pulse = r.pulse;
    spec.whoClass = r.who != 0 ? r.who : records::WhoClassOfPressures(r.sys, r.dia);
    spec.error = r.error;
    records::RecordContent c;
    c.measurementHeader = records::MakeBpMeasurementHeader(spec);
    auto saved = records::SaveRecordFile(userFolder, c);
    return saved ? *saved : std::filesystem::path();
}

// A plausible home log: `perDay` readings a day (two in the morning and in
// the evening first, then daytime and night), pressures drifting slowly with
// a morning surge, from `first` for `days` days. Deterministic.
inline void ImportRealisticBpLog(const std::filesystem::path& userFolder,
                                 std::chrono::year_month_day first, int days, int perDay = 6,
                                 int skipEvery = 0) {
    static constexpr int kHours[] = {6, 7, 18, 19, 12, 22, 10, 15};
    static constexpr int kPeriodLift[] = {8, 6, 2, 0, 3, -6, 4, 1};
    std::uint32_t seed = 12345;
    const auto next = [&seed](int range) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(range));
    };
    std::chrono::sys_days day{first};
    for (int d = 0; d < days; ++d, day += std::chrono::days{1}) {
        if (skipEvery > 0 && d % skipEvery == skipEvery - 1) continue;
        const std::chrono::year_month_day ymd{day};
        const int drift = (d % 60 < 30 ? d % 60 : 60 - d % 60) / 3;  // slow waves
        for (int i = 0; i < perDay && i < 8; ++i) {
            BpImport r;
            r.year = static_cast<int>(ymd.year());
            r.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
            r.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
            r.hour = kHours[i];
            r.minute = next(60);
            r.second = next(60);
            r.sys = 124 + drift + kPeriodLift[i] + next(15);
            r.dia = 78 + drift / 2 + kPeriodLift[i] / 2 + next(9);
            r.pulse = 62 + next(14) + (i == 4 ? 6 : 0);
            ImportBp(userFolder, r);
        }
    }
}

}  // namespace halvaro::testing
