// The readers that take only a record's trailer: ReadRecordTrailer, the
// record summary and the BP day readers, over a day folder holding the
// fuzzer's bytes as one whole file and as a copy cut short.
#include <chrono>
#include <cstdint>
#include <cstdlib>

#include "fuzz_support.h"
#include "records/bp_store.h"
#include "records/record_summary.h"
#include "records/record_trailer.h"

using namespace halvaro;
using namespace std::chrono;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto bp = fuzz::ScratchFolder() / "BPM";
    const records::Date day{year(2024), month(5), std::chrono::day(20)};
    const auto folder = records::DayFolder(bp, day);
    fuzz::WriteFile(folder / "083000.edf", data, size);
    fuzz::WriteFile(folder / "190000.EDF", data, size / 2);
    fuzz::WriteFile(folder / ".201500.edf.a1B2c3", data, size);  // a rewrite's leftover

    if (auto trailer = records::ReadRecordTrailer(folder / "083000.edf")) {
        records::RecordSummary summary;
        records::FillRecordSummary(summary, *trailer);
        records::DecideResultPanel(summary, trailer->ecgStatus(), trailer->bytes[48],
                                   trailer->bytes[49]);
        trailer->kind();
        records::WhoClassStyleOf(trailer->whoClass());
    }
    for (const auto& reading : records::ReadDayFolder(folder))
        if (reading.fileName.front() == '.') std::abort();  // a temporary file taken for a record
    records::LoadDailyPeriodAverages(bp, day, 2);
    records::CountWhoClassesByPeriod(bp, day, 2);
    fuzz::ClearScratchFolder();
    return 0;
}
