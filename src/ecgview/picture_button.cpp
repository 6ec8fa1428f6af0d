#include "ecgview/picture_button.h"

#include <QMouseEvent>
#include <QPainter>

#include "ecgview/pictures.h"

namespace halvaro::ecgview {

PictureButton::PictureButton(QWidget* parent) : QWidget(parent) {
    // With mouse tracking on, move events arrive with no button held, so the hover picture shows
    // as soon as the pointer moves over the button.
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
}

void PictureButton::SetPictures(const ButtonPictures& names) {
    const char* all[3] = {names.normal, names.hover, names.pressed};
    for (int i = 0; i < 3; ++i) {
        names_[i] = QString::fromLatin1(all[i]);
        pictures_[i] = LoadPicture(names_[i]);
    }
    // Showing the current state again makes shownPicture name a picture from the new set.
    Show(state_);
}

void PictureButton::SetStandIn(const QString& glyph, QColor fill) {
    glyph_ = glyph;
    fill_ = fill;
    update();
}

void PictureButton::Show(State state) {
    state_ = state;
    shownName_ = names_[static_cast<int>(state)];
    update();
}

void PictureButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPixmap& picture = pictures_[static_cast<int>(state_)];
    if (!picture.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(rect(), picture);
        return;
    }
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = fill_;
    if (state_ == State::Hover) fill = fill.lighter(110);
    if (state_ == State::Pressed) fill = fill.darker(115);
    p.setPen(QColor(0x88, 0x88, 0x88));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    if (!glyph_.isEmpty()) {
        QFont font = p.font();
        font.setPixelSize(qMax(8, height() - 6));
        font.setBold(true);
        p.setFont(font);
        p.setPen(QColor(0x40, 0x40, 0x40));
        p.drawText(rect(), Qt::AlignCenter, glyph_);
    }
}

void PictureButton::mouseMoveEvent(QMouseEvent*) {
    Show(State::Hover);
}

void PictureButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    pressedHere_ = true;
    Show(State::Pressed);
}

void PictureButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressedHere_) return;
    pressedHere_ = false;
    if (rect().contains(event->position().toPoint())) emit clicked();
}

void PictureButton::leaveEvent(QEvent*) {
    // Clearing the flag here means a press that leaves the button and comes back emits no click on
    // release.
    pressedHere_ = false;
    Show(State::Normal);
}

}  // namespace halvaro::ecgview
