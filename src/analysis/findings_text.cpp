/*
 * Turns analysis results into the words and cells of the tables a doctor reads. Each lookup walks
 * a small static table and falls back to empty text or a numbered word for a value it lacks.
 * FindingWords uses UnanalysableReasonText for its reason, and StatisticsCells sizes its empty row
 * from StatisticsHeader so both stay the same width.
 */
#include "analysis/findings_text.h"

#include <fmt/format.h>

#include <cmath>

namespace halvaro::analysis {

std::vector<std::string> FindingWords(const AnalysisResult& r, int upperRate, int lowerRate) {
    // An unanalysable result skips every other finding, so it is the only word returned.
    if (r.unanalysable) {
        const std::string why = UnanalysableReasonText(r.unanalysableReason);
        return {why.empty() ? std::string("not analysable") : "not analysable (" + why + ")"};
    }
    // The table's order is the output order. A fast rate needs a mean strictly above upperRate, so
    // 100 with the default limit of 100 is not fast. A slow rate needs a mean above 0, so a rate
    // of 0 is never called slow.
    const struct {
        bool present;
        const char* word;
    } table[] = {
        {r.unstableSignal, "unstable signal"},
        {r.meanHeartRate > upperRate, "fast heart rate"},
        {r.meanHeartRate > 0 && r.meanHeartRate < lowerRate, "slow heart rate"},
        {r.pauseFinding, "pause"},
        {r.irregularRhythm, "irregular rhythm"},
        {r.rhythmFinding, "abnormal rhythm"},
        {r.waveformFinding != 0, "abnormal waveform"},
    };
    std::vector<std::string> words;
    for (const auto& f : table)
        if (f.present) words.emplace_back(f.word);
    // When no flag is set, the result is the single word kNoFinding rather than an empty list.
    if (words.empty()) words.emplace_back(kNoFinding);
    return words;
}

std::string UnanalysableReasonText(UnanalysableReason reason) {
    static const struct {
        UnanalysableReason reason;
        const char* text;
    } kTexts[] = {{UnanalysableReason::Rate, "sampling rate not supported"},
                  {UnanalysableReason::Flat, "flat signal"},
                  {UnanalysableReason::FewBeats, "too few beats"},
                  {UnanalysableReason::LowAmplitude, "amplitude too low"},
                  {UnanalysableReason::Noise, "too much noise"},
                  {UnanalysableReason::LongInterval, "an interval over 6 s"}};
    for (const auto& t : kTexts)
        if (t.reason == reason) return t.text;
    // A reason not in the table gives empty text, which FindingWords turns into a bare "not
    // analysable".
    return {};
}

std::string JoinFindings(const std::vector<std::string>& words) {
    std::string text;
    // The separator goes only between words: {"pause"} gives "pause", and an empty list gives an
    // empty string.
    for (const auto& w : words) text += (text.empty() ? "" : "; ") + w;
    return text;
}

std::string EctopyWord(int grade) {
    static const char* const kWords[] = {"not graded", "none", "few", "some", "many or complex"};
    // Grades 0 to 4 index the table; any other grade, such as 7, becomes "grade 7".
    return grade >= 0 && grade <= 4 ? kWords[grade] : fmt::format("grade {}", grade);
}

std::string BeatClassWord(int beatClass) {
    static const struct {
        int beatClass;
        const char* word;
    } kWords[] = {{kClassNormal, "normal"},
                  {kClassEctopicChangedShape, "ectopic, changed shape"},
                  {kClassEctopicNormalShape, "ectopic, normal shape"},
                  {kClassUnusable, "unusable"},
                  {kClassNotClassified, "not classified"}};
    for (const auto& w : kWords)
        if (w.beatClass == beatClass) return w.word;
    // An unlisted class, such as 3, becomes "class 3".
    return fmt::format("class {}", beatClass);
}

std::string HeartRateCell(const AnalysisResult& r) {
    return r.unanalysable ? std::string() : std::to_string(r.meanHeartRate);
}

const std::vector<std::string>& StatisticsHeader() {
    static const std::vector<std::string> kHeader = {
        "NN intervals", "HR min (bpm)", "HR mean (bpm)", "HR max (bpm)",
        "Mean RR (ms)", "SDNN (ms)",    "RMSSD (ms)",    "pNN50 (%)"};
    return kHeader;
}

std::vector<std::string> StatisticsCells(const std::optional<RhythmStatistics>& s) {
    // Without statistics, there is one empty cell per header column, 8 in all, so the row keeps
    // the header's width.
    if (!s) return std::vector<std::string>(StatisticsHeader().size());
    // Rates and intervals in whole units, as a doctor reads them; the
    // variability figures with one decimal, where it still means something.
    const auto whole = [](double v) { return fmt::format("{:.0f}", v); };
    const auto tenth = [](double v) { return fmt::format("{:.1f}", v); };
    // The cells follow the header's column order; the interval count goes through std::to_string.
    return {std::to_string(s->intervals),
            whole(s->heartRateMin),
            whole(s->heartRateMean),
            whole(s->heartRateMax),
            whole(s->meanRrMs),
            tenth(s->sdnnMs),
            tenth(s->rmssdMs),
            tenth(s->pnn50Percent)};
}

}  // namespace halvaro::analysis
