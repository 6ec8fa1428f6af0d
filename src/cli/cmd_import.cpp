// halvaro-cli import: writes one record file as a download from a monitor
// would, from samples in a text file, from a blood-pressure reading, or
// from an ECG channel of any EDF file.
#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <iostream>
#include <optional>

#include "analysis/resampler.h"
#include "analysis/rhythm_analysis.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "cli/sample_text.h"
#include "records/edf.h"
#include "records/edf_channel.h"
#include "records/record_file.h"
#include "records/record_naming.h"
#include "records/record_placement.h"
#include "users/users_file.h"
#include "util/text.h"

namespace halvaro::cli {

namespace {

using namespace halvaro::records;

// Filled by the options below. who 0 means the class is derived from the pressures; deviceId is
// hexadecimal text, "0" unless given; the samples, bp and edf sources are mutually exclusive,
// checked in RunImport.
struct ImportOptions {
    std::string dataFolder, user, model, at;
    std::string samplesFile;
    int rate = 0;
    std::string deviceId = "0";
    std::string bp;
    int who = 0;
    bool error = false;
    std::string edfFile;
    std::string channel;
};

constexpr int kImportedEdfRate = analysis::kForeignRecordingRate;

// sscanf must fill all 11 fields, with "-" "-" then "T" or a space, then ":" ":"; "2024-03-05
// 08:15:00" passes as well as the T form.
Result<MeasurementTime> ParseTime(const std::string& text) {
    MeasurementTime t;
    char sep1, sep2, sep3, sep4, sep5;
    if (std::sscanf(text.c_str(), "%4d%c%2d%c%2d%c%2d%c%2d%c%2d", &t.year, &sep1, &t.month, &sep2,
                    &t.day, &sep3, &t.hour, &sep4, &t.minute, &sep5, &t.second) != 11 ||
        sep1 != '-' || sep2 != '-' || (sep3 != 'T' && sep3 != ' ') || sep4 != ':' || sep5 != ':')
        return MakeError(ErrorCode::InvalidArgument,
                         "--at must be YYYY-MM-DDTHH:MM:SS, not \"" + text + "\"");
    const std::chrono::year_month_day ymd{std::chrono::year(t.year),
                                          std::chrono::month(static_cast<unsigned>(t.month)),
                                          std::chrono::day(static_cast<unsigned>(t.day))};
    // year_month_day::ok refuses days a month lacks: 2023-02-29 fails, 2024-02-29 passes.
    if (t.year < 2000 || t.year > 2099 || !ymd.ok() || t.hour > 23 || t.minute > 59 ||
        t.second > 59)
        return MakeError(ErrorCode::InvalidArgument,
                         "--at is not a time between 2000 and 2099: \"" + text + "\"");
    return t;
}

// A record holds at most this many samples (its sample bytes are counted in
// a signed 32-bit field).
constexpr std::size_t kMaxRecordSamples = 0x7FFFFFFF / 2;

// The samples in recorder units, clamped to the limits the header states.
// A value that is not a number has no recorder unit: refused.
Result<std::vector<std::int16_t>> ToRecorderSamples(const std::vector<double>& values) {
    // The output keeps the input's size and order, so a header's sample count taken from the input
    // still matches.
    std::vector<std::int16_t> out(values.size());
    std::size_t clamped = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The error counts samples from 1: a NaN at index 0 is reported as sample 1.
        if (std::isnan(values[i]))
            return MakeError(ErrorCode::InvalidArgument,
                             fmt::format("sample {} is not a number", i + 1));
        // std::round takes halves away from zero, 2.5 to 3 and -2.5 to -3; clamping follows, so an
        // infinity becomes the limit of its sign.
        double v = std::round(values[i]);
        if (v > kRecorderDigitalLimit || v < -kRecorderDigitalLimit) {
            v = std::clamp<double>(v, -kRecorderDigitalLimit, kRecorderDigitalLimit);
            ++clamped;
        }
        out[i] = static_cast<std::int16_t>(v);
    }
    // Clamping only warns; the import goes on with the clamped values.
    if (clamped > 0)
        std::cerr << fmt::format("warning: {} samples beyond +/-{} were clamped\n", clamped,
                                 kRecorderDigitalLimit);
    return out;
}

// An ECG channel of another EDF file, in millivolts at its own rate, then
// resampled to the recorder rate and scaled to recorder units.
Result<std::vector<double>> LoadEdfChannel(const std::string& path, const std::string& channel,
                                           int gain) {
    auto edf = ReadEdfRecording(path);
    if (!edf) return edf.error();
    // Picks the channel by the --channel text, a number from 1 or a label; an empty text is left
    // to ChooseChannel.
    auto index = ChooseChannel(*edf, channel, path);
    if (!index) return index.error();
    // A channel slower than an ECG would be stretched up to 256-fold by the
    // resampler: a few megabytes of input could ask for gigabytes.
    auto scale = CheckEcgLike(*edf, *index, path);
    if (!scale) return scale.error();
    const EDF_CHANNEL& ch = edf->channels[*index];
    // The channel's own rate drives the resampler; a rate Create refuses ends the import as a
    // layout error.
    const double rate = ChannelRate(*edf, *index);
    auto resampler = analysis::Resampler::Create(rate);
    if (!resampler) return MakeError(ErrorCode::BadLayout, path + ": " + resampler.error().message);
    // Predicted before any conversion, so an oversize result is refused without allocating it:
    // 5000 samples at 500 per second give ceil(5000 × kImportedEdfRate / 500), ten seconds' worth
    // at the import rate.
    const double outputLength =
        std::ceil(static_cast<double>(ch.samples.size()) * kImportedEdfRate / rate);
    if (outputLength > static_cast<double>(kMaxRecordSamples))
        return MakeError(ErrorCode::BadLayout,
                         fmt::format("{}: {} samples at {} per second are too many for one record",
                                     path, outputLength, kImportedEdfRate));
    std::vector<float> mv(ch.samples.size());
    // *scale maps each stored sample to millivolts.
    std::transform(ch.samples.begin(), ch.samples.end(), mv.begin(), *scale);
    std::vector<float> resampled;
    // One push with last set hands over the whole signal and takes the resampler's full output at
    // once.
    if (auto done = resampler->Push(mv, /*last=*/true, resampled); !done)
        return MakeError(ErrorCode::BadLayout, path + ": " + done.error().message);
    std::vector<double> units(resampled.size());
    // Millivolts times the model's gain give recorder units, still unrounded and unclamped;
    // ToRecorderSamples does both.
    for (std::size_t i = 0; i < units.size(); ++i) units[i] = resampled[i] * gain;
    return units;
}

// What an upper-arm monitor can measure and store. A reading the monitor
// flagged as an error may carry zeros, but nothing beyond the ranges.
constexpr int kMinSystolic = 60, kMaxSystolic = 280;
constexpr int kMinDiastolic = 30, kMaxDiastolic = 200;
constexpr int kMinPulse = 30, kMaxPulse = 200;

// A flagged reading keeps the upper bounds but lowers each lower bound to 0, so 0/0/0 with --error
// passes while 120/80/300 fails either way.
Status CheckBpReading(int sys, int dia, int pulse, bool flaggedError) {
    const auto outside = [&](int v, int low, int high) {
        return v > high || v < (flaggedError ? 0 : low);
    };
    if (outside(sys, kMinSystolic, kMaxSystolic) || outside(dia, kMinDiastolic, kMaxDiastolic) ||
        outside(pulse, kMinPulse, kMaxPulse))
        return MakeError(ErrorCode::InvalidArgument,
                         fmt::format("--bp {}/{}/{} is no reading a monitor can give: systolic "
                                     "{}-{} mmHg, diastolic {}-{} mmHg, pulse {}-{} per minute",
                                     sys, dia, pulse, kMinSystolic, kMaxSystolic, kMinDiastolic,
                                     kMaxDiastolic, kMinPulse, kMaxPulse));
    // Checked only for unflagged readings: 120/120/70 is refused, the same with --error is
    // accepted.
    if (!flaggedError && dia >= sys)
        return MakeError(ErrorCode::InvalidArgument,
                         fmt::format("--bp {}/{}/{}: the diastolic pressure must be below the "
                                     "systolic",
                                     sys, dia, pulse));
    return Ok();
}

Result<std::filesystem::path> RunImport(const ImportOptions& o) {
    static constexpr const char* kModels[] = {"BPM-01", "BPM-02", "ECG-01", "ECG-02"};
    if (std::find(std::begin(kModels), std::end(kModels), o.model) == std::end(kModels))
        return MakeError(
            ErrorCode::InvalidArgument,
            "--model must be BPM-01, BPM-02, ECG-01 or ECG-02, not \"" + o.model + "\"");
    // Split at the first blank: "ANNA MARIA LUND" gives first "ANNA" and last "MARIA LUND";
    // without a blank the last name is empty.
    const std::size_t blank = o.user.find(' ');
    const std::string first = blank == std::string::npos ? o.user : o.user.substr(0, blank);
    const std::string last = blank == std::string::npos ? "" : o.user.substr(blank + 1);
    if (auto valid = users::ValidateUserName(first, last); !valid) return valid.error();
    auto at = ParseTime(o.at);
    if (!at) return at.error();
    const bool ecgModel = StartsWith(o.model, "ECG");
    // Each non-empty source counts as 1.
    const int sources = !o.samplesFile.empty() + !o.bp.empty() + !o.edfFile.empty();
    if (sources != 1)
        return MakeError(ErrorCode::InvalidArgument,
                         "give exactly one of --samples, --bp and --edf");
    // Equal when an ECG model is paired with --bp or a BPM model lacks it, the two combinations
    // refused.
    if (ecgModel == !o.bp.empty())
        return MakeError(ErrorCode::InvalidArgument,
                         ecgModel ? "--bp needs a BPM model" : "an ECG import needs an ECG model");
    unsigned long id = 0;
    {
        // "0x1A2B" becomes "1A2B"; at most 8 digits keep the value within 32 bits, and a stray
        // character leaves end short of the terminator.
        std::string hex(Trim(o.deviceId));
        if (StartsWith(hex, "0x") || StartsWith(hex, "0X")) hex = hex.substr(2);
        char* end = nullptr;
        id = std::strtoul(hex.c_str(), &end, 16);
        if (hex.empty() || hex.size() > 8 || *end != '\0')
            return MakeError(
                ErrorCode::InvalidArgument,
                "--device-id must be up to 8 hexadecimal digits, not \"" + o.deviceId + "\"");
    }

    RecordContent content;
    if (!o.bp.empty()) {
        int sys = 0, dia = 0, pulse = 0;
        char tail = 0;
        // The trailing %c makes sscanf return 4 on extra text, so "120/80/70x" is refused and only
        // exactly three numbers pass.
        if (std::sscanf(o.bp.c_str(), "%d/%d/%d%c", &sys, &dia, &pulse, &tail) != 3)
            return MakeError(
                ErrorCode::InvalidArgument,
                "--bp must be SYS/DIA/PULSE in mmHg and beats per minute, not \"" + o.bp + "\"");
        if (auto valid = CheckBpReading(sys, dia, pulse, o.error); !valid) return valid.error();
        BpHeaderSpec spec;
        spec.model = o.model;
        spec.deviceId = static_cast<std::uint32_t>(id);
        spec.at = *at;
        spec.systolic = sys;
        spec.diastolic = dia;
        spec.pulse = pulse;
        // An explicit --who (1-6) wins; otherwise the class comes from the pressures.
        spec.whoClass = o.who != 0 ? o.who : WhoClassOfPressures(sys, dia);
        spec.error = o.error;
        content.measurementHeader = MakeBpMeasurementHeader(spec);
    } else {
        const int gain = GainOfModel(o.model);
        std::vector<double> values;
        // --rate applies to sample text; an EDF import replaces it with kImportedEdfRate below.
        int rate = o.rate;
        if (!o.samplesFile.empty()) {
            if (rate != 128 && rate != 256)
                return MakeError(ErrorCode::InvalidArgument, "--rate must be 128 or 256");
            auto samples = ReadSampleText(o.samplesFile);
            if (!samples) return samples.error();
            values.assign(samples->begin(), samples->end());
        } else {
            auto units = LoadEdfChannel(o.edfFile, o.channel, gain);
            if (!units) return units.error();
            values = std::move(units).value();
            rate = kImportedEdfRate;
        }
        // Guards the sample-text path, which nothing has limited before; the EDF path was limited
        // in LoadEdfChannel.
        if (values.size() > kMaxRecordSamples)
            return MakeError(ErrorCode::InvalidArgument, "too many samples for one record");
        EcgHeaderSpec spec;
        spec.model = o.model;
        spec.deviceId = static_cast<std::uint32_t>(id);
        spec.at = *at;
        spec.samplesPerSecond = rate;
        // Taken before conversion, which is sound because ToRecorderSamples returns one sample per
        // value or fails.
        spec.sampleCount = values.size();
        content.measurementHeader = MakeEcgMeasurementHeader(spec);
        auto samples = ToRecorderSamples(values);
        if (!samples) return samples.error();
        content.samples = std::move(samples).value();
        // Whether the header date is BCD depends on the model alone.
        content.bcdDate = UsesBcdDate(o.model);

        // A recorder states its own findings in the header; ours come from
        // the program's analysis, as when the program creates a trailer.
        analysis::AnalysisInput input;
        // The analysis sees the clamped recorder samples, the same ones the file stores.
        input.samples = content.samples;
        input.samplesPerSecond = rate;
        input.digitalMinimum = -kRecorderDigitalLimit;
        input.digitalMaximum = kRecorderDigitalLimit;
        const auto result = analysis::AnalyseRecording(input);
        auto& h = content.measurementHeader;
        // Header fields 47, 50, 52 and 53 are overwritten with the analysis results; the two
        // findings stored as booleans become 1 or 0.
        h[47] = result.meanHeartRate;
        h[50] = result.pauseFinding ? 1 : 0;
        h[52] = result.rhythmFinding ? 1 : 0;
        h[53] = result.waveformFinding;
    }
    // As a download: a second record of the same second gets a name of its
    // own, the same record again is not written twice.
    auto placed = PlaceRecordFile(std::filesystem::path(o.dataFolder) / o.user, content);
    if (!placed) return placed.error();
    // A record already stored is not an error: its existing path is returned and printed.
    if (placed->alreadyStored) std::cerr << "This record is already stored; nothing was written.\n";
    return placed->path;
}

}  // namespace

