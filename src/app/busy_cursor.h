// The busy cursor over every window of the program while it waits on the
// monitor; restored when the object goes, however the wait ends. The windows
// stay responsive while they wait (Cancel works), so it is the arrow with the
// busy sign, not the plain hourglass.
#pragma once

#include <QApplication>
#include <QCursor>

namespace halvaro::app {

class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(QCursor(Qt::BusyCursor)); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace halvaro::app
