// The two answers a record of an ECG carries, each named by its source:
//  - the recorder's: what the monitor measured and flagged, kept in the
//    measurement header of the trailer (status 30, heart rate 47, limits 48
//    and 49, pause 50, rhythm 52, waveform 53, quality 54, fast 56, slow 57);
//  - Halvaro analysis: the program's own beat detection and rhythm
//    classification of the samples.
// Both are legitimate, and they may differ (another detector, another way of
// averaging the rate). Every place that shows or exports a heart rate or a
// finding takes them from here, so that each says whose it is in the same
// words.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/analysis_result.h"
#include "records/record_trailer.h"

namespace halvaro::records {

// How the sources are named in tables, exports and JSON keys.
inline constexpr std::string_view kRecorderSourceName = "Recorder";
inline constexpr std::string_view kAnalysisSourceName = "Halvaro analysis";
inline constexpr std::string_view kRecorderJsonKey = "recorder";
inline constexpr std::string_view kAnalysisJsonKey = "analysis";

// In the order every list of findings uses.
enum class EcgFinding {
    NoResult,       // the recorder reported a failed measurement (status set or rate 0)
    NotAnalysable,  // the program could not analyse the strip
    UnstableSignal,
    WeakSignal,
    FastHeartRate,
    SlowHeartRate,
    Pause,
    IrregularRhythm,
    AbnormalRhythm,
    AbnormalWaveform,
};
inline constexpr int kEcgFindingCount = 10;

struct EcgVerdict {
    std::optional<int> heartRate;      // bpm; nothing when there is no figure
    std::vector<EcgFinding> findings;  // empty: nothing to report

    friend bool operator==(const EcgVerdict&, const EcgVerdict&) = default;
};

// The recorder's verdict. Nothing when the trailer holds none: a trailer the
// program made itself for a file that came without one names no model, and
// its result bytes are copies of the program's own analysis.
std::optional<EcgVerdict> RecorderVerdictOf(const RecordTrailer& trailer);

// The program's verdict, judged by the trailer's heart-rate limits (100 and
// 60 where it holds none).
EcgVerdict AnalysisVerdictOf(const analysis::AnalysisResult& result, const RecordTrailer& trailer);

// Whether a reader given both would see two different answers.
bool VerdictsDiffer(const std::optional<EcgVerdict>& recorder, const EcgVerdict& analysis);

// English words for tables, exports and JSON: "fast heart rate",
// "abnormal waveform", ...; "none" for an empty list.
std::string_view EcgFindingWord(EcgFinding finding);
std::vector<std::string> EcgFindingWords(const EcgVerdict& verdict);
std::string EcgFindingsText(const EcgVerdict& verdict);  // words joined by "; "
// The heart rate as a cell: the number, or empty.
std::string HeartRateCellOf(const EcgVerdict& verdict);

}  // namespace halvaro::records
