// halvaro-cli scan: the windowed analysis of an EDF recording of any length
// and rate, window by window, then a summary over the whole stretch.
#include <fmt/format.h>

#include <iostream>
#include <map>
#include <optional>

#include "analysis/findings_text.h"
#include "analysis/recording_scan.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "util/text_table.h"

namespace halvaro::cli {

namespace {

using nlohmann::ordered_json;
using namespace halvaro::analysis;

struct ScanOptions {
    std::string file;
    std::string channel;
    double from = 0;
    std::optional<double> to;
    bool json = false;
    bool csv = false;
    bool beats = false;
};

std::string ClockText(double seconds) {
    const auto s = static_cast<long long>(seconds);
    return fmt::format("{}:{:02}:{:02}", s / 3600, s / 60 % 60, s % 60);
}

std::string SecondsText(double seconds) {
    return fmt::format("{:.1f}", seconds);
}

// A label from a foreign file, safe on a terminal and in a cell.
std::string PrintableLabel(std::string label) {
    for (char& ch : label)
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) ch = '?';
    return PlainCellText(label);
}

ordered_json StatisticsJson(const std::optional<RhythmStatistics>& s) {
    if (!s) return nullptr;
    ordered_json j;
    j["intervals"] = s->intervals;
    j["heartRateMin"] = s->heartRateMin;
    j["heartRateMean"] = s->heartRateMean;
    j["heartRateMax"] = s->heartRateMax;
    j["meanRrMs"] = s->meanRrMs;
    j["sdnnMs"] = s->sdnnMs;
    j["rmssdMs"] = s->rmssdMs;
    j["pnn50Percent"] = s->pnn50Percent;
    return j;
}

// What is kept of each window until the end: the rows are small, and
// nothing is printed before the whole channel proved usable.
struct Collected {
    TextTable windows;
    TextTable beats;
    ordered_json windowsJson = ordered_json::array();
    std::map<std::string, std::int64_t> windowsPerFinding;
};

void Collect(Collected& c, const WindowOutcome& w, const ScanOptions& o) {
    ordered_json j;
    j["start"] = w.startSeconds;
    j["length"] = w.lengthSeconds;
    j["tooShort"] = w.tooShort;
    std::vector<std::string> row = {SecondsText(w.startSeconds), ClockText(w.startSeconds),
                                    SecondsText(w.lengthSeconds)};
    std::string findingText;
    if (w.tooShort) {
        findingText = fmt::format("too short (under {} s)", kShortestWindowSeconds);
        ++c.windowsPerFinding[findingText];
        row.insert(row.end(), {"", findingText, ""});
        const auto empty = StatisticsCells(std::nullopt);
        row.insert(row.end(), empty.begin(), empty.end());
    } else {
        const AnalysisResult& r = *w.result;
        const auto words = FindingWords(r);
        for (const auto& word : words) ++c.windowsPerFinding[word];
        const auto statistics = RhythmStatisticsOf(r);
        row.insert(row.end(), {HeartRateCell(r), JoinFindings(words), EctopyWord(r.ectopyGrade)});
        const auto cells = StatisticsCells(statistics);
        row.insert(row.end(), cells.begin(), cells.end());
        j["meanHeartRate"] = r.meanHeartRate;
        j["findings"] = words;
        j["rhythmFinding"] = r.rhythmFinding;
        j["waveformFinding"] = r.waveformFinding != 0;
        j["pauseFinding"] = r.pauseFinding;
        j["irregularRhythm"] = r.irregularRhythm;
        j["ectopyGrade"] = r.ectopyGrade;
        j["unanalysable"] = r.unanalysable;
        j["unstableSignal"] = r.unstableSignal;
        j["statistics"] = StatisticsJson(statistics);
        if (o.beats) {
            ordered_json beats = ordered_json::array();
            const int slots = std::clamp(r.beatCount, 0, kBeatTableSize);
            for (int i = 0; i < slots; ++i) {
                const BeatSlot& b = r.beats[static_cast<std::size_t>(i)];
                const double t = w.BeatSeconds(b.rPosition);
                beats.push_back({{"time", t}, {"class", b.beatClass}});
                c.beats.rows.push_back(
                    {fmt::format("{:.3f}", t), ClockText(t), BeatClassWord(b.beatClass)});
            }
            j["beats"] = std::move(beats);
        }
    }
    c.windows.rows.push_back(std::move(row));
    c.windowsJson.push_back(std::move(j));
}

int RunScan(const ScanOptions& o) {
    Collected c;
    c.windows.header = {"Start (s)",        "Start (h:mm:ss)", "Length (s)",
                        "Heart rate (bpm)", "Findings",        "Ectopic beats"};
    const auto& statisticsHeader = StatisticsHeader();
    c.windows.header.insert(c.windows.header.end(), statisticsHeader.begin(),
                            statisticsHeader.end());
    c.beats.header = {"Beat (s)", "Beat (h:mm:ss)", "Beat"};

    ScanRequest request;
    request.file = o.file;
    request.channel = o.channel;
    request.fromSeconds = o.from;
    request.toSeconds = o.to;
    auto summary = ScanEdfRecording(request, [&](const WindowOutcome& w) { Collect(c, w, o); });
    if (!summary) {
        PrintError(summary.error().message);
        return kExitBadInput;
    }
    const auto statistics = summary->statistics.Statistics();

    if (o.json) {
        ordered_json j;
        j["file"] = o.file;
        j["channel"] = summary->channel + 1;
        j["label"] = PrintableLabel(summary->channelLabel);
        j["samplesPerSecond"] = summary->channelRate;
        j["recordingSeconds"] = summary->recordingSeconds;
        j["from"] = summary->fromSeconds;
        j["to"] = summary->toSeconds;
        j["windows"] = std::move(c.windowsJson);
        ordered_json s;
        s["windows"] = summary->windows;
        s["analysedWindows"] = summary->analysedWindows;
        s["windowsPerFinding"] = c.windowsPerFinding;
        s["statistics"] = StatisticsJson(statistics);
        j["summary"] = std::move(s);
        PrintResult(std::cout, j, true);
        return 0;
    }

    TextTable findings{{"Finding", "Windows"}, {}};
    for (const auto& [word, count] : c.windowsPerFinding)
        findings.rows.push_back({word, std::to_string(count)});
    TextTable overall{{"Whole stretch", "Value"}, {}};
    overall.rows.push_back({"Channel", fmt::format("{} ({})", summary->channel + 1,
                                                   PrintableLabel(summary->channelLabel))});
    overall.rows.push_back({"Samples per second", fmt::format("{:g}", summary->channelRate)});
    overall.rows.push_back({"From (h:mm:ss)", ClockText(summary->fromSeconds)});
    overall.rows.push_back({"To (h:mm:ss)", ClockText(summary->toSeconds)});
    overall.rows.push_back({"Windows", std::to_string(summary->windows)});
    overall.rows.push_back({"Windows analysed", std::to_string(summary->analysedWindows)});
    const auto cells = StatisticsCells(statistics);
    for (std::size_t i = 0; i < cells.size(); ++i)
        overall.rows.push_back({statisticsHeader[i], cells[i].empty() ? "-" : cells[i]});

    // CSV: the tables one after another, a blank line between them.
    const auto print = [&](const TextTable& t) { PrintTable(std::cout, t, o.csv); };
    print(c.windows);
    PrintLine(std::cout, "");
    print(findings);
    PrintLine(std::cout, "");
    print(overall);
    if (o.beats) {
        PrintLine(std::cout, "");
        print(c.beats);
    }
    return 0;
}

}  // namespace

void RegisterScanCommand(CLI::App& app, int& exitCode) {
    auto* cmd = app.add_subcommand(
        "scan", "Analyse an EDF recording of any length in 30-s windows, with rhythm statistics.");
    auto o = std::make_shared<ScanOptions>();
    cmd->add_option("FILE", o->file, "EDF file")->required();
    cmd->add_option("--channel", o->channel,
                    "channel number (from 1) or label; default the first ECG channel");
    cmd->add_option("--from", o->from, "start of the stretch, seconds from the recording's start")
        ->check(CLI::NonNegativeNumber);
    cmd->add_option("--to", o->to, "end of the stretch, seconds from the recording's start")
        ->check(CLI::PositiveNumber);
    auto* json = cmd->add_flag("--json", o->json, "print JSON");
    auto* csv = cmd->add_flag("--csv", o->csv, "print CSV tables");
    json->excludes(csv);
    cmd->add_flag("--beats", o->beats, "add every beat: its time and the analysis' beat class");
    cmd->callback([o, &exitCode] { exitCode = RunScan(*o); });
}

}  // namespace halvaro::cli
