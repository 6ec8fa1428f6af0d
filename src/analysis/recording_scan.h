// The windowed scan of an EDF file of any length and rate: the chosen
// channel is read a block of data records at a time, put in millivolts,
// resampled to 256 per second (unchanged when it is 256 already), put in
// recorder units at the standard gain, and cut into 30-second windows
// (analysis/windowed_scan.h). Memory stays bounded whatever the length.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "analysis/rhythm_statistics.h"
#include "analysis/windowed_scan.h"
#include "util/result.h"

namespace halvaro::analysis {

// Foreign recordings carry no recorder model; they are analysed at the
// gain of the standard recorder (109 units per mV).
inline constexpr int kScanGain = 109;

struct ScanRequest {
    std::filesystem::path file;
    std::string channel;              // number from 1 or label; empty: the ECG-like one
    double fromSeconds = 0;           // start of the scanned stretch
    std::optional<double> toSeconds;  // its end; nothing: the end of the recording
    int threads = 2;
};

struct ScanSummary {
    std::size_t channel = 0;  // from 0
    std::string channelLabel;
    double channelRate = 0;                 // samples per second as stored
    double recordingSeconds = 0;            // length of the whole recording
    double fromSeconds = 0, toSeconds = 0;  // the stretch scanned
    std::int64_t channelSamples = 0;        // of the stretch, at the stored rate
    std::int64_t windows = 0;
    std::int64_t analysedWindows = 0;  // neither too short nor unanalysable
    RhythmStatisticsAccumulator statistics;
};

// Calls `started` once the channel proved usable, with what is known before
// the first window (channel, rate, stretch), then `sink` for every window
// in order. A channel that is not ECG-like (annotations, under 100 per
// second, no scale, a flat line) is an error with a message that says so,
// given before anything reaches `started` or `sink`.
using ScanStarted = std::function<void(const ScanSummary&)>;
Result<ScanSummary> ScanEdfRecording(const ScanRequest& request, const WindowScanner::Sink& sink,
                                     const ScanStarted& started = {});

}  // namespace halvaro::analysis
