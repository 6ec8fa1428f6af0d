/*
 * Turns a record's trailer into the texts the main window shows and decides what the result panel
 * makes of them. FillRecordSummary writes only the fields of the record's kind into a summary the
 * caller keeps, so texts of the other kind stay. DecideResultPanel reads that summary together
 * with three trailer bytes the caller passes. RecordedAtOf and BpRecordedAtText turn the EDF
 * reader's date and time texts into the BP list's form.
 */
#include "records/record_summary.h"

#include <array>

#include "util/text.h"

namespace halvaro::records {

namespace {

constexpr int kEnglish = 1033;
constexpr int kChineseTraditional = 1028;

// The summary's figures are whole numbers of at most five digits.
std::optional<long long> Number(const std::string& text) {
    return ParseInteger(text);
}

std::optional<std::array<long long, 3>> ThreeNumbers(std::string_view text) {
    std::array<long long, 3> parts{};
    for (int i = 0; i < 3; ++i) {
        const std::size_t dot = i < 2 ? text.find('.') : std::string_view::npos;
        if (i < 2 && dot == std::string_view::npos) return std::nullopt;
        const std::string_view part = text.substr(0, dot);
        // Digits only: no signs, no blanks.
        if (part.empty() || part.find_first_not_of("0123456789") != std::string_view::npos)
            return std::nullopt;
        const auto value = ParseInteger(part);
        if (!value) return std::nullopt;
        parts[static_cast<std::size_t>(i)] = *value;
        text = i < 2 ? text.substr(dot + 1) : std::string_view();
    }
    return parts;
}

}  // namespace

void ClearRecordSummary(RecordSummary& s) {
    // Every text becomes empty, which DecideResultPanel treats as nothing selected.
    s = RecordSummary{};
}

std::optional<int> FillRecordSummary(RecordSummary& s, const RecordTrailer& trailer) {
    const auto& b = trailer.bytes;
    const auto text = [](unsigned value) { return std::to_string(value); };
    switch (trailer.kind()) {
        case RecordKind::Other:
            s.heartRate.clear();
            return std::nullopt;
        case RecordKind::Ecg:
            // Each byte is shown as its decimal value, e.g. 72 gives "72".
            s.heartRate = text(b[47]);
            s.rhythmFinding = text(b[52]);
            s.waveformFinding = text(b[53]);
            s.upperLimit = text(b[48]);
            s.lowerLimit = text(b[49]);
            s.pauseFinding = text(b[50]);
            switch (b[54]) {
                case 0:
                    s.signalQuality = "0";
                    break;
                case 1:
                case 17:
                    s.signalQuality = "1";
                    break;
                case 16:
                    s.signalQuality = "2";
                    break;
                default:
                    break;  // an unknown code keeps the text it had
            }
            return std::nullopt;
        case RecordKind::Bp:
            break;
    }
    s.pulse = text(trailer.pulse());
    s.sys = text(trailer.systolic());
    s.dia = text(trailer.diastolic());
    std::optional<int> style;
    // The class is returned only when WhoClassStyleOf knows a style for it; otherwise nothing is
    // returned and the caller keeps the current style.
    if (WhoClassStyleOf(trailer.storedWhoClass()) != nullptr) style = trailer.storedWhoClass();
    // The error flag replaces the texts after they are filled but does not change the returned
    // style.
    if (b[header::kBpErrorFlag] == 1) {
        s.pulse = "EE";
        s.sys = "--";
        s.dia = "--";
    }
    return style;
}

ResultPanelView DecideResultPanel(const RecordSummary& s, std::uint8_t statusByte,
                                  std::uint8_t fastReported, std::uint8_t slowReported) {
    constexpr int kNarrowX = 144;
    ResultPanelView v;
    bool showsError = false;
    // An empty heart rate, as after ClearRecordSummary or a record of neither kind, leaves every
    // icon off and heartRateX unset.
    if (s.heartRate.empty()) {
        // Nothing selected: empty figure, grey icons.
    } else if (statusByte != 0 || s.heartRate == "0") {
        v.heartRate = "EE";
        v.heartRateX = kNarrowX;
        showsError = true;
    } else {
        const auto found = [](const std::string& finding) {
            return !finding.empty() && finding != "0";
        };
        v.pause = found(s.pauseFinding);
        v.rhythm = found(s.rhythmFinding);
        v.waveform = found(s.waveformFinding);
        v.heartRateX = kNarrowX;
        // Without both limits, the fast, slow and OK icons stay off, the figure stays at 144 and
        // the BP pulse shows "0".
        if (!s.upperLimit.empty() && !s.lowerLimit.empty()) {
            // The figure moves left as digits are added: one digit at 144, two at 134, three at
            // 130. Four or more keep 144.
            switch (s.heartRate.size()) {
                case 1:
                    v.heartRateX = kNarrowX;
                    break;
                case 2:
                    v.heartRateX = 134;
                    break;
                case 3:
                    v.heartRateX = 130;
                    break;
                default:
                    break;
            }
            const auto rate = Number(s.heartRate);
            const auto upper = Number(s.upperLimit);
            const auto lower = Number(s.lowerLimit);
            // If the rate or a limit does not parse, only the reported byte decides. For example,
            // "105" over an upper limit of "100" sets fast, so OK stays off and the figure sits at
            // 130.
            v.fast = (rate && upper && *rate > *upper) || fastReported == 1;
            v.slow = (rate && lower && *rate < *lower) || slowReported == 1;
            v.ok = !(v.pause || v.rhythm || v.waveform || v.fast || v.slow);
        } else {
            v.pulseShowsZero = true;
        }
        v.heartRate = s.heartRate;
    }

    using Note = ResultPanelView::Note;
    // The note changes only for quality "1" or "2", or after "EE"; otherwise it stays Hidden.
    // Inside, quality "0" is reached only with "EE" and hides the note, and an empty or unknown
    // quality gives Blank.
    if (s.signalQuality == "1" || s.signalQuality == "2" || showsError) {
        if (s.signalQuality == "0")
            v.note = Note::Hidden;
        else if (s.signalQuality == "1")
            v.note = Note::UnstableSignals;
        else if (s.signalQuality == "2")
            v.note = Note::WeakSignals;
        else
            v.note = Note::Blank;
    }
    return v;
}

QualityNotePlacement QualityNotePlacementFor(int languageId) {
    // Languages other than these two take the last placement.
    if (languageId == kEnglish) return {9, 2, 9};
    if (languageId == kChineseTraditional) return {10, 6, 13};
    return {9, 1, 1};
}

std::optional<RecordedAt> RecordedAtOf(std::string_view startDate, std::string_view startTime) {
    const auto date = ThreeNumbers(startDate);  // year, month, day
    const auto time = ThreeNumbers(startTime);
    if (!date || !time) return std::nullopt;
    RecordedAt at;
    const std::string year = std::to_string((*date)[0]);
    // The year text comes from the parsed value, without leading zeros. "17" and "017" both give
    // "2017", "7" gives "2007", and a year of three or more digits stays as it is.
    at.year = year.size() == 1 ? "200" + year : year.size() == 2 ? "20" + year : year;
    const auto pad = [](long long value) {
        std::string digits = std::to_string(value);
        // Only values below ten are padded: 5 gives "05", 123 stays "123".
        return digits.size() < 2 ? "0" + digits : digits;
    };
    at.month = pad((*date)[1]);
    at.day = pad((*date)[2]);
    at.hour = pad((*time)[0]);
    at.minute = pad((*time)[1]);
    at.second = pad((*time)[2]);
    return at;
}

std::string BpRecordedAtText(const RecordedAt& at) {
    // For example, 2017-03-09 09:05:07 gives "03/09/2017  09:05:07", with two blanks between date
    // and time.
    return at.month + "/" + at.day + "/" + at.year + "  " + at.hour + ":" + at.minute + ":" +
           at.second;
}

}  // namespace halvaro::records
