/*
 * Builds the record trees from a records::RecordTree and reads them back. Each tree has one root,
 * then month, day and record items, so an item's depth alone gives its level. Every item is
 * checkable and keeps, besides its displayed text, the exact folder or file name it came from;
 * RecordRefOf and FindRecordItem rebuild paths from those names. Folder items are relabelled from
 * their names as localised dates, so their texts can follow the locale without losing the path.
 * Check changes are found by comparing each item's check state with the last one recorded under
 * kSeenCheckRole.
 */
#include "app/record_tree_view.h"

#include <QHash>
#include <QIcon>
#include <QSignalBlocker>
#include <QTreeWidget>

#include "app/pictures.h"
#include "app/texts.h"
#include "widgets/date_text.h"

namespace halvaro::app {

namespace {

// Item data: the record item's text, as the trees have always kept it.
constexpr int kItemDataRole = Qt::UserRole;
// The folder or file name an item was made from, byte for byte, so that the
// path back to it never depends on how its text displays.
constexpr int kNameRole = Qt::UserRole + 1;
// The check state the program has seen and acted on.
constexpr int kSeenCheckRole = Qt::UserRole + 2;

QByteArray Bytes(const std::string& name) {
    // Raw bytes, not decoded as text, so a name that is not valid UTF-8 comes back from Name
    // unchanged.
    return QByteArray(name.data(), static_cast<qsizetype>(name.size()));
}
std::string Name(const QTreeWidgetItem* item) {
    return item->data(0, kNameRole).toByteArray().toStdString();
}

QString FromStd(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// One icon per picture name, made once.
const QIcon& IconOf(std::string_view name) {
    // Shared by both trees for the life of the program; a name that matches no picture is cached
    // as a null icon.
    static QHash<QString, QIcon> icons;
    const QString key = QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
    auto it = icons.find(key);
    if (it == icons.end()) {
        QIcon icon;
        if (const auto picture = PictureFromName(name)) {
            // The same pictures in a selected row: the style would tint
            // them with the selection colour and blur what they tell.
            for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Selected}) {
                icon.addPixmap(LoadPicture(*picture), mode);
                icon.addPixmap(LoadPicture(*picture, {}, 2.0), mode);
            }
        }
        it = icons.insert(key, icon);
    }
    return *it;
}

QTreeWidgetItem* NewItem(const QString& text, std::string_view picture) {
    auto* item = new QTreeWidgetItem(QStringList{text});
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Unchecked);
    // Seen starts equal to shown, so TakeCheckChange reports nothing until the state changes.
    item->setData(0, kSeenCheckRole, Qt::Unchecked);
    if (!picture.empty()) item->setIcon(0, IconOf(picture));
    return item;
}

// The month ("yyyymm") or day of a folder item as a date: the first of the
// month for a month item; an invalid date for a name that is none.
QDate DateOfFolderItem(const QTreeWidgetItem* item) {
    // -1 for digits that do not parse, which makes the QDate invalid.
    const auto number = [](const std::string& text, std::size_t at, std::size_t length) {
        bool ok = false;
        const int n = QString::fromStdString(text.substr(at, length)).toInt(&ok);
        return ok ? n : -1;
    };
    if (LevelOf(item) == TreeLevel::Month) {
        const std::string name = Name(item);
        if (name.size() != 6) return {};
        // Folder "201703" gives 1 March 2017.
        return QDate(number(name, 0, 4), number(name, 4, 2), 1);
    }
    if (LevelOf(item) == TreeLevel::Day) {
        const QDate month = DateOfFolderItem(item->parent());
        const std::string name = Name(item);
        if (!month.isValid() || name.size() != 2) return {};
        // Day folder "09" under "201703" gives 9 March 2017; "31" under a February gives an
        // invalid date.
        return QDate(month.year(), month.month(), number(name, 0, 2));
    }
    return {};
}

}  // namespace

TreeLevel LevelOf(const QTreeWidgetItem* item) {
    int depth = 0;
    // Counts ancestors: 0 is the root, 1 a month, 2 a day, anything deeper a record.
    for (const QTreeWidgetItem* p = item->parent(); p != nullptr; p = p->parent()) ++depth;
    switch (depth) {
        case 0:
            return TreeLevel::Root;
        case 1:
            return TreeLevel::Month;
        case 2:
            return TreeLevel::Day;
        default:
            return TreeLevel::Record;
    }
}

