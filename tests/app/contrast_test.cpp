// Every text of the program's windows, and the words drawn in its pictures,
// read against their background: measured on the rendered windows (see
// contrast_probe.h), in English and in German, so that a later change of
// colours cannot quietly make a text unreadable. The table of each window
// (worst first) is printed whatever the outcome.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QtTest/QTest>

#include <iostream>

#include "app/about.h"
#include "app/contrast_probe.h"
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
#include "bpview/averages_window.h"
#include "bpview/bp_views.h"
#include "config/app_config.h"
#include "records/record_trailer.h"
#include "support/temp_dir.h"

namespace halvaro::app {
namespace {

using testing::ContrastProbe;
using testing::ModalScript;

// The pictures with words in them: the finding icons and the quality note,
// and with a strip shown its scale labels (without one they are blank).
const std::vector<QString> kFindingPictures = {
    QStringLiteral("OK"),         QStringLiteral("Slow"),   QStringLiteral("Fast"),
    QStringLiteral("Pause"),      QStringLiteral("Rhythm"), QStringLiteral("Waveform"),
    QStringLiteral("UnstableImg")};
// Built once before any test runs, by copying the finding pictures and appending the strip's scale
// pictures, so that kWordPictures always holds kFindingPictures as its first seven names.
const std::vector<QString> kWordPictures = [] {
    std::vector<QString> all = kFindingPictures;
    for (const char* name : {"ECGChart1", "ECGChart2", "ECGChart3", "ECGChart8", "mVImage"})
        all.push_back(QString::fromLatin1(name));
    return all;
}();

class Contrast : public ::testing::TestWithParam<int> {
protected:
    // DeviceWindows loads the parameter's texts globally, so English is restored after each test
    // so that later tests find English texts again.
    void TearDown() override { LoadLanguageTexts(kEnglishLanguageId); }

    void Report() {
        std::cout << "Contrast in language " << GetParam() << ":\n" << probe.Table() << std::flush;
        // Each failing sample becomes a separate non-fatal failure, so every unreadable text is
        // listed rather than only the first.
        for (const testing::ContrastSample& s : probe.failures())
            ADD_FAILURE() << s.window.toStdString() << ": " << s.what.toStdString() << " "
                          << s.ratio << ":1, needs " << s.required;
    }

