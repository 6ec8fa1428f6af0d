#include "records/recording_loader.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

#include "analysis/rhythm_analysis.h"
#include "records/analysis_block.h"
#include "records/day_folder.h"
#include "util/files.h"

namespace halvaro::records {

namespace {

constexpr std::size_t kPauseThreshold = 51;
constexpr int kDefaultPauseThresholdSeconds = 2;

// Header bytes a newly created trailer receives: the recorder's result
// bytes are filled from the program's own analysis and the limits it
// would have used.
void FillCreatedTrailer(RecordTrailer& t) {
    auto& b = t.bytes;
    b[47] = b[258];
    b[52] = b[259];
    b[53] = b[260];
    b[48] = 100;
    b[49] = 60;
    b[50] = b[274];
    b[51] = kDefaultPauseThresholdSeconds;
    b[44] = b[45] = b[46] = b[55] = 1;
    b[54] = b[56] = b[57] = 0;
    WriteI16LE(b, trailer::kSummaryValue, 0);
    // A valid tag makes the next opening replace this trailer instead of
    // appending yet another one.
    std::memcpy(b.data() + header::kTag, "ECG", 3);
}

}  // namespace

RecorderDisplay RecorderDisplayOf(const RecordTrailer& trailer) {
    if (trailer.isEcg01()) return {186, DisplayChain::Ecg01ZeroPhase};
    return {109, DisplayChain::Standard};
}

bool EndsInTrailer(ByteSpan file, const EDF_RECORD& recording) {
    if (file.size() < recording.dataOffset + kTrailerSize) return false;
    const std::size_t dataEnd = recording.dataOffset + recording.dataBytes;
    if (dataEnd <= file.size() - kTrailerSize) return true;
    // Samples that fill the file exactly leave no room for anything after
    // them, whatever their last bytes spell.
    return dataEnd < file.size() && HasRecordTag(file.last(kTrailerSize));
}

int PauseThresholdSeconds(const RecordTrailer& trailer, bool trailerValid) {
    return trailerValid ? trailer.bytes[kPauseThreshold] : kDefaultPauseThresholdSeconds;
}

Result<LoadedRecording> OpenRecording(const std::filesystem::path& path,
                                      const LoaderOptions& options) {
    // Nothing larger than a record can be is read; a named pipe or a device
    // is never opened for reading.
    auto file = ReadWholeFile(path, {.maxBytes = kMaxEcgRecordFileBytes});
    if (!file) return file.error();
    auto edf = ParseEdf(*file, path.string());
    if (!edf) return edf.error();

    LoadedRecording out;
    out.recording = std::move(edf).value();
    const Bytes& old = *file;
    const std::int32_t rate = out.recording.channels.front().samplesPerSecond;
    if (rate > kMaxShownSamplesPerSecond)
        return MakeError(ErrorCode::BadLayout,
                         fmt::format("{}: {} samples per second is more than the program can show "
                                     "(at most {})",
                                     path.string(), rate, kMaxShownSamplesPerSecond));

    // The trailer is the last 2582 bytes, but only where they are no
    // samples: a file without a trailer must not have its samples taken for
    // one (and overwritten) just because they happen to spell a tag.
    const bool hasTrailer = EndsInTrailer(old, out.recording);
    if (hasTrailer) std::copy(old.end() - kTrailerSize, old.end(), out.trailer.bytes.begin());
    out.trailerWasValid = hasTrailer && out.trailer.hasValidTag();
    if (!out.trailerWasValid) out.trailer.bytes.fill(0);  // a new trailer starts empty
    // A header that over-counts its samples: the trailer is kept in its
    // place and only the samples before it are shown.
    if (out.trailerWasValid)
        CutEdfSamples(out.recording, old.size() - kTrailerSize - out.recording.dataOffset);

    out.display = RecorderDisplayOf(out.trailer);

    if (options.analyse) {
        const EDF_CHANNEL& ch = out.recording.channels.front();
        analysis::AnalysisInput input;
        input.samples = ch.samples;
        input.samplesPerSecond = ch.samplesPerSecond;
        input.digitalMinimum = ch.digitalMinimum;
        input.digitalMaximum = ch.digitalMaximum;
        input.pauseThresholdSeconds = PauseThresholdSeconds(out.trailer, out.trailerWasValid);
        out.analysis = analysis::AnalyseRecording(input);
    }
    WriteAnalysisBlock(out.analysis, out.trailer.bytes);
    out.trailer.bytes[trailer::kAnalysedFlag] = 1;

    Bytes updated;
    if (out.trailerWasValid) {
        if (std::equal(out.trailer.bytes.begin(), out.trailer.bytes.end(),
                       old.end() - kTrailerSize))
            return out;  // nothing changed: leave the file alone
        updated = old;
        std::copy(out.trailer.bytes.begin(), out.trailer.bytes.end(), updated.end() - kTrailerSize);
    } else {
        FillCreatedTrailer(out.trailer);
        updated.reserve(old.size() + kTrailerSize);
        updated = old;
        updated.insert(updated.end(), out.trailer.bytes.begin(), out.trailer.bytes.end());
    }
    if (!options.write) return out;
    if (auto written = WriteFileAtomically(path, updated); !written)
        out.saveError = written.error();
    else
        out.fileRewritten = true;
    return out;
}

}  // namespace halvaro::records
