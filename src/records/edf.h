// The EDF profile of record files and a reader for EDF files in general.
//
// As written, a record file has one signal, so the header is 512 bytes: a
// buffer of blanks with every field copied, unterminated, to the start of its
// slot. One data record holds the whole recording as signed 16-bit
// little-endian samples; the record trailer follows the last sample.
//
//   offset  size  field                    written
//   0       8     version                  "0"
//   8       80    patient identification   blanks
//   88      80    recording identification blanks
//   168     8     start date               dd.mm.yy from header bytes 22, 21, 20
//   176     8     start time               hh.mm.ss from header bytes 23, 24, 25
//   184     8     header bytes             (signals + 1) * 256
//   192     44    reserved                 blanks
//   236     8     data records             1
//   244     8     record duration (s)      (sample bytes / 2) / samples per second
//   252     4     signals                  1
//   256     16    label                    "ECG" (blood pressure too)
//   272     80    transducer               "transducer type not recorded"
//   352     8     physical dimension       "uV"
//   360..391      physical min, max; digital min, max (header offsets 31..37)
//   392     80    prefiltering             "prefiltering not recorded"
//   472     8     samples per data record  sample bytes / 2
//   480     32    reserved                 device identifier, "%x" right-aligned in 8
//                                          with leading "0", then 24 blanks
//
// The reader walks the standard layout for any number of signals. Every
// number it needs must parse, the signals must fit the file, and the
// samples claimed must be present; otherwise it returns an error and the
// caller leaves the file alone.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "records/record_trailer.h"
#include "util/bytes.h"
#include "util/result.h"

namespace halvaro::records {

inline constexpr std::size_t kEdfFixedHeaderSize = 256;
inline constexpr std::size_t kEdfSignalHeaderSize = 256;
inline constexpr std::size_t kEdfRecordHeaderSize = 512;  // one signal

struct EDF_CHANNEL {
    std::vector<std::int16_t> samples;  // all data records concatenated
    std::int32_t sampleCount = 0;       // data records * samples per data record
    // Samples per data record / record duration; 0 if duration 0. Kept at
    // full width: the loader refuses a rate it cannot show.
    std::int32_t samplesPerSecond = 0;
    std::string label;
    std::string physicalDimension;
    double physicalMaximum = 0;
    double physicalMinimum = 0;
    std::int16_t digitalMaximum = 0;
    std::int16_t digitalMinimum = 0;
    std::int32_t samplesPerDataRecord = 0;
};

struct EDF_RECORD {
    std::string version;
    std::string patientIdentification;
    std::string recordingIdentification;
    std::string startDate;           // year.month.day without leading zeros, "17.3.9"
    std::string startTime;           // hour.minute.second without leading zeros, "9.5.7"
    std::int32_t totalDuration = 0;  // data records * record duration, seconds
    std::int32_t dataRecordCount = 0;
    std::int32_t recordDuration = 0;   // whole seconds, as "%d" reads the field
    double recordDurationSeconds = 0;  // the field's exact value ("0.5" stays 0.5)
    std::int16_t signalCount = 0;
    std::vector<EDF_CHANNEL> channels;
    std::size_t dataOffset = 0;  // first sample byte
    std::size_t dataBytes = 0;   // bytes of all data records
};

// The 512-byte header of a record file, from its measurement header.
// `bcdDate`: the date and time bytes are binary-coded decimal ("ECG-01" on
// the direct route); otherwise they are plain numbers.
std::array<std::uint8_t, kEdfRecordHeaderSize> WriteEdfHeader(ByteSpan measurementHeader,
                                                              bool bcdDate);

// Parses a whole EDF file held in memory. `name` is used in messages only.
// Every size is computed in checked arithmetic and compared with the file
// before anything is allocated, so no header can ask for more memory than
// the file's own size.
Result<EDF_RECORD> ParseEdf(ByteSpan file, const std::string& name);
Result<EDF_RECORD> ReadEdfRecording(const std::filesystem::path& path);

// Keeps only the samples that lie in the first `dataBytes` bytes of the
// data, as a reader that stops at the end of a short file would: whole data
// records, then each signal in turn of the one cut short. Sample counts and
// `dataBytes` follow; the header values stay as read.
void CutEdfSamples(EDF_RECORD& recording, std::size_t dataBytes);

}  // namespace halvaro::records
