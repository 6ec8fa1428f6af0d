// A layout for windows designed at one fixed size: each control keeps the
// place it was given at the design size and follows the edges it is anchored
// to when the window grows or shrinks. Anchored to left and right it
// stretches across, to top and bottom it stretches down; anchored to one
// side only it keeps its size and its distance to that side.
//
// Places are carried over from size to size, so a control that its window
// moves or resizes itself (a caption that fits its text) keeps that change.
#pragma once

#include <QLayout>
#include <QRect>

#include <functional>
#include <vector>

namespace halvaro::widgets {

enum Anchor : unsigned {
    kAnchorLeft = 1,
    kAnchorRight = 2,
    kAnchorTop = 4,
    kAnchorBottom = 8,
    kAnchorTopLeft = kAnchorLeft | kAnchorTop,
    kAnchorAll = kAnchorLeft | kAnchorRight | kAnchorTop | kAnchorBottom,
};

// `rect` moved or stretched by a change of the window's size of dw, dh.
QRect Anchored(const QRect& rect, unsigned anchors, int dw, int dh);

class AnchorLayout : public QLayout {
public:
    // `designSize`: the size at which the controls were placed.
    AnchorLayout(QWidget* parent, QSize designSize);
    ~AnchorLayout() override;

    // Takes `widget` (a child of the layout's widget) at its present place.
    void addAnchored(QWidget* widget, unsigned anchors);
    void setMinimumLayoutSize(QSize size) { minimum_ = size; }
    // Called after every placement, for what the window lays out itself.
    void setPlaced(std::function<void()> placed) { placed_ = std::move(placed); }

    QSize sizeHint() const override { return design_; }
    QSize minimumSize() const override { return minimum_; }
    void setGeometry(const QRect& rect) override;
    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override { return static_cast<int>(items_.size()); }

private:
    struct Entry {
        QLayoutItem* item;
        unsigned anchors;
        QRect base;    // its place, unclamped, at `size_`
        QRect placed;  // what it was given last
    };
    std::vector<Entry> items_;
    QSize design_;
    QSize size_;
    QSize minimum_;
    std::function<void()> placed_;
};

}  // namespace halvaro::widgets
