// The About window: the program's version and an OK button.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace halvaro::app {

class PictureView;

class TAbout : public QDialog {
    Q_OBJECT
public:
    explicit TAbout(QWidget* parent = nullptr);

public slots:
    void btnOKClick();

private:
    void FormCreate();

    PictureView* bgImage;
    QLabel* lblVersion;
    QLabel* lblVersionNumber;
    QPushButton* btnOK;
};

}  // namespace halvaro::app
