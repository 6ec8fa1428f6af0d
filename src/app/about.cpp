/*
 * Builds the About dialog at fixed pixel positions over a background picture, then fills its texts
 * from the text table and the version constants. The OK button closes the dialog as accepted.
 */
#include "app/about.h"

#include <QLabel>
#include <QPushButton>

#include "app/app_version.h"
#include "app/pictures.h"
#include "app/texts.h"
#include "app/window_placement.h"

namespace halvaro::app {

TAbout::TAbout(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TAbout"));
    // CustomizeWindowHint limits the frame to a title and a close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // The fixed size matches the background picture's geometry below.
    setFixedSize(295, 216);

    bgImage = new PictureView(Picture::about_bg, this);
    bgImage->setObjectName(QStringLiteral("bgImage"));
    bgImage->setGeometry(0, 0, 295, 216);

    lblVersion = new QLabel(this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    // The right-aligned caption ends at x 138 and the version number starts at 144, so they read
    // as one line.
    lblVersion->setGeometry(28, 118, 110, 20);
    lblVersion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblVersionNumber = new QLabel(this);
    lblVersionNumber->setObjectName(QStringLiteral("lblVersionNumber"));
    lblVersionNumber->setGeometry(144, 118, 120, 20);

    // Between the header and the button row, around the version line.
    const auto makeLine = [this](const char* name, int top) {
        auto* label = new QLabel(this);
        label->setObjectName(QString::fromLatin1(name));
        label->setGeometry(12, top, 271, 16);
        label->setAlignment(Qt::AlignCenter);
        return label;
    };
    lblCopyright = makeLine("lblCopyright", 99);
    lblLicence = makeLine("lblLicence", 138);

    btnOK = new QPushButton(this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setGeometry(205, 182, 70, 24);
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &TAbout::btnOKClick);

    // FormCreate writes into the labels and button, so it must come after they are created.
    // Centring comes after the size is fixed.
    FormCreate();
    CentreOnScreen(this);
}

void TAbout::FormCreate() {
    setWindowTitle(Text(TextKey::TextAbout));
    lblVersion->setText(Text(TextKey::TextVersion) + QLatin1Char(':'));
    lblVersionNumber->setText(QString::fromLatin1(kSoftwareVersion));
    lblCopyright->setText(QString::fromUtf8(kCopyright));
    // The licence text carries a %1 placeholder that receives the licence identifier.
    lblLicence->setText(Text(TextKey::TextLicence).arg(QString::fromLatin1(kLicence)));
    btnOK->setText(Text(TextKey::TextOk));
}

void TAbout::btnOKClick() {
    accept();
}

}  // namespace halvaro::app
