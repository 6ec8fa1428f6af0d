// What the ECG chart says while it shows no strip.
#pragma once

#include <QString>

class QTreeWidget;

namespace halvaro::app {

// The calm line over the empty grid: nothing when a record item is selected
// (the status strip tells why it cannot be shown), a pointer to the data
// list when the user has ECG recordings, and how to get some when the tree
// holds none.
QString EmptyChartText(const QTreeWidget* ecgTree, bool recordSelected);

}  // namespace halvaro::app
