#include "records/findings_table.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <iterator>

#include "analysis/findings_text.h"
#include "analysis/rhythm_statistics.h"
#include "records/ecg_verdicts.h"
#include "records/notes.h"
#include "records/recording_loader.h"
#include "util/files.h"
#include "util/text.h"

namespace halvaro::records {

namespace {

// The columns of one source: "Recorder heart rate (bpm)", "Recorder findings".
std::string SourceColumn(std::string_view source, std::string_view what) {
    return fmt::format("{} {}", source, what);
}

// The rhythm statistics are taken over normal beats only; their heart rates
// say so, so that they are not read as a second figure for the analysis'
// heart rate (which averages every qualifying beat).
std::vector<std::string> StatisticsColumns() {
    std::vector<std::string> header = analysis::StatisticsHeader();
    for (std::string& h : header)
        if (h.rfind("HR ", 0) == 0) h = "Normal-beat " + h;
    return header;
}

int DayOf(const RecordRef& r) {
    const auto month = ParseInteger(r.monthFolder);
    const auto day = ParseInteger(r.dayFolder);
    return month && day ? static_cast<int>(*month * 100 + *day) : 0;
}

std::string DateText(const RecordRef& r) {
    if (r.monthFolder.size() != kMonthFolderNameLength) return r.monthFolder + "/" + r.dayFolder;
    return r.monthFolder.substr(0, 4) + "-" + r.monthFolder.substr(4, 2) + "-" + r.dayFolder;
}

// The note as it is, if there is one: reading never creates it. A note
// that cannot be read says so in its cell.
std::string NoteText(const std::filesystem::path& recordPath) {
    auto text = ReadNote(NoteBesideRecord(recordPath));
    if (!text) return PlainCellText("(note unreadable: " + text.error().message + ")");
    return PlainCellText(Utf8FromStoredBytes(*text));
}

// The loader reports failures as values; anything it throws all the same
// (memory running out) keeps the record's line with the reason.
Result<LoadedRecording> OpenForTable(const std::filesystem::path& path) {
    try {
        return OpenRecording(path, {.analyse = true, .write = false});
    } catch (const std::exception& e) {
        return MakeError(ErrorCode::FileUnreadable,
                         path.string() + ": the record could not be loaded (" + e.what() + ")");
    }
}

}  // namespace

std::optional<RecordDay> ParseRecordDay(std::string_view text) {
    int y = 0;
    unsigned m = 0, d = 0;
    char dash1 = 0, dash2 = 0, tail = 0;
    const std::string s(text);
    if (std::sscanf(s.c_str(), "%4d%c%2u%c%2u%c", &y, &dash1, &m, &dash2, &d, &tail) != 5 ||
        dash1 != '-' || dash2 != '-' || s.size() != 10)
        return std::nullopt;
    const std::chrono::year_month_day ymd{std::chrono::year(y), std::chrono::month(m),
                                          std::chrono::day(d)};
    if (!ymd.ok()) return std::nullopt;
    return RecordDay{y * 10000 + static_cast<int>(m) * 100 + static_cast<int>(d)};
}

std::vector<RecordRef> EcgRecordsBetween(const std::filesystem::path& ecgFolder,
                                         std::optional<RecordDay> from, std::optional<RecordDay> to,
                                         std::vector<TreeProblem>* problems) {
    std::vector<RecordRef> refs;
    RecordTree tree = ScanRecordFolder(ecgFolder, RecordKind::Ecg);
    if (problems != nullptr)
        for (TreeProblem& p : tree.problems) {
            // A problem lies in a day folder: keep those of the days asked for.
            const auto it = p.path.begin();
            if (it != p.path.end() && std::next(it) != p.path.end()) {
                const RecordDay at{DayOf({it->string(), std::next(it)->string(), {}})};
                if ((from && at < *from) || (to && at > *to)) continue;
            }
            problems->push_back(std::move(p));
        }
    for (const auto& month : tree.months)
        for (const auto& day : month.days)
            for (const auto& record : day.records) {
                RecordRef ref{month.folderName, day.folderName, record.fileName};
                const RecordDay at{DayOf(ref)};
                if ((from && at < *from) || (to && at > *to)) continue;
                refs.push_back(std::move(ref));
            }
    return refs;
}

TextTable EcgFindingsTable(const std::filesystem::path& ecgFolder,
                           std::span<const RecordRef> records) {
    TextTable table;
    table.header = {"Date",
                    "Time",
                    "Model",
                    SourceColumn(kRecorderSourceName, "heart rate (bpm)"),
                    SourceColumn(kRecorderSourceName, "findings"),
                    SourceColumn(kAnalysisSourceName, "heart rate (bpm)"),
                    SourceColumn(kAnalysisSourceName, "findings"),
                    SourceColumn(kAnalysisSourceName, "ectopic beats")};
    const auto statistics = StatisticsColumns();
    table.header.insert(table.header.end(), statistics.begin(), statistics.end());
    table.header.push_back("Note");

    for (const RecordRef& ref : records) {
        const auto path = RecordPathOf(ecgFolder, ref);
        std::vector<std::string> row = {DateText(ref), RecordItemText(ref.fileName)};
        auto loaded = OpenForTable(path);
        if (!loaded) {
            // The reason stands where the findings would.
            row.insert(row.end(), {"", "", PlainCellText(loaded.error().message), "", "", ""});
            row.resize(row.size() + statistics.size());
        } else {
            const auto& r = loaded->analysis;
            const auto recorder = RecorderVerdictOf(loaded->trailer);
            const EcgVerdict analysed = AnalysisVerdictOf(r, loaded->trailer);
            row.push_back(PlainCellText(loaded->trailer.model()));
            row.push_back(recorder ? HeartRateCellOf(*recorder) : std::string());
            row.push_back(recorder ? EcgFindingsText(*recorder) : std::string());
            row.push_back(HeartRateCellOf(analysed));
            row.push_back(EcgFindingsText(analysed));
            row.push_back(analysis::EctopyWord(r.ectopyGrade));
            const auto cells = analysis::StatisticsCells(analysis::RhythmStatisticsOf(r));
            row.insert(row.end(), cells.begin(), cells.end());
        }
        row.push_back(NoteText(path));
        table.rows.push_back(std::move(row));
    }
    return table;
}

}  // namespace halvaro::records
