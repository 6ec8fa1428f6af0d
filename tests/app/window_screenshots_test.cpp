// Pictures of the main window filling the screen it is shown on (run under
// a virtual screen of any size and scale), in the language
// HALVARO_SCREENSHOT_LANGUAGE names: the ECG strip, the BP trend, the delete
// question and the BLE window beside it.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest/QTest>

#include "app/ble/sniffer_form.h"
#include "app/data_list_tabs.h"
#include "app/gui_support.h"
#include "app/login_window.h"
#include "app/main_window.h"
#include "app/message_box.h"
#include "app/record_folder_fixture.h"
#include "app/welcome.h"
#include "config/app_config.h"
#include "support/temp_dir.h"

namespace halvaro::app {
namespace {

using testing::ModalScript;

// Processes pending events so the last layout and paint are done, makes sure the screenshot folder
// exists and grabs the widget into name.png there. A failed save fails the test and reports the
// path.
QString SavedAs(QWidget* window, const QString& name) {
    QCoreApplication::processEvents();
    QDir().mkpath(testing::ScreenshotFolder());
    const QString path = QDir(testing::ScreenshotFolder()).filePath(name + QStringLiteral(".png"));
    EXPECT_TRUE(window->grab().save(path)) << path.toStdString();
    return path;
}

TEST(WindowScreenshots, MainWindowFillingTheScreen) {
    testing::TempDir docs;
    const config::AppPaths paths = config::AppPathsFor(docs.path());
    ASSERT_TRUE(testing::SeedForScreenshots(paths));
    // A record folder for the seeded user gives the ECG list a recording to select.
    testing::WriteRecordFolder(paths.applicationFolder / "DATA" / "Ada Lovelace");
    ModalScript script;
    script.waitFor<TWelcome>().expect<TfrmLogin>([](TfrmLogin* login) {
        login->findChild<QPushButton*>(QStringLiteral("btnLogin"))->click();
    });
    TECGMain main(testing::FastOptions(docs.path()), MakeDeviceLink(std::nullopt));
    ASSERT_TRUE(main.FormCreate());
    main.setTrash(nullptr);

    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect available = screen->availableGeometry();
    // The file tag holds screen size, pixel ratio and language id, so runs on different virtual
    // screens or in different languages write separate files.
    const QString tag = QStringLiteral("%1x%2@%3_%4")
                            .arg(screen->size().width())
                            .arg(screen->size().height())
                            .arg(screen->devicePixelRatio())
                            .arg(testing::ScreenshotLanguageId());
    // As a maximised window would be, less a title bar.
    main.setGeometry(available.adjusted(0, 30, 0, 0));
    QCoreApplication::processEvents();

    auto* ecg = main.findChild<QTreeWidget*>(QStringLiteral("DataList"));
    ecg->expandAll();
    // Selects the first item three levels below the first top-level entry, so a recording shows in
    // the strip before the picture is taken.
    ecg->setCurrentItem(ecg->topLevelItem(0)->child(0)->child(0)->child(0));
    SavedAs(&main, QStringLiteral("fit_ecg_") + tag);
    main.findChild<DataListTabs*>(QStringLiteral("tabDataList"))->setCurrentIndex(1);
    SavedAs(&main, QStringLiteral("fit_bp_") + tag);

    // Same top-left as before, shrunk to the minimum size.
    main.setGeometry(QRect(available.topLeft() + QPoint(0, 30), main.minimumSize()));
    main.findChild<DataListTabs*>(QStringLiteral("tabDataList"))->setCurrentIndex(0);
    SavedAs(&main, QStringLiteral("fit_smallest_") + tag);

    // With an item ticked, delete asks first; the script saves a picture of the question and
    // cancels it, so nothing is removed.
    ecg->topLevelItem(0)->child(0)->setCheckState(0, Qt::Checked);
    script.expect<TMessageBoxForm>([&](TMessageBoxForm* box) {
        SavedAs(box, QStringLiteral("delete_question_") + tag);
        box->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
    });
    main.imgDelClick();
    EXPECT_TRUE(script.done());

    // The BLE form already exists as a child before its button is clicked; the click shows it, and
    // it is hidden again after its picture.
    auto* ble = main.findChild<TSnifferForm*>(QStringLiteral("TSnifferForm"));
    ASSERT_NE(ble, nullptr);
    main.imgBLEClick();
    QCoreApplication::processEvents();
    SavedAs(ble, QStringLiteral("ble_window_") + tag);
    ble->hide();
}

}  // namespace
}  // namespace halvaro::app
