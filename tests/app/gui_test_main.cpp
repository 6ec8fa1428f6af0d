// The GUI tests run on the offscreen platform unless told otherwise, with
// the program's own application object and style.
#include <gtest/gtest.h>

#include <QtGlobal>

#include "app/application.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    halvaro::app::HalvaroApplication app(argc, argv);
    halvaro::app::ApplyStyleBook(app);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
