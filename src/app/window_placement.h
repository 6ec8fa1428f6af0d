#pragma once

class QWidget;

namespace halvaro::app {

// Places a window in the middle of the screen it is on (the primary screen
// for a window not shown yet). The windows of this program open centred.
void CentreOnScreen(QWidget* window);

}  // namespace halvaro::app
