/*
 * Maps each Picture to a resource path and turns that resource into a pixmap. The name table is
 * expanded from the same picture list as the enum, so an enum value's index is also its name's
 * index. Loading checks the pixmap cache first, then whether the resource exists, then renders it
 * as SVG or else as a raster image. Only successful results are cached, and a missing or
 * unreadable picture warns once per path. The compiled-in resources are registered on first use,
 * before any path is opened.
 */
#include "widgets/pictures.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPixmapCache>
#include <QSet>
#include <QSvgRenderer>
#include <QtMath>

#include <array>
#include <cmath>

// The pictures are compiled into the static GUI library; a static library's
// resources are registered only when asked for by name.
static void RegisterPictureResources() {
    // Kept at file scope, outside the namespace, because the macro declares the resource's init
    // function in the scope where it is used.
    Q_INIT_RESOURCE(images);
}

namespace halvaro::widgets {

namespace {

// One entry per X or N in the list, in the enum's order, so kNames[i] names Picture i; an N entry
// stores the spelling that is not an identifier, such as "delete" for delete_.
constexpr std::array<std::string_view, kPictureCount> kNames{{
#define HALVARO_PICTURE_NAME(id) #id,
#define HALVARO_PICTURE_NAME_NAMED(id, name) name,
    HALVARO_PICTURES(HALVARO_PICTURE_NAME, HALVARO_PICTURE_NAME_NAMED)
#undef HALVARO_PICTURE_NAME
#undef HALVARO_PICTURE_NAME_NAMED
}};

void EnsureResources() {
    static const bool registered = [] {
        RegisterPictureResources();
        return true;
    }();
    (void)registered;
}

// The set lives for the whole process, so each path warns at most once, however often it is
// loaded.
void WarnMissingOnce(const QString& path) {
    static QSet<QString> warned;
    if (warned.contains(path)) return;
    warned.insert(path);
    qWarning("Picture %s is not in the resources", qUtf8Printable(path));
}

// SVG is tried first, and its default size is the design size; a raster image gives its pixel
// size, and anything unreadable gives an empty size.
QSize DesignSize(const QString& path) {
    EnsureResources();
    QSvgRenderer svg(path);
    if (svg.isValid()) return svg.defaultSize();
    QImageReader reader(path);
    return reader.canRead() ? reader.size() : QSize();
}

QPixmap Render(const QString& path, QSize size, qreal ratio) {
    EnsureResources();
    // A ratio of zero or below is treated as 1. The size is logical and the pixel size is the size
    // times the ratio, rounded up: 24x24 at 1.5 gives 36x36, and 25x25 at 1.5 gives 38x38 (37.5
    // rounded up).
    if (ratio <= 0) ratio = 1.0;
    QSvgRenderer svg(path);
    QImage image;
    if (svg.isValid()) {
        // An empty request falls back to the design size; if that is empty too, nothing is drawn.
        if (size.isEmpty()) size = svg.defaultSize();
        if (size.isEmpty()) return {};
        const QSize pixels(qCeil(size.width() * ratio), qCeil(size.height() * ratio));
        image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The SVG fills the whole pixel rectangle, so a request with another aspect ratio distorts
        // it.
        svg.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
    } else {
        QImageReader reader(path);
        if (!reader.canRead()) return {};
        if (size.isEmpty()) size = reader.size();
        image = reader.read();
        if (image.isNull()) return {};
        const QSize pixels(qCeil(size.width() * ratio), qCeil(size.height() * ratio));
        // Raster images are rescaled only when their pixel size differs from the target, again
        // ignoring the aspect ratio.
        if (image.size() != pixels)
            image = image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    QPixmap pixmap = QPixmap::fromImage(std::move(image));
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

}  // namespace

std::string_view PictureName(Picture picture) {
    const auto index = static_cast<std::size_t>(picture);
    // Out-of-range values, Count among them, give an empty name.
    return index < kNames.size() ? kNames[index] : std::string_view();
}

std::optional<Picture> PictureFromName(std::string_view name) {
    for (std::size_t i = 0; i < kNames.size(); ++i)
        if (kNames[i] == name) return static_cast<Picture>(i);
    return std::nullopt;
}

QString PictureResourcePath(std::string_view name) {
    return QStringLiteral(":/images/") +
           QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

// Each design size is measured once and kept for the process; a missing picture stores its empty
// size as well, so its resource is not opened again.
QSize PictureSize(Picture picture) {
    static std::array<std::optional<QSize>, kPictureCount> sizes;
    const auto index = static_cast<std::size_t>(picture);
    if (index >= sizes.size()) return {};
    if (!sizes[index]) sizes[index] = DesignSize(PictureResourcePath(PictureName(picture)));
    return *sizes[index];
}

QPixmap LoadPicture(Picture picture, QSize size, qreal devicePixelRatio) {
    return LoadPictureByName(PictureName(picture), size, devicePixelRatio);
}

QPixmap LoadPictureByName(std::string_view name, QSize size, qreal devicePixelRatio) {
    const QString path = PictureResourcePath(name);
    // Size and ratio are part of the key, so one picture at two sizes or on two screens occupies
    // two cache entries.
    const QString key = QStringLiteral("halvaro:%1:%2x%3@%4")
                            .arg(path)
                            .arg(size.width())
                            .arg(size.height())
                            .arg(devicePixelRatio);
    QPixmap pixmap;
    // A cache hit returns before the resources are registered or checked.
    if (QPixmapCache::find(key, &pixmap)) return pixmap;
    EnsureResources();
    // An empty name produces the bare prefix as its path, which is turned down here before any
    // rendering.
    if (name.empty() || !QFile::exists(path)) {
        WarnMissingOnce(path);
        return {};
    }
    pixmap = Render(path, size, devicePixelRatio);
    // A failed render is not cached, so every later call tries it again, but the warning appears
    // only once.
    if (pixmap.isNull())
        WarnMissingOnce(path);
    else
        QPixmapCache::insert(key, pixmap);
    return pixmap;
}

}  // namespace halvaro::widgets
