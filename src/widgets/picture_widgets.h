// Pictures as controls: a picture that fills its control, and a picture
// button that shows its hover picture while the pointer moves over it, its
// pressed picture from the moment the button is pressed, and its normal
// picture when the pointer leaves. Releasing the button changes no picture;
// the pressed picture stays until the pointer moves again.
#pragma once

#include <QWidget>

#include <optional>

#include "widgets/pictures.h"

namespace halvaro::widgets {

class PictureView : public QWidget {
    Q_OBJECT
public:
    explicit PictureView(QWidget* parent = nullptr);
    PictureView(std::optional<Picture> picture, QWidget* parent);

    std::optional<Picture> picture() const { return picture_; }
    void setPicture(std::optional<Picture> picture);

    // Stretch (the default) draws the picture at the control's size; Centre
    // draws it at its design size, centred, cut off at the control's edges.
    enum class Fit { Stretch, Centre };
    void setFit(Fit fit);

    // A picture that acts as a button: reached with Tab, pressed with
    // Space or Enter, shown with a focus frame, and presented to screen
    // readers as a button. Picture buttons are; other pictures are only
    // pictures unless made so.
    void setActivatable(bool activatable);
    bool activatable() const { return activatable_; }

signals:
    // A press and release of the left button inside the control.
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    std::optional<Picture> picture_;
    bool activatable_ = false;
    Fit fit_ = Fit::Stretch;
    bool pressedInside_ = false;
};

struct ButtonPictures {
    Picture normal;
    Picture hover;
    Picture pressed;
};

class PictureButton : public PictureView {
    Q_OBJECT
public:
    PictureButton(ButtonPictures pictures, QWidget* parent);

    const ButtonPictures& pictures() const { return pictures_; }
    void setPictures(ButtonPictures pictures);  // keeps normal, hover or pressed

public slots:
    void showNormalPicture();
    void showHoverPicture();
    void showPressedPicture();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    ButtonPictures pictures_;
};

}  // namespace halvaro::widgets
