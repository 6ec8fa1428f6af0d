/*
 * Builds two ECG verdicts, one from the recorder's result bytes in a record trailer and one from
 * the program's analysis result, and turns either into words or a heart-rate cell. Both builders
 * fill findings from a table laid out in EcgFinding order, so equal judgements give equal vectors
 * and the defaulted comparison in VerdictsDiffer works position by position. Both take heart-rate
 * limits from the trailer.
 */
#include "records/ecg_verdicts.h"

#include "analysis/findings_text.h"

namespace halvaro::records {

namespace {

// Measurement header bytes of the recorder's verdict.
constexpr std::size_t kHeartRate = 47, kUpperLimit = 48, kLowerLimit = 49, kPause = 50;
// Byte offsets into the trailer's measurement header.
constexpr std::size_t kRhythm = 52, kWaveform = 53, kQuality = 54, kFast = 56, kSlow = 57;
// Signal-quality codes of byte 54.
constexpr std::uint8_t kUnstable = 1, kWeak = 16, kUnstableAndWeak = 17;

struct Limits {
    int upper, lower;
};
// A stored limit of 0 means none was recorded; the analysis defaults take its place.
Limits LimitsOf(const RecordTrailer& t) {
    const auto& b = t.bytes;
    return {b[kUpperLimit] != 0 ? b[kUpperLimit] : analysis::kDefaultUpperRate,
            b[kLowerLimit] != 0 ? b[kLowerLimit] : analysis::kDefaultLowerRate};
}

// Indexed by the EcgFinding value, so this order must match the enum.
constexpr std::string_view kWords[kEcgFindingCount] = {
    "no result",       "not analysable", "unstable signal",  "weak signal",     "fast heart rate",
    "slow heart rate", "pause",          "irregular rhythm", "abnormal rhythm", "abnormal waveform",
};

}  // namespace

std::optional<EcgVerdict> RecorderVerdictOf(const RecordTrailer& t) {
    if (!t.isEcgModel()) return std::nullopt;
    const auto& b = t.bytes;
    EcgVerdict v;
    // A failed measurement yields only NoResult and no heart rate, whatever the other bytes hold.
    if (t.ecgStatus() != 0 || b[kHeartRate] == 0) {
        v.findings.push_back(EcgFinding::NoResult);
        return v;
    }
    const int rate = b[kHeartRate];
    const Limits limits = LimitsOf(t);
    v.heartRate = rate;
    // Rows follow enum order. Quality 17 yields only UnstableSignal, because WeakSignal needs
    // exactly 16. Example: rate 110 against an upper limit of 100 gives FastHeartRate even when
    // the fast byte is 0.
    const struct {
        bool present;
        EcgFinding finding;
    } table[] = {
        {b[kQuality] == kUnstable || b[kQuality] == kUnstableAndWeak, EcgFinding::UnstableSignal},
        {b[kQuality] == kWeak, EcgFinding::WeakSignal},
        {rate > limits.upper || b[kFast] == 1, EcgFinding::FastHeartRate},
        {rate < limits.lower || b[kSlow] == 1, EcgFinding::SlowHeartRate},
        {b[kPause] != 0, EcgFinding::Pause},
        {b[kRhythm] != 0, EcgFinding::AbnormalRhythm},
        {b[kWaveform] != 0, EcgFinding::AbnormalWaveform},
    };
    for (const auto& f : table)
        if (f.present) v.findings.push_back(f.finding);
    return v;
}

// An unanalysable strip gives only NotAnalysable and no rate.
EcgVerdict AnalysisVerdictOf(const analysis::AnalysisResult& r, const RecordTrailer& trailer) {
    EcgVerdict v;
    if (r.unanalysable) {
        v.findings.push_back(EcgFinding::NotAnalysable);
        return v;
    }
    const Limits limits = LimitsOf(trailer);
    // A mean rate of 0 leaves heartRate empty. The slow test also requires a positive rate, so 0
    // is never reported as slow.
    if (r.meanHeartRate > 0) v.heartRate = r.meanHeartRate;
    const struct {
        bool present;
        EcgFinding finding;
    } table[] = {
        {r.unstableSignal, EcgFinding::UnstableSignal},
        {r.meanHeartRate > limits.upper, EcgFinding::FastHeartRate},
        {r.meanHeartRate > 0 && r.meanHeartRate < limits.lower, EcgFinding::SlowHeartRate},
        {r.pauseFinding, EcgFinding::Pause},
        {r.irregularRhythm, EcgFinding::IrregularRhythm},
        {r.rhythmFinding, EcgFinding::AbnormalRhythm},
        {r.waveformFinding != 0, EcgFinding::AbnormalWaveform},
    };
    for (const auto& f : table)
        if (f.present) v.findings.push_back(f.finding);
    return v;
}

// Without a recorder verdict there is nothing to disagree with, so the result is false.
bool VerdictsDiffer(const std::optional<EcgVerdict>& recorder, const EcgVerdict& analysis) {
    return recorder && *recorder != analysis;
}

std::string_view EcgFindingWord(EcgFinding finding) {
    return kWords[static_cast<int>(finding)];
}

std::vector<std::string> EcgFindingWords(const EcgVerdict& verdict) {
    std::vector<std::string> words;
    for (const EcgFinding f : verdict.findings) words.emplace_back(EcgFindingWord(f));
    // An empty list becomes the single no-finding word.
    if (words.empty()) words.emplace_back(analysis::kNoFinding);
    return words;
}

std::string EcgFindingsText(const EcgVerdict& verdict) {
    return analysis::JoinFindings(EcgFindingWords(verdict));
}

// An absent rate gives an empty cell rather than "0".
std::string HeartRateCellOf(const EcgVerdict& verdict) {
    return verdict.heartRate ? std::to_string(*verdict.heartRate) : std::string();
}

}  // namespace halvaro::records
