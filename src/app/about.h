// The About window: the program's version, its copyright and licence, and an
// OK button.
#pragma once

#include <QDialog>

#include "app/pictures.h"

class QLabel;
class QPushButton;

namespace halvaro::app {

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
    QLabel* lblCopyright;
    QLabel* lblLicence;
    QPushButton* btnOK;
};

}  // namespace halvaro::app
