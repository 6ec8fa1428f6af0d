// A clearly marked empty panel that holds the place (name, position, size)
// of a view that is not built yet. It shows its name faintly and passes its
// mouse events on, so the main window can wire it like the finished view.
#pragma once

#include <QFrame>

namespace halvaro::app {

class PlaceholderPanel : public QFrame {
    Q_OBJECT
public:
    PlaceholderPanel(const QString& name, const QString& role, QWidget* parent);

signals:
    void clicked();
    void mouseMoved();
    void mousePressed();
    void mouseLeft();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString role_;
    bool pressed_ = false;
};

}  // namespace halvaro::app
