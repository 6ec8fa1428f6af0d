// How the main window's controls follow its size. At the design size
// (1022 x 641) every control sits where the window's table puts it. Larger,
// the view panels (ECG strip, BP charts) take the room; the data list keeps
// its width and grows down; the status strip, the function buttons and the
// row above them keep their sizes and stay at the bottom, the right-hand
// ones at the right.
#pragma once

#include <QSize>

class QWidget;

namespace halvaro::widgets {
class AnchorLayout;
}

namespace halvaro::app {

inline constexpr QSize kMainWindowDesignSize{1022, 641};
// The smallest window: as wide as the design (the bottom row needs it) and
// low enough for a 1366 x 768 screen at 125 % (1093 x 614 logical pixels)
// with a title bar and a task bar.
inline constexpr QSize kMainWindowMinimumSize{1022, 540};

// Puts the layout on `window`, whose controls are in their design places.
widgets::AnchorLayout* LayOutMainWindow(QWidget* window);

// Tab goes through the window in reading order: the view on the left (its
// buttons), the data list on the right (tabs, tree, note), the language and
// link pictures, then the function buttons from left to right.
void SetReadingTabOrder(QWidget* window);

}  // namespace halvaro::app
