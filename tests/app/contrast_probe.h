// A small tool that measures, in a window as it is rendered, the contrast of
// every text and of the pictures that carry words: it grabs the window,
// takes each text control's (or picture's) area, calls its most frequent
// colour the background and the colour that stands out most from it (among
// colours of at least a few pixels, so that a stray pixel of anti-aliasing
// does not count) the ink, and gives their contrast ratio.
//
// Texts must reach 4.5:1; the pictures in front of tree items, which carry
// no words, 3:1 (the guideline for graphics).
#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTreeWidget>
#include <QWidget>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "util/contrast.h"

namespace halvaro::testing {

// One measured area: the colours found in it, their contrast ratio, and the ratio it had to reach.
struct ContrastSample {
    QString window;
    QString what;  // control name, or tree/list item text
    std::uint32_t ink = 0;
    std::uint32_t background = 0;
    // The default is the highest ratio the formula can give, replaced by every measurement.
    double ratio = 21.0;
    double required = kReadableContrast;
    // The small tolerance lets a ratio computed exactly at the limit pass despite floating-point
    // error.
    bool failed() const { return ratio + 1e-9 < required; }
};

class ContrastProbe {
public:
    // Samples `window` as it is drawn now. `wordPictures` names picture
    // controls that carry words (the finding icons, the strip's labels).
    void Sample(QWidget* window, const QString& windowName,
                const std::vector<QString>& wordPictures = {}) {
        // Styles are applied before the grab. The image is converted to RGB32 so every scan line
        // can be read as `QRgb` values.
        window->ensurePolished();
        const QImage image = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Widget geometry is logical; `Pixels` scales it by this ratio into image pixels.
        const qreal ratio = image.devicePixelRatio();
        // Maps a rectangle in `w`'s own coordinates into the window's coordinates, which the
        // grabbed image uses.
        const auto area = [&](QWidget* w, QRect r) {
            const QPoint at = w->mapTo(window, r.topLeft());
            return QRect(at, r.size());
        };
        const auto shown = [&](QWidget* w) {
            // Hidden, disabled or zero-sized controls are skipped.
            return w->isVisibleTo(window) && w->isEnabled() && !w->size().isEmpty();
        };
        // Each widget is matched by the first branch that fits. Trees and lists sample their items
        // rather than the whole control.
        for (QWidget* w : window->findChildren<QWidget*>()) {
            if (!shown(w)) continue;
            const QString name = w->objectName();
            if (auto* label = qobject_cast<QLabel*>(w)) {
                if (label->text().trimmed().isEmpty()) continue;
                // Only the contents rectangle is measured, so the label's frame is left out.
                Add(image, ratio, windowName, name, area(w, label->contentsRect()));
            } else if (auto* box = qobject_cast<QCheckBox*>(w); box && !box->text().isEmpty()) {
                Add(image, ratio, windowName, name, area(w, IndicatorTextRect(box)));
            } else if (auto* radio = qobject_cast<QRadioButton*>(w);
                       radio && !radio->text().isEmpty()) {
                Add(image, ratio, windowName, name, area(w, IndicatorTextRect(radio)));
            } else if (auto* button = qobject_cast<QPushButton*>(w);
                       button && !button->text().isEmpty()) {
                // A 3-pixel inset keeps the button's border out of the histogram.
                Add(image, ratio, windowName, name, area(w, button->rect().adjusted(3, 3, -3, -3)));
            } else if (auto* edit = qobject_cast<QLineEdit*>(w); edit && !edit->text().isEmpty()) {
                Add(image, ratio, windowName, name, area(w, edit->rect().adjusted(2, 2, -2, -2)));
            } else if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
                SampleTree(image, ratio, windowName, window, tree);
            } else if (auto* list = qobject_cast<QListWidget*>(w)) {
                for (int i = 0; i < list->count(); ++i) {
                    const QRect r = list->visualItemRect(list->item(i));
                    // Items partly scrolled out of view are skipped, because their grabbed pixels
                    // would be cut off.
                    if (!list->viewport()->rect().contains(r)) continue;
                    Add(image, ratio, windowName, list->item(i)->text(), area(list->viewport(), r));
                }
            } else if (std::find(wordPictures.begin(), wordPictures.end(), name) !=
                       wordPictures.end()) {
                // A picture is measured only if its object name was passed in `wordPictures`.
                Add(image, ratio, windowName, name, area(w, w->rect()));
            }
        }
    }

    const std::vector<ContrastSample>& samples() const { return samples_; }

    // Copies of the samples that fall short of their required ratio.
    std::vector<ContrastSample> failures() const {
        std::vector<ContrastSample> out;
        for (const ContrastSample& s : samples_)
            if (s.failed()) out.push_back(s);
        return out;
    }

    // One table per window, the lowest contrast first; the worst `rows` of
    // each, and every failure.
    std::string Table(std::size_t rows = 8) const {
        std::map<QString, std::vector<ContrastSample>> byWindow;
        for (const ContrastSample& s : samples_) byWindow[s.window].push_back(s);
        std::string out;
        for (auto& [window, list] : byWindow) {
            // Sorted by ratio / required, so every failure (below 1) comes before every pass. The
            // `rows` cut-off therefore never hides a failure.
            std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
                return a.ratio / a.required < b.ratio / b.required;
            });
            out +=
                "== " + window.toStdString() + " (" + std::to_string(list.size()) + " samples)\n";
            for (std::size_t i = 0; i < list.size(); ++i) {
                const ContrastSample& s = list[i];
                // Past the first `rows`, only failures would still be printed, and sorting puts
                // them all earlier.
                if (i >= rows && !s.failed()) break;
                char line[200];
                // Colours are printed as six hex digits, and names are cut to 48 characters.
                std::snprintf(
                    line, sizeof line, "  %5.2f:1 (needs %.1f) ink #%06X on #%06X  %s%s\n", s.ratio,
                    s.required, s.ink, s.background, s.what.left(48).toStdString().c_str(),
                    s.failed() ? "   <-- too low" : "");
                out += line;
            }
        }
        return out;
    }

