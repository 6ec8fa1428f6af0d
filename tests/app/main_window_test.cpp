/*
 * Drives the logged-in main window through clicks and checks what follows: where controls sit and
 * which pictures they show, the command codes posted to the device link, the busy flags of
 * downloads and settings, and what ends up in the documents folder. Each test seeds Ada Lovelace
 * in a fresh temporary folder. Start then answers the splash and the login, and builds the window
 * on a FakeDeviceLink whose State the test edits, or on the real link. A local ModalScript lists
 * the windows a click should open. Clicks that wait on the device run the event loop, so those
 * windows are answered before the click returns and script.done() can be checked right after.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include "app/about.h"
#include "app/data_list_tabs.h"
#include "app/download/download_form.h"
#include "app/gui_support.h"
#include "app/language_window.h"
#include "app/login_window.h"
#include "app/main_window.h"
#include "app/pictures.h"
#include "app/placeholder_panel.h"
#include "app/settings/settings_form.h"
#include "app/texts.h"
#include "app/user_window.h"
#include "app/welcome.h"
#include "config/app_config.h"
#include "support/temp_dir.h"
#include "users/users_file.h"

namespace halvaro::app {
namespace {

using testing::FakeDeviceLink;
using testing::FastOptions;
using testing::ModalScript;
using testing::TempDir;
using testing::WaitUntil;

// The message every device action shows when its information read does not come back done; several
// tests expect it.
const QString kConnect = QStringLiteral("Make sure your device is connected.");

class MainWindow : public ::testing::Test {
protected:
    // paths can use docs.path() here only because docs is declared above paths.
    MainWindow() : paths(config::AppPathsFor(docs.path())) {
        EXPECT_TRUE(testing::SeedAdaLovelace(paths));
    }

    // The logged-in main window, on a link the test controls (or the real
    // one when `fake` is false).
    void Start(bool fake = true) {
        // A local script: its destructor, at the end of Start, fails the test if the splash or the
        // login did not open during FormCreate.
        ModalScript script;
        script.waitFor<TWelcome>().expect<TfrmLogin>([](TfrmLogin* login) {
            login->findChild<QPushButton*>(QStringLiteral("btnLogin"))->click();
        });
        std::unique_ptr<DeviceLink> link =
            fake ? std::make_unique<FakeDeviceLink>(&link_) : MakeDeviceLink(std::nullopt);
        main = std::make_unique<TECGMain>(FastOptions(docs.path()), std::move(link));
        ASSERT_TRUE(main->FormCreate());
    }
    template <class T>
    T* Child(const char* name) {
        T* child = main->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    // QTest clicks the widget's centre when no position is given.
    void Click(const char* name) { QTest::mouseClick(Child<QWidget>(name), Qt::LeftButton); }

    TempDir docs;
    config::AppPaths paths;
    FakeDeviceLink::State link_;
    std::unique_ptr<TECGMain> main;
};

TEST_F(MainWindow, LayoutPlacesTheControls) {
    Start();
    // Sizes and places are exact pixels, each geometry relative to the control's parent.
    EXPECT_EQ(main->size(), QSize(1022, 641));
    struct Place {
        const char* name;
        QRect geometry;
    };
    const Place places[] = {
        {"pnlECG", {8, 3, 761, 521}},        {"pnlDataList", {771, 4, 246, 524}},
        {"pnlStatus", {15, 568, 649, 57}},   {"pnlFunc", {679, 565, 329, 57}},
        {"imgUser", {12, 11, 40, 40}},       {"imgDel", {283, 11, 40, 40}},
        {"languageBtn", {664, 536, 41, 25}}, {"imgUsb", {953, 542, 22, 15}},
        {"imgBLE", {977, 539, 21, 21}},      {"Waveform", {587, 15, 43, 25}},
    };
    for (const Place& p : places)
        EXPECT_EQ(Child<QWidget>(p.name)->geometry(), p.geometry) << p.name;
    // With the fake link's default flags the BLE icon is hidden, and the BP panel stays hidden on
    // the ECG tab.
    EXPECT_FALSE(Child<QWidget>("imgBLE")->isVisible());
    EXPECT_FALSE(Child<QWidget>("pnlBP")->isVisible());
    EXPECT_EQ(Child<QLabel>("ConnLabe")->text(), QStringLiteral("Connection Status :"));
    EXPECT_EQ(Child<PictureView>("OK")->picture(), Picture::Wave_ic01);
    EXPECT_EQ(Child<QLabel>("HeartRate")->text(), QString());
}

TEST_F(MainWindow, NoteToggleTwiceReturnsToWhereItWas) {
    Start();
    auto* memo = Child<QWidget>("pnlMemo");
    auto* tabs = Child<QWidget>("tabDataList");
    auto* toggle = Child<PictureView>("CtlImg");
    // Open state: the memo is 200 high and the stored note state is "2"; collapsed it is "1".
    EXPECT_EQ(memo->height(), 200);
    EXPECT_EQ(toggle->picture(), Picture::Tree_tit_ic02);
    EXPECT_EQ(config::ReadNotePanelState(paths), "2");
    const int treeHeight = tabs->height();

    Click("CtlImg");
    // Collapsed, the memo is one pixel taller than its header picture; if that picture were 20
    // high the memo would be 21 and the tabs would grow by 179, the 200 it gave up less what it
    // keeps.
    EXPECT_EQ(memo->height(), Child<QWidget>("FileInfoImage")->height() + 1);
    // QRect bottom is top plus height minus one, so 523 means the memo's last row stays put while
    // its top moves down.
    EXPECT_EQ(memo->geometry().bottom(), 523);  // still at the bottom
    EXPECT_EQ(toggle->picture(), Picture::Tree_tit_ic01);
    EXPECT_EQ(config::ReadNotePanelState(paths), "1");
    EXPECT_EQ(tabs->height(), treeHeight + 200 - memo->height());

    Click("CtlImg");
    EXPECT_EQ(memo->height(), 200);
    EXPECT_EQ(toggle->picture(), Picture::Tree_tit_ic02);
    EXPECT_EQ(config::ReadNotePanelState(paths), "2");
    EXPECT_EQ(tabs->height(), treeHeight);
}

TEST_F(MainWindow, DownloadWithNoDeviceSaysSo) {
    Start(/*fake=*/false);
    // With no device attached the click ends in the connect message, answered before Click
    // returns.
    ModalScript script;
    script.message(kConnect);
    Click("imgDownload");
    EXPECT_TRUE(script.done());
    EXPECT_FALSE(main->downloadBusy());
    // And again: the busy flag was cleared.
    script.message(kConnect);
    Click("imgDownload");
    EXPECT_TRUE(script.done());
}