void FillRecordTree(QTreeWidget* tree, const QString& rootText, const records::RecordTree& model,
                    const QLocale& locale) {
    // Blocks the tree's signals while it is rebuilt, so that each check state set emits no
    // itemChanged.
    const QSignalBlocker blocker(tree);
    tree->clear();
    QTreeWidgetItem* root = NewItem(rootText, {});
    for (const records::MonthItem& m : model.months) {
        QTreeWidgetItem* month = NewItem(FromStd(m.text), records::kFolderPicture);
        month->setData(0, kNameRole, Bytes(m.folderName));
        for (const records::DayItem& d : m.days) {
            // Day items start with the bare folder name; LabelFolderItems below replaces it when
            // that is a date.
            QTreeWidgetItem* day = NewItem(FromStd(d.folderName), records::kFolderPicture);
            day->setData(0, kNameRole, Bytes(d.folderName));
            QList<QTreeWidgetItem*> items;
            items.reserve(static_cast<qsizetype>(d.records.size()));
            for (const records::RecordItem& r : d.records) {
                const QString text = FromStd(r.text);
                QTreeWidgetItem* item = NewItem(text, r.picture);
                item->setData(0, kItemDataRole, text);
                item->setData(0, kNameRole, Bytes(r.fileName));
                items.push_back(item);
            }
            day->addChildren(items);
            month->addChild(day);
        }
        root->addChild(month);
    }
    tree->addTopLevelItem(root);
    root->setExpanded(true);
    LabelFolderItems(tree, locale);
}

void LabelFolderItems(QTreeWidget* tree, const QLocale& locale) {
    const QSignalBlocker blocker(tree);
    // Only the first top-level item is taken as the root; an empty tree is left alone.
    const QTreeWidgetItem* root = tree->topLevelItem(0);
    if (root == nullptr) return;
    for (int m = 0; m < root->childCount(); ++m) {
        QTreeWidgetItem* month = root->child(m);
        // A folder whose name is no date keeps the text it was given.
        if (const QDate date = DateOfFolderItem(month); date.isValid())
            month->setText(0, widgets::MonthYearText(date, locale));
        for (int d = 0; d < month->childCount(); ++d) {
            QTreeWidgetItem* day = month->child(d);
            if (const QDate date = DateOfFolderItem(day); date.isValid())
                day->setText(0, widgets::DateText(date, locale));
        }
    }
}

std::optional<records::RecordRef> RecordRefOf(const QTreeWidgetItem* item) {
    // Null or anything above record level has no reference.
    if (item == nullptr || LevelOf(item) != TreeLevel::Record) return std::nullopt;
    const QTreeWidgetItem* day = item->parent();
    const QTreeWidgetItem* month = day->parent();
    return records::RecordRef{Name(month), Name(day), Name(item)};
}

std::vector<records::RecordRef> CheckedRecords(const QTreeWidget* tree) {
    std::vector<records::RecordRef> out;
    const QTreeWidgetItem* root = tree->topLevelItem(0);
    if (root == nullptr) return out;
    // Walks months, days and records from last to first, so the list comes out in reverse tree
    // order.
    for (int m = root->childCount() - 1; m >= 0; --m) {
        const QTreeWidgetItem* month = root->child(m);
        for (int d = month->childCount() - 1; d >= 0; --d) {
            const QTreeWidgetItem* day = month->child(d);
            for (int r = day->childCount() - 1; r >= 0; --r) {
                const QTreeWidgetItem* record = day->child(r);
                if (record->checkState(0) == Qt::Checked) out.push_back(*RecordRefOf(record));
            }
        }
    }
    return out;
}

// Expands the item, then gives every descendant its check state and records it as seen, so
// TakeCheckChange does not report these changes. Recursion expands the whole subtree.
void CheckSubtree(QTreeWidgetItem* item) {
    item->setExpanded(true);
    const Qt::CheckState state = item->checkState(0);
    for (int i = item->childCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* child = item->child(i);
        child->setCheckState(0, state);
        child->setData(0, kSeenCheckRole, state);
        CheckSubtree(child);
    }
}

// True once per change: the first call after the state moves records it and returns true; a second
// call returns false.
bool TakeCheckChange(QTreeWidgetItem* item) {
    const int state = item->checkState(0);
    if (item->data(0, kSeenCheckRole).toInt() == state) return false;
    item->setData(0, kSeenCheckRole, state);
    return true;
}

QTreeWidgetItem* FindRecordItem(const QTreeWidget* tree, const std::string& monthFolder,
                                const std::string& dayFolder, const QString& timeText) {
    const QTreeWidgetItem* root = tree->topLevelItem(0);
    if (root == nullptr) return nullptr;
    for (int m = root->childCount() - 1; m >= 0; --m) {
        QTreeWidgetItem* month = root->child(m);
        // Month and day match by folder name, but the record matches by its displayed text;
        // searching from the end returns the last matching item.
        if (Name(month) != monthFolder) continue;
        for (int d = month->childCount() - 1; d >= 0; --d) {
            QTreeWidgetItem* day = month->child(d);
            if (Name(day) != dayFolder) continue;
            for (int r = day->childCount() - 1; r >= 0; --r)
                if (day->child(r)->text(0) == timeText) return day->child(r);
        }
    }
    return nullptr;
}

QString RecordDateText(const records::RecordedAt& at, const QLocale& locale) {
    return ecgview::RecordedAtText(at, locale, QStringLiteral(" "));
}

}  // namespace halvaro::app
