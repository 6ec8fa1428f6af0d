/*
 * Draws a dashed outline, with the panel's object name and role centred inside, over the frame's
 * own painting, and turns mouse events into signals. A click is a left press followed by a left
 * release inside the panel; pressed_ carries the press through to the release.
 */
#include "app/placeholder_panel.h"

#include <QMouseEvent>
#include <QPainter>

namespace halvaro::app {

PlaceholderPanel::PlaceholderPanel(const QString& name, const QString& role, QWidget* parent)
    : QFrame(parent), role_(role) {
    setObjectName(name);
    setProperty("placeholder", true);
    // Tracking on, so mouseMoved is sent even while no button is held.
    setMouseTracking(true);
}

void PlaceholderPanel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    QPen pen(QColor(0x9A, 0xAB, 0xB5));
    pen.setStyle(Qt::DashLine);
    painter.setPen(pen);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.setPen(QColor(0x8A, 0x99, 0xA3));
    painter.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap,
                     objectName() + QLatin1Char('\n') + role_);
}

void PlaceholderPanel::mouseMoveEvent(QMouseEvent* event) {
    emit mouseMoved();
    QFrame::mouseMoveEvent(event);
}

void PlaceholderPanel::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
    if (pressed_) emit mousePressed();
    // Accepted, so the press does not pass on to the parent.
    event->accept();
}

void PlaceholderPanel::mouseReleaseEvent(QMouseEvent* event) {
    // A release after the pointer has left the panel is no click.
    const bool click = pressed_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    pressed_ = false;
    event->accept();
    if (click) emit clicked();
}

void PlaceholderPanel::leaveEvent(QEvent* event) {
    emit mouseLeft();
    QFrame::leaveEvent(event);
}

}  // namespace halvaro::app