TEST_F(MainWindow, DownloadPostsTheInformationReadsOfItsRoute) {
    Start();
    // Every post now answers done at once, so each route runs on to its download window.
    link_.answer = kResultDone;
    ModalScript script;
    // Found: the download window, not the message.
    const auto downloadWindow = [](TDownload* window) { window->reject(); };
    script.expect<TDownload>(downloadWindow);
    Click("imgDownload");
    // The USB route posts two reads with the same code.
    EXPECT_EQ(link_.posted, (std::vector<std::uint8_t>{0x20, 0x20}));

    link_.posted.clear();
    // With the BLE dongle linked, the second read's code changes.
    link_.bleMode = link_.bleLinked = true;
    script.expect<TDownload>(downloadWindow);
    Click("imgDownload");
    EXPECT_EQ(link_.posted, (std::vector<std::uint8_t>{0x20, 0x26}));

    link_.posted.clear();
    link_.answer = kResultFailed;
    script.message(kConnect);
    // A failed first read ends the route: the connect message opens instead of the download
    // window.
    Click("imgDownload");
    EXPECT_EQ(link_.mailboxClears, 1);  // the stale command is dropped
}

TEST_F(MainWindow, ASecondClickWhileWaitingDoesNothing) {
    Start();
    // kResultWaiting leaves each post pending until the test writes link_.result itself.
    link_.answer = kResultWaiting;
    int secondClicks = 0;
    // Fires 30 ms into the wait, from the event loop the first click runs. It clicks again while
    // busy, then ends the wait by setting result directly rather than answer, which only applies
    // to new posts.
    QTimer::singleShot(30, [&] {
        EXPECT_TRUE(main->downloadBusy());
        Click("imgDownload");
        ++secondClicks;
        link_.result = kResultFailed;  // the device answers: not there
    });
    ModalScript script;
    script.message(kConnect);
    Click("imgDownload");
    // The second click did run; the post count and the cleared busy flag show that the single wait
    // ended with the failure.
    EXPECT_EQ(secondClicks, 1);
    EXPECT_EQ(link_.posted.size(), 2u);
    EXPECT_FALSE(main->downloadBusy());
}

TEST_F(MainWindow, ClosingDuringAWaitEndsCleanly) {
    Start();
    link_.answer = kResultWaiting;
    QTimer::singleShot(30, [&] { main->close(); });
    ModalScript script;  // no message may open
    Click("imgSettings");
    EXPECT_FALSE(main->isVisible());
    EXPECT_FALSE(main->settingsBusy());
    // Closing shuts the link down once and drops the pending command.
    EXPECT_EQ(link_.shutDowns, 1);
    EXPECT_EQ(link_.mailboxClears, 1);
    // A closed window starts no new wait.
    Click("imgDownload");
    EXPECT_EQ(link_.posted.size(), 1u);
    // Destroying the window after close does not shut the link down a second time.
    main.reset();
    EXPECT_EQ(link_.shutDowns, 1);
}

