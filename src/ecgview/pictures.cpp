#include "ecgview/pictures.h"

#include <QFile>

namespace halvaro::ecgview {

QPixmap LoadPicture(const QString& name) {
    const QString path = QStringLiteral(":/images/") + name;
    // Checked first so that a missing picture costs no warning from the
    // image reader.
    if (name.isEmpty() || !QFile::exists(path)) return {};
    return QPixmap(path);
}

}  // namespace halvaro::ecgview
