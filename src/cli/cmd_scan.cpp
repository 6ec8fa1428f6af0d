// halvaro-cli scan: the windowed analysis of an EDF recording of any length
// and rate, window by window, then a summary over the whole stretch.
#include <fmt/format.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <span>

#include "analysis/findings_text.h"
#include "analysis/recording_scan.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "util/text_table.h"

namespace halvaro::cli {

namespace {

using nlohmann::ordered_json;
using namespace halvaro::analysis;

// The command-line values of scan. from starts at 0. to stays empty when --to is not given and is
// passed to the scan as it is.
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

// One decimal, for example 29.95 is printed with fmt's rounding to a single digit after the point.
std::string SecondsText(double seconds) {
    return fmt::format("{:.1f}", seconds);
}

// A label from a foreign file, safe on a terminal and in a cell.
std::string PrintableLabel(std::string label) {
    // Bytes below 0x20 and the byte 0x7F become '?', so "II" followed by a tab turns into "II?".
    // Bytes at 0x80 and above are left for PlainCellText.
    for (char& ch : label)
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) ch = '?';
    return PlainCellText(label);
}

// When there are no statistics the result is JSON null, not an object with empty fields.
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

// The output is written as the windows come, so memory stays the same
// whatever the length. Text columns have fixed widths; a longer cell only
// pushes the rest of its line to the right. The beat table, which comes
// last in the text forms, waits in a temporary file.
class ScanPrinter {
public:
    // The column widths start as the header lengths. The findings and ectopy columns are then
    // widened to 24 and 15; every column past the first six comes from StatisticsHeader.
    explicit ScanPrinter(const ScanOptions& o) : o_(o) {
        windowsHeader_ = {"Start (s)",        "Start (h:mm:ss)", "Length (s)",
                          "Heart rate (bpm)", "Findings",        "Ectopic beats"};
        const auto& statisticsHeader = StatisticsHeader();
        windowsHeader_.insert(windowsHeader_.end(), statisticsHeader.begin(),
                              statisticsHeader.end());
        // This sets one width per header cell, so windowWidths_ always has as many entries as
        // windowsHeader_.
        for (const auto& h : windowsHeader_) windowWidths_.push_back(h.size());
        windowWidths_[4] = 24;  // findings
        windowWidths_[5] = 15;  // "many or complex"
    }

    // Must run before any window is printed. Only the text and CSV forms with --beats need the
    // temporary file, because JSON keeps each window's beats inside the window.
    bool Open() {
        if (o_.beats && !o_.json) {
            beatsFile_.reset(std::tmpfile());
            if (!beatsFile_) {
                PrintError(fmt::format("cannot hold the beat table: {}", std::strerror(errno)));
                return false;
            }
        }
        return true;
    }

    // For JSON, the dumped head object has its last '}' cut off and trailing spaces and newlines
    // removed, and "windows": [ is added. Later windows and Finish complete the object. The
    // channel is shown counted from 1.
    void Started(const ScanSummary& s) {
        if (o_.json) {
            ordered_json j;
            j["file"] = o_.file;
            j["channel"] = s.channel + 1;
            j["label"] = PrintableLabel(s.channelLabel);
            j["samplesPerSecond"] = s.channelRate;
            j["recordingSeconds"] = s.recordingSeconds;
            j["from"] = s.fromSeconds;
            j["to"] = s.toSeconds;
            // The object is left open: the windows follow one by one.
            std::string head = Dump(j);
            head.erase(head.find_last_of('}'));
            while (!head.empty() && (head.back() == '\n' || head.back() == ' ')) head.pop_back();
            std::cout << head << ",\n  \"windows\": [";
        } else {
            Line(std::cout, windowsHeader_, windowWidths_);
        }
    }

