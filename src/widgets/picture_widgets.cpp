/*
 * Draws an optional picture inside a widget and, when it is made activatable, turns it into a
 * control. Such a control emits clicked on a left press and release inside it, or on Space or
 * Enter while it has focus, and screen readers see it as a button they can press. PictureView
 * holds the picture, the fit and the activatable flag; each paint loads a pixmap for the current
 * size and screen ratio, fades it while disabled and frames it while focused. PictureButton
 * switches among its three pictures from mouse move, press and leave events through setPicture,
 * which repaints only when the picture changes.
 */
#include "widgets/picture_widgets.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace halvaro::widgets {

namespace {

// How screen readers see a picture: a button that can be pressed when it
// acts as one, a graphic otherwise.
class PictureAccessible : public QAccessibleWidget {
public:
    // The role and the controlling signal are chosen once, from activatable() at construction;
    // actionNames and doAction read the flag again on every call.
    explicit PictureAccessible(PictureView* view)
        : QAccessibleWidget(view,
                            view->activatable() ? QAccessible::Button : QAccessible::Graphic) {
        if (view->activatable()) addControllingSignal(QStringLiteral("clicked()"));
    }
    // A pressable picture offers the press action alone; any other picture offers whatever the
    // base widget interface offers.
    QStringList actionNames() const override {
        return static_cast<PictureView*>(widget())->activatable()
                   ? QStringList{pressAction()}
                   : QAccessibleWidget::actionNames();
    }
    // The press action works only while the view is activatable and enabled, the same test
    // keyPressEvent makes; the signal is invoked by name through the meta-object, and every other
    // action name goes to the base.
    void doAction(const QString& name) override {
        auto* view = static_cast<PictureView*>(widget());
        if (name == pressAction() && view->activatable() && view->isEnabled())
            QMetaObject::invokeMethod(view, "clicked");
        else
            QAccessibleWidget::doAction(name);
    }
};

// Called for each object an interface is requested for; anything that is not a PictureView gets
// nullptr, so the request falls through to the other factories.
QAccessibleInterface* PictureAccessibleFactory(const QString&, QObject* object) {
    if (auto* view = qobject_cast<PictureView*>(object)) return new PictureAccessible(view);
    return nullptr;
}

// The function-local static is initialised once per process, so constructing any number of views
// installs the factory a single time.
void InstallAccessibleFactory() {
    static const bool installed = [] {
        QAccessible::installFactory(PictureAccessibleFactory);
        return true;
    }();
    (void)installed;
}

}  // namespace

PictureView::PictureView(QWidget* parent) : PictureView(std::nullopt, parent) {}

PictureView::PictureView(std::optional<Picture> picture, QWidget* parent)
    : QWidget(parent), picture_(picture) {
    setAttribute(Qt::WA_TranslucentBackground);
    InstallAccessibleFactory();
}

void PictureView::setActivatable(bool activatable) {
    activatable_ = activatable;
    // Tab reaches it; a mouse click leaves the focus where it was.
    setFocusPolicy(activatable ? Qt::TabFocus : Qt::NoFocus);
}

// Space, Return and the keypad's Enter act as a click; other keys, and every key while inactive or
// disabled, go to QWidget so they can reach the parent.
void PictureView::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (activatable_ && isEnabled() &&
        (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        event->accept();
        emit clicked();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Repaints so that paintEvent draws or removes the focus frame.
void PictureView::focusInEvent(QFocusEvent* event) {
    update();
    QWidget::focusInEvent(event);
}

void PictureView::focusOutEvent(QFocusEvent* event) {
    update();
    QWidget::focusOutEvent(event);
}

// Equal pictures, two empty ones included, return without repainting, so PictureButton can call
// its show methods on every mouse move at little cost.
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
    // Stretch asks the loader for the widget's own size and Centre for the design size; a 24x24
    // picture in a 40x30 view is placed at (8, 3), and a larger picture gets negative offsets and
    // is cut off at the edges.
    const QSize drawn = fit_ == Fit::Stretch ? size() : PictureSize(*picture_);
    // The loader caches by path, size and ratio, so repaints at an unchanged size reuse one
    // pixmap, while a Stretch view that is resized renders again.
    const QPixmap pixmap = LoadPicture(*picture_, drawn, devicePixelRatioF());
    if (pixmap.isNull()) return;
    QPainter painter(this);
    // A disabled control shows its picture faded, as disabled controls do.
    if (!isEnabled()) painter.setOpacity(0.4);
    const QPoint at = fit_ == Fit::Stretch
                          ? QPoint(0, 0)
                          : QPoint((width() - drawn.width()) / 2, (height() - drawn.height()) / 2);
    painter.drawPixmap(at, pixmap);
    if (activatable_ && hasFocus()) {
        // The keyboard's place: a dotted frame inside the control.
        painter.setOpacity(1.0);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        // Shrunk by one pixel so that the right and bottom lines fall inside the widget.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void PictureView::mousePressEvent(QMouseEvent* event) {
    // Any other button clears the flag, so a left release that follows a right press is no click.
    pressedInside_ = event->button() == Qt::LeftButton;
    event->accept();
}

void PictureView::mouseReleaseEvent(QMouseEvent* event) {
    // The flag is cleared whatever the outcome, so a release outside the widget ends the gesture
    // without emitting, and the next click needs a fresh press.
    const bool click = pressedInside_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    pressedInside_ = false;
    event->accept();
    if (click) emit clicked();
}

PictureButton::PictureButton(ButtonPictures pictures, QWidget* parent)
    : PictureView(pictures.normal, parent), pictures_(pictures) {
    // Mouse tracking makes mouseMoveEvent arrive without a button held, which the hover picture
    // depends on.
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    setActivatable(true);
}

void PictureButton::setPictures(ButtonPictures pictures) {
    // The button keeps its state: a button pressed or hovered when its set
    // changes shows the pressed or hover picture of the new set.
    const std::optional<Picture> shown = picture();
    const ButtonPictures before = pictures_;
    pictures_ = pictures;
    // The state is inferred by comparing the shown picture with the old set, pressed first: if the
    // old hover and pressed pictures are the same, the new pressed picture is shown. A shown
    // normal picture, or no match at all, leads to the new normal picture.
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
    // Every move, with or without a button held, shows hover; this is why the pressed picture
    // lasts only until the pointer next moves.
    showHoverPicture();
    PictureView::mouseMoveEvent(event);
}

void PictureButton::mousePressEvent(QMouseEvent* event) {
    // Only the left button shows the pressed picture; the base then records the press for the
    // click test on release.
    if (event->button() == Qt::LeftButton) showPressedPicture();
    PictureView::mousePressEvent(event);
}

void PictureButton::leaveEvent(QEvent* event) {
    showNormalPicture();
    PictureView::leaveEvent(event);
}

}  // namespace halvaro::widgets
