// halvaro-cli info FILE [--json]: the EDF header as read and the trailer,
// when the file has one as the loader sees it ("trailer: -" otherwise).
// Only the header and the last bytes are read, whatever the file's size.
#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <iterator>

#include "cli/commands.h"
#include "cli/output.h"
#include "records/edf.h"
#include "records/edf_stream.h"
#include "records/record_trailer.h"
#include "records/recording_loader.h"
#include "util/files.h"
#include "util/text.h"

namespace halvaro::cli {

namespace {

using nlohmann::ordered_json;
using namespace halvaro::records;

constexpr std::size_t kStartDateOffset = 168;

// The start date as the file writes it, dd.mm.yy, and in full: years 85 to
// 99 are 1985 to 1999, the others 2000 to 2084, as EDF counts them.
struct StartDate {
    std::string asWritten;
    std::string iso;  // empty when the field is no date
};

StartDate StartDateOf(std::string_view field) {
    StartDate d;
    d.asWritten = std::string(Trim(field));
    int day = 0, month = 0, year = 0;
    char dot1 = 0, dot2 = 0, extra = 0;
    if (std::sscanf(d.asWritten.c_str(), "%2d%c%2d%c%2d%c", &day, &dot1, &month, &dot2, &year,
                    &extra) == 5 &&
        dot1 == '.' && dot2 == '.' && day >= 1 && day <= 31 && month >= 1 && month <= 12 &&
        year >= 0 && year <= 99)
        d.iso =
            fmt::format("{:04}-{:02}-{:02}", year >= 85 ? 1900 + year : 2000 + year, month, day);
    return d;
}

ordered_json EdfJson(const EDF_RECORD& r, const std::string& dateField) {
    ordered_json j;
    j["version"] = r.version;
    j["patientIdentification"] = r.patientIdentification;
    j["recordingIdentification"] = r.recordingIdentification;
    const StartDate date = StartDateOf(dateField);
    j["startDate"] = date.asWritten;
    if (date.iso.empty())
        j["startDateIso"] = nullptr;
    else
        j["startDateIso"] = date.iso;
    j["startTime"] = r.startTime;
    j["dataRecordCount"] = r.dataRecordCount;
    j["recordDuration"] = r.recordDuration;
    j["signalCount"] = r.signalCount;
    j["channels"] = ordered_json::array();
    for (const auto& c : r.channels) {
        ordered_json cj;
        cj["label"] = c.label;
        cj["physicalDimension"] = c.physicalDimension;
        cj["physicalMinimum"] = c.physicalMinimum;
        cj["physicalMaximum"] = c.physicalMaximum;
        cj["digitalMinimum"] = c.digitalMinimum;
        cj["digitalMaximum"] = c.digitalMaximum;
        cj["samplesPerDataRecord"] = c.samplesPerDataRecord;
        cj["samplesPerSecond"] = c.samplesPerSecond;
        cj["sampleCount"] = c.sampleCount;
        j["channels"].push_back(cj);
    }
    return j;
}

ordered_json TrailerJson(const RecordTrailer& t) {
    ordered_json j;
    j["hasValidTag"] = t.hasValidTag();
    j["tag"] = t.tag();
    j["model"] = t.model();
    j["deviceId"] = fmt::format("{:08X}", t.deviceId());
    j["recordType"] = t.recordType();
    j["kind"] = RecordKindName(t.kind());
    j["systolic"] = t.systolic();
    j["diastolic"] = t.diastolic();
    j["pulse"] = t.pulse();
    j["whoClass"] = t.storedWhoClass();
    j["bpError"] = t.bpError();
    j["ecgStatus"] = t.ecgStatus();
    const auto results = t.ecgResults();
    j["ecgResults"] = std::vector<int>(results.begin(), results.end());
    j["analysedFlag"] = t.analysedFlag();
    return j;
}

// As the loader decides from the whole file: the last bytes are a trailer
// only where no samples lie, or where a tag follows samples that do not
// fill the file.
bool EndsInTrailer(std::uint64_t fileSize, const EDF_RECORD& edf, const RecordTrailer& last) {
    if (fileSize < edf.dataOffset + kTrailerSize) return false;
    const std::uint64_t dataEnd = edf.dataOffset + edf.dataBytes;
    if (dataEnd <= fileSize - kTrailerSize) return true;
    return dataEnd < fileSize && last.hasValidTag();
}

int RunInfo(const std::string& path, bool asJson) {
    auto reader = EdfStreamReader::Open(path);
    if (!reader) {
        PrintError(reader.error().message);
        return kExitBadInput;
    }
    const EDF_RECORD& edf = reader->header();
    // The header parsed as the loader keeps it turns the date round; the
    // fields as written are read again (the reader proved they are there).
    char dateField[8] = {};
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        if (std::fseek(f, kStartDateOffset, SEEK_SET) != 0 ||
            std::fread(dateField, 1, sizeof dateField, f) != sizeof dateField)
            std::fill(std::begin(dateField), std::end(dateField), ' ');
        std::fclose(f);
    }
    ordered_json out;
    out["edf"] = EdfJson(edf, std::string(dateField, sizeof dateField));
    RecordTrailer t;
    const auto size = ReadFileTail(path, t.bytes);
    if (size && EndsInTrailer(*size, edf, t)) {
        out["trailer"] = TrailerJson(t);
    } else {
        // The last bytes are samples (or the file is shorter than a
        // trailer): the loader would append a new trailer.
        out["trailer"] = nullptr;
    }
    PrintResult(std::cout, out, asJson);
    return 0;
}

}  // namespace

void RegisterInfoCommand(CLI::App& app, int& exitCode) {
    auto* cmd = app.add_subcommand("info", "Show the EDF header and the record trailer of a file.");
    auto path = std::make_shared<std::string>();
    auto asJson = std::make_shared<bool>(false);
    cmd->add_option("FILE", *path, "record file (or any EDF file)")->required();
    cmd->add_flag("--json", *asJson, "print JSON");
    cmd->callback([=, &exitCode] { exitCode = RunInfo(*path, *asJson); });
}

}  // namespace halvaro::cli
