// The GUI tests run on the offscreen platform unless told otherwise, with
// the program's own application object and style.
#include <gtest/gtest.h>

#include <QtGlobal>

#include <stdlib.h>

#include <filesystem>

#include "app/application.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // A runtime folder of its own: the bridge lock of one test process never
    // meets another's, and the user's own folder is left alone.
    char runtime[] = "/tmp/halvaro-test-runtime-XXXXXX";
    const bool ownRuntime = mkdtemp(runtime) != nullptr;
    if (ownRuntime) qputenv("XDG_RUNTIME_DIR", runtime);
    int status = 0;
    {
        halvaro::app::HalvaroApplication app(argc, argv);
        halvaro::app::ApplyStyleBook(app);
        ::testing::InitGoogleTest(&argc, argv);
        status = RUN_ALL_TESTS();
    }
    std::error_code ignored;
    if (ownRuntime) std::filesystem::remove_all(runtime, ignored);
    return status;
}