TEST_F(MainWindow, SettingsPausesTheStatusPollAroundItsWindow) {
    // Model codes 0 and 1 pick TSettingKamo, 2 and 3 pick TSetting; the fake link starts at 3.
    EXPECT_EQ(SettingsWindowFor(0), SettingsWindow::TSettingKamo);
    EXPECT_EQ(SettingsWindowFor(1), SettingsWindow::TSettingKamo);
    EXPECT_EQ(SettingsWindowFor(2), SettingsWindow::TSetting);
    EXPECT_EQ(SettingsWindowFor(3), SettingsWindow::TSetting);

    Start();
    link_.answer = kResultDone;
    ModalScript script;
    // The model decides the window; the status poll rests while it is open.
    const auto closeWhilePaused = [this](QDialog* window) {
        EXPECT_FALSE(Child<QTimer>("Timer1")->isActive());
        window->reject();
    };
    script.expect<TSetting>(closeWhilePaused);
    Click("imgSettings");
    link_.modelCode = 1;
    script.expect<TSettingKamo>(closeWhilePaused);
    Click("imgSettings");
    EXPECT_TRUE(script.done());
    EXPECT_EQ(link_.posted, (std::vector<std::uint8_t>{0x20, 0x20}));
    EXPECT_TRUE(Child<QTimer>("Timer1")->isActive());
    EXPECT_FALSE(main->settingsBusy());

    link_.answer = kResultFailed;
    // A failed read opens no settings window, only the message.
    script.message(kConnect);
    Click("imgSettings");
    EXPECT_TRUE(script.done());
}

TEST_F(MainWindow, StatusPollShowsTheLinkAndGatesTheDeviceButtons) {
    Start();
    auto* usb = Child<PictureView>("imgUsb");
    auto* ble = Child<PictureView>("imgBLE");
    auto* download = Child<QWidget>("imgDownload");
    auto* settings = Child<QWidget>("imgSettings");
    struct Case {
        bool usbLinked, bleMode, bleLinked;
        Picture usbPicture, blePicture;
        bool buttons;
    };
    // The third case has the dongle in BLE mode with no link, the one that disables the device
    // buttons; the last case returns to the first to show that icons and buttons revert.
    const Case cases[] = {
        {false, false, false, Picture::usb_x, Picture::ble_off, true},
        {true, false, false, Picture::usb_o, Picture::ble_off, true},
        {true, true, false, Picture::usb_o, Picture::ble_off, false},  // dongle without a link
        {true, true, true, Picture::usb_o, Picture::ble_on, true},
        {false, false, false, Picture::usb_x, Picture::ble_off, true},
    };
    for (const Case& c : cases) {
        // The trace number packs the three flags as digits, so 110 means USB linked and BLE mode
        // without a BLE link.
        SCOPED_TRACE(c.usbLinked * 100 + c.bleMode * 10 + c.bleLinked);
        link_.usbLinked = c.usbLinked;
        link_.bleMode = c.bleMode;
        link_.bleLinked = c.bleLinked;
        // The icons follow a timer-driven poll, so the check waits for it instead of reading right
        // away.
        EXPECT_TRUE(WaitUntil([&] {
            return usb->picture() == c.usbPicture && ble->picture() == c.blePicture &&
                   download->isEnabled() == c.buttons && settings->isEnabled() == c.buttons;
        }));
    }
    // A disabled button ignores clicks.
    link_.bleMode = true;
    link_.bleLinked = false;
    ASSERT_TRUE(WaitUntil([&] { return !download->isEnabled(); }));
    // Qt delivers no mouse clicks to a disabled widget, so nothing is posted.
    Click("imgDownload");
    EXPECT_TRUE(link_.posted.empty());
}

TEST_F(MainWindow, APressedPictureStaysUntilThePointerMoves) {
    Start();
    // Nothing is ticked: the click asks for a selection.
    ModalScript script;
    // Releasing the press clicks Print, and with nothing ticked that opens this message.
    script.message(QStringLiteral("Please select the file(s) to print."));
    auto* print = Child<PictureButton>("imgPrint");
    QTest::mousePress(print, Qt::LeftButton);
    // The pressed picture stays after release and changes to the hover picture only once the
    // pointer moves.
    EXPECT_EQ(print->picture(), Picture::printer_3);
    QTest::mouseRelease(print, Qt::LeftButton);
    EXPECT_EQ(print->picture(), Picture::printer_3);
    QTest::mouseMove(print, QPoint(10, 12));
    EXPECT_EQ(print->picture(), Picture::printer_2);
    // The leave event is sent by hand to end the hover and bring back the resting picture.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(print, &leave);
    EXPECT_EQ(print->picture(), Picture::printer);
    EXPECT_TRUE(script.done());

    // The ECG panel's background moves the language button's pictures.
    auto* language = Child<PictureButton>("languageBtn");
    QTest::mouseMove(Child<QWidget>("pnlECG"), QPoint(5, 5));
    EXPECT_EQ(language->picture(), Picture::lang3);
}

