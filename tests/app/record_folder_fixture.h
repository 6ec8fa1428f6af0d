// A user's folder of ECG recordings and BP measurements, built by code for
// the tests and the screenshots: five 30-second strips (normal, slow, fast,
// irregular, ectopic) with the findings a recorder states in its header,
// and a few BP measurements of different WHO classes.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "analysis/rhythm_analysis.h"
#include "analysis/synthetic_ecg.h"
#include "records/record_file.h"
#include "support/temp_dir.h"

namespace halvaro::testing {

// An ECG record of a synthetic strip whose header holds the findings the
// analysis gives, as a recorder that analyses on its own would state them.
inline records::RecordContent SyntheticEcgRecord(analysis::SyntheticRhythm rhythm,
                                                 records::MeasurementTime at,
                                                 const std::string& model = "ECG-02",
                                                 std::uint64_t seed = 7) {
    constexpr int kRate = 256;
    const int gain = records::GainOfModel(model);
    records::EcgHeaderSpec spec;
    spec.model = model;
    spec.deviceId = 0x1A2B;
    spec.at = at;
    spec.samplesPerSecond = kRate;
    records::RecordContent c;
    c.samples =
        analysis::GenerateSyntheticEcg(analysis::SyntheticStrip(rhythm, kRate, seed, 30000, gain));
    spec.sampleCount = c.samples.size();
    c.measurementHeader = records::MakeEcgMeasurementHeader(spec);
    c.bcdDate = records::UsesBcdDate(model);
    analysis::AnalysisInput input;
    input.samples = c.samples;
    input.samplesPerSecond = kRate;
    input.digitalMinimum = -records::kRecorderDigitalLimit;
    input.digitalMaximum = records::kRecorderDigitalLimit;
    const auto result = analysis::AnalyseRecording(input);
    auto& h = c.measurementHeader;
    h[47] = result.meanHeartRate;
    h[50] = result.pauseFinding ? 1 : 0;
    h[52] = result.rhythmFinding ? 1 : 0;
    h[53] = result.waveformFinding;
    return c;
}

inline records::RecordContent BpRecordAt(records::MeasurementTime at, int sys, int dia, int pulse,
                                         int who, bool error = false) {
    records::BpHeaderSpec spec;
    spec.at = at;
    spec.systolic = sys;
    spec.diastolic = dia;
    spec.pulse = pulse;
    spec.whoClass = who;
    spec.error = error;
    records::RecordContent c;
    c.measurementHeader = records::MakeBpMeasurementHeader(spec);
    return c;
}

struct RecordFolder {
    std::vector<std::filesystem::path> ecg;  // normal, slow, fast, irregular, ectopic
    std::vector<std::filesystem::path> bp;
};

// ECG: 2017-03-09 08:05:10 normal and 12:30:00 slow, 2017-03-10 19:45:30
// fast, 2017-04-02 07:15:00 irregular and 21:00:05 ectopic. BP: five
// readings from optimal to stage 3 and one with the error flag.
inline RecordFolder WriteRecordFolder(const std::filesystem::path& userFolder) {
    using analysis::SyntheticRhythm;
    RecordFolder out;
    const struct {
        SyntheticRhythm rhythm;
        records::MeasurementTime at;
    } strips[] = {
        {SyntheticRhythm::Normal, {2017, 3, 9, 8, 5, 10}},
        {SyntheticRhythm::Slow, {2017, 3, 9, 12, 30, 0}},
        {SyntheticRhythm::Fast, {2017, 3, 10, 19, 45, 30}},
        {SyntheticRhythm::Irregular, {2017, 4, 2, 7, 15, 0}},
        {SyntheticRhythm::Ectopic, {2017, 4, 2, 21, 0, 5}},
    };
    std::uint64_t seed = 3;
    for (const auto& s : strips)
        out.ecg.push_back(records::SaveRecordFile(
                              userFolder, SyntheticEcgRecord(s.rhythm, s.at, "ECG-02", seed++))
                              .value());
    const struct {
        records::MeasurementTime at;
        int sys, dia, pulse, who;
        bool error;
    } readings[] = {
        {{2017, 3, 9, 7, 30, 0}, 115, 75, 64, 1, false},
        {{2017, 3, 9, 20, 10, 0}, 128, 83, 70, 2, false},
        {{2017, 3, 12, 8, 0, 0}, 146, 92, 77, 4, false},
        {{2017, 3, 12, 18, 40, 0}, 0, 0, 0, 5, true},
        {{2017, 4, 1, 9, 15, 0}, 171, 104, 81, 5, false},
        {{2017, 4, 3, 22, 5, 0}, 186, 112, 88, 6, false},
    };
    for (const auto& r : readings)
        out.bp.push_back(records::SaveRecordFile(
                             userFolder, BpRecordAt(r.at, r.sys, r.dia, r.pulse, r.who, r.error))
                             .value());
    return out;
}

}  // namespace halvaro::testing
