#include "app/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace halvaro::app {

void CentreOnScreen(QWidget* window) {
    const QWidget* parent = window->parentWidget();
    const QScreen* screen =
        parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect frame(QPoint(0, 0), window->size());
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

QPoint BesidePosition(const QRect& anchor, const QSize& size, const QRect& available) {
    constexpr int kGap = 8;
    int x = anchor.right() + 1 + kGap;
    if (x + size.width() > available.right() + 1) {
        const int left = anchor.left() - kGap - size.width();
        // Neither side has room: as far right as the screen allows.
        x = left >= available.left() ? left : available.right() + 1 - size.width();
    }
    x = std::clamp(x, available.left(),
                   std::max(available.left(), available.right() + 1 - size.width()));
    const int y = std::clamp(anchor.top(), available.top(),
                             std::max(available.top(), available.bottom() + 1 - size.height()));
    return {x, y};
}

void PlaceBeside(QWidget* window, const QWidget* anchor) {
    const QScreen* screen = anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    // The frame's size is known once the window has been shown; before that
    // its client size stands in for it.
    const QSize size = window->isVisible() ? window->frameGeometry().size() : window->size();
    window->move(BesidePosition(anchor->frameGeometry(), size, screen->availableGeometry()));
}

}  // namespace halvaro::app
