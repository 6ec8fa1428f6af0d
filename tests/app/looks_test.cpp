// What a new user sees: words on every picture control, the empty chart's
// line, the result panel on the BP tab, the demo mode in the status area,
// fixed windows without a maximise button, and the About window.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest/QTest>

#include "app/about.h"
#include "app/data_list_tabs.h"
#include "app/gui_support.h"
#include "app/login_window.h"
#include "app/main_window.h"
#include "app/record_folder_fixture.h"
#include "app/texts.h"
#include "app/welcome.h"
#include "bpview/averages_window.h"
#include "bpview/bp_report.h"
#include "bpview/bp_views.h"
#include "config/app_config.h"
#include "ecgview/strip_panel.h"
#include "support/temp_dir.h"

namespace halvaro::app {
namespace {

using testing::ModalScript;

class Looks : public ::testing::Test {
protected:
    // LoadLanguageTexts takes no window, so texts a test loads outlive its windows; going back to
    // English here keeps the English strings other tests expect.
    void TearDown() override { LoadLanguageTexts(kEnglishLanguageId); }

    // Starts the main window for Ada, with her records when asked.
    std::unique_ptr<TECGMain> Start(bool withRecords, int languageId = kEnglishLanguageId,
                                    std::string emulatedModel = {}) {
        const config::AppPaths paths = config::AppPathsFor(docs.path());
        EXPECT_TRUE(testing::SeedAdaLovelace(paths));
        // Overwrites the language SeedAdaLovelace wrote, so the window opens in languageId; 1031
        // is the one whose texts the German checks below expect.
        testing::WriteText(paths.languageFile(), std::to_string(languageId) + "\n");
        if (withRecords)
            testing::WriteRecordFolder(paths.applicationFolder / "DATA" / "Ada Lovelace");
        // Queued before the window is built because the splash and the login window open during
        // FormCreate; the fixture's script answers them from its timer meanwhile.
        script.waitFor<TWelcome>().expect<TfrmLogin>([](TfrmLogin* login) {
            login->findChild<QPushButton*>(QStringLiteral("btnLogin"))->click();
        });
        // The fake link hands this back from EmulatedModel, which DemoModeIsSaidInTheStatusArea
        // checks in the status area.
        link.emulatedModel = emulatedModel;
        auto main = std::make_unique<TECGMain>(testing::FastOptions(docs.path()),
                                               std::make_unique<testing::FakeDeviceLink>(&link));
        EXPECT_TRUE(main->FormCreate());
        return main;
    }

    static QString EmptyText(TECGMain& main) { return main.stripPanel().emptyText(); }

