// Record files built by code for the tests.
#pragma once

#include <cmath>
#include <filesystem>
#include <vector>

#include "records/record_file.h"
#include "support/temp_dir.h"

namespace halvaro::testing {

// An ECG record of `seconds` at `rate` holding a plain sine, as a download
// of the given model would store it.
inline records::RecordContent EcgRecord(int seconds = 30, int rate = 256,
                                        const char* model = "ECG-02") {
    records::EcgHeaderSpec spec;
    spec.model = model;
    spec.deviceId = 0x1A2B;
    spec.at = {2017, 3, 9, 10, 15, 30};
    spec.samplesPerSecond = rate;
    spec.sampleCount = static_cast<std::size_t>(seconds * rate);
    records::RecordContent c;
    c.measurementHeader = records::MakeEcgMeasurementHeader(spec);
    c.bcdDate = records::UsesBcdDate(model);
    c.samples.resize(spec.sampleCount);
    for (std::size_t i = 0; i < c.samples.size(); ++i)
        c.samples[i] = static_cast<std::int16_t>(300 * std::sin(static_cast<double>(i) / 20));
    return c;
}

inline std::filesystem::path WriteRecord(const std::filesystem::path& path,
                                         const records::RecordContent& c) {
    WriteBytes(path, records::BuildRecordFile(c));
    return path;
}

// A BP record at `folder/<hhmmss>.edf`.
inline std::filesystem::path WriteBpRecord(const std::filesystem::path& dayFolder,
                                           const std::string& hhmmss, int sys, int dia, int pulse,
                                           int who = 1) {
    records::BpHeaderSpec spec;
    spec.systolic = sys;
    spec.diastolic = dia;
    spec.pulse = pulse;
    spec.whoClass = who;
    records::RecordContent c;
    c.measurementHeader = records::MakeBpMeasurementHeader(spec);
    return WriteRecord(dayFolder / (hhmmss + ".edf"), c);
}

}  // namespace halvaro::testing