void RegisterImportCommand(CLI::App& app, int& exitCode) {
    auto* cmd = app.add_subcommand(
        "import", "Write one record file into a user's folder, as a download would.");
    // Shared so the options outlive this function and the callback can read them after parsing.
    auto o = std::make_shared<ImportOptions>();
    cmd->add_option("--data-folder", o->dataFolder, "the data folder (ending in DATA)")->required();
    cmd->add_option("--user", o->user, "\"FIRST LAST\": the user's folder name")->required();
    cmd->add_option("--model", o->model, "BPM-01, BPM-02, ECG-01 or ECG-02")->required();
    cmd->add_option("--at", o->at, "measurement time, YYYY-MM-DDTHH:MM:SS")->required();
    auto* samples =
        cmd->add_option("--samples", o->samplesFile,
                        "ECG samples in recorder units, one per line (CSV: first column)");
    cmd->add_option("--rate", o->rate, "samples per second of --samples: 128 or 256")
        ->needs(samples);
    cmd->add_option("--device-id", o->deviceId, "recorder identifier, hexadecimal (default 0)");
    auto* bp = cmd->add_option("--bp", o->bp, "SYS/DIA/PULSE of a blood-pressure reading");
    // CLI11 refuses --who outside 1-6 or without --bp before RunImport runs, so 0 can only mean
    // not given.
    cmd->add_option("--who", o->who,
                    "WHO class 1-6 the monitor gave (default: classed from the pressures)")
        ->check(CLI::Range(1, 6))
        ->needs(bp);
    cmd->add_flag("--error", o->error, "the monitor flagged the reading as an error")->needs(bp);
    auto* edf = cmd->add_option("--edf", o->edfFile, "take an ECG channel of another EDF file");
    cmd->add_option("--channel", o->channel, "channel number (from 1) or label for --edf")
        ->needs(edf);
    cmd->callback([o, &exitCode] {
        auto path = RunImport(*o);
        if (!path) {
            PrintError(path.error().message);
            exitCode = kExitBadInput;
            return;
        }
        // The path is printed through TerminalText as the command's only standard output line.
        std::cout << TerminalText(path->string()) << "\n";
        exitCode = 0;
    });
}

}  // namespace halvaro::cli
