/*
 * Opens an EDF file, picks and checks one channel, converts the requested seconds into a sample
 * range, and streams that range into a WindowScanner. The scanner's callback counts windows and
 * adds each window's beats to the summary's statistics before handing the window on to `sink`. The
 * reader is used twice: FlatValue first reads from the start of the range to reject a constant
 * channel, then the main loop seeks back and reads blocks of records. Each block is trimmed to the
 * range, turned into recorder units, and pushed to the scanner, whose Finish follows the last
 * block.
 */
#include "analysis/recording_scan.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/resampler.h"
#include "records/edf_channel.h"
#include "records/edf_stream.h"
#include "records/record_file.h"

namespace halvaro::analysis {

namespace {

using records::kRecorderDigitalLimit;

// As the import rounds a resampled value into recorder units.
std::int16_t RecorderUnit(float millivolts) {
    // Multiplies in float, rounds half away from zero and clamps to the recorder's digital limits;
    // for example 0.5 mV gives 54.5, which rounds to 55.
    const double v = std::round(millivolts * static_cast<float>(kScanGain));
    return static_cast<std::int16_t>(
        std::clamp<double>(v, -kRecorderDigitalLimit, kRecorderDigitalLimit));
}

// Data records fetched per Read call in the main loop; FlatValue reads only 16 at a time.
constexpr std::int64_t kRecordsPerRead = 256;

// Whether every sample of the stretch has one value. Reads until the first
// sample that differs, which for a real signal is at once.
Result<std::optional<std::int16_t>> FlatValue(records::EdfStreamReader& reader, std::size_t channel,
                                              std::int64_t perRecord, std::int64_t first,
                                              std::int64_t end) {
    // Reading starts at the record holding `first`, and `position` is that record's first sample:
    // with 500 per record and first = 1250, record 2 is sought, position is 1000 and the first 250
    // samples are skipped.
    if (auto s = reader.Seek(first / perRecord); !s) return s.error();
    std::int64_t position = first / perRecord * perRecord;
    std::optional<std::int16_t> value;
    std::vector<std::int16_t> raw;
    while (position < end) {
        raw.clear();
        auto read = reader.Read(channel, 16, raw);
        if (!read) return read.error();
        // A read of no records ends the loop; the value found so far is still returned.
        if (*read == 0) break;
        // `skip` is non-zero only on the first block, and `stop` cuts the last block at `end`, so
        // only samples in [first, end) are compared.
        const auto skip = static_cast<std::size_t>(std::max<std::int64_t>(0, first - position));
        const auto stop = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(raw.size()), end - position));
        position += static_cast<std::int64_t>(raw.size());
        for (std::size_t i = skip; i < stop; ++i) {
            if (!value) value = raw[i];
            // An empty optional means "not flat"; no further records are read.
            if (raw[i] != *value) return std::optional<std::int16_t>();
        }
    }
    // Also empty when the stretch held no samples, which is not treated as flat.
    return value;
}

}  // namespace

