// The findings table of a user's ECG records, for the doctor: one line per
// record in time order with date, time, model, the recorder's heart rate
// and findings, the program's heart rate, findings and ectopy grade (each
// column named by its source), the rhythm statistics over normal beats and
// the note. Each record is analysed as
// opening it would, but nothing is written: no record and no note file is
// created or changed.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "records/record_tree.h"
#include "util/result.h"
#include "util/text_table.h"

namespace halvaro::records {

// A day as yyyymmdd, for comparing.
struct RecordDay {
    int value = 0;
    friend auto operator<=>(const RecordDay&, const RecordDay&) = default;
};
// "2017-03-09" -> 20170309; nothing unless a valid date.
std::optional<RecordDay> ParseRecordDay(std::string_view text);

// The records below an "ECG" folder, oldest first, whose day lies between
// `from` and `to` (both included, either open). What the walk left out
// (records/day_folder.h) goes to `problems` when given.
std::vector<RecordRef> EcgRecordsBetween(const std::filesystem::path& ecgFolder,
                                         std::optional<RecordDay> from, std::optional<RecordDay> to,
                                         std::vector<TreeProblem>* problems = nullptr);

// The table for `records` below `ecgFolder`, in the order given. A record
// that cannot be read keeps its line, with the reason under findings.
TextTable EcgFindingsTable(const std::filesystem::path& ecgFolder,
                           std::span<const RecordRef> records);

}  // namespace halvaro::records
