/*
 * Decides which channel of a parsed EDF recording is an ECG lead and turns its header limits into
 * a millivolt mapping. ChooseChannel either honours a number or label the user gave or falls back
 * on two passes over the channels using MillivoltsPer, IsAnnotationLabel, IsEcgLabel and
 * LabelNamesOtherSignal. CheckEcgLike refuses annotations and slow channels before
 * MillivoltScaleOf builds the scale. ChannelRate and ChannelList feed rates and a channel listing
 * into the error messages, so a refused user sees every channel to pick from.
 */
#include "records/edf_channel.h"

#include <fmt/format.h>

#include <cctype>
#include <cmath>

#include "util/text.h"

namespace halvaro::records {

std::optional<double> MillivoltsPer(std::string_view dimension) {
    const std::string d(Trim(dimension));
    // Only surrounding blanks are trimmed and case counts, so "UV" or "mv" find no unit and the
    // channel is not treated as a voltage.
    if (d == "uV" || d == "\xC2\xB5V" || d == "\xB5V" || d == "microV") return 1e-3;
    if (d == "mV") return 1.0;
    if (d == "V") return 1e3;
    if (d == "nV") return 1e-6;
    return std::nullopt;
}

bool IsEcgLabel(std::string_view label) {
    std::string upper(label);
    // Upper-casing byte by byte lets "ecg II" or "Ekg" match; the test is a substring search, so
    // "ECG" anywhere in the label counts.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper.find("ECG") != std::string::npos || upper.find("EKG") != std::string::npos;
}

bool IsAnnotationLabel(std::string_view label) {
    // The comparison is exact after trimming, case included.
    return Trim(label) == "EDF Annotations";
}

bool LabelNamesOtherSignal(std::string_view label) {
    // Words that open the label of a signal other than an ECG lead.
    static const char* const kOthers[] = {
        "EEG",   "EOG",    "EMG",    "RESP", "SPO2",  "SAO2", "PLETH", "PPG",     "ABP",   "ART",
        "CVP",   "PAP",    "BP",     "TEMP", "FLOW",  "THOR", "ABDO",  "AIRFLOW", "SNORE", "PULSE",
        "EVENT", "MARKER", "STATUS", "HR",   "PRESS", "NIBP", "CO2",   "ACC",     "POS",   "LIGHT"};
    std::string upper(Trim(label));
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Word by word: "EEG Fpz-Cz", "Resp oro-nasal", "PLETH".
    std::size_t at = 0;
    // A word is a run of ASCII letters and digits; blanks, hyphens and dots only separate words. A
    // word matches an entry when it starts with it, so "RESPIRATION" matches "RESP". Once only
    // separators remain, the word is empty and matches nothing.
    while (at < upper.size()) {
        while (at < upper.size() && !std::isalnum(static_cast<unsigned char>(upper[at]))) ++at;
        std::size_t end = at;
        while (end < upper.size() && std::isalnum(static_cast<unsigned char>(upper[end]))) ++end;
        const std::string_view word(upper.data() + at, end - at);
        // "HR" alone must be the whole word, so a word such as "HRV" is not taken for it; every
        // other entry matches as a prefix.
        for (const char* other : kOthers)
            if (word.substr(0, std::string_view(other).size()) == other &&
                (other != std::string_view("HR") || word == "HR"))
                return true;
        at = end;
    }
    return false;
}

std::string ChannelList(const EDF_RECORD& edf) {
    std::string text;
    for (std::size_t i = 0; i < edf.channels.size(); ++i) {
        const EDF_CHANNEL& ch = edf.channels[i];
        // Numbers start at 1 to match what --channel accepts; {:g} prints the rate without
        // trailing zeros, as "256" or "0.5".
        text += fmt::format("\n  {}  \"{}\"  {}  {:g}/s", i + 1, std::string(Trim(ch.label)),
                            ch.physicalDimension.empty() ? std::string("(no dimension)")
                                                         : std::string(Trim(ch.physicalDimension)),
                            ChannelRate(edf, i));
    }
    return text;
}

Result<std::size_t> ChooseChannel(const EDF_RECORD& edf, const std::string& wanted,
                                  const std::string& name) {
    if (!wanted.empty()) {
        // A number is tried before labels, so a channel whose label is all digits can only be
        // chosen by its position.
        if (const auto n = ParseInteger(wanted)) {
            if (*n < 1 || *n > static_cast<long long>(edf.channels.size()))
                return MakeError(
                    ErrorCode::InvalidArgument,
                    fmt::format("{} has channels 1 to {}, not {}", name, edf.channels.size(), *n));
            return static_cast<std::size_t>(*n - 1);
        }
        // Labels compare trimmed and without ASCII case; among duplicate labels the first wins.
        for (std::size_t i = 0; i < edf.channels.size(); ++i)
            if (EqualsIgnoringAsciiCase(Trim(edf.channels[i].label), Trim(wanted))) return i;
        return MakeError(ErrorCode::InvalidArgument,
                         fmt::format("{} has no channel labelled \"{}\"", name, wanted));
    }
    // A lead is recorded in volts: an ECG label in volts first, then any
    // signal in volts whose label does not name something else.
    const auto inVolts = [&](std::size_t i) {
        // A channel qualifies when its dimension is a known voltage unit and it is not the
        // annotations channel.
        return MillivoltsPer(edf.channels[i].physicalDimension).has_value() &&
               !IsAnnotationLabel(edf.channels[i].label);
    };
    // With channels "EEG Fpz-Cz" in uV and "Lead II" in mV, this pass finds nothing and the next
    // returns the second channel, since "Lead II" names no other signal.
    for (std::size_t i = 0; i < edf.channels.size(); ++i)
        if (inVolts(i) && IsEcgLabel(edf.channels[i].label)) return i;
    for (std::size_t i = 0; i < edf.channels.size(); ++i)
        if (inVolts(i) && !LabelNamesOtherSignal(edf.channels[i].label)) return i;
    return MakeError(ErrorCode::InvalidArgument,
                     fmt::format("{} has no channel that looks like an ECG lead (a signal in uV, "
                                 "mV or V); its channels (number, label, dimension, rate):{}\n"
                                 "choose one with --channel NUMBER",
                                 name, ChannelList(edf)));
}

double ChannelRate(const EDF_RECORD& edf, std::size_t channel) {
    // Uses the exact duration, so 128 samples per 0.5-second record give 256 per second. Returns 0
    // for a channel index out of range or a duration of zero or less.
    if (channel >= edf.channels.size() || edf.recordDurationSeconds <= 0) return 0;
    return edf.channels[channel].samplesPerDataRecord / edf.recordDurationSeconds;
}

Result<MillivoltScale> MillivoltScaleOf(const EDF_RECORD& edf, std::size_t channel,
                                        const std::string& name) {
    const EDF_CHANNEL& ch = edf.channels.at(channel);
    // Equal limits on either side would divide by zero in the scale below.
    if (edf.recordDurationSeconds <= 0 || ch.samplesPerDataRecord <= 0)
        return MakeError(ErrorCode::BadLayout, name + ": the channel has no sampling rate");
    if (ch.digitalMaximum == ch.digitalMinimum || ch.physicalMaximum == ch.physicalMinimum)
        return MakeError(ErrorCode::BadLayout, name + ": the channel's limits give no scale");
    const auto mvPerUnit = MillivoltsPer(ch.physicalDimension);
    if (!mvPerUnit)
        return MakeError(ErrorCode::BadLayout,
                         fmt::format("{}: channel {} (\"{}\") is in \"{}\", not a voltage (uV, mV "
                                     "or V); its channels (number, label, dimension, rate):{}\n"
                                     "choose another with --channel NUMBER",
                                     name, channel + 1, std::string(Trim(ch.label)),
                                     ch.physicalDimension, ChannelList(edf)));
    MillivoltScale s;
    // Physical -3200 to 3200 uV over digital -32768 to 32767 gives an offset of -3.2 mV and 6400 /
    // 65535 * 0.001, about 0.0000977 mV per digit; a digital 0 then maps to -3.2 + 32768 *
    // 0.0000977, about 0 mV.
    s.offsetMv = ch.physicalMinimum * *mvPerUnit;
    s.digitalMinimum = ch.digitalMinimum;
    s.millivoltsPerDigit = (ch.physicalMaximum - ch.physicalMinimum) /
                           (static_cast<double>(ch.digitalMaximum) - ch.digitalMinimum) *
                           *mvPerUnit;
    // Extreme limits can still overflow to infinity or underflow to zero in double arithmetic;
    // those are refused here instead of giving samples that are all infinite or all equal.
    if (!std::isfinite(s.millivoltsPerDigit) || s.millivoltsPerDigit == 0 ||
        !std::isfinite(s.offsetMv))
        return MakeError(ErrorCode::BadLayout,
                         fmt::format("{}: the channel's limits give no usable scale ({} to {})",
                                     name, ch.physicalMinimum, ch.physicalMaximum));
    // The mapping is linear: when both ends of the 16-bit range give a
    // finite voltage, every sample does.
    for (const std::int16_t end : {std::int16_t{-32768}, std::int16_t{32767}}) {
        const double value = s.offsetMv + (end - s.digitalMinimum) * s.millivoltsPerDigit;
        // The check is made after narrowing to float, the type the scale returns, so a value
        // finite as a double but beyond float's range is refused too.
        if (!std::isfinite(static_cast<float>(value)))
            return MakeError(
                ErrorCode::BadLayout,
                fmt::format("{}: a sample of {} is beyond any voltage ({} mV)", name, end, value));
    }
    return s;
}

Result<MillivoltScale> CheckEcgLike(const EDF_RECORD& edf, std::size_t channel,
                                    const std::string& name) {
    // at throws std::out_of_range for an index past the end; ChooseChannel returns only indexes in
    // range.
    const EDF_CHANNEL& ch = edf.channels.at(channel);
    const std::string which =
        fmt::format("{}: channel {} (\"{}\")", name, channel + 1, std::string(Trim(ch.label)));
    if (IsAnnotationLabel(ch.label))
        return MakeError(ErrorCode::InvalidArgument,
                         which + " holds annotations, not a signal; choose another with --channel");
    const double rate = ChannelRate(edf, channel);
    // A channel with no rate gets 0 from ChannelRate and is refused here with the rate message,
    // before MillivoltScaleOf's own rate check is reached.
    if (rate < kLowestEcgRate)
        return MakeError(ErrorCode::InvalidArgument,
                         fmt::format("{} has {:g} samples per second; an ECG needs at least {:g}",
                                     which, rate, kLowestEcgRate));
    return MillivoltScaleOf(edf, channel, name);
}

}  // namespace halvaro::records
