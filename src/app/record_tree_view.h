// The record trees of the data list as tree widgets: items with check boxes
// and pictures built from a scanned kind folder, the levels of the items,
// the record an item stands for, ticking a whole subtree, and the texts of
// a record's date beside "Recorded at".
#pragma once

#include <QLocale>
#include <QString>

#include <optional>
#include <string>
#include <vector>

#include "app/texts.h"
#include "ecgview/recorded_at_text.h"
#include "records/record_summary.h"
#include "records/record_tree.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace halvaro::app {

enum class TreeLevel { Root, Month, Day, Record };
TreeLevel LevelOf(const QTreeWidgetItem* item);

// Clears the tree and fills it: the root item (expanded) with `rootText`,
// then months, days and records as scanned. Every item has a check box,
// unticked. The tree's signals are held while it is filled. Months and days
// read in the language of `locale` (LabelFolderItems).
void FillRecordTree(QTreeWidget* tree, const QString& rootText, const records::RecordTree& model,
                    const QLocale& locale = CurrentLocale());

// Writes the month items as the month's name and year ("Dezember 2026") and
// the day items as the date ("05.12.2026") in the language of `locale`; a
// folder whose name is no date keeps its text. Expanded branches, ticks and
// the selection stay.
void LabelFolderItems(QTreeWidget* tree, const QLocale& locale);

// The record a record item stands for, from its text and its parents'
// texts; nothing for any other item.
std::optional<records::RecordRef> RecordRefOf(const QTreeWidgetItem* item);

// The ticked record items, from the last month, day and record backwards.
std::vector<records::RecordRef> CheckedRecords(const QTreeWidget* tree);

// Expands the item and gives every item below it the item's check state.
void CheckSubtree(QTreeWidgetItem* item);
// Whether the item's check box changed since it was last asked (the tree
// reports new texts the same way); remembers the new state.
bool TakeCheckChange(QTreeWidgetItem* item);

// The record item of these month and day folders ("201703", "09") whose
// text is `timeText` ("10:15:30"), searched from the last month, day and
// record backwards; nullptr when there is none.
QTreeWidgetItem* FindRecordItem(const QTreeWidget* tree, const std::string& monthFolder,
                                const std::string& dayFolder, const QString& timeText);

// A record's date and time for "Recorded at", in both lists: the language's
// date (widgets::DateText) and its time with seconds. A date that is no
// calendar day is shown as "yyyy-MM-dd hh:mm:ss" from its parts.
QString RecordDateText(const records::RecordedAt& at, const QLocale& locale);
using ecgview::TimeFormatWithSeconds;

}  // namespace halvaro::app
