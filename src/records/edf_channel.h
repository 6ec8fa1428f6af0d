// Choosing and scaling the ECG channel of an EDF file written by another
// program: which channel, how many samples per second, and its samples in
// millivolts. Shared by the import of foreign recordings and the scan of
// long ones.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "records/edf.h"
#include "util/result.h"

namespace halvaro::records {

// Slower channels cannot hold a QRS complex.
inline constexpr double kLowestEcgRate = 100;

// Millivolts per unit of an EDF physical dimension ("uV", "mV", "V", "nV").
std::optional<double> MillivoltsPer(std::string_view dimension);
bool IsEcgLabel(std::string_view label);
bool IsAnnotationLabel(std::string_view label);
// A label that names a signal other than an ECG lead ("EEG Fpz-Cz", "Resp").
bool LabelNamesOtherSignal(std::string_view label);
// One line per channel: number from 1, label, dimension, samples per second.
std::string ChannelList(const EDF_RECORD& edf);

// `wanted`: a channel number from 1 or a label (any case); empty: the first
// channel in volts labelled ECG or EKG, else the first in volts whose label
// names no other signal; with none, the message lists the channels.
// `name` is used in messages only.
Result<std::size_t> ChooseChannel(const EDF_RECORD& edf, const std::string& wanted,
                                  const std::string& name);

// Samples per second of a channel, from the exact record duration.
double ChannelRate(const EDF_RECORD& edf, std::size_t channel);

// A channel's digital values in millivolts, as the header's limits and
// physical dimension state them.
struct MillivoltScale {
    double offsetMv = 0;  // physical minimum, in mV
    double digitalMinimum = 0;
    double millivoltsPerDigit = 1;
    float operator()(std::int16_t digital) const {
        return static_cast<float>(offsetMv + (digital - digitalMinimum) * millivoltsPerDigit);
    }
};
// Refuses limits that give no scale, or one under which some digital value
// lies beyond any voltage a float holds.
Result<MillivoltScale> MillivoltScaleOf(const EDF_RECORD& edf, std::size_t channel,
                                        const std::string& name);

// Refuses a channel that cannot hold an ECG: annotations, no or a too low
// rate, limits that give no scale or an unknown dimension. Returns its
// scale when it can.
Result<MillivoltScale> CheckEcgLike(const EDF_RECORD& edf, std::size_t channel,
                                    const std::string& name);

}  // namespace halvaro::records