    // A text row and a JSON object are built side by side and only one of them is printed. Each
    // finding word adds one to windowsPerFinding_, so a window with two findings counts under both
    // words.
    void Window(const WindowOutcome& w) {
        std::vector<std::string> row = {SecondsText(w.startSeconds), ClockText(w.startSeconds),
                                        SecondsText(w.lengthSeconds)};
        ordered_json j;
        j["start"] = w.startSeconds;
        j["length"] = w.lengthSeconds;
        j["tooShort"] = w.tooShort;
        if (w.tooShort) {
            // A window that is too short is counted under its own finding text. Its heart-rate,
            // ectopy and statistics cells stay blank.
            const std::string finding =
                fmt::format("too short (under {} s)", kShortestWindowSeconds);
            ++windowsPerFinding_[finding];
            row.insert(row.end(), {"", finding, ""});
            const auto empty = StatisticsCells(std::nullopt);
            row.insert(row.end(), empty.begin(), empty.end());
        } else {
            // result is read only when the window is not too short.
            const AnalysisResult& r = *w.result;
            const auto words = FindingWords(r);
            for (const auto& word : words) ++windowsPerFinding_[word];
            const auto statistics = RhythmStatisticsOf(r);
            row.insert(row.end(),
                       {HeartRateCell(r), JoinFindings(words), EctopyWord(r.ectopyGrade)});
            const auto cells = StatisticsCells(statistics);
            row.insert(row.end(), cells.begin(), cells.end());
            j["source"] = "analysis";
            // A window that could not be analysed has no figures, as its
            // CSV cells are blank.
            if (r.unanalysable)
                j["meanHeartRate"] = nullptr;
            else
                j["meanHeartRate"] = r.meanHeartRate;
            j["findings"] = words;
            j["rhythmFinding"] = r.rhythmFinding;
            j["waveformFinding"] = r.waveformFinding != 0;
            j["pauseFinding"] = r.pauseFinding;
            j["irregularRhythm"] = r.irregularRhythm;
            if (r.unanalysable)
                j["ectopyGrade"] = nullptr;
            else
                j["ectopyGrade"] = r.ectopyGrade;
            j["unanalysable"] = r.unanalysable;
            // A reason is given only for a window that could not be analysed and whose reason text
            // is not empty. Every other window gets null, so the key is always present.
            const std::string why = UnanalysableReasonText(r.unanalysableReason);
            if (r.unanalysable && !why.empty())
                j["unanalysableReason"] = why;
            else
                j["unanalysableReason"] = nullptr;
            j["unstableSignal"] = r.unstableSignal;
            j["statistics"] = StatisticsJson(statistics);
        }
        // With --beats, JSON collects the beats into the window object. The text forms write them
        // to the temporary file in arrival order, and Finish prints them after the tables.
        if (o_.beats) {
            ordered_json beats = ordered_json::array();
            for (const ScanBeat& b : w.beats) {
                if (o_.json) {
                    beats.push_back(
                        {{"time", b.seconds}, {"class", b.beatClass}, {"rrMs", b.rrMs}});
                } else {
                    const std::vector<std::string> cells = {
                        fmt::format("{}", b.seconds), ClockText(b.seconds),
                        BeatClassWord(b.beatClass), std::to_string(b.rrMs)};
                    const std::string line =
                        o_.csv ? CsvLine(cells) : AlignedLine(cells, kBeatWidths);
                    std::fwrite(line.data(), 1, line.size(), beatsFile_.get());
                }
            }
            if (o_.json) j["beats"] = std::move(beats);
        }
        // Each newline in the dump is followed by four spaces, so the window object sits as an
        // element of the "windows" array two levels deep. Every window but the first is preceded
        // by a comma.
        if (o_.json) {
            std::string text = Dump(j);
            // Indented as an element of "windows".
            std::string indented;
            for (char ch : text) {
                indented += ch;
                if (ch == '\n') indented += "    ";
            }
            std::cout << (firstWindow_ ? "\n    " : ",\n    ") << indented;
        } else {
            Line(std::cout, row, windowWidths_);
        }
        // Finish also reads this flag to know whether any window was printed.
        firstWindow_ = false;
    }

