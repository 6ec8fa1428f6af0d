/*
 * Chooses the hint shown over an empty ECG chart. There is none when a record is selected;
 * otherwise the hint depends on whether the tree's first top-level item has children.
 */
#include "app/empty_chart.h"

#include <QTreeWidget>

#include "app/texts.h"

namespace halvaro::app {

QString EmptyChartText(const QTreeWidget* ecgTree, bool recordSelected) {
    if (recordSelected) return {};
    const QTreeWidgetItem* root = ecgTree ? ecgTree->topLevelItem(0) : nullptr;
    const bool hasRecordings = root != nullptr && root->childCount() > 0;
    return Text(hasRecordings ? TextKey::TextSelectRecording : TextKey::TextNoRecordingsYet);
}

}  // namespace halvaro::app
