/*
 * Implements AnchorLayout on QLayout. Each entry holds its anchors, an unclamped base rectangle
 * and the rectangle it was last given. setGeometry turns each change of size into a difference
 * from the previous size and applies it to every base through Anchored. Only after all controls
 * are placed does it call the placed callback.
 */
#include "widgets/anchor_layout.h"

#include <QWidget>

#include <algorithm>

namespace halvaro::widgets {

QRect Anchored(const QRect& rect, unsigned anchors, int dw, int dh) {
    QRect r = rect;
    const bool left = anchors & kAnchorLeft, right = anchors & kAnchorRight;
    const bool top = anchors & kAnchorTop, bottom = anchors & kAnchorBottom;
    // A right anchor alone moves the rect; with a left anchor as well it stretches. When the
    // window grows by 50, a rect at x 10 and 100 wide moves to x 60, or stays at x 10 and becomes
    // 150 wide.
    if (left && right)
        r.setWidth(r.width() + dw);
    else if (right)
        r.translate(dw, 0);
    if (top && bottom)
        r.setHeight(r.height() + dh);
    else if (bottom)
        r.translate(0, dh);
    return r;
}

AnchorLayout::AnchorLayout(QWidget* parent, QSize designSize)
    : QLayout(parent), design_(designSize), size_(designSize), minimum_(designSize) {
    setContentsMargins(0, 0, 0, 0);
}

AnchorLayout::~AnchorLayout() {
    // The layout owns the items it holds; takeAt hands an item back without deleting it.
    for (Entry& e : items_) delete e.item;
}

void AnchorLayout::addAnchored(QWidget* widget, unsigned anchors) {
    // Placed for the size the layout has now, whatever the window's size.
    const QRect at = widget->geometry();
    items_.push_back({new QWidgetItem(widget), anchors, at, at});
    invalidate();
}

void AnchorLayout::addItem(QLayoutItem* item) {
    const QRect at = item->geometry();
    items_.push_back({item, kAnchorTopLeft, at, at});
}

QLayoutItem* AnchorLayout::itemAt(int index) const {
    return index >= 0 && index < count() ? items_[static_cast<std::size_t>(index)].item : nullptr;
}

QLayoutItem* AnchorLayout::takeAt(int index) {
    if (index < 0 || index >= count()) return nullptr;
    QLayoutItem* item = items_[static_cast<std::size_t>(index)].item;
    items_.erase(items_.begin() + index);
    return item;
}

void AnchorLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    // size_ starts at the design size, so the first placement measures its difference from the
    // size the controls were placed at.
    const int dw = rect.width() - size_.width();
    const int dh = rect.height() - size_.height();
    size_ = rect.size();
    for (Entry& e : items_) {
        QWidget* w = e.item->widget();
        if (w == nullptr) continue;
        // A control its window has moved since keeps that place as its own.
        if (w->geometry() != e.placed) e.base = w->geometry();
        // base stays unclamped, so a control shrunk past its size comes back when the window grows
        // again. A width of 100 shrunk by 150 gives -50, shown as 0, and growing by 150 returns it
        // to 100.
        e.base = Anchored(e.base, e.anchors, dw, dh);
        const QRect place(e.base.topLeft(),
                          QSize(std::max(0, e.base.width()), std::max(0, e.base.height())));
        w->setGeometry(place);
        // Read back from the widget instead of taken from place, so the next comparison sees only
        // changes made by others.
        e.placed = w->geometry();
    }
    if (placed_) placed_();
}

}  // namespace halvaro::widgets
