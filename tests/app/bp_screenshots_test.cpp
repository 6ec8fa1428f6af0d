// Pictures of the BP panels over a year of a realistic home log: each
// panel for a week, a month and a year, the trend's tooltip, and the
// averages window (`ctest -L screenshots`, saved in the build folder).
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest/QTest>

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
#include "bpview/trend_panel.h"
#include "config/app_config.h"
#include "records/notes.h"
#include "support/bp_fixtures.h"
#include "support/record_fixtures.h"
#include "support/temp_dir.h"

namespace halvaro::app {
namespace {

using testing::ModalScript;

// Seeds a user, fills 2016 with a generated log plus two hand-made readings on March 10, and logs
// in through scripted modal windows. It then grabs each panel in each range, the trend tooltip,
// two averages windows, the date calendar and the two empty panels. The final `done()` check fails
// if any expected window never appeared.
TEST(BpScreenshots, PanelsForAWeekAMonthAndAYear) {
    testing::TempDir docs;
    const config::AppPaths paths = config::AppPathsFor(docs.path());
    ASSERT_TRUE(testing::SeedForScreenshots(paths));
    // The imports and the note below write into this user folder.
    const std::filesystem::path user = paths.applicationFolder / "DATA" / "Ada Lovelace";
    using namespace std::chrono;
    // Six readings a day through 2016, a day missed now and then.
    testing::ImportRealisticBpLog(user, 2016y / January / 1d, 366, 6, 9);
    // The result of this import is kept because the note file's path is derived from it.
    const auto noted = testing::ImportBp(user, {.year = 2016,
                                                .month = 3,
                                                .day = 10,
                                                .hour = 7,
                                                .minute = 45,
                                                .sys = 152,
                                                .dia = 96,
                                                .pulse = 81});
    // A two-line note attached to the 7:45 reading of March 10.
    ASSERT_TRUE(records::WriteNote(records::NotePathOf(noted), "After the stairs\nleft arm"));
    // A failed reading on the same morning, so the March 10 morning slot holds both a noted
    // reading and a failed one.
    testing::ImportBp(user, {.year = 2016,
                             .month = 3,
                             .day = 10,
                             .hour = 8,
                             .sys = 70,
                             .dia = 40,
                             .pulse = 150,
                             .error = true});

    // Armed before `FormCreate`, so the welcome window and then the login window are answered as
    // they come up. The login is accepted by clicking `btnLogin`.
    ModalScript script;
    script.waitFor<TWelcome>().expect<TfrmLogin>([](TfrmLogin* login) {
        login->findChild<QPushButton*>(QStringLiteral("btnLogin"))->click();
    });
    // Declared before `main`, so it is destroyed after the window whose fake device link points at
    // it.
    testing::FakeDeviceLink::State link;
    TECGMain main(testing::FastOptions(docs.path()),
                  std::make_unique<testing::FakeDeviceLink>(&link));
    ASSERT_TRUE(main.FormCreate());
    // A reference into `main`, valid for the whole test.
    bpview::BpViews& views = main.bpViews();
    views.SetStartDate(QDate(2016, 3, 7));
    // Index 1 is the BP tab; the shared-controls test switches between 0 and 1 to leave and return
    // to it.
    main.findChild<DataListTabs*>(QStringLiteral("tabDataList"))->setCurrentIndex(1);

    std::vector<QString> saved;
    // `processEvents` lets pending repaints land before the grab. The folder is created on every
    // call, so the first save needs no separate setup.
    const auto save = [&](QWidget* w, const QString& name) {
        QCoreApplication::processEvents();
        const QString path = QDir(testing::ScreenshotFolder()).filePath(name + ".png");
        QDir().mkpath(testing::ScreenshotFolder());
        EXPECT_TRUE(w->grab().save(path)) << path.toStdString();
        saved.push_back(path);
    };
    // Widgets are found by object name anywhere below the main window.
    const auto click = [&](const char* name) {
        QTest::mouseClick(main.findChild<QWidget*>(QString::fromLatin1(name)), Qt::LeftButton);
    };

    struct Range {
        const char* button;
        const char* name;
        QDate date;
    };
    // Each range gets its own start date, which is set again before every click so that one
    // range's date does not carry into the next.
    const Range ranges[] = {{"WeekBtn", "week", QDate(2016, 3, 7)},
                            {"MonthBtn", "month", QDate(2016, 2, 20)},
                            {"YearBtn", "year", QDate(2016, 3, 1)}};
    // Each panel is reached through the switch of the panel shown before.
    const struct {
        // Letter inside the button names, e.g. "T" + "MonthBtn" gives "imgTMonthBtn".
        const char* prefix;
        const char* name;
        // Button on the previously shown panel that leads here; null for the trend, which is
        // already showing.
        const char* switchThere;
    } panels[] = {
        {"T", "trend", nullptr}, {"S", "statistics", "imgTStatistic"}, {"W", "who", "imgSWho"}};
    // The order matters: statistics is reached from the trend, and WHO from statistics.
    for (const auto& panel : panels) {
        if (panel.switchThere) click(panel.switchThere);
        for (const Range& r : ranges) {
            views.SetStartDate(r.date);
            // For example, the statistics panel with the week range clicks "imgSWeekBtn".
            click(("img" + std::string(panel.prefix) + r.button).c_str());
            // Gives names such as "30_bp_statistics_month.png".
            save(&main, QStringLiteral("30_bp_%1_%2")
                            .arg(QLatin1String(panel.name), QLatin1String(r.name)));
        }
    }

    // Trend of a week with the tooltip of the first evening dot.
    click("imgWTrend");
    views.SetStartDate(QDate(2016, 3, 7));
    click("imgTWeekBtn");
    auto& chart = views.trendPanel().chart();
    // Slots are indexed column * 4 + period. With a week starting March 7, column 3 is March 10
    // and period 2 is the evening, so the index is 14.
    const bp::TrendHitSlot& evening = chart.layout().hits[3 * 4 + 2];
    // The slot must hold readings, or hovering would show no tooltip.
    ASSERT_TRUE(evening.used);
    // Hovering at the slot's top-left corner is enough to raise the tooltip.
    chart.imgBPTrendMouseMove(evening.left, evening.top);
    save(&main, QStringLiteral("31_bp_trend_tooltip"));

    // The expectation must be registered before the click, because the click opens the modal
    // window. The handler grabs the window and closes it so the test can go on.
    script.expect<bpview::TfrmAverage>([&](bpview::TfrmAverage* w) {
        save(w, QStringLiteral("32_bp_averages_day"));
        w->accept();
    });
    // Index 12 is the March 10 morning, which holds the noted 7:45 reading and the failed 8:00
    // one.
    const bp::TrendHitSlot& morning = chart.layout().hits[3 * 4 + 0];
    chart.imgBPTrendMouseDown(morning.left, morning.top);

    // The year range snaps the start to the first of the month, as in the shared-controls test
    // where the 9th became the 1st. Column 0 is therefore March 2016.
    click("imgTYearBtn");
    script.expect<bpview::TfrmAverage>([&](bpview::TfrmAverage* w) {
        save(w, QStringLiteral("33_bp_averages_month"));
        w->accept();
    });
    const bp::TrendHitSlot& march = chart.layout().hits[0 * 4 + 0];
    // A click on the slot's bottom edge also opens the averages, here those of a whole month.
    chart.imgBPTrendMouseDown(march.left, march.bottom);

    // The date box's drop-down calendar over the chart.
    click("calTrendStBox");
    save(&main, QStringLiteral("36_bp_trend_calendar"));
    // The second click closes the drop-down again before the following steps.
    click("calTrendStBox");

    // No readings at all: the calm text instead of empty axes.
    views.SetStartDate(QDate(2019, 5, 1));
    click("imgTMonthBtn");
    save(&main, QStringLiteral("34_bp_trend_empty"));
    click("imgTStatistic");
    save(&main, QStringLiteral("35_bp_statistics_empty"));

    // Fails if either averages window, or the login, was never handled.
    EXPECT_TRUE(script.done());
}

// The report dialog over the BP tab, and the printed page of a week, a
// month (only mornings and evenings ticked) and a year, as PDF at 600 dpi
// and as a picture at 300 dpi.
TEST(BpScreenshots, ReportDialogAndPages) {
    testing::TempDir docs;
    const config::AppPaths paths = config::AppPathsFor(docs.path());
    // No login takes place here; the report dialog and the report loader are used directly on the
    // seeded user.
    ASSERT_TRUE(testing::SeedAdaLovelace(paths));
    const std::filesystem::path user = paths.applicationFolder / "DATA" / "Ada Lovelace";
    using namespace std::chrono;
    testing::ImportRealisticBpLog(user, 2016y / January / 1d, 366, 6, 9);

    const QDir dir(QStringLiteral(HALVARO_SCREENSHOT_DIR));
    // Makes sure the output folder exists before the first save.
    QDir().mkpath(dir.path());
    bpview::TBPReport dialog;
    dialog.FormCreate(QDate(2016, 3, 7));
    // The four flags are one per period. Morning (0) and evening (2) are ticked, which matches the
    // month page below.
    dialog.PresetBpReport(QDate(2016, 3, 7), 1, {true, false, true, false});
    dialog.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog.grab().save(dir.filePath(QStringLiteral("37_bp_report_dialog.png"))));
    // Opens the date calendar so the second grab shows it over the dialog.
    dialog.calTrendStBoxClick();
    QCoreApplication::processEvents();
    EXPECT_TRUE(
        dialog.grab().save(dir.filePath(QStringLiteral("38_bp_report_dialog_calendar.png"))));

