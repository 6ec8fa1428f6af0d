#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace halvaro::app {

// Places a window in the middle of the screen it is on (the primary screen
// for a window not shown yet). The windows of this program open centred.
void CentreOnScreen(QWidget* window);

// Where a window of `size` goes beside `anchor` (both frames, in screen
// pixels) within the screen's `available` area: right of the anchor when it
// fits there, else left of it, else over its right edge, always inside the
// screen and top-aligned with the anchor where the screen allows.
QPoint BesidePosition(const QRect& anchor, const QSize& size, const QRect& available);
// Moves `window` beside `anchor`'s frame on the anchor's screen.
void PlaceBeside(QWidget* window, const QWidget* anchor);

}  // namespace halvaro::app
