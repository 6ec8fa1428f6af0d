// EDF files of other programs, as arbitrary bytes: the import's path (the
// whole channel in millivolts, resampled to 256 a second) and the windowed
// scan over a stream of data records.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "analysis/recording_scan.h"
#include "analysis/resampler.h"
#include "fuzz_support.h"
#include "records/edf.h"
#include "records/edf_channel.h"

using namespace halvaro;

namespace {

// Work per input stays bounded: a tiny file claiming a slow rate would be
// resampled into far more samples than it holds.
constexpr double kMaxResampledSamples = 1 << 20;

void Import(ByteSpan file) {
    auto edf = records::ParseEdf(file, "foreign.edf");
    if (!edf) return;
    auto index = records::ChooseChannel(*edf, "", "foreign.edf");
    if (!index) return;
    auto scale = records::MillivoltScaleOf(*edf, *index, "foreign.edf");
    if (!scale) return;
    const auto& channel = edf->channels[*index];
    const double rate = records::ChannelRate(*edf, *index);
    auto resampler = analysis::Resampler::Create(rate);
    if (!resampler) return;
    if (static_cast<double>(channel.samples.size()) * 256 / rate > kMaxResampledSamples) return;
    std::vector<float> mv(channel.samples.size());
    std::transform(channel.samples.begin(), channel.samples.end(), mv.begin(), *scale);
    std::vector<float> out;
    (void)resampler->Push(mv, true, out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Import(ByteSpan(data, size));
    const auto path = fuzz::ScratchFolder() / "foreign.edf";
    fuzz::WriteFile(path, data, size);
    analysis::ScanRequest request;
    request.file = path;
    request.threads = 1;
    request.toSeconds = 120;  // at most four windows
    (void)analysis::ScanEdfRecording(request, [](const analysis::WindowOutcome&) {});
    fuzz::ClearScratchFolder();
    return 0;
}
