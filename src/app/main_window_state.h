// What the main window remembers from one run to the next: its place and
// size, the strip's zoom and paper colour, the folder the user last saved a
// file to, and per user the open branches of both record trees and the BP
// views' range and chart. Kept in "window.ini" in the application folder,
// apart from the three configuration files whose keys other programs of the
// monitors know; written whole through a temporary file.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <string>

#include "config/app_config.h"
#include "util/result.h"

class QTreeWidget;
class QWidget;

namespace halvaro::bpview {
class BpViews;
}

namespace halvaro::app {

struct UserViewState {
    QStringList ecgExpanded;  // "2017 / 03", "2017 / 03/09": month and day items open
    QStringList bpExpanded;
    std::optional<int> bpRange;  // bp::RangeMode
    std::optional<int> bpView;   // bpview::BpView
};

struct MainWindowState {
    QByteArray geometry;  // QWidget::saveGeometry
    std::optional<int> zoom;
    std::string paperColour;  // "1" pink, "0" green; empty: as the configuration says
    QString saveFolder;       // where the user last saved a file
    std::map<std::string, UserViewState> users;  // by the user's folder name

    static std::filesystem::path FilePath(const config::AppPaths& paths);
    // A missing or unreadable file gives the empty state: nothing is
    // remembered, nothing fails.
    static MainWindowState Load(const config::AppPaths& paths);
    Status Save(const config::AppPaths& paths) const;
};

// The month and day items of `tree` that are open, by their texts.
QStringList ExpandedBranches(const QTreeWidget* tree);
// Opens those of `branches` the tree still has; the root stays open.
void ExpandBranches(QTreeWidget* tree, const QStringList& branches);

// Where a save dialog starts for `fileName`: the folder saved to last when
// it still exists, else the user's documents folder.
QString SuggestedSavePath(const QString& lastFolder, const QString& fileName);

// The user's open branches and BP range and chart, as remembered for the
// user's folder name, put back; and taken from the window to be remembered.
void RestoreUserViews(const MainWindowState& state, const std::string& user, QTreeWidget* ecgTree,
                      QTreeWidget* bpTree, bpview::BpViews& bpViews);
void CaptureUserViews(MainWindowState& state, const std::string& user, const QTreeWidget* ecgTree,
                      const QTreeWidget* bpTree, const bpview::BpViews& bpViews);

// A save dialog for a CSV file starting where SuggestedSavePath says; the
// folder chosen becomes `lastFolder`. Empty when cancelled.
QString ChooseSavePath(QWidget* parent, QString& lastFolder, const QString& caption,
                       const QString& fileName);

}  // namespace halvaro::app
