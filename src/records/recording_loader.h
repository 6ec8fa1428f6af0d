// Opening a record: parse the EDF, read the trailer, analyse the first
// channel, write the analysis results into the trailer and store the file
// again. A file that does not parse is left exactly as it was and the
// caller gets the reason.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "analysis/analysis_result.h"
#include "records/edf.h"
#include "records/record_trailer.h"
#include "util/result.h"

namespace halvaro::records {

enum class DisplayChain { Ecg01ZeroPhase, Standard };

struct RecorderDisplay {
    int gain;  // sample units per millivolt
    DisplayChain chain;
};
// "ECG-01" draws at 186 units per mV through the zero-phase chain; every
// other model at 109 through the standard chain.
RecorderDisplay RecorderDisplayOf(const RecordTrailer& trailer);

// The highest sample rate the program shows: the display chain takes its
// rate as a signed 16-bit value. The loader refuses a faster first channel.
inline constexpr std::int32_t kMaxShownSamplesPerSecond = 32767;

// Whether the last 2582 bytes of a parsed file are its trailer: they are
// when they lie after the samples the header claims, or when they hold a
// valid tag and the file goes on past the samples claimed, which then run
// into them (the header over-counts; those samples are not there). Bytes
// that are neither are samples, and the file has no trailer yet.
bool EndsInTrailer(ByteSpan file, const EDF_RECORD& recording);

struct LoaderOptions {
    bool analyse = true;  // false: skip the analysis (its result stays empty)
    bool write = true;    // false: compute everything, touch nothing
};

struct LoadedRecording {
    EDF_RECORD recording;
    RecordTrailer trailer;         // as stored after this opening
    bool trailerWasValid = false;  // the file already ended in a trailer with a known tag
    RecorderDisplay display{109, DisplayChain::Standard};
    analysis::AnalysisResult analysis;
    bool fileRewritten = false;      // false when the bytes were already as computed
    std::optional<Error> saveError;  // the recording loaded but could not be stored back
};

Result<LoadedRecording> OpenRecording(const std::filesystem::path& path,
                                      const LoaderOptions& options = {});

// The pause threshold the analysis uses: trailer byte 51 when the trailer
// is valid, otherwise the 2 seconds the loader then stores.
int PauseThresholdSeconds(const RecordTrailer& trailer, bool trailerValid);

}  // namespace halvaro::records
