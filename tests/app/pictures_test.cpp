/*
 * Checks that the picture table and the files under :/images match one-to-one. Each table entry
 * loads, has a size and round-trips through its name, and each resource file maps back to an
 * entry, with as many files as entries. The tests also cover scaling by the device pixel ratio,
 * and check that an unknown or empty name gives a null pixmap or no value.
 */
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>

#include "app/pictures.h"

namespace halvaro::app {
namespace {

TEST(Pictures, EveryNameTheCodeLoadsIsInTheResources) {
    for (int i = 0; i < kPictureCount; ++i) {
        const auto picture = static_cast<Picture>(i);
        const std::string name(PictureName(picture));
        SCOPED_TRACE(name);
        EXPECT_FALSE(LoadPicture(picture).isNull()) << ":/images/" << name << " is missing";
        EXPECT_FALSE(PictureSize(picture).isEmpty());
        EXPECT_EQ(PictureFromName(name), picture);
    }
}

TEST(Pictures, EveryPictureInTheResourcesIsInTheTable) {
    // Warm the loader so the resources are registered.
    (void)LoadPicture(Picture::account);
    int seen = 0;
    for (QDirIterator it(QStringLiteral(":/images")); it.hasNext();) {
        const QString name = it.next().section(QLatin1Char('/'), -1);
        ++seen;
        EXPECT_TRUE(PictureFromName(name.toStdString()).has_value())
            << name.toStdString() << " is in the resources but not in the picture table";
    }
    // With the first test's round trips, equal counts mean no two pictures share a file and no
    // file is left over.
    EXPECT_EQ(seen, kPictureCount);
}

TEST(Pictures, DrawsCrispAtTheScreensPixelRatio) {
    const QPixmap one = LoadPicture(Picture::download, QSize(40, 40), 1.0);
    const QPixmap two = LoadPicture(Picture::download, QSize(40, 40), 2.0);
    EXPECT_EQ(one.size(), QSize(40, 40));
    // At ratio 2 the pixmap holds twice the pixels per side, 80 by 80, while its
    // device-independent size stays the 40 by 40 asked for.
    EXPECT_EQ(two.size(), QSize(80, 80));
    EXPECT_DOUBLE_EQ(two.devicePixelRatio(), 2.0);
    EXPECT_EQ(two.deviceIndependentSize(), QSizeF(40, 40));
    // Its design size when no size is asked for.
    EXPECT_EQ(LoadPicture(Picture::Wave_ic01).size(), QSize(45, 27));
}

TEST(Pictures, AMissingNameGivesNoPictureAndNoCrash) {
    EXPECT_TRUE(LoadPictureByName("no_such_picture").isNull());
    EXPECT_TRUE(LoadPictureByName("").isNull());
    EXPECT_FALSE(PictureFromName("no_such_picture").has_value());
}

}  // namespace
}  // namespace halvaro::app
