// halvaro-cli info FILE [--json]: the EDF header as read and the trailer,
// when the file has one as the loader sees it ("trailer: -" otherwise).
#include <fmt/format.h>

#include <iostream>

#include "cli/commands.h"
#include "cli/output.h"
#include "records/edf.h"
#include "records/record_trailer.h"
#include "records/recording_loader.h"
#include "util/files.h"

namespace halvaro::cli {

namespace {

using nlohmann::ordered_json;
using namespace halvaro::records;

ordered_json EdfJson(const EDF_RECORD& r) {
    ordered_json j;
    j["version"] = r.version;
    j["patientIdentification"] = r.patientIdentification;
    j["recordingIdentification"] = r.recordingIdentification;
    j["startDate"] = r.startDate;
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

int RunInfo(const std::string& path, bool asJson) {
    auto bytes = ReadWholeFile(path);
    if (!bytes) {
        PrintError(bytes.error().message);
        return kExitBadInput;
    }
    auto edf = ParseEdf(*bytes, path);
    if (!edf) {
        PrintError(edf.error().message);
        return kExitBadInput;
    }
    ordered_json out;
    out["edf"] = EdfJson(*edf);
    if (EndsInTrailer(*bytes, *edf)) {
        RecordTrailer t;
        std::copy(bytes->end() - kTrailerSize, bytes->end(), t.bytes.begin());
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
