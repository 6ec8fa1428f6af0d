/*
 * Keeps what the main window remembers between runs in window.ini in the application folder:
 * geometry, zoom, paper colour, the last save folder, and for each user the expanded tree branches
 * and the BP range and chart. Load reads the file into a MainWindowState and Save writes it back.
 * RestoreUserViews applies one user's entry to the trees and BP views, and CaptureUserViews takes
 * it from them. Branches are stored as slash-joined item texts below the tree's root, lists are
 * joined with '|', and ChooseSavePath picks export paths starting from the remembered folder.
 */
#include "app/main_window_state.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTreeWidget>

#include "app/texts.h"
#include "bpview/bp_views.h"
#include "config/ini_file.h"

namespace halvaro::app {

namespace {

constexpr const char* kWindowSection = "WINDOW";
// Each user's values live in a section named by this prefix followed by the user name.
constexpr const char* kUserSectionPrefix = "USER ";
// Branch paths are joined by a character no folder or item text holds.
constexpr QChar kListSeparator = QChar(u'|');

std::string Std(const QString& text) {
    return text.toStdString();
}

QString FromStd(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Missing, empty or non-numeric text such as "12x" gives no value rather than zero.
std::optional<int> NumberOf(const std::optional<std::string>& value) {
    if (!value || value->empty()) return std::nullopt;
    bool ok = false;
    const int n = FromStd(*value).toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

// Empty parts are skipped, so an empty stored list reads back as no entries and a stray '|' adds
// none.
QStringList ListOf(const std::optional<std::string>& value) {
    if (!value || value->empty()) return {};
    return FromStd(*value).split(kListSeparator, Qt::SkipEmptyParts);
}

// The loop stops at the item with no parent, so the root's text is left out: an item "B" under "A"
// under the root gives "A/B".
QString BranchPath(const QTreeWidgetItem* item) {
    QStringList parts;
    for (const QTreeWidgetItem* i = item; i && i->parent(); i = i->parent())
        parts.prepend(i->text(0));
    return parts.join(QLatin1Char('/'));
}

// Only items with children are visited and recorded. The walk also descends into collapsed
// branches, so an open branch under a closed one is still remembered; ExpandMatching likewise
// expands it under a collapsed parent.
void CollectExpanded(const QTreeWidgetItem* item, QStringList& out) {
    for (int i = 0; i < item->childCount(); ++i) {
        const QTreeWidgetItem* child = item->child(i);
        if (child->childCount() == 0) continue;  // records have no branches
        if (child->isExpanded()) out << BranchPath(child);
        CollectExpanded(child, out);
    }
}

void ExpandMatching(QTreeWidgetItem* item, const QStringList& branches) {
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem* child = item->child(i);
        if (child->childCount() == 0) continue;
        if (branches.contains(BranchPath(child))) child->setExpanded(true);
        ExpandMatching(child, branches);
    }
}

}  // namespace

std::filesystem::path MainWindowState::FilePath(const config::AppPaths& paths) {
    return paths.applicationFolder / "window.ini";
}

MainWindowState MainWindowState::Load(const config::AppPaths& paths) {
    MainWindowState state;
    const auto file = config::IniFile::Load(FilePath(paths));
    // When the file cannot be loaded, every value keeps its default.
    if (!file) return state;
    const auto get = [&](const std::string& section, const char* key) {
        return file->value(section, key);
    };
    if (const auto g = get(kWindowSection, "GEOMETRY"))
        state.geometry = QByteArray::fromBase64(QByteArray::fromStdString(*g));
    state.zoom = NumberOf(get(kWindowSection, "ZOOM"));
    // Only "0" or "1" replace the default paper colour; any other text is ignored.
    if (const auto paper = get(kWindowSection, "PAPER"); paper && (*paper == "0" || *paper == "1"))
        state.paperColour = *paper;
    if (const auto folder = get(kWindowSection, "SAVE_FOLDER")) state.saveFolder = FromStd(*folder);
    // Every name listed under USERS gets an entry even without its own section. Such an entry's
    // lists are then empty and its numbers unset.
    for (const QString& name : ListOf(get(kWindowSection, "USERS"))) {
        const std::string user = Std(name);
        const std::string section = kUserSectionPrefix + user;
        UserViewState& u = state.users[user];
        u.ecgExpanded = ListOf(get(section, "ECG_OPEN"));
        u.bpExpanded = ListOf(get(section, "BP_OPEN"));
        u.bpRange = NumberOf(get(section, "BP_RANGE"));
        u.bpView = NumberOf(get(section, "BP_VIEW"));
    }
    return state;
}

// The file is built from an empty IniFile, so only what is set here is saved. ZOOM, BP_RANGE and
// BP_VIEW are left out when unset and read back as unset.
Status MainWindowState::Save(const config::AppPaths& paths) const {
    config::IniFile file;
    file.setValue(kWindowSection, "GEOMETRY", geometry.toBase64().toStdString());
    if (zoom) file.setValue(kWindowSection, "ZOOM", std::to_string(*zoom));
    file.setValue(kWindowSection, "PAPER", paperColour);
    file.setValue(kWindowSection, "SAVE_FOLDER", Std(saveFolder));
    QStringList names;
    for (const auto& [name, user] : users) names << FromStd(name);
    file.setValue(kWindowSection, "USERS", Std(names.join(kListSeparator)));
    for (const auto& [name, user] : users) {
        const std::string section = kUserSectionPrefix + name;
        file.setValue(section, "ECG_OPEN", Std(user.ecgExpanded.join(kListSeparator)));
        file.setValue(section, "BP_OPEN", Std(user.bpExpanded.join(kListSeparator)));
        if (user.bpRange) file.setValue(section, "BP_RANGE", std::to_string(*user.bpRange));
        if (user.bpView) file.setValue(section, "BP_VIEW", std::to_string(*user.bpView));
    }
    return file.save(FilePath(paths));
}

QStringList ExpandedBranches(const QTreeWidget* tree) {
    QStringList out;
    if (const QTreeWidgetItem* root = tree->topLevelItem(0)) CollectExpanded(root, out);
    return out;
}

void ExpandBranches(QTreeWidget* tree, const QStringList& branches) {
    if (QTreeWidgetItem* root = tree->topLevelItem(0)) ExpandMatching(root, branches);
}

// Falls back to the documents folder when no folder is remembered or it is no longer a directory.
QString SuggestedSavePath(const QString& lastFolder, const QString& fileName) {
    const QString folder =
        !lastFolder.isEmpty() && QFileInfo(lastFolder).isDir()
            ? lastFolder
            : QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir(folder).filePath(fileName);
}

void RestoreUserViews(const MainWindowState& state, const std::string& user, QTreeWidget* ecgTree,
                      QTreeWidget* bpTree, bpview::BpViews& bpViews) {
    const auto found = state.users.find(user);
    if (found == state.users.end()) return;
    const UserViewState& u = found->second;
    ExpandBranches(ecgTree, u.ecgExpanded);
    ExpandBranches(bpTree, u.bpExpanded);
    // Values that name no range or chart (an edited file) are left alone.
    const auto known = [](const std::optional<int>& v) { return v && *v >= 0 && *v <= 2; };
    if (known(u.bpRange) && known(u.bpView))
        bpViews.RestoreRange(static_cast<bp::RangeMode>(*u.bpRange),
                             static_cast<bpview::BpView>(*u.bpView));
}

void CaptureUserViews(MainWindowState& state, const std::string& user, const QTreeWidget* ecgTree,
                      const QTreeWidget* bpTree, const bpview::BpViews& bpViews) {
    // An empty user name records nothing. Otherwise the user's entry is replaced by the trees' and
    // BP views' current state.
    if (user.empty()) return;
    UserViewState& u = state.users[user];
    u.ecgExpanded = ExpandedBranches(ecgTree);
    u.bpExpanded = ExpandedBranches(bpTree);
    u.bpRange = static_cast<int>(bpViews.state().mode);
    u.bpView = static_cast<int>(bpViews.state().view);
}

QString ChooseSavePath(QWidget* parent, QString& lastFolder, const QString& caption,
                       const QString& fileName) {
    const QString path = QFileDialog::getSaveFileName(
        parent, caption, SuggestedSavePath(lastFolder, fileName), Text(TextKey::TextCsvFiles));
    // A cancelled dialog returns an empty path and leaves lastFolder unchanged; a chosen file
    // moves lastFolder to that file's folder.
    if (!path.isEmpty()) lastFolder = QFileInfo(path).absolutePath();
    return path;
}

}  // namespace halvaro::app
