// A button drawn as a picture: normal, hover on mouse move, pressed on
// mouse down. There is no mouse-up picture: the pressed one stays until the
// pointer moves. A click is a release over the button after a press on it.
// When a picture is missing the button draws a plain stand-in.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include "ecgview/strip_view_settings.h"

namespace halvaro::ecgview {

class PictureButton : public QWidget {
    Q_OBJECT
public:
    explicit PictureButton(QWidget* parent = nullptr);

    // Loads the three pictures; the one for the pointer's present state shows.
    void SetPictures(const ButtonPictures& names);
    // What is drawn while a picture is missing: a glyph on a filled square.
    void SetStandIn(const QString& glyph, QColor fill);
    // The name of the picture shown now (for tests and diagnostics).
    const QString& shownPicture() const { return shownName_; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    enum class State { Normal, Hover, Pressed };
    void Show(State state);

    QString names_[3];
    QPixmap pictures_[3];
    State state_ = State::Normal;
    QString shownName_;
    QString glyph_;
    QColor fill_ = QColor(0xE8, 0xE8, 0xE8);
    bool pressedHere_ = false;
};

}  // namespace halvaro::ecgview