    testing::TempDir docs;
    // Expected windows a test queued but never saw fail the test in this member's destructor, at
    // the end of the test.
    ModalScript script;
    testing::FakeDeviceLink::State link;
};

TEST_F(Looks, TheEmptyChartSaysWhatToDo) {
    {
        auto main = Start(false);
        EXPECT_EQ(EmptyText(*main),
                  QStringLiteral("No recordings yet: connect your monitor and press Download"));
    }
    auto main = Start(true, 1031);
    EXPECT_EQ(EmptyText(*main), QStringLiteral("Wählen Sie eine Aufnahme in der Liste"));
    auto* tree = main->findChild<QTreeWidget*>(QStringLiteral("DataList"));
    // Level one of the tree is a month; two levels further down is a recording, whose strip clears
    // the empty text, and choosing the month again brings the text back.
    QTreeWidgetItem* month = tree->topLevelItem(0)->child(0);
    tree->setCurrentItem(month->child(0)->child(0));
    EXPECT_EQ(EmptyText(*main), QString()) << "a strip is shown";
    tree->setCurrentItem(month);
    EXPECT_EQ(EmptyText(*main), QStringLiteral("Wählen Sie eine Aufnahme in der Liste"));
}

TEST_F(Looks, EveryPictureControlHasWords) {
    auto main = Start(true, 1031);
    for (const char* name :
         {"imgUser", "imgDownload", "imgSettings", "imgPrint", "imgHelp", "imgAbout", "imgDel",
          "ZoomIn", "ZoomOut", "Recover", "ECGColor", "CtlImg", "languageBtn"})
        EXPECT_FALSE(main->findChild<QWidget*>(QString::fromLatin1(name))->toolTip().isEmpty())
            << name;
    // The tooltip names the key after the words.
    EXPECT_TRUE(main->findChild<QWidget*>(QStringLiteral("imgDownload"))
                    ->toolTip()
                    .startsWith(QStringLiteral("Messungen vom Gerät herunterladen")));

    // The finding icons say in a sentence what was found, and what not.
    const auto tip = [&](const char* name) {
        return main->findChild<QWidget*>(QString::fromLatin1(name))->toolTip();
    };
    // With no recording chosen, the waveform icon carries the chart's prompt rather than a
    // finding.
    EXPECT_EQ(tip("Waveform"), QStringLiteral("Wählen Sie eine Aufnahme in der Liste"));
    LoadLanguageTexts(kEnglishLanguageId);
    // The window is already built, so after the texts are reloaded ApplyLanguage puts them onto
    // its controls.
    main->ApplyLanguage(kEnglishLanguageId);
    auto* tree = main->findChild<QTreeWidget*>(QStringLiteral("DataList"));
    tree->setCurrentItem(tree->topLevelItem(0)->child(1)->child(0)->child(1));  // ectopic beats
    EXPECT_EQ(tip("Waveform"), QStringLiteral("Extra beats of a different shape were found."));
    EXPECT_EQ(tip("Pause"), QStringLiteral("No pause was found."));
    EXPECT_EQ(tip("OK"), QStringLiteral("The recording was not rated normal."));
    tree->setCurrentItem(tree->topLevelItem(0)->child(0)->child(0)->child(0));  // normal
    EXPECT_EQ(tip("OK"), QStringLiteral("The heart rate and rhythm are within the limits."));
}

TEST_F(Looks, TheBpTabShowsNoEcgFindings) {
    auto main = Start(true);
    auto* tabs = main->findChild<DataListTabs*>(QStringLiteral("tabDataList"));
    // isVisibleTo the main window judges visibility relative to it, so the check does not depend
    // on whether the main window itself is on screen.
    const auto anyIconShown = [&] {
        for (const char* name : {"OK", "Slow", "Fast", "Pause", "Rhythm", "Waveform"})
            if (main->findChild<QWidget*>(QString::fromLatin1(name))->isVisibleTo(main.get()))
                return true;
        return false;
    };
    EXPECT_TRUE(anyIconShown());
    // Index 1 is the BP tab; going back to 0 shows that the icons return, not just that they hide.
    tabs->setCurrentIndex(1);
    EXPECT_FALSE(anyIconShown());
    tabs->setCurrentIndex(0);
    EXPECT_TRUE(anyIconShown());
}

TEST_F(Looks, HeartRateCaptionFigureAndUnitShareABaseline) {
    auto main = Start(true);
    auto* tree = main->findChild<QTreeWidget*>(QStringLiteral("DataList"));
    tree->setCurrentItem(tree->topLevelItem(0)->child(0)->child(0)->child(0));
    // A label's baseline is its top plus its font's ascent: a caption at y 10 with ascent 20 and a
    // figure at y 18 with ascent 12 both reach 30, so labels in different fonts line up.
    const auto baseline = [&](const char* name) {
        auto* label = main->findChild<QLabel*>(QString::fromLatin1(name));
        return label->y() + label->fontMetrics().ascent();
    };
    EXPECT_FALSE(main->findChild<QLabel*>(QStringLiteral("HeartRate"))->text().isEmpty());
    EXPECT_EQ(baseline("HRLabel"), baseline("HeartRate"));
    EXPECT_EQ(baseline("Label4"), baseline("HeartRate"));
}

TEST_F(Looks, DemoModeIsSaidInTheStatusArea) {
    // The model string passes through the fake link's EmulatedModel into the notice text.
    auto main = Start(false, kEnglishLanguageId, "ECG-02");
    auto* notice = main->findChild<QLabel*>(QStringLiteral("lblDemoNotice"));
    EXPECT_TRUE(notice->isVisibleTo(main.get()));
    EXPECT_EQ(notice->text(), QStringLiteral("Demo mode: emulated ECG-02"));
    EXPECT_TRUE(main->windowTitle().startsWith(QStringLiteral("Halvaro")));
}

TEST_F(Looks, FixedWindowsCannotBeMaximised) {
    auto main = Start(false);
    // The main window follows its size, so it alone may be maximised.
    EXPECT_TRUE(main->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(main->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(main->bpViews().averagesWindow().windowFlags() & Qt::WindowMaximizeButtonHint);
    TAbout about;
    EXPECT_FALSE(about.windowFlags() & Qt::WindowMaximizeButtonHint);
    // The casts give the list one element type; each window must also set CustomizeWindowHint,
    // which Qt needs before it drops the title-bar buttons the flags leave out.
    for (QWidget* w :
         {static_cast<QWidget*>(&main->bpViews().averagesWindow()), static_cast<QWidget*>(&about)})
        EXPECT_TRUE(w->windowFlags() & Qt::CustomizeWindowHint) << w->objectName().toStdString();
}

// A plain test: TAbout is built on its own, with no main window or login.
TEST(About, ShowsVersionCopyrightLicenceAndSource) {
    TAbout about;
    QStringList shown;
    // All label texts are joined so that each check may match any label.
    for (QLabel* label : about.findChildren<QLabel*>()) shown << label->text();
    const QString all = shown.join(QLatin1Char('\n'));
    EXPECT_TRUE(all.contains(QStringLiteral("2.20.35")));
    EXPECT_TRUE(all.contains(QStringLiteral("Halvaro developers")));
    EXPECT_TRUE(all.contains(QStringLiteral("Licence: GPL-3.0-or-later")));
    // The project has no public address yet, so About names none.
    EXPECT_FALSE(all.contains(QStringLiteral("example.")));
}

}  // namespace
}  // namespace halvaro::app