Result<ScanSummary> ScanEdfRecording(const ScanRequest& request, const WindowScanner::Sink& sink,
                                     const ScanStarted& started) {
    const std::string name = request.file.string();
    auto reader = records::EdfStreamReader::Open(request.file);
    if (!reader) return reader.error();
    const records::EDF_RECORD& edf = reader->header();
    auto channel = records::ChooseChannel(edf, request.channel, name);
    if (!channel) return channel.error();
    auto scale = records::CheckEcgLike(edf, *channel, name);
    if (!scale) return scale.error();

    ScanSummary summary;
    summary.channel = *channel;
    summary.channelLabel = edf.channels[*channel].label;
    summary.channelRate = records::ChannelRate(edf, *channel);
    summary.recordingSeconds = edf.dataRecordCount * edf.recordDurationSeconds;
    const double rate = summary.channelRate;
    const auto perRecord = static_cast<std::int64_t>(edf.channels[*channel].samplesPerDataRecord);
    const std::int64_t total = perRecord * edf.dataRecordCount;

    // The negated comparison also rejects a NaN start, which fails every comparison.
    if (!(request.fromSeconds >= 0) || request.fromSeconds >= summary.recordingSeconds)
        return MakeError(ErrorCode::InvalidArgument,
                         fmt::format("{}: --from must lie within the recording (0 to {:g} s)", name,
                                     summary.recordingSeconds));
    if (request.toSeconds && !(*request.toSeconds > request.fromSeconds))
        return MakeError(ErrorCode::InvalidArgument, "--to must come after --from");
    // Seconds become channel sample indices: at 500 per second, from = 10.2 gives first = 5100,
    // and a `--to` beyond the recording is cut to the total sample count.
    const auto first = static_cast<std::int64_t>(std::llround(request.fromSeconds * rate));
    const std::int64_t end =
        request.toSeconds
            ? std::min(total, static_cast<std::int64_t>(std::llround(*request.toSeconds * rate)))
            : total;
    // The reported stretch is the rounded sample boundaries converted back, not the requested
    // seconds.
    summary.fromSeconds = static_cast<double>(first) / rate;
    summary.toSeconds = static_cast<double>(end) / rate;
    summary.channelSamples = end - first;

    auto resampler = Resampler::Create(rate);
    if (!resampler) return resampler.error();
    WindowScanOptions options;
    options.firstWindowSeconds = summary.fromSeconds;
    options.digitalMinimum = -kRecorderDigitalLimit;
    options.digitalMaximum = kRecorderDigitalLimit;
    options.threads = request.threads;
    // The callback updates `summary` by reference, counting every window and each analysed one and
    // adding the window's beats to the statistics before forwarding the window to `sink`.
    WindowScanner scanner(options, [&](const WindowOutcome& w) {
        ++summary.windows;
        if (w.result != nullptr && !w.result->unanalysable) ++summary.analysedWindows;
        // The statistics run over the beats of the whole stretch, so the
        // interval into a window's first beat counts as any other.
        for (const ScanBeat& b : w.beats)
            summary.statistics.AddBeat(b.beatClass == kClassNormal, b.rrMs);
        sink(w);
    });

    // The flat check comes before `started`, so a constant channel is reported before anything
    // reaches `started` or `sink`.
    auto flat = FlatValue(*reader, *channel, perRecord, first, end);
    if (!flat) return flat.error();
    if (*flat)
        return MakeError(ErrorCode::InvalidArgument,
                         fmt::format("{}: channel {} (\"{}\") is a flat line: every sample is {}; "
                                     "choose another with --channel",
                                     name, *channel + 1, summary.channelLabel, **flat));
    if (started) started(summary);

    // FlatValue moved the reader, so it is sought back to the record holding `first`.
    if (auto s = reader->Seek(first / perRecord); !s) return s.error();
    std::int64_t position = first / perRecord * perRecord;  // of raw[0], in the channel
    std::vector<std::int16_t> raw, units;
    std::vector<float> millivolts, resampled;
    // At 256 per second nothing is resampled and a sample's recorder unit
    // depends on its digital value alone: one table lookup per sample.
    const bool direct = std::abs(rate - kForeignRecordingRate) < 1e-9;
    std::vector<std::int16_t> unitOf;
    if (direct) {
        // Covers every int16 digital value, indexed by value + 32768, so the main loop never calls
        // the scale for a 256-per-second channel.
        unitOf.resize(65536);
        for (int v = -32768; v <= 32767; ++v)
            unitOf[static_cast<std::size_t>(v + 32768)] =
                RecorderUnit((*scale)(static_cast<std::int16_t>(v)));
    }
    while (position < end) {
        raw.clear();
        auto read = reader->Read(*channel, kRecordsPerRead, raw);
        if (!read) return read.error();
        if (*read == 0) break;
        // Same trimming as in FlatValue: only samples of [first, end) are converted.
        const auto skip = static_cast<std::size_t>(std::max<std::int64_t>(0, first - position));
        const auto stop = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(raw.size()), end - position));
        position += static_cast<std::int64_t>(raw.size());
        const auto piece = std::span<const std::int16_t>(raw).subspan(skip, stop - skip);
        units.resize(piece.size());
        if (direct) {
            for (std::size_t i = 0; i < piece.size(); ++i)
                units[i] = unitOf[static_cast<std::size_t>(piece[i] + 32768)];
        } else {
            millivolts.resize(piece.size());
            std::transform(piece.begin(), piece.end(), millivolts.begin(), *scale);
            resampled.clear();
            // `position` has already been advanced past this block, so `last` is true on the block
            // that reaches `end` and flushes the resampler's remaining output.
            if (auto s = resampler->Push(millivolts, position >= end, resampled); !s)
                return s.error();
            units.resize(resampled.size());
            std::transform(resampled.begin(), resampled.end(), units.begin(), RecorderUnit);
        }
        scanner.Push(units);
    }
    // Lets the scanner deliver whatever it still holds after the last pushed block.
    scanner.Finish();
    return summary;
}

}  // namespace halvaro::analysis
