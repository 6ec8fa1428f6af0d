// The analysis results in words and figures for tables a doctor reads:
// findings as words, the ectopy grade as a word, and the rhythm statistics
// with their units in the column headers.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/analysis_result.h"
#include "analysis/rhythm_statistics.h"

namespace halvaro::analysis {

// The heart-rate limits a recording without its own are judged by (the
// values the loader stores for them).
inline constexpr int kDefaultUpperRate = 100;
inline constexpr int kDefaultLowerRate = 60;

// Why the analysis could not analyse a recording, in a few words ("amplitude
// too low", "flat signal", "too much noise"); empty when no reason is known.
std::string UnanalysableReasonText(UnanalysableReason reason);

// The findings as words in a fixed order: "not analysable (reason)" alone,
// or any of
// "unstable signal", "fast heart rate", "slow heart rate", "pause",
// "irregular rhythm", "abnormal rhythm", "abnormal waveform"; "none" when
// there is nothing to report.
std::vector<std::string> FindingWords(const AnalysisResult& result,
                                      int upperRate = kDefaultUpperRate,
                                      int lowerRate = kDefaultLowerRate);
std::string JoinFindings(const std::vector<std::string>& words);  // "pause; irregular rhythm"
inline constexpr const char* kNoFinding = "none";

// 0 "not graded", 1 "none", 2 "few", 3 "some", 4 "many or complex".
std::string EctopyWord(int grade);

// 1 "normal", 5 "ectopic, changed shape", 8 "ectopic, normal shape",
// 0 "unusable", 13 "not classified".
std::string BeatClassWord(int beatClass);

// The heart rate cell: empty when the strip could not be analysed.
std::string HeartRateCell(const AnalysisResult& result);

// Column headers of the statistics and their cells (all empty without
// statistics): intervals, heart rate min/mean/max (bpm), mean RR (ms),
// SDNN (ms), RMSSD (ms), pNN50 (%).
const std::vector<std::string>& StatisticsHeader();
std::vector<std::string> StatisticsCells(const std::optional<RhythmStatistics>& statistics);

}  // namespace halvaro::analysis