    // For JSON, the windows array is closed right after the "[" when no window came, giving "[]",
    // or on its own line otherwise. Then the summary is added, indented two spaces, and the outer
    // object is closed.
    int Finish(const ScanSummary& summary) {
        const auto statistics = summary.statistics.Statistics();
        if (o_.json) {
            ordered_json s;
            s["source"] = "analysis";
            s["windows"] = summary.windows;
            s["analysedWindows"] = summary.analysedWindows;
            s["windowsPerFinding"] = windowsPerFinding_;
            s["statistics"] = StatisticsJson(statistics);
            std::string text = Dump(s);
            std::string indented;
            for (char ch : text) {
                indented += ch;
                if (ch == '\n') indented += "  ";
            }
            std::cout << (firstWindow_ ? "]" : "\n  ]") << ",\n  \"summary\": " << indented
                      << "\n}\n";
            return 0;
        }
        // Findings come out in std::map order, sorted by word, with the number of windows each
        // word appeared in.
        TextTable findings{{"Finding", "Windows"}, {}};
        for (const auto& [word, count] : windowsPerFinding_)
            findings.rows.push_back({word, std::to_string(count)});
        TextTable overall{{"Whole stretch", "Value"}, {}};
        overall.rows.push_back({"Channel", fmt::format("{} ({})", summary.channel + 1,
                                                       PrintableLabel(summary.channelLabel))});
        overall.rows.push_back({"Samples per second", fmt::format("{:g}", summary.channelRate)});
        overall.rows.push_back({"From (h:mm:ss)", ClockText(summary.fromSeconds)});
        overall.rows.push_back({"To (h:mm:ss)", ClockText(summary.toSeconds)});
        overall.rows.push_back({"Windows", std::to_string(summary.windows)});
        overall.rows.push_back({"Windows analysed", std::to_string(summary.analysedWindows)});
        const auto& statisticsHeader = StatisticsHeader();
        const auto cells = StatisticsCells(statistics);
        // Blank statistics cells show as "-" in the overall table.
        for (std::size_t i = 0; i < cells.size(); ++i)
            overall.rows.push_back({statisticsHeader[i], cells[i].empty() ? "-" : cells[i]});

        // CSV: the tables one after another, a blank line between them.
        const auto print = [&](const TextTable& t) {
            PrintTable(std::cout, t, o_.csv);
        };
        std::cout << "\n";
        print(findings);
        std::cout << "\n";
        print(overall);
        // The beat header is written here, after the tables. The temporary file is rewound and
        // copied to stdout in blocks of 64 KiB.
        if (o_.beats) {
            std::cout << "\n";
            const std::vector<std::string> header = {"Beat (s)", "Beat (h:mm:ss)", "Beat",
                                                     "RR (ms)"};
            std::cout << (o_.csv ? CsvLine(header) : AlignedLine(header, kBeatWidths));
            std::rewind(beatsFile_.get());
            char buffer[1 << 16];
            std::size_t got;
            while ((got = std::fread(buffer, 1, sizeof buffer, beatsFile_.get())) > 0)
                std::cout.write(buffer, static_cast<std::streamsize>(got));
        }
        return 0;
    }

private:
    // The widths of the four beat columns: time in seconds, clock time, class word and RR
    // interval.
    static constexpr std::size_t kBeatWidths[] = {14, 14, 22, 7};

    // Indents by two spaces and keeps non-ASCII as it is. Invalid UTF-8 from the file is replaced
    // rather than raising an exception.
    static std::string Dump(const ordered_json& j) {
        return j.dump(2, ' ', false, ordered_json::error_handler_t::replace);
    }
    static std::string CsvLine(const std::vector<std::string>& cells) {
        return CsvText(TextTable{cells, {}});
    }
    // Every cell except the last is padded to its width plus two spaces, and a cell at or past its
    // width still gets two spaces. For example, "12.5" at width 14 is followed by 12 spaces.
    // Trailing spaces from blank last cells are trimmed.
    static std::string AlignedLine(const std::vector<std::string>& cells,
                                   std::span<const std::size_t> widths) {
        std::string text;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            text += cells[i];
            const std::size_t width = i < widths.size() ? widths[i] : 0;
            if (i + 1 < cells.size())
                text += std::string(width > cells[i].size() ? width - cells[i].size() + 2 : 2, ' ');
        }
        while (!text.empty() && text.back() == ' ') text.pop_back();
        return text + "\n";
    }
    void Line(std::ostream& out, const std::vector<std::string>& cells,
              const std::vector<std::size_t>& widths) const {
        out << (o_.csv ? CsvLine(cells) : AlignedLine(cells, widths));
    }

    // Lets the unique_ptr close the temporary file, which std::tmpfile removes once closed.
    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    // A reference, so the options must outlive the printer. RunScan and the command's shared
    // options provide that.
    const ScanOptions& o_;
    std::vector<std::string> windowsHeader_;
    std::vector<std::size_t> windowWidths_;
    std::map<std::string, std::int64_t> windowsPerFinding_;
    std::unique_ptr<std::FILE, FileCloser> beatsFile_;
    bool firstWindow_ = true;
};

// The printer is opened first. The scan then calls Started and Window through the two callbacks,
// and Finish prints the summary. On a scan error stdout is flushed first, so whatever was printed
// comes out before the error message.
int RunScan(const ScanOptions& o) {
    ScanPrinter printer(o);
    if (!printer.Open()) return kExitBadInput;
    ScanRequest request;
    request.file = o.file;
    request.channel = o.channel;
    request.fromSeconds = o.from;
    request.toSeconds = o.to;
    auto summary = ScanEdfRecording(
        request, [&](const WindowOutcome& w) { printer.Window(w); },
        [&](const ScanSummary& s) { printer.Started(s); });
    if (!summary) {
        std::cout.flush();
        PrintError(summary.error().message);
        return kExitBadInput;
    }
    return printer.Finish(*summary);
}

}  // namespace

// The --json and --csv options exclude each other. --from must be at least 0 and --to above 0,
// both checked at parse time, and the exit code is whatever RunScan returns.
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
    cmd->add_flag("--beats", o->beats,
                  "add every beat: the time its interval is measured from, the analysis' beat "
                  "class and the interval in ms");
    cmd->callback([o, &exitCode] { exitCode = RunScan(*o); });
}

}  // namespace halvaro::cli
