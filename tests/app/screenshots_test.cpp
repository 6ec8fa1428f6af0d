// Saves a picture of every window of the program into the build folder
// (screenshots/*.png), so that anyone can look at them: `ctest -L screenshots`.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest/QTest>

#include "app/about.h"
#include "app/data_list_tabs.h"
#include "app/device_window_support.h"
#include "app/download/download_form.h"
#include "app/gui_support.h"
#include "app/language_window.h"
#include "app/login_window.h"
#include "app/main_window.h"
#include "app/message_box.h"
#include "app/record_folder_fixture.h"
#include "app/settings/settings_form.h"
#include "app/texts.h"
#include "app/user_window.h"
#include "app/welcome.h"
#include "config/app_config.h"
#include "ecgview/strip_panel.h"
#include "support/temp_dir.h"
#include "users/users_file.h"

namespace halvaro::app {
namespace {

using testing::ModalScript;

class Screenshots : public ::testing::Test {
protected:
    // Pending events are processed first so that layout and painting are done before the grab. The
    // folder is created on every call. A failed save fails the expectation and shows the path, but
    // the path is still recorded, so the size check at the end of the test reports it too.
    void Save(QWidget* window, const QString& name) {
        QCoreApplication::processEvents();
        const QString path = QDir(testing::ScreenshotFolder()).filePath(name + ".png");
        QDir().mkpath(testing::ScreenshotFolder());
        EXPECT_TRUE(window->grab().save(path)) << path.toStdString();
        saved.push_back(path);
    }
    // Every path that Save tried to write, in order. Each test checks that every file is larger
    // than 1000 bytes, and DemoDownload checks how many there are.
    std::vector<QString> saved;
};

// The startup windows come in this order: splash, language choice, new user, login. The main
// window's buttons then open the download, message, about and user windows.
TEST_F(Screenshots, EveryWindow) {
    testing::TempDir docs;
    ModalScript script;
    // The four expectations are chained in the order in which FormCreate opens those windows.
    // script.done() at the end shows whether every expectation was met.
    script.expect<TWelcome>([&](TWelcome* splash) { Save(splash, "01_splash"); })
        .expect<TfrmMultiLanguage>([&](TfrmMultiLanguage* w) {
            Save(w, "02_language");
            // If no language matches ScreenshotLanguageId the first row stays selected. If several
            // match, the last one wins.
            int row = 0;
            const auto languages = AvailableLanguages();
            for (int i = 0; i < static_cast<int>(languages.size()); ++i)
                if (languages[i].languageId == testing::ScreenshotLanguageId()) row = i;
            w->findChild<QListWidget*>(QStringLiteral("lbLang"))->setCurrentRow(row);
            w->findChild<QPushButton*>(QStringLiteral("Button1"))->click();
        })
        .expect<TfrmUser>([&](TfrmUser* w) {
            // Both names are filled in before the grab so the new-user window is shown with
            // content, and the OK click can go on to the login.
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
    // With an emulated model the device link has a monitor to answer, so the download button later
    // opens TDownload instead of a message.
    options.emulatedModel = "ECG-02";
    TECGMain main(options, MakeDeviceLink(options.emulatedModel));
    ASSERT_TRUE(main.FormCreate());
    Save(&main, "05_main_ecg");

    auto* tabs = main.findChild<DataListTabs*>(QStringLiteral("tabDataList"));
    // The click points are in the tab bar's own coordinates. x = 190 is taken to land on the
    // second tab and x = 40 on the first, so wider or narrower tab labels can move these clicks
    // onto the wrong tab.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, QPoint(190, 10));
    Save(&main, "06_main_bp");
    QTest::mouseClick(tabs, Qt::LeftButton, {}, QPoint(40, 10));
    QTest::mouseClick(main.findChild<QWidget*>(QStringLiteral("CtlImg")), Qt::LeftButton);
    Save(&main, "07_main_note_closed");

    // The emulated monitor answers: the download window opens.
    script.expect<TDownload>([&](TDownload* window) {
        Save(window, "08_download_emulated");
        window->reject();
    });
    QTest::mouseClick(main.findChild<QWidget*>(QStringLiteral("imgDownload")), Qt::LeftButton);

    // One message box object serves both ShowMessageBox calls. Each call is matched, in order, by
    // the expectation registered just before it.
    TMessageBoxForm box;
    script.expect<TMessageBoxForm>([&](TMessageBoxForm* open) {
        Save(open, "08_message");
        open->accept();
    });
    box.ShowMessageBox(Text(TextKey::TextConnectDevice), TMessageBoxForm::kInformation,
                       TMessageBoxForm::kOkOnly);
    // Ten copies of the sentence make a text long enough to wrap over several lines of the label.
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
    // A file that does not exist has size 0, so this check also catches saves that never produced
    // a file.
    for (const QString& path : saved) EXPECT_GT(QFileInfo(path).size(), 1000) << path.toStdString();
}

// The record views on a folder of five strips and six BP readings, plus a
// record with an unstable signal, one the recorder marked as failed and one
// that cannot be read.
TEST_F(Screenshots, RecordViews) {
    testing::TempDir docs;
    const config::AppPaths paths = config::AppPathsFor(docs.path());
    // The seeded folders have a logged-in user, so only the splash and login windows appear at
    // startup.
    ASSERT_TRUE(testing::SeedForScreenshots(paths));
    const std::filesystem::path user = paths.applicationFolder / "DATA" / "Ada Lovelace";
    testing::WriteRecordFolder(user);
    auto unstable = testing::SyntheticEcgRecord(analysis::SyntheticRhythm::Normal,
                                                {2017, 4, 2, 22, 10, 0}, "ECG-01");
    // Setting this header byte gives the record shown in 18_ecg_unstable.
    unstable.measurementHeader[54] = 1;
    ASSERT_TRUE(records::SaveRecordFile(user, unstable));
    auto failed =
        testing::SyntheticEcgRecord(analysis::SyntheticRhythm::Irregular, {2017, 4, 2, 22, 20, 0});
    // Setting both header bytes gives the record shown in 19_ecg_failed.
    failed.measurementHeader[30] = 1;
    failed.measurementHeader[54] = 16;
    ASSERT_TRUE(records::SaveRecordFile(user, failed));
    // The file sits in the day folder of the two records above, so the tree lists it as the fifth
    // record of that day, item(ecg, 1, 0, 4).
    testing::WriteText(user / "ECG" / "201704" / "02" / "223000.edf", "not a record");

    ModalScript script;
    // waitFor lets the splash pass without a callback, and login is the only window handled.
    script.waitFor<TWelcome>().expect<TfrmLogin>([](TfrmLogin* login) {
        login->findChild<QPushButton*>(QStringLiteral("btnLogin"))->click();
    });
    // With no model the link has no emulated monitor.
    TECGMain main(testing::FastOptions(docs.path()), MakeDeviceLink(std::nullopt));
    ASSERT_TRUE(main.FormCreate());
    auto* ecg = main.findChild<QTreeWidget*>(QStringLiteral("DataList"));
    auto* bp = main.findChild<QTreeWidget*>(QStringLiteral("bpDataList"));
    // Walks from top-level item 0 to month m, day d and record r. A negative d or r stops one
    // level higher, so item(ecg, 0, -1, -1) is the first month node. No child is checked for null,
    // so an index past the end crashes on the next step.
    const auto item = [](QTreeWidget* tree, int m, int d, int r) {
        QTreeWidgetItem* i = tree->topLevelItem(0)->child(m);
        if (d >= 0) i = i->child(d);
        if (r >= 0) i = i->child(r);
        return i;
    };
    const auto click = [&](const char* name) {
        QTest::mouseClick(main.findChild<QWidget*>(QString::fromLatin1(name)), Qt::LeftButton);
    };
    ecg->expandAll();
    Save(&main, "12_trees_ecg");

    // Zoom trace from the row comments: the first record shows at 2, ZoomOut gives 1, and three
    // ZoomIn clicks give 4.
    ecg->setCurrentItem(item(ecg, 0, 0, 0));  // normal, zoom 2, pink
    Save(&main, "13_ecg_normal");
    click("ZoomOut");
    ecg->setCurrentItem(item(ecg, 0, 1, 0));  // fast, zoom 1
    Save(&main, "14_ecg_fast_zoom1");
    click("ZoomIn");
    click("ZoomIn");
    click("ZoomIn");
    ecg->setCurrentItem(item(ecg, 0, 0, 1));  // slow, zoom 4
    Save(&main, "15_ecg_slow_zoom4");
    click("Recover");
    // ECGColor is pressed once before the irregular and ectopic records and again before the
    // unstable one. The paper therefore changes only for pictures 16 and 17.
    click("ECGColor");
    ecg->setCurrentItem(item(ecg, 1, 0, 0));  // irregular, green paper
    Save(&main, "16_ecg_irregular_green");
    ecg->setCurrentItem(item(ecg, 1, 0, 1));  // ectopic
    Save(&main, "17_ecg_ectopic_green");
    click("ECGColor");
    ecg->setCurrentItem(item(ecg, 1, 0, 2));  // unstable signal
    Save(&main, "18_ecg_unstable");
    ecg->setCurrentItem(item(ecg, 1, 0, 3));  // status byte set
    Save(&main, "19_ecg_failed");
    ecg->setCurrentItem(item(ecg, 1, 0, 4));  // cannot be read
    Save(&main, "20_ecg_unreadable");

    // Index 1 is the BP tab. The BP tree is expanded only after it is shown.
    main.findChild<DataListTabs*>(QStringLiteral("tabDataList"))->setCurrentIndex(1);
    bp->expandAll();
    bp->setCurrentItem(item(bp, 1, 0, 0));  // stage 2
    Save(&main, "21_bp_stage2");
    bp->setCurrentItem(item(bp, 0, 1, 1));  // error flag
    Save(&main, "22_bp_error");

    main.findChild<DataListTabs*>(QStringLiteral("tabDataList"))->setCurrentIndex(0);
    // Ticking the first month node marks its records for the delete button. The OK click in the
    // confirmation lets the delete go ahead, and 25 shows the tree afterwards.
    item(ecg, 0, -1, -1)->setCheckState(0, Qt::Checked);
    Save(&main, "23_ecg_ticked");
    script.expect<TMessageBoxForm>([&](TMessageBoxForm* box) {
        Save(box, "24_delete_confirm");
        box->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    });
    click("imgDel");
    Save(&main, "25_ecg_after_delete");

    EXPECT_TRUE(script.done());
    for (const QString& path : saved) EXPECT_GT(QFileInfo(path).size(), 1000) << path.toStdString();
}

// The device windows on a monitor the test plays: the download before,
// during and after, and both settings windows.
TEST_F(Screenshots, DeviceWindows) {
    device::DeviceLinkState state;
    testing::InfoFields fields;
    fields.area0Count = 6;
    // area0Bytes is kept at count × 17408, here and in DownloadOutcomes, to match area0Count.
    fields.area0Bytes = 6 * 17408;
    testing::SetInformation(state, fields);
    device::DownloadTarget target;
    // The download window is built on the test's own link state and shown without a main window.
    TDownload download(state, target);
    download.show();
    Save(&download, "26_download_before");

    auto* rows = download.findChild<QListWidget*>(QStringLiteral("DataList"));
    testing::ScriptedWorker worker(state);
    // The callback gets the number of rows shown so far. When four are shown it sets progress to
    // 63 and calls Timer2Timer directly, so the window reflects that progress at the moment of the
    // grab.
    worker.on(device::kCommandDownload, testing::DownloadOf(6, rows, 0, [&](int shown) {
                  if (shown == 4) {
                      state.ProgressPercent.store(63);
                      download.Timer2Timer();
                      Save(&download, "27_download_during");
                  }
              }));
    ModalScript script;
    // The download window is grabbed while the completion message is still open, giving its final
    // state next to the message.
    script.expect<TMessageBoxForm>([&](TMessageBoxForm* box) {
        Save(&download, "28_download_after");
        Save(box, "29_download_completed");
        box->accept();
    });
    QTest::mouseClick(download.findChild<QPushButton*>(QStringLiteral("OK")), Qt::LeftButton);
    EXPECT_TRUE(script.done());

    // A fixed clock keeps the date and time fields the same in every run.
    const auto clock = [] { return LocalDateTime{2026, 12, 13, 9, 41, 0}; };
    TSetting ecg(state, clock);
    ecg.show();
    Save(&ecg, "30_settings_ecg");
    // Opening the popup puts the calendar into the grab.
    ecg.findChild<QComboBox*>(QStringLiteral("DatePickerBox"))->showPopup();
    Save(&ecg, "31_settings_calendar");

    fields.model = "BPM-01";
    // The information is set again with the new model before the BP settings window is built from
    // it.
    testing::SetInformation(state, fields);
    TSettingKamo bp(state, clock);
    bp.show();
    Save(&bp, "32_settings_bp");

    for (const QString& path : saved) EXPECT_GT(QFileInfo(path).size(), 1000) << path.toStdString();
}

// How a download ends, one picture of the window and its message each:
// success, cancel, a data folder that cannot be written, a monitor that
// went away, a monitor that announced more than it sent, no records.
TEST_F(Screenshots, DownloadOutcomes) {
    // count is the number of records the monitor announces. saved is how many records arrive
    // before the problem. reason is the text put into the download report.
    struct Case {
        const char* name;
        int count;
        device::DownloadProblem problem;
        int saved;
        const char* reason;
    };
    const Case cases[] = {
        {"37_download_success", 6, device::DownloadProblem::None, 6, ""},
        {"38_download_cancel", 6, device::DownloadProblem::Cancelled, 3, ""},
        {"39_download_save_failed", 6, device::DownloadProblem::SaveFailed, 0,
         "6 of 6 records not saved: Cannot create /home/ann/Documents/DATA/Ann Lee/ECG/202405: "
         "Read-only file system"},
        {"40_download_monitor_lost", 6, device::DownloadProblem::MonitorLost, 2,
         "4 of 6 records not saved: the monitor was disconnected"},
        {"41_download_over_count", 8, device::DownloadProblem::NotReceived, 6,
         "2 of 8 records were not received: the monitor announced 8 records but did not send "
         "record 7"},
        {"42_download_no_records", 0, device::DownloadProblem::None, 0, ""},
    };
    for (const Case& c : cases) {
        device::DeviceLinkState state;
        testing::InfoFields fields;
        fields.area0Count = c.count;
        fields.area0Bytes = c.count * 17408;
        testing::SetInformation(state, fields);
        TDownload download(state, device::DownloadTarget{});
        download.show();
        // With no records there is no download to start. A timer step refreshes the window, no
        // message box is expected, and the loop moves on.
        if (c.count == 0) {
            download.Timer2Timer();
            Save(&download, c.name);
            continue;
        }
        auto* rows = download.findChild<QListWidget*>(QStringLiteral("DataList"));
        testing::ScriptedWorker worker(state);
        // For the cancel case the worker clicks Cancel when row saved + 1 is shown. With saved =
        // 3, Cancel is clicked when the fourth row appears. The other problem cases do not use
        // stopAt.
        const int stopAt = c.problem == device::DownloadProblem::None ? c.count : c.saved + 1;
        auto records = testing::DownloadOf(c.count, rows, 0, [&](int shown) {
            if (c.problem == device::DownloadProblem::Cancelled && shown == stopAt)
                QTest::mouseClick(download.findChild<QPushButton*>(QStringLiteral("Cancel")),
                                  Qt::LeftButton);
        });
        worker.on(device::kCommandDownload,
                  [&, records](device::DeviceLinkState& s) mutable -> std::optional<std::uint8_t> {
                      if (c.problem == device::DownloadProblem::None ||
                          c.problem == device::DownloadProblem::Cancelled ||
                          s.CurrentRecordNumber.load() <= c.saved)
                          return records(s);
                      // Records up to the failure arrived; the rest do not.
                      device::DownloadReport report = s.LastDownloadReport();
                      report.recordCount = c.count;
                      report.recordsSaved = c.saved;
                      report.checks.resize(static_cast<std::size_t>(c.saved));
                      for (int i = 0; i < c.saved; ++i)
                          report.checks[static_cast<std::size_t>(i)].recordNumber = i + 1;
                      report.problem = c.problem;
                      report.reason = c.reason;
                      s.CurrentRecordNumber.store(c.saved + 1);
                      s.SetDownloadReport(report);
                      return device::kResultFailed;
                  });
        ModalScript script;
        script.expect<TMessageBoxForm>([&](TMessageBoxForm* box) {
            if (c.problem == device::DownloadProblem::Cancelled)
                state.ReplaceCommandResult(device::kResultCancelled, device::kResultFailed);
            // The window and its message share the case name, with _message added to the second.
            Save(&download, QString::fromLatin1(c.name));
            Save(box, QString::fromLatin1(c.name) + QStringLiteral("_message"));
            box->accept();
        });
        QTest::mouseClick(download.findChild<QPushButton*>(QStringLiteral("OK")), Qt::LeftButton);
        EXPECT_TRUE(script.done()) << c.name;
    }
    for (const QString& path : saved) EXPECT_GT(QFileInfo(path).size(), 1000) << path.toStdString();
}

// A download from the emulated recorder in demo mode, as a user sees it: the
// window before, during and after, and the main window with the new records.
TEST_F(Screenshots, DemoDownload) {
    testing::TempDir docs;
    // Seeding gives a logged-in user, so only the splash and login windows appear before the main
    // window.
    ASSERT_TRUE(testing::SeedForScreenshots(config::AppPathsFor(docs.path())));
    ModalScript script;
    script.waitFor<TWelcome>().expect<TfrmLogin>([](TfrmLogin* login) {
        login->findChild<QPushButton*>(QStringLiteral("btnLogin"))->click();
    });
    StartupOptions options = testing::FastOptions(docs.path());
    options.emulatedModel = "ECG-02";
    TECGMain main(options, MakeDeviceLink(options.emulatedModel));
    ASSERT_TRUE(main.FormCreate());
    main.show();
    // The test stops here if the emulated monitor is not linked within 10000 ms, since the
    // download depends on it.
    ASSERT_TRUE(testing::WaitUntil([&] { return main.link().UsbLinked(); }, 10000));

    device::DeviceLinkState& state = *main.link().SharedState();
    // QPointer turns null if the download window is destroyed, so the timer never grabs a deleted
    // window.
    QPointer<TDownload> open;
    QTimer during;
    during.setInterval(5);
    // The timer checks every 5 ms and stops as soon as both thresholds are met, so exactly one
    // picture is taken during the download.
    QObject::connect(&during, &QTimer::timeout, [&] {
        if (open && state.CurrentRecordNumber.load() >= 4 && state.ProgressPercent.load() >= 50) {
            during.stop();
            Save(open, "34_demo_download_during");
        }
    });
    script.expect<TDownload>([&](TDownload* window) {
        open = window;
        Save(window, "33_demo_download_before");
        // The timer starts before the OK click so that it keeps polling while the download runs
        // inside the window.
        during.start();
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("OK")), Qt::LeftButton);
    });
    script.expect<TMessageBoxForm>([&](TMessageBoxForm* box) {
        Save(open, "35_demo_download_after");
        box->accept();
    });
    QTest::mouseClick(main.findChild<QWidget*>(QStringLiteral("imgDownload")), Qt::LeftButton);
    EXPECT_TRUE(script.done());
    Save(&main, "36_demo_after_download");
    // Four pictures are expected. If the download ends before the during-thresholds are reached,
    // only three are saved and this fails.
    EXPECT_EQ(saved.size(), 4u);
}

// The main window on both tabs with a record of each kind, a message box and
// the language window in English, German, Russian, Simplified Chinese and
// Arabic: long words, Cyrillic, CJK and right-to-left text.
TEST_F(Screenshots, Languages) {
    struct Language {
        int id;
        const char* tag;
    };
    for (const Language language :
         {Language{1033, "en"}, Language{1031, "de"}, Language{1049, "ru"}, Language{2052, "zh_CN"},
          Language{1025, "ar"}}) {
        // Each language gets a fresh folder whose language file holds that language's id, so the
        // program starts in that language.
        testing::TempDir docs;
        const config::AppPaths paths = config::AppPathsFor(docs.path());
        ASSERT_TRUE(testing::SeedAdaLovelace(paths));
        testing::WriteText(paths.languageFile(), std::to_string(language.id) + "\n");
        testing::WriteRecordFolder(paths.applicationFolder / "DATA" / "Ada Lovelace");
        const QString prefix = QStringLiteral("40_lang_%1_").arg(QLatin1String(language.tag));

        ModalScript script;
        script.waitFor<TWelcome>().expect<TfrmLogin>([](TfrmLogin* login) {
            login->findChild<QPushButton*>(QStringLiteral("btnLogin"))->click();
        });
        TECGMain main(testing::FastOptions(docs.path()), MakeDeviceLink(std::nullopt));
        ASSERT_TRUE(main.FormCreate());
        auto* ecg = main.findChild<QTreeWidget*>(QStringLiteral("DataList"));
        // The first record sits four levels down: top level, month, day, record.
        ecg->setCurrentItem(ecg->topLevelItem(0)->child(0)->child(0)->child(0));
        Save(&main, prefix + QStringLiteral("main_ecg"));
        auto* tabs = main.findChild<DataListTabs*>(QStringLiteral("tabDataList"));
        tabs->setCurrentIndex(1);
        auto* bp = main.findChild<QTreeWidget*>(QStringLiteral("bpDataList"));
        bp->setCurrentItem(bp->topLevelItem(0)->child(0)->child(0)->child(0));
        Save(&main, prefix + QStringLiteral("main_bp"));

        script.expect<TMessageBoxForm>([&](TMessageBoxForm* box) {
            Save(box, prefix + QStringLiteral("message"));
            box->accept();
        });
        // Without a monitor the download button opens a message box, which gives the picture of a
        // message in each language.
        QTest::mouseClick(main.findChild<QWidget*>(QStringLiteral("imgDownload")), Qt::LeftButton);
        script.expect<TfrmMultiLanguage>([&](TfrmMultiLanguage* w) {
            Save(w, prefix + QStringLiteral("language"));
            w->reject();
        });
        QTest::mouseClick(main.findChild<QWidget*>(QStringLiteral("languageBtn")), Qt::LeftButton);
        EXPECT_TRUE(script.done());
    }
    // Without this, English would not be reloaded and the texts of the last language in the loop
    // would stay loaded.
    LoadLanguageTexts(kEnglishLanguageId);
    for (const QString& path : saved) EXPECT_GT(QFileInfo(path).size(), 1000) << path.toStdString();
}

}  // namespace
}  // namespace halvaro::app