    // Reads the user's readings straight from the BPM folder, without any window.
    bp::BpDayCache cache(user / "BPM");
    users::UserRecord ada;
    ada.setFirstName("Ada");
    ada.setLastName("Lovelace");
    ada.setHeightIndex(130);
    // The index values are passed through as they stand; they only feed the printed header.
    ada.setWeightIndex(60);
    const struct {
        const char* name;
        QDate date;
        bp::RangeMode mode;
        bp::PeriodFilter periods;
    } pages[] = {
        {"week", QDate(2016, 3, 7), bp::RangeMode::Week, bp::kAllPeriods},
        {"month", QDate(2016, 2, 20), bp::RangeMode::Month, {true, false, true, false}},
        {"year", QDate(2016, 3, 1), bp::RangeMode::Year, bp::kAllPeriods},
    };
    const bpview::BpReportTexts texts;
    for (const auto& page : pages) {
        // Each page loads its own range and period filter from the same cache.
        const bpview::BpReportData data = bpview::LoadBpReport(
            cache, ecgview::EcgPrintUser::Of(ada), page.date, page.mode, page.periods);
        const QString base = QStringLiteral("39_bp_report_%1").arg(QLatin1String(page.name));
        QPdfWriter pdf(dir.filePath(base + QStringLiteral(".pdf")));
        pdf.setResolution(600);
        // A4 portrait with zero margins at 600 dpi, so the report painter lays out the whole sheet
        // itself.
        pdf.setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        EXPECT_TRUE(bpview::PrintBpReportPage(pdf, data, texts));
        // 11811 dots per metre is 300 dpi (300 / 0.0254). At that density 2490 × 3510 pixels is
        // 8.3 × 11.7 inches, about A4.
        QImage image(2490, 3510, QImage::Format_RGB32);
        image.setDotsPerMeterX(11811);
        image.setDotsPerMeterY(11811);
        // A freshly constructed `QImage` holds undefined pixels, so it is filled white first.
        image.fill(Qt::white);
        {
            // The painter is scoped so that it ends before the image is saved.
            QPainter p(&image);
            bpview::BpReportPainter(texts).Paint(p, data);
        }
        EXPECT_TRUE(image.save(dir.filePath(base + QStringLiteral(".png"))));
    }
}

}  // namespace
}  // namespace halvaro::app

