/*
 * Adds a context menu to the ECG record tree; its single action exports a findings table as CSV.
 * Each right click builds a fresh menu that deletes itself when closed. The action asks for a file
 * through chooseFile_, shows a wait cursor while writeTable runs, and passes any error to
 * showProblem_. writeTable exports the ticked records sorted into time order, or every record in
 * the ECG folder when none is ticked.
 */
#include "app/findings_export.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QStandardPaths>
#include <QTreeWidget>

#include <algorithm>

#include "app/record_tree_view.h"
#include "app/texts.h"
#include "records/findings_table.h"
#include "util/files.h"
#include "util/text_table.h"

namespace halvaro::app {

namespace {

// The dialog starts on findings.csv in the user's documents folder.
QString SuggestedPath() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir(folder).filePath(QStringLiteral("findings.csv"));
}

}  // namespace

// Parented to the tree, so the exporter is deleted together with it.
FindingsExport::FindingsExport(QTreeWidget* tree, FolderOf ecgFolder, ShowProblem showProblem)
    : QObject(tree),
      tree_(tree),
      ecgFolder_(std::move(ecgFolder)),
      showProblem_(std::move(showProblem)) {
    // The default chooser: the save dialog, parented to the tree's window. An empty string means
    // the user cancelled.
    chooseFile_ = [this](const QString& suggested) {
        return QFileDialog::getSaveFileName(tree_->window(), Text(TextKey::TextExportFindings),
                                            suggested, Text(TextKey::TextCsvFiles));
    };
    // With CustomContextMenu the tree emits customContextMenuRequested with a position in its
    // viewport. That position is mapped to global coordinates before the menu pops up.
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tree_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu* menu = buildMenu();
        // Frees each per-click menu once it closes, so menus do not pile up under the tree.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(tree_->viewport()->mapToGlobal(at));
    });
}

QMenu* FindingsExport::buildMenu() {
    auto* menu = new QMenu(tree_);
    menu->setObjectName(QStringLiteral("FindingsMenu"));
    QAction* exportAction = menu->addAction(Text(TextKey::TextExportFindings));
    exportAction->setObjectName(QStringLiteral("ExportFindingsAction"));
    connect(exportAction, &QAction::triggered, this, &FindingsExport::exportFindings);
    return menu;
}

void FindingsExport::exportFindings() {
    const QString chosen = chooseFile_(SuggestedPath());
    if (chosen.isEmpty()) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const Status written = writeTable(chosen.toStdString());
    // The cursor is restored before any problem is shown, so the message box does not appear under
    // a wait cursor.
    QApplication::restoreOverrideCursor();
    if (!written)
        showProblem_(Text(TextKey::TextFindingsExportFailed) + QLatin1Char('\n') +
                     QString::fromStdString(written.error().message));
}

Status FindingsExport::writeTable(const std::filesystem::path& file) const {
    const std::filesystem::path folder = ecgFolder_();
    std::vector<records::RecordRef> refs = CheckedRecords(tree_);
    if (refs.empty()) {
        // With nothing ticked, every record the folder yields is exported.
        refs = records::EcgRecordsBetween(folder, std::nullopt, std::nullopt);
    } else {
        // The tree lists the ticked records newest first; the table is in
        // time order, as the folder names sort.
        std::sort(refs.begin(), refs.end(), [](const auto& a, const auto& b) {
            // std::tie compares month, then day, then file name, so 201703/09 sorts before
            // 201703/10.
            return std::tie(a.monthFolder, a.dayFolder, a.fileName) <
                   std::tie(b.monthFolder, b.dayFolder, b.fileName);
        });
    }
    return WriteFileAtomically(file, CsvText(records::EcgFindingsTable(folder, refs)));
}

}  // namespace halvaro::app
