// Rhythm statistics from the intervals between beats the analysis calls
// normal (class 1 on both sides): heart rate minimum, mean and maximum, mean
// RR, SDNN, RMSSD and pNN50. They sit beside the findings and never change
// them.
//
// An interval qualifies when both its beats are analysed, both are class 1
// and it lies between 1 and 2999 ms (the range the analysis itself trusts
// for the heart rate). Successive differences (RMSSD, pNN50) are taken only
// between qualifying intervals that follow each other without a gap. A
// strip or window the analysis could not analyse contributes nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "analysis/analysis_result.h"

namespace halvaro::analysis {

// Fewer qualifying intervals than this give no statistics at all.
inline constexpr int kMinimumStatisticsIntervals = 10;

struct RhythmStatistics {
    std::int64_t intervals = 0;  // qualifying normal-to-normal intervals
    double heartRateMin = 0;     // beats per minute, from the longest interval
    double heartRateMean = 0;    // mean of 60000 / interval, as the analysis averages
    double heartRateMax = 0;     // from the shortest interval
    double meanRrMs = 0;
    double sdnnMs = 0;        // sample standard deviation (n - 1)
    double rmssdMs = 0;       // 0 when no successive pair exists
    double pnn50Percent = 0;  // share of successive differences above 50 ms
};

// Sums that grow strip by strip; integer sums of whole milliseconds are
// exact whatever the length of the recording.
class RhythmStatisticsAccumulator {
public:
    // A run of qualifying intervals that follow each other, in ms.
    void AddRun(std::span<const std::int32_t> intervalsMs);
    // The qualifying intervals of one analysed strip or window.
    void AddStrip(const AnalysisResult& result);
    void Add(const RhythmStatisticsAccumulator& other);
    // The next beat of one continuous sequence of beats: its interval
    // qualifies when it and the beat before it are normal and the interval
    // lies in the trusted range.
    void AddBeat(bool normal, std::int32_t rrMs);

    // Nothing when fewer than kMinimumStatisticsIntervals qualified.
    std::optional<RhythmStatistics> Statistics() const;
    std::int64_t intervalCount() const { return count_; }

private:
    void AddInterval(std::int32_t rrMs);
    void AddDifference(std::int64_t differenceMs);

    std::int64_t count_ = 0;
    std::int64_t sum_ = 0;
    std::int64_t sumOfSquares_ = 0;
    std::int32_t shortest_ = 0, longest_ = 0;
    double rateSum_ = 0;
    std::int64_t differences_ = 0;
    std::int64_t differenceSquares_ = 0;
    std::int64_t differencesAbove50_ = 0;
    // The beat sequence of AddBeat.
    bool previousNormal_ = false;
    bool previousQualified_ = false;
    std::int32_t previousRr_ = 0;
};

std::optional<RhythmStatistics> RhythmStatisticsOf(const AnalysisResult& result);

}  // namespace halvaro::analysis