namespace halvaro::app {
namespace {

// The BP tab (a week, a month and a year of the trend as first shown, the
// statistics and the WHO panel, the tooltip and a month's averages) and the
// ECG tab in English, German, Arabic and Simplified Chinese: dates, month
// names and numbers of each language.
TEST(BpScreenshots, DatesAndMonthNamesInFourLanguages) {
    // Each language number is paired with the tag used in the file names. Every pass builds its
    // own folder, log and main window, so the languages do not share any state.
    for (const auto& [id, tag] : {std::pair{1033, "en"}, std::pair{1031, "de"},
                                  std::pair{1025, "ar"}, std::pair{2052, "zh_CN"}}) {
        testing::TempDir docs;
        const config::AppPaths paths = config::AppPathsFor(docs.path());
        ASSERT_TRUE(testing::SeedForScreenshots(paths));
        // The language file is written before start-up, so the window comes up in that language.
        testing::WriteText(paths.languageFile(), std::to_string(id) + "\n");
        const std::filesystem::path user = paths.applicationFolder / "DATA" / "Ada Lovelace";
        using namespace std::chrono;
        // 300 days from June 1, 2016 run to March 27, 2017, so the views span two calendar years.
        testing::ImportRealisticBpLog(user, 2016y / June / 1d, 300, 6, 9);
        // Adds ECG records so the ECG tab has something to show.
        testing::WriteRecordFolder(user);

        ModalScript script;
        script.waitFor<TWelcome>().expect<TfrmLogin>([](TfrmLogin* login) {
            login->findChild<QPushButton*>(QStringLiteral("btnLogin"))->click();
        });
        testing::FakeDeviceLink::State link;
        TECGMain main(testing::FastOptions(docs.path()),
                      std::make_unique<testing::FakeDeviceLink>(&link));
        ASSERT_TRUE(main.FormCreate());
        // For example, "50_lang_de_bp_who.png".
        const QString prefix = QStringLiteral("50_lang_%1_").arg(QLatin1String(tag));
        const auto save = [&](QWidget* w, const QString& name) {
            QCoreApplication::processEvents();
            QDir().mkpath(testing::ScreenshotFolder());
            const QString path = QDir(testing::ScreenshotFolder()).filePath(prefix + name + ".png");
            EXPECT_TRUE(w->grab().save(path)) << path.toStdString();
        };
        const auto click = [&](const char* name) {
            QTest::mouseClick(main.findChild<QWidget*>(QString::fromLatin1(name)), Qt::LeftButton);
        };
        auto* ecg = main.findChild<QTreeWidget*>(QStringLiteral("DataList"));
        ecg->expandAll();
        // Selects a leaf deep in the first branch of the ECG list before the first grab.
        ecg->setCurrentItem(ecg->topLevelItem(0)->child(0)->child(1)->child(0));
        save(&main, QStringLiteral("ecg"));

        main.findChild<DataListTabs*>(QStringLiteral("tabDataList"))->setCurrentIndex(1);
        auto* bp = main.findChild<QTreeWidget*>(QStringLiteral("bpDataList"));
        bp->expandAll();
        // Selects a leaf in the BP list before the trend grabs.
        bp->setCurrentItem(bp->topLevelItem(0)->child(0)->child(0)->child(0));
        // No start date is set in this test, so each range ends on the log's newest reading.
        for (const char* range : {"Week", "Month", "Year"}) {
            click(("imgT" + std::string(range) + "Btn").c_str());
            save(&main, QStringLiteral("bp_trend_") + QLatin1String(range).toString().toLower());
        }
        auto& chart = main.bpViews().trendPanel().chart();
        click("imgTMonthBtn");
        // Read after the month click, so it describes the month layout.
        const bp::TrendLayout& layout = chart.layout();
        ASSERT_FALSE(layout.dots.empty());
        // A dot from the middle of the month, which is certain to be inside the chart.
        const bp::TrendDot& dot = layout.dots[layout.dots.size() / 2];
        const bp::TrendHitSlot& hit =
            layout.hits[static_cast<std::size_t>(dot.column * 4 + dot.period)];
        // One pixel inside the pulse area, so the tooltip comes from the pulse dot of that slot.
        chart.imgBPTrendMouseMove(hit.pulseLeft + 1, hit.pulseTop + 1);
        save(&main, QStringLiteral("bp_trend_tooltip"));
        click("imgTStatistic");
        save(&main, QStringLiteral("bp_statistics"));
        click("imgSWho");
        save(&main, QStringLiteral("bp_who"));
        click("imgWTrend");
        // The year range makes the click below open the averages of a month.
        click("imgTYearBtn");
        script.expect<bpview::TfrmAverage>([&](bpview::TfrmAverage* w) {
            save(w, QStringLiteral("bp_averages_month"));
            w->accept();
        });
        const bp::TrendDot& first = chart.layout().dots.front();
        const bp::TrendHitSlot& hitFirst =
            chart.layout().hits[static_cast<std::size_t>(first.column * 4 + first.period)];
        chart.imgBPTrendMouseDown(hitFirst.left + 1, hitFirst.top + 1);
        EXPECT_TRUE(script.done());
    }
    // The last pass leaves Simplified Chinese loaded, so English is restored for the tests that
    // run after this one.
    LoadLanguageTexts(kEnglishLanguageId);
}

}  // namespace
}  // namespace halvaro::app
