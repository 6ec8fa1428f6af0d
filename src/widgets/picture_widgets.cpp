#include "widgets/picture_widgets.h"

#include <QMouseEvent>
#include <QPainter>

namespace halvaro::widgets {

PictureView::PictureView(QWidget* parent) : PictureView(std::nullopt, parent) {}

PictureView::PictureView(std::optional<Picture> picture, QWidget* parent)
    : QWidget(parent), picture_(picture) {
    setAttribute(Qt::WA_TranslucentBackground);
}

void PictureView::setPicture(std::optional<Picture> picture) {
    if (picture == picture_) return;
    picture_ = picture;
    update();
}

void PictureView::setFit(Fit fit) {
    fit_ = fit;
    update();
}

void PictureView::paintEvent(QPaintEvent*) {
    if (!picture_) return;
    const QSize drawn = fit_ == Fit::Stretch ? size() : PictureSize(*picture_);
    const QPixmap pixmap = LoadPicture(*picture_, drawn, devicePixelRatioF());
    if (pixmap.isNull()) return;
    QPainter painter(this);
    // A disabled control shows its picture faded, as disabled controls do.
    if (!isEnabled()) painter.setOpacity(0.4);
    const QPoint at = fit_ == Fit::Stretch
                          ? QPoint(0, 0)
                          : QPoint((width() - drawn.width()) / 2, (height() - drawn.height()) / 2);
    painter.drawPixmap(at, pixmap);
}

void PictureView::mousePressEvent(QMouseEvent* event) {
    pressedInside_ = event->button() == Qt::LeftButton;
    event->accept();
}

void PictureView::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = pressedInside_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    pressedInside_ = false;
    event->accept();
    if (click) emit clicked();
}

PictureButton::PictureButton(ButtonPictures pictures, QWidget* parent)
    : PictureView(pictures.normal, parent), pictures_(pictures) {
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
}

void PictureButton::setPictures(ButtonPictures pictures) {
    // The button keeps its state: a button pressed or hovered when its set
    // changes shows the pressed or hover picture of the new set.
    const std::optional<Picture> shown = picture();
    const ButtonPictures before = pictures_;
    pictures_ = pictures;
    if (shown == before.pressed)
        showPressedPicture();
    else if (shown == before.hover)
        showHoverPicture();
    else
        showNormalPicture();
}

void PictureButton::showNormalPicture() {
    setPicture(pictures_.normal);
}
void PictureButton::showHoverPicture() {
    setPicture(pictures_.hover);
}
void PictureButton::showPressedPicture() {
    setPicture(pictures_.pressed);
}

void PictureButton::mouseMoveEvent(QMouseEvent* event) {
    showHoverPicture();
    PictureView::mouseMoveEvent(event);
}

void PictureButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) showPressedPicture();
    PictureView::mousePressEvent(event);
}

void PictureButton::leaveEvent(QEvent* event) {
    showNormalPicture();
    PictureView::leaveEvent(event);
}

}  // namespace halvaro::widgets