    // Collects samples across the whole test; Report reads its table and failures only at the end.
    ContrastProbe probe;
};

TEST_P(Contrast, MainWindowOnBothTabs) {
    testing::TempDir docs;
    const config::AppPaths paths = config::AppPathsFor(docs.path());
    ASSERT_TRUE(testing::SeedAdaLovelace(paths));
    // The language id goes into the language file before the main window exists, so the program
    // starts in the parameter's language.
    testing::WriteText(paths.languageFile(), std::to_string(GetParam()) + "\n");
    const std::filesystem::path user = paths.applicationFolder / "DATA" / "Ada Lovelace";
    testing::WriteRecordFolder(user);
    auto unstable = testing::SyntheticEcgRecord(analysis::SyntheticRhythm::Normal,
                                                {2017, 4, 2, 22, 10, 0}, "ECG-01");
    unstable.measurementHeader[54] = 1;
    ASSERT_TRUE(records::SaveRecordFile(user, unstable));

    ModalScript script;
    // Registered before FormCreate, because the welcome and login windows appear while FormCreate
    // runs. Clicking the login button is what lets startup go on past the login window.
    script.waitFor<TWelcome>().expect<TfrmLogin>([&](TfrmLogin* login) {
        probe.Sample(login, QStringLiteral("login"));
        login->findChild<QPushButton*>(QStringLiteral("btnLogin"))->click();
    });
    StartupOptions options = testing::FastOptions(docs.path());
    TECGMain main(options, MakeDeviceLink(std::nullopt));
    ASSERT_TRUE(main.FormCreate());
    main.show();
    auto* ecg = main.findChild<QTreeWidget*>(QStringLiteral("DataList"));
    ecg->expandAll();
    // Only the finding pictures are measured here, because the strip's scale labels are blank
    // while no record is selected.
    probe.Sample(&main, QStringLiteral("main, ECG, nothing selected"), kFindingPictures);

    // Each rhythm of the folder lights another finding icon; the last one
    // carries the quality note.
    const struct {
        int month, day, record;
        const char* name;
    } records[] = {{0, 0, 0, "normal"},    {0, 0, 1, "slow"},    {0, 1, 0, "fast"},
                   {1, 0, 0, "irregular"}, {1, 0, 1, "ectopic"}, {1, 0, 2, "unstable signal"}};
    for (const auto& r : records) {
        // The indices follow the expanded tree (data, month, day, record), so every one of them
        // must exist in the folder written above together with the record saved into it.
        ecg->setCurrentItem(ecg->topLevelItem(0)->child(r.month)->child(r.day)->child(r.record));
        probe.Sample(&main, QStringLiteral("main, ECG, %1").arg(QLatin1String(r.name)),
                     kWordPictures);
    }

    // Index 1 shows the blood-pressure list, whose first record fills lblSys and lblDia.
    main.findChild<DataListTabs*>(QStringLiteral("tabDataList"))->setCurrentIndex(1);
    auto* bp = main.findChild<QTreeWidget*>(QStringLiteral("bpDataList"));
    bp->expandAll();
    bp->setCurrentItem(bp->topLevelItem(0)->child(0)->child(0)->child(0));
    // The values in each WHO class's colour.
    for (int whoClass = 1; whoClass <= records::kWhoClassCount; ++whoClass) {
        for (const char* name : {"lblSys", "lblDia"}) {
            auto* label = main.findChild<QLabel*>(QString::fromLatin1(name));
            label->setProperty("whoStyle",
                               QString::fromLatin1(records::WhoClassStyleOf(whoClass)->styleName));
            // A changed dynamic property does not restyle the label by itself. Unpolishing and
            // then polishing it makes the style sheet match the new whoStyle value before the
            // sample is taken.
            label->style()->unpolish(label);
            label->style()->polish(label);
        }
        probe.Sample(&main, QStringLiteral("main, BP, WHO class %1").arg(whoClass));
    }

    // Each expectation is registered before the click that opens its modal window. The callback
    // measures the window and then closes it, so that the click returns.
    script.expect<TAbout>([&](TAbout* about) {
        probe.Sample(about, QStringLiteral("About"));
        about->accept();
    });
    QTest::mouseClick(main.findChild<QWidget*>(QStringLiteral("imgAbout")), Qt::LeftButton);
    script.expect<TfrmUser>([&](TfrmUser* window) {
        probe.Sample(window, QStringLiteral("user"));
        window->reject();
    });
    QTest::mouseClick(main.findChild<QWidget*>(QStringLiteral("imgUser")), Qt::LeftButton);
    script.expect<TfrmMultiLanguage>([&](TfrmMultiLanguage* window) {
        // A row is made current before the sample, so the list is measured with a selected item.
        window->findChild<QListWidget*>(QStringLiteral("lbLang"))->setCurrentRow(3);
        probe.Sample(window, QStringLiteral("language"));
        window->reject();
    });
    QTest::mouseClick(main.findChild<QWidget*>(QStringLiteral("languageBtn")), Qt::LeftButton);
    script.expect<TMessageBoxForm>([&](TMessageBoxForm* box) {
        probe.Sample(box, QStringLiteral("message box"), {QStringLiteral("Msg")});
        box->accept();
    });
    QTest::mouseClick(main.findChild<QWidget*>(QStringLiteral("imgDownload")), Qt::LeftButton);
    // Fails if any expected window never appeared.
    EXPECT_TRUE(script.done());

    // The averages window is not opened modally, so it is sampled straight from the main window's
    // views.
    bpview::TfrmAverage& averages = main.bpViews().averagesWindow();
    probe.Sample(&averages, QStringLiteral("averages"));
    Report();
}

// These windows are built directly on a DeviceLinkState without a main window, so the texts are
// loaded here instead of through the language file.
TEST_P(Contrast, DeviceWindows) {
    LoadLanguageTexts(GetParam());
    device::DeviceLinkState state;
    testing::InfoFields fields;
    fields.area0Count = 6;
    // The byte total is kept consistent with the count: 6 × 17408 = 104448.
    fields.area0Bytes = 6 * 17408;
    testing::SetInformation(state, fields);
    TDownload download(state, device::DownloadTarget{});
    download.show();
    probe.Sample(&download, QStringLiteral("download"));

    // A fixed clock makes the settings windows show the same date whenever the test runs.
    const auto clock = [] { return LocalDateTime{2026, 12, 13, 9, 41, 0}; };
    TSetting ecg(state, clock);
    ecg.show();
    probe.Sample(&ecg, QStringLiteral("ECG settings"));
    // The information is set again with another model before the second settings window is
    // constructed, so only that window sees it.
    fields.model = "BPM-01";
    testing::SetInformation(state, fields);
    TSettingKamo bpSettings(state, clock);
    bpSettings.show();
    probe.Sample(&bpSettings, QStringLiteral("BP settings"));
    Report();
}

// Runs each test once per value, and GetParam returns that value as the language id.
INSTANTIATE_TEST_SUITE_P(EnglishAndGerman, Contrast, ::testing::Values(1033, 1031));

}  // namespace
}  // namespace halvaro::app