private:
    // The text beside a check box's or radio button's indicator.
    template <class Button>
    static QRect IndicatorTextRect(Button* button) {
        // Skips the indicator and the gap after it, so only the text is measured.
        const int indicator =
            button->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, button) +
            button->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, button);
        return button->rect().adjusted(indicator + 1, 1, -1, -1);
    }

    void SampleTree(const QImage& image, qreal ratio, const QString& windowName, QWidget* window,
                    QTreeWidget* tree) {
        QWidget* viewport = tree->viewport();
        // Margin, indicator and icon offsets are all read from the tree's style.
        const int margin =
            tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1;
        const int indicator =
            tree->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, tree) + 2 * margin;
        // The iterator visits every item, expanded or not; rows outside the viewport or with no
        // visible rect are skipped.
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            QTreeWidgetItem* item = *it;
            const QRect r = tree->visualItemRect(item);
            if (r.isEmpty() || !viewport->rect().contains(r)) continue;
            int left = r.left();
            // Checkable items have a check indicator before the icon and the text.
            if (item->flags() & Qt::ItemIsUserCheckable) left += indicator;
            const bool hasIcon = !item->icon(0).isNull();
            // The icon is centred vertically in the row.
            const QRect iconRect(left + margin,
                                 r.top() + (r.height() - tree->iconSize().height()) / 2,
                                 tree->iconSize().width(), tree->iconSize().height());
            if (hasIcon) left += tree->iconSize().width() + 2 * margin;
            const int textWidth = tree->fontMetrics().horizontalAdvance(item->text(0)) + 2 * margin;
            // The text area is as wide as the text plus its margins, but never past the row's
            // right edge.
            const QRect textRect(left, r.top(), std::min(textWidth, r.right() - left), r.height());
            // Item rects are in viewport coordinates, so they are shifted by the viewport's offset
            // in the window.
            const QPoint at = viewport->mapTo(window, QPoint(0, 0));
            const QString state = item->isSelected() ? QStringLiteral(" (selected)") : QString();
            Add(image, ratio, windowName, item->text(0) + state, textRect.translated(at));
            if (hasIcon) {
                // The picture against the row's background just right of it.
                ContrastSample s = Measure(image, ratio, iconRect.translated(at),
                                           Background(image, ratio, textRect.translated(at)));
                s.window = windowName;
                s.what = item->text(0) + state + QStringLiteral(" picture");
                // Pictures that carry no words only need 3:1.
                s.required = 3.0;
                samples_.push_back(s);
            }
        }
    }

    // Rounds the scaled rectangle and clips it to the image. An area entirely outside the image
    // becomes empty.
    static QRect Pixels(const QImage& image, qreal ratio, const QRect& logical) {
        const QRect r(qRound(logical.left() * ratio), qRound(logical.top() * ratio),
                      qRound(logical.width() * ratio), qRound(logical.height() * ratio));
        return r.intersected(image.rect());
    }

    static std::map<std::uint32_t, int> Histogram(const QImage& image, const QRect& pixels) {
        std::map<std::uint32_t, int> counts;
        for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            // The mask drops the alpha byte, so colours are compared on RGB only. Both rectangle
            // bounds are inclusive.
            for (int x = pixels.left(); x <= pixels.right(); ++x) ++counts[line[x] & 0xFFFFFFu];
        }
        return counts;
    }

    static std::uint32_t Background(const QImage& image, qreal ratio, const QRect& logical) {
        const auto counts = Histogram(image, Pixels(image, ratio, logical));
        // An empty area yields no counts, and the fallback 0xFFFFFF is returned.
        std::uint32_t best = 0xFFFFFF;
        int bestCount = -1;
        for (const auto& [colour, count] : counts)
            if (count > bestCount) best = colour, bestCount = count;
        return best;
    }

    // The ink standing out most from `background` in the area.
    static ContrastSample Measure(const QImage& image, qreal ratio, const QRect& logical,
                                  std::uint32_t background) {
        const auto counts = Histogram(image, Pixels(image, ratio, logical));
        // A glyph's core covers a few pixels at least; fewer are fringes.
        const int least = std::max(2, static_cast<int>(std::lround(2 * ratio * ratio)));
        ContrastSample s;
        s.background = background;
        // With no other colour counted, the ink equals the background and the ratio stays at 1:1,
        // which fails any requirement above 1.
        s.ink = background;
        s.ratio = 1.0;
        for (const auto& [colour, count] : counts) {
            if (count < least) continue;
            const double c = ContrastRatio(colour, background);
            if (c > s.ratio) s.ratio = c, s.ink = colour;
        }
        return s;
    }

    void Add(const QImage& image, qreal ratio, const QString& windowName, const QString& what,
             const QRect& logical) {
        // The background and the ink are both taken from the same area.
        ContrastSample s = Measure(image, ratio, logical, Background(image, ratio, logical));
        s.window = windowName;
        s.what = what;
        samples_.push_back(s);
    }

    std::vector<ContrastSample> samples_;
};

}  // namespace halvaro::testing
