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
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(295, 216);

    bgImage = new PictureView(Picture::about_bg, this);
    bgImage->setObjectName(QStringLiteral("bgImage"));
    bgImage->setGeometry(0, 0, 295, 216);

    lblVersion = new QLabel(this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersion->setGeometry(28, 118, 110, 20);
    lblVersion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblVersionNumber = new QLabel(this);
    lblVersionNumber->setObjectName(QStringLiteral("lblVersionNumber"));
    lblVersionNumber->setGeometry(144, 118, 120, 20);

    btnOK = new QPushButton(this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setGeometry(205, 182, 70, 24);
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &TAbout::btnOKClick);

    FormCreate();
    CentreOnScreen(this);
}

void TAbout::FormCreate() {
    setWindowTitle(Text(TextKey::TextAbout));
    lblVersion->setText(Text(TextKey::TextVersion) + QLatin1Char(':'));
    lblVersionNumber->setText(QString::fromLatin1(kSoftwareVersion));
    btnOK->setText(Text(TextKey::TextOk));
}

void TAbout::btnOKClick() {
    accept();
}

}  // namespace halvaro::app
