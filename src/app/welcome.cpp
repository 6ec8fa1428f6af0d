/*
 * A frameless splash dialog shows a picture, the version and an initialising line that gains a dot
 * on each timer tick. After four ticks it calls the given callback to show the main window and
 * closes with accept. The timer starts in FormCreate during construction, not when the dialog is
 * shown, and each tick stops it and restarts it until the count is reached.
 */
#include "app/welcome.h"

#include <QLabel>
#include <QTimer>

#include "app/app_version.h"
#include "app/pictures.h"
#include "app/texts.h"
#include "app/window_placement.h"

namespace halvaro::app {

namespace {
constexpr int kWidth = 420, kHeight = 227;
// With a tick of N milliseconds the splash lasts about 4·N milliseconds, and the line ends with
// four dots.
constexpr int kTicksShown = 4;
}  // namespace

TWelcome::TWelcome(std::function<void()> showMainWindow, int tickMilliseconds, QWidget* parent)
    : QDialog(parent), showMainWindow_(std::move(showMainWindow)) {
    setObjectName(QStringLiteral("TWelcome"));
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    setFixedSize(kWidth, kHeight);

    Image1 = new PictureView(Picture::varnek_welcome9, this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, kWidth, kHeight);

    lblVersionCaption = new QLabel(this);
    lblVersionCaption->setObjectName(QStringLiteral("lblVersionCaption"));
    lblVersionCaption->setGeometry(24, 182, 60, 18);
    lblVersion = new QLabel(this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersion->setGeometry(86, 182, 120, 18);
    lblInitializing = new QLabel(this);
    lblInitializing->setObjectName(QStringLiteral("lblInitializing"));
    lblInitializing->setGeometry(24, 202, 240, 18);
    for (QLabel* label : {lblVersionCaption, lblVersion, lblInitializing})
        label->setProperty("splashText", true);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(tickMilliseconds);
    connect(Timer1, &QTimer::timeout, this, &TWelcome::Timer1Timer);

    FormCreate();
}

void TWelcome::FormCreate() {
    lblVersionCaption->setText(Text(TextKey::TextVersion));
    lblVersion->setText(QString::fromLatin1(kSoftwareVersion));
    lblInitializing->setText(Text(TextKey::TextInitializing));
    CentreOnScreen(this);
    Timer1->start();
}

void TWelcome::Timer1Timer() {
    // Stopping first and restarting only below the count means the last tick stops the timer
    // before the dialog closes.
    Timer1->stop();
    lblInitializing->setText(lblInitializing->text() + QLatin1Char('.'));
    if (++ticks_ < kTicksShown) {
        Timer1->start();
        return;
    }
    // An empty callback is allowed; the dialog still closes.
    if (showMainWindow_) showMainWindow_();
    accept();
}

}  // namespace halvaro::app
