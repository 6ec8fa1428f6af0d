/*
 * Gives the main window its resizing and its keyboard order, both by looking up controls by object
 * name among the window's direct children. LayOutMainWindow registers each named control in an
 * AnchorLayout with the edges it keeps. SetReadingTabOrder gathers the tab-focusable controls of
 * each named part, sorts them by their place in the window and chains them one after another. A
 * name not found is skipped in both.
 */
#include "app/main_window_layout.h"

#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "widgets/anchor_layout.h"

namespace halvaro::app {

namespace {

using namespace widgets;

struct Anchoring {
    const char* name;
    unsigned anchors;
};

// kRightDown keeps the right, top and bottom edges, so the control keeps its width and stretches
// down. The bottom pairs keep the size and follow one lower corner.
constexpr unsigned kBottomLeft = kAnchorLeft | kAnchorBottom;
constexpr unsigned kBottomRight = kAnchorRight | kAnchorBottom;
constexpr unsigned kRightDown = kAnchorRight | kAnchorTop | kAnchorBottom;

constexpr Anchoring kAnchorings[] = {
    {"bgImage", kAnchorAll},         {"pnlECG", kAnchorAll},           {"pnlBPTrend", kAnchorAll},
    {"pnlBPStatistic", kAnchorAll},  {"pnlBPWho", kAnchorAll},         {"pnlDataList", kRightDown},
    {"pnlStatus", kBottomLeft},      {"RecordDataLabel", kBottomLeft}, {"RecordDate", kBottomLeft},
    {"pnlFunc", kBottomRight},       {"languageBtn", kBottomRight},    {"Label1", kBottomRight},
    {"ConnLabe", kBottomRight},      {"imgUsb", kBottomRight},         {"imgBLE", kBottomRight},
    {"lblDemoNotice", kBottomRight},
};

// The parts of the window in reading order; inside each part its controls
// go from top to bottom, and left to right on one line.
constexpr const char* kReadingOrder[] = {
    "pnlECG",      "pnlBPTrend", "pnlBPStatistic", "pnlBPWho", "pnlDataList",
    "languageBtn", "imgBLE",     "pnlStatus",      "pnlFunc",
};

}  // namespace

void SetReadingTabOrder(QWidget* window) {
    std::vector<QWidget*> order;
    for (const char* name : kReadingOrder) {
        auto* part =
            window->findChild<QWidget*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
        if (!part) continue;
        std::vector<QWidget*> controls;
        // A part counts itself only when it takes tab focus. Its descendants count when they take
        // tab focus and hand focus to no proxy.
        if (part->focusPolicy() & Qt::TabFocus) controls.push_back(part);
        for (QWidget* w : part->findChildren<QWidget*>())
            if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy()) controls.push_back(w);
        const auto place = [window](QWidget* w) { return w->mapTo(window, QPoint(0, 0)); };
        // Controls whose tops are within a few pixels stand on one line.
        std::stable_sort(controls.begin(), controls.end(), [&](QWidget* a, QWidget* b) {
            const QPoint pa = place(a), pb = place(b);
            // Tops less than 7 pixels apart count as one line and are ordered by x: tops 100 and
            // 104 give a left-to-right pair, while 100 and 110 put the higher control first.
            // stable_sort keeps findChildren order for equal places.
            if (std::abs(pa.y() - pb.y()) > 6) return pa.y() < pb.y();
            return pa.x() < pb.x();
        });
        order.insert(order.end(), controls.begin(), controls.end());
    }
    // Each control is linked to the next, so the chain runs across the parts in kReadingOrder.
    for (std::size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

AnchorLayout* LayOutMainWindow(QWidget* window) {
    auto* layout = new AnchorLayout(window, kMainWindowDesignSize);
    layout->setMinimumLayoutSize(kMainWindowMinimumSize);
    for (const Anchoring& a : kAnchorings)
        // Only the window's own controls: the panels hold namesakes.
        if (auto* w = window->findChild<QWidget*>(QString::fromLatin1(a.name),
                                                  Qt::FindDirectChildrenOnly))
            layout->addAnchored(w, a.anchors);
    return layout;
}

}  // namespace halvaro::app
