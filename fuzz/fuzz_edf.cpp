// The EDF reader on arbitrary bytes: parsing, cutting the samples short and
// deciding whether the file ends in a trailer.
#include <cstdint>

#include "records/edf.h"
#include "records/recording_loader.h"

using namespace halvaro;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ByteSpan file(data, size);
    auto edf = records::ParseEdf(file, "fuzz.edf");
    if (!edf) return 0;
    records::EndsInTrailer(file, *edf);
    // Cut at a point the input chooses, then at nothing.
    records::EDF_RECORD cut = *edf;
    records::CutEdfSamples(cut, size > 0 ? edf->dataBytes * data[0] / 255 : 0);
    records::CutEdfSamples(cut, 0);
    return 0;
}
