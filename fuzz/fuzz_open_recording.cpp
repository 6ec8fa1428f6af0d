// Opening a record file of arbitrary bytes as the program does, analysis
// and rewrite included; a file that does not parse must stay as it was.
#include <cstdint>
#include <cstdlib>

#include "fuzz_support.h"
#include "records/recording_loader.h"
#include "util/files.h"

using namespace halvaro;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto path = fuzz::ScratchFolder() / "101530.edf";
    fuzz::WriteFile(path, data, size);
    const auto opened = records::OpenRecording(path);
    if (!opened) {
        const auto after = ReadWholeFile(path);
        if (!after || after->size() != size || !std::equal(after->begin(), after->end(), data))
            std::abort();  // a file that did not load was changed
    } else if (opened->fileRewritten) {
        // Opening again finds the bytes as computed.
        const auto again = records::OpenRecording(path);
        if (!again) std::abort();
    }
    fuzz::ClearScratchFolder();
    return 0;
}
