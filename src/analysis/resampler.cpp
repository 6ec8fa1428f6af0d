/*
 * Puts libsamplerate's converter behind Resampler. Create checks the rate and computes the ratio
 * 256 / inputRate, and only for rates other than 256 allocates a one-channel SRC_SINC_FASTEST
 * state owned by State. Push either copies the input straight through (no state) or calls
 * src_process repeatedly, growing `out` by an estimate and trimming it to what was generated. The
 * converter keeps its own history between calls, so the pieces must be pushed in order, with
 * `last` set only on the final one.
 */
#include "analysis/resampler.h"

#include <fmt/format.h>
#include <samplerate.h>

#include <cmath>

namespace halvaro::analysis {

// Owns the converter and releases it with src_delete; held through unique_ptr, so moving a
// Resampler hands the converter over and it is deleted once.
struct Resampler::State {
    SRC_STATE* src = nullptr;
    ~State() {
        if (src != nullptr) src_delete(src);
    }
};

// Defaulted here, where State is a complete type, as unique_ptr<State> requires.
Resampler::Resampler(Resampler&&) noexcept = default;
Resampler& Resampler::operator=(Resampler&&) noexcept = default;
Resampler::~Resampler() = default;

Result<Resampler> Resampler::Create(double inputRate) {
    if (!(inputRate > 0) || !std::isfinite(inputRate))
        return MakeError(ErrorCode::InvalidArgument,
                         fmt::format("cannot resample from {} samples per second", inputRate));
    Resampler r;
    // For example, 500 per second gives a ratio of 0.512.
    r.ratio_ = kForeignRecordingRate / inputRate;
    if (std::abs(inputRate - kForeignRecordingRate) < 1e-9) return r;
    // The converter takes ratios up to 256 either way.
    if (!(r.ratio_ >= 1.0 / 256 && r.ratio_ <= 256) || src_is_valid_ratio(r.ratio_) == 0)
        return MakeError(ErrorCode::InvalidArgument,
                         fmt::format("{} samples per second cannot be resampled to {} (the rate "
                                     "must lie between 1 and 65536 per second)",
                                     inputRate, kForeignRecordingRate));
    r.state_ = std::make_unique<State>();
    int err = 0;
    r.state_->src = src_new(SRC_SINC_FASTEST, 1, &err);
    if (r.state_->src == nullptr)
        return MakeError(ErrorCode::InvalidArgument,
                         fmt::format("cannot resample: {}", src_strerror(err)));
    return r;
}

Status Resampler::Push(std::span<const float> input, bool last, std::vector<float>& out) {
    // Without a converter, the rate is already 256 and the input is appended unchanged.
    if (!state_) {
        out.insert(out.end(), input.begin(), input.end());
        return Done{};
    }
    // The converter takes what fits its output and keeps the rest of its
    // history itself; loop until the input is used and, at the end, until
    // nothing more comes.
    std::size_t used = 0;
    for (;;) {
        const std::size_t start = out.size();
        // Room for the expected output plus 256 spare frames: 1000 remaining samples at ratio
        // 0.512 give 512 + 256 = 768.
        const std::size_t room =
            static_cast<std::size_t>(std::ceil((input.size() - used) * ratio_)) + 256;
        out.resize(start + room);
        SRC_DATA data{};
        data.data_in = input.data() + used;
        data.input_frames = static_cast<long>(input.size() - used);
        data.data_out = out.data() + start;
        data.output_frames = static_cast<long>(room);
        data.src_ratio = ratio_;
        data.end_of_input = last ? 1 : 0;
        if (const int err = src_process(state_->src, &data); err != 0) {
            // On failure `out` is trimmed back to what it held before this call's last attempt.
            out.resize(start);
            return MakeError(ErrorCode::InvalidArgument,
                             fmt::format("cannot resample: {}", src_strerror(err)));
        }
        out.resize(start + static_cast<std::size_t>(data.output_frames_gen));
        used += static_cast<std::size_t>(data.input_frames_used);
        const bool inputLeft = used < input.size();
        // Done once all input is consumed; on the last piece the loop continues until the
        // converter generates nothing more.
        if (!inputLeft && (!last || data.output_frames_gen == 0)) return Done{};
        // Ends a call in which the converter neither consumes nor produces, so the loop cannot
        // spin.
        if (data.input_frames_used == 0 && data.output_frames_gen == 0) return Done{};
    }
}

}  // namespace halvaro::analysis
