// The splash window shown while the program starts: four ticks of 500 ms,
// each adding a dot to "Initializing"; the fourth shows the main window and
// closes the splash.
#pragma once

#include <QDialog>

#include <functional>

#include "app/pictures.h"

class QLabel;
class QTimer;

namespace halvaro::app {


class TWelcome : public QDialog {
    Q_OBJECT
public:
    // `showMainWindow` runs on the fourth tick, before the splash closes.
    TWelcome(std::function<void()> showMainWindow, int tickMilliseconds = 500,
             QWidget* parent = nullptr);

    int ticks() const { return ticks_; }

private slots:
    void Timer1Timer();

private:
    void FormCreate();

    PictureView* Image1;
    QLabel* lblVersionCaption;
    QLabel* lblVersion;
    QLabel* lblInitializing;
    QTimer* Timer1;
    std::function<void()> showMainWindow_;
    int ticks_ = 0;
};

}  // namespace halvaro::app
