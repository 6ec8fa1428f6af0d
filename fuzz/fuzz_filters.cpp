// The display filter chains and the measurement filters on arbitrary
// samples at any rate a record header can state.
#include <cstdint>
#include <cstring>
#include <vector>

#include "analysis/filter_chain.h"
#include "analysis/measurement_filters.h"

using namespace halvaro;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    std::int16_t rate;
    std::memcpy(&rate, data + 1, sizeof rate);
    std::vector<std::int16_t> samples((size - 3) / 2);
    if (!samples.empty()) std::memcpy(samples.data(), data + 3, samples.size() * 2);
    std::vector<std::int16_t> copy = samples;
    if (data[0] & 1)
        analysis::FilterChainEcg01(copy.data(), static_cast<std::int32_t>(copy.size()), rate);
    else
        analysis::FilterChainStandard(copy.data(), static_cast<std::int32_t>(copy.size()), rate);
    analysis::MeasurementFilters filters;
    filters.Reset();
    for (const std::int16_t s : samples) filters.MeasurementFilter(data[0] % 4, s);
    return 0;
}
