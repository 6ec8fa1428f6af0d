#include "records/edf_channel.h"

#include <fmt/format.h>

#include <cctype>
#include <cmath>

#include "util/text.h"

namespace halvaro::records {

std::optional<double> MillivoltsPer(std::string_view dimension) {
    const std::string d(Trim(dimension));
    if (d == "uV" || d == "\xC2\xB5V" || d == "\xB5V" || d == "microV") return 1e-3;
    if (d == "mV") return 1.0;
    if (d == "V") return 1e3;
    if (d == "nV") return 1e-6;
    return std::nullopt;
}

bool IsEcgLabel(std::string_view label) {
    std::string upper(label);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper.find("ECG") != std::string::npos || upper.find("EKG") != std::string::npos;
}

bool IsAnnotationLabel(std::string_view label) {
    return Trim(label) == "EDF Annotations";
}

Result<std::size_t> ChooseChannel(const EDF_RECORD& edf, const std::string& wanted,
                                  const std::string& name) {
    if (!wanted.empty()) {
        if (const auto n = ParseInteger(wanted)) {
            if (*n < 1 || *n > static_cast<long long>(edf.channels.size()))
                return MakeError(
                    ErrorCode::InvalidArgument,
                    fmt::format("{} has channels 1 to {}, not {}", name, edf.channels.size(), *n));
            return static_cast<std::size_t>(*n - 1);
        }
        for (std::size_t i = 0; i < edf.channels.size(); ++i)
            if (EqualsIgnoringAsciiCase(Trim(edf.channels[i].label), Trim(wanted))) return i;
        return MakeError(ErrorCode::InvalidArgument,
                         fmt::format("{} has no channel labelled \"{}\"", name, wanted));
    }
    for (std::size_t i = 0; i < edf.channels.size(); ++i)
        if (IsEcgLabel(edf.channels[i].label)) return i;
    for (std::size_t i = 0; i < edf.channels.size(); ++i)
        if (!IsAnnotationLabel(edf.channels[i].label)) return i;
    return MakeError(ErrorCode::InvalidArgument, name + " has no signal channel");
}

double ChannelRate(const EDF_RECORD& edf, std::size_t channel) {
    if (channel >= edf.channels.size() || edf.recordDurationSeconds <= 0) return 0;
    return edf.channels[channel].samplesPerDataRecord / edf.recordDurationSeconds;
}

Result<MillivoltScale> MillivoltScaleOf(const EDF_RECORD& edf, std::size_t channel,
                                        const std::string& name) {
    const EDF_CHANNEL& ch = edf.channels.at(channel);
    if (edf.recordDurationSeconds <= 0 || ch.samplesPerDataRecord <= 0)
        return MakeError(ErrorCode::BadLayout, name + ": the channel has no sampling rate");
    if (ch.digitalMaximum == ch.digitalMinimum || ch.physicalMaximum == ch.physicalMinimum)
        return MakeError(ErrorCode::BadLayout, name + ": the channel's limits give no scale");
    const auto mvPerUnit = MillivoltsPer(ch.physicalDimension);
    if (!mvPerUnit)
        return MakeError(ErrorCode::BadLayout,
                         fmt::format("{}: unknown physical dimension \"{}\" (expected uV, mV or V)",
                                     name, ch.physicalDimension));
    MillivoltScale s;
    s.offsetMv = ch.physicalMinimum * *mvPerUnit;
    s.digitalMinimum = ch.digitalMinimum;
    s.millivoltsPerDigit = (ch.physicalMaximum - ch.physicalMinimum) /
                           (static_cast<double>(ch.digitalMaximum) - ch.digitalMinimum) *
                           *mvPerUnit;
    if (!std::isfinite(s.millivoltsPerDigit) || s.millivoltsPerDigit == 0 ||
        !std::isfinite(s.offsetMv))
        return MakeError(ErrorCode::BadLayout,
                         fmt::format("{}: the channel's limits give no usable scale ({} to {})",
                                     name, ch.physicalMinimum, ch.physicalMaximum));
    // The mapping is linear: when both ends of the 16-bit range give a
    // finite voltage, every sample does.
    for (const std::int16_t end : {std::int16_t{-32768}, std::int16_t{32767}}) {
        const double value = s.offsetMv + (end - s.digitalMinimum) * s.millivoltsPerDigit;
        if (!std::isfinite(static_cast<float>(value)))
            return MakeError(
                ErrorCode::BadLayout,
                fmt::format("{}: a sample of {} is beyond any voltage ({} mV)", name, end, value));
    }
    return s;
}

Result<MillivoltScale> CheckEcgLike(const EDF_RECORD& edf, std::size_t channel,
                                    const std::string& name) {
    const EDF_CHANNEL& ch = edf.channels.at(channel);
    const std::string which =
        fmt::format("{}: channel {} (\"{}\")", name, channel + 1, std::string(Trim(ch.label)));
    if (IsAnnotationLabel(ch.label))
        return MakeError(ErrorCode::InvalidArgument,
                         which + " holds annotations, not a signal; choose another with --channel");
    const double rate = ChannelRate(edf, channel);
    if (rate < kLowestEcgRate)
        return MakeError(ErrorCode::InvalidArgument,
                         fmt::format("{} has {:g} samples per second; an ECG needs at least {:g}",
                                     which, rate, kLowestEcgRate));
    return MillivoltScaleOf(edf, channel, name);
}

}  // namespace halvaro::records
