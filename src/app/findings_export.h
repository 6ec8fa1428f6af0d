// "Export findings as CSV…" on the ECG record tree's context menu: the
// findings table of the ticked records, or of all the user's records when
// none is ticked, written as CSV (the same table as halvaro-cli summary
// --csv). Nothing is written into the records.
#pragma once

#include <QObject>
#include <QString>

#include <filesystem>
#include <functional>

#include "util/result.h"

class QMenu;
class QTreeWidget;

namespace halvaro::app {

class FindingsExport : public QObject {
public:
    using FolderOf = std::function<std::filesystem::path()>;
    using ChooseFile = std::function<QString(const QString& suggestedPath)>;
    using ShowProblem = std::function<void(const QString& text)>;

    // `ecgFolder` gives the current user's "ECG" folder when asked.
    FindingsExport(QTreeWidget* tree, FolderOf ecgFolder, ShowProblem showProblem);

    // The save dialog by default; tests answer in its place.
    void setChooseFile(ChooseFile choose) { chooseFile_ = std::move(choose); }

    // The menu the tree shows; built afresh for every right click.
    QMenu* buildMenu();
    // Asks for a file and writes the table there; a failure is shown.
    void exportFindings();
    // Writes the table to `file`, whole or not at all.
    Status writeTable(const std::filesystem::path& file) const;

private:
    QTreeWidget* tree_;
    FolderOf ecgFolder_;
    ShowProblem showProblem_;
    ChooseFile chooseFile_;
};

}  // namespace halvaro::app
