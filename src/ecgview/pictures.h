// The program's pictures, compiled in as resources under ":/images/" and
// loaded by name.
#pragma once

#include <QPixmap>
#include <QString>

namespace halvaro::ecgview {

// The picture of that name, or a null pixmap when the program has none;
// callers draw a stand-in then.
QPixmap LoadPicture(const QString& name);

}  // namespace halvaro::ecgview
