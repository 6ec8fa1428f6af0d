// Saves a picture of every window of the program into the build folder
// (screenshots/*.png), so that anyone can look at them: `ctest -L screenshots`.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest/QTest>

#include "app/about.h"
#include "app/data_list_tabs.h"
#include "app/gui_support.h"
#include "app/language_window.h"
#include "app/login_window.h"
#include "app/main_window.h"
#include "app/message_box.h"
#include "app/user_window.h"
#include "app/welcome.h"
#include "support/temp_dir.h"

namespace halvaro::app {
namespace {

using testing::ModalScript;

class Screenshots : public ::testing::Test {
protected:
    void Save(QWidget* window, const QString& name) {
        QCoreApplication::processEvents();
        const QString path = QDir(QStringLiteral(HALVARO_SCREENSHOT_DIR)).filePath(name + ".png");
        QDir().mkpath(QStringLiteral(HALVARO_SCREENSHOT_DIR));
        EXPECT_TRUE(window->grab().save(path)) << path.toStdString();
        saved.push_back(path);
    }
    std::vector<QString> saved;
};

TEST_F(Screenshots, EveryWindow) {
    testing::TempDir docs;
    ModalScript script;
    script.expect<TWelcome>([&](TWelcome* splash) { Save(splash, "01_splash"); })
        .expect<TfrmMultiLanguage>([&](TfrmMultiLanguage* w) {
            Save(w, "02_language");
            w->findChild<QListWidget*>(QStringLiteral("lbLang"))->setCurrentRow(0);
            w->findChild<QPushButton*>(QStringLiteral("Button1"))->click();
        })
        .expect<TfrmUser>([&](TfrmUser* w) {
            w->findChild<QLineEdit*>(QStringLiteral("edtFirstName"))
                ->setText(QStringLiteral("Ada"));
            w->findChild<QLineEdit*>(QStringLiteral("edtLastName"))
                ->setText(QStringLiteral("Lovelace"));
            Save(w, "03_user_new");
            w->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        })
        .expect<TfrmLogin>([&](TfrmLogin* w) {
            Save(w, "04_login");
            w->findChild<QPushButton*>(QStringLiteral("btnLogin"))->click();
        });
    StartupOptions options = testing::FastOptions(docs.path());
    options.splashTickMilliseconds = 200;
    options.emulatedModel = "ECG-02";
    TECGMain main(options, MakeDeviceLink(options.emulatedModel));
    ASSERT_TRUE(main.FormCreate());
    Save(&main, "05_main_ecg");

    auto* tabs = main.findChild<DataListTabs*>(QStringLiteral("tabDataList"));
    QTest::mouseClick(tabs, Qt::LeftButton, {}, QPoint(190, 10));
    Save(&main, "06_main_bp");
    QTest::mouseClick(tabs, Qt::LeftButton, {}, QPoint(40, 10));
    QTest::mouseClick(main.findChild<QWidget*>(QStringLiteral("CtlImg")), Qt::LeftButton);
    Save(&main, "07_main_note_closed");

    script.expect<TMessageBoxForm>([&](TMessageBoxForm* box) {
        Save(box, "08_message");
        box->accept();
    });
    QTest::mouseClick(main.findChild<QWidget*>(QStringLiteral("imgDownload")), Qt::LeftButton);

    TMessageBoxForm box;
    QString longText;
    for (int i = 0; i < 10; ++i)
        longText += QStringLiteral("A long message wraps inside its label and the window grows. ");
    script.expect<TMessageBoxForm>([&](TMessageBoxForm* open) {
        Save(open, "09_message_long");
        open->accept();
    });
    box.ShowMessageBox(longText, TMessageBoxForm::kWarning, TMessageBoxForm::kOkCancel);

    script.expect<TAbout>([&](TAbout* about) {
        Save(about, "10_about");
        about->accept();
    });
    QTest::mouseClick(main.findChild<QWidget*>(QStringLiteral("imgAbout")), Qt::LeftButton);

    script.expect<TfrmUser>([&](TfrmUser* w) {
        Save(w, "11_user_edit");
        w->reject();
    });
    QTest::mouseClick(main.findChild<QWidget*>(QStringLiteral("imgUser")), Qt::LeftButton);

    EXPECT_TRUE(script.done());
    for (const QString& path : saved) EXPECT_GT(QFileInfo(path).size(), 1000) << path.toStdString();
}

}  // namespace
}  // namespace halvaro::app
