#include "app/finding_words.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QWidget>

#include <algorithm>

#include "app/texts.h"
#include "widgets/picture_widgets.h"

namespace halvaro::app {

namespace {

constexpr TextKey kWords[kFindingIconCount] = {TextKey::TextIconOk,     TextKey::TextIconSlow,
                                               TextKey::TextIconFast,   TextKey::TextIconPause,
                                               TextKey::TextIconRhythm, TextKey::TextIconWave};

// Where the word stands in the 45 x 27 picture: centred on x = 22.5 with its
// baseline at y = 23.2, 10 pixels high (8 at the least), at most 39 pixels
// wide (inside the picture's rounded tile).
constexpr qreal kPictureWidth = 45, kPictureHeight = 27;
constexpr qreal kBaseline = 23.2;
constexpr int kLargestPixelSize = 10, kSmallestPixelSize = 8;
constexpr qreal kRoom = 39;
constexpr QRgb kInactiveWord = 0xFF56636C, kActiveWord = 0xFFFFFFFF;

class FindingWordView : public QWidget {
public:
    explicit FindingWordView(widgets::PictureView* icon) : QWidget(icon), icon_(icon) {
        setObjectName(QStringLiteral("findingWord"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(icon->rect());
    }
    void SetWord(const QString& word) {
        word_ = word;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (word_.isEmpty()) return;
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        QFont font(QStringLiteral("Arial"));
        font.setBold(true);
        for (int size = kLargestPixelSize; size >= kSmallestPixelSize; --size) {
            font.setPixelSize(size);
            if (QFontMetricsF(font).horizontalAdvance(word_) <= kRoom) break;
        }
        p.setFont(font);
        // Active pictures are the "_1" ones.
        const auto picture = icon_->picture();
        const bool active = picture && widgets::PictureName(*picture).ends_with("_1");
        p.setPen(QColor::fromRgba(active ? kActiveWord : kInactiveWord));
        // The picture is centred in the control at its design size; a word
        // still too long at the smallest size is narrowed to the room.
        const QPointF origin((width() - kPictureWidth) / 2, (height() - kPictureHeight) / 2);
        const qreal advance = QFontMetricsF(font).horizontalAdvance(word_);
        const qreal narrowing = std::min(1.0, kRoom / advance);
        p.translate(origin.x() + kPictureWidth / 2, origin.y() + kBaseline);
        p.scale(narrowing, 1);
        p.drawText(QPointF(-advance / 2, 0), word_);
    }

private:
    widgets::PictureView* icon_;
    QString word_;
};

}  // namespace

QString FindingWord(FindingIcon icon) {
    return Text(kWords[static_cast<int>(icon)]);
}

void ApplyFindingWords(const std::array<QWidget*, kFindingIconCount>& icons) {
    for (int i = 0; i < kFindingIconCount; ++i) {
        auto* icon = qobject_cast<widgets::PictureView*>(icons[static_cast<std::size_t>(i)]);
        if (icon == nullptr) continue;
        auto* view = static_cast<FindingWordView*>(
            icon->findChild<QWidget*>(QStringLiteral("findingWord"), Qt::FindDirectChildrenOnly));
        if (view == nullptr) {
            view = new FindingWordView(icon);
            view->show();
        }
        view->setGeometry(icon->rect());
        view->SetWord(FindingWord(static_cast<FindingIcon>(i)));
    }
}

}  // namespace halvaro::app
