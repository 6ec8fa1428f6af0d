// Pictures of the program for the manual: a throw-away installation with
// one user, filled by downloading the emulated ECG and blood-pressure
// monitors with halvaro-cli, then the desktop program in demo mode, driven
// window by window and grabbed.
#pragma once

#include <QImage>
#include <QMap>
#include <QString>

namespace halvaro::manual {

// The pictures by name ("main_ecg", "download", ...); an error text when
// something could not be taken.
struct Pictures {
    QMap<QString, QImage> images;
    QString error;
};

Pictures TakePictures(const QString& cliProgram);

}  // namespace halvaro::manual