TEST_F(MainWindow, TabsSwitchTheViewsAndStatusPanels) {
    Start();
    auto* tabs = Child<DataListTabs>("tabDataList");
    // Clicks at 190 and 40 pixels fall on the second and the first tab of DataListTabs.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, QPoint(190, 10));
    EXPECT_EQ(main->currentTab(), 1);
    EXPECT_FALSE(Child<QWidget>("pnlECG")->isVisible());
    EXPECT_TRUE(Child<QWidget>("pnlBPTrend")->isVisible());
    EXPECT_FALSE(Child<QWidget>("pnlHR")->isVisible());
    EXPECT_TRUE(Child<QWidget>("pnlBP")->isVisible());
    EXPECT_EQ(Child<PictureView>("tabStrip")->picture(), Picture::bp_tree_view);

    QTest::mouseClick(tabs, Qt::LeftButton, {}, QPoint(40, 10));
    EXPECT_EQ(main->currentTab(), 0);
    EXPECT_TRUE(Child<QWidget>("pnlECG")->isVisible());
    EXPECT_FALSE(Child<QWidget>("pnlBPTrend")->isVisible());
    EXPECT_TRUE(Child<QWidget>("pnlHR")->isVisible());
    EXPECT_EQ(Child<PictureView>("tabStrip")->picture(), Picture::ecg_tree_view);
}

TEST_F(MainWindow, HelpAboutLanguageAndUserWindows) {
    Start();
    ModalScript script;
    script.message(
        QStringLiteral("For reading the document, please install Acrobat Reader from Adobe."));
    Click("imgHelp");

    script.expect<TAbout>([](TAbout* about) {
        EXPECT_EQ(about->size(), QSize(295, 216));
        EXPECT_EQ(about->windowTitle(), QStringLiteral("About"));
        EXPECT_EQ(about->findChild<QLabel*>(QStringLiteral("lblVersion"))->text(),
                  QStringLiteral("Version:"));
        EXPECT_EQ(about->findChild<QLabel*>(QStringLiteral("lblVersionNumber"))->text(),
                  QStringLiteral("2.20.35"));
        about->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    });
    Click("imgAbout");

    // The language chooser, from the button and from the ECG panel.
    std::filesystem::remove(paths.languageFile());
    // Row 0 is saved as 1033, the English identifier that SeedAdaLovelace also writes.
    const auto choose = [](TfrmMultiLanguage* w) {
        w->findChild<QListWidget*>(QStringLiteral("lbLang"))->setCurrentRow(0);
        w->findChild<QPushButton*>(QStringLiteral("Button1"))->click();
    };
    script.expect<TfrmMultiLanguage>(choose);
    Click("languageBtn");
    EXPECT_EQ(testing::FileText(paths.languageFile()), "1033\n");
    script.expect<TfrmMultiLanguage>([](TfrmMultiLanguage* w) { w->reject(); });
    Click("pnlECG");
    // A language file that cannot be written: said so, the language still applies.
    std::filesystem::remove(paths.languageFile());
    // A folder at the file's path makes the write fail.
    std::filesystem::create_directories(paths.languageFile());
    script.expect<TfrmMultiLanguage>([&](TfrmMultiLanguage* w) {
        // Queued from inside the step, before choose presses the button, so the failure message is
        // the next window the script expects.
        script.messageContaining(QStringLiteral("Fail to save language information to file!"));
        choose(w);
    });
    Click("languageBtn");
    // CurrentLanguage being 1033 shows the choice applied though nothing was saved.
    EXPECT_EQ(CurrentLanguage(), 1033);

    // Editing the logged-in user changes the stored record and the session's.
    script.expect<TfrmUser>([](TfrmUser* w) {
        EXPECT_FALSE(w->findChild<QLineEdit*>(QStringLiteral("edtFirstName"))->isEnabled());
        w->findChild<QComboBox*>(QStringLiteral("heightComboBox"))->setCurrentIndex(120);
        w->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    });
    Click("imgUser");
    EXPECT_EQ(main->session().loggedInUser.heightIndex(), 120);
    // Both the session's copy and record 0 in the users file carry the new height index.
    EXPECT_EQ(users::ReadUser(paths.usersFile(), 0)->heightIndex(), 120);
    EXPECT_TRUE(script.done());
}

}  // namespace
}  // namespace halvaro::app
