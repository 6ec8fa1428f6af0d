// The BP panels in the logged-in main window: tooltip and click of the
// trend, the shared controls, the period boxes, the averages window and the
// CSV export, over a store written by the import code.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest/QTest>

#include "app/data_list_tabs.h"
#include "app/gui_support.h"
#include "app/login_window.h"
#include "app/main_window.h"
#include "app/welcome.h"
#include "bpview/averages_window.h"
#include "bpview/bp_views.h"
#include "bpview/statistics_panel.h"
#include "bpview/trend_panel.h"
#include "config/app_config.h"
#include "support/bp_fixtures.h"
#include "support/temp_dir.h"

namespace halvaro::app {
namespace {

using testing::BpImport;
using testing::FakeDeviceLink;
using testing::ModalScript;

// Each test imports its readings first and then calls `Start`, which builds the logged-in window
// over the store. `link` is declared before `main`, so the window is destroyed before the device
// state its link points at.
class BpViewsTest : public ::testing::Test {
protected:
    // `docs` is declared before `paths`, so the temporary folder exists when the paths are derived
    // from it.
    BpViewsTest() : paths(config::AppPathsFor(docs.path())) {
        EXPECT_TRUE(testing::SeedAdaLovelace(paths));
        user = paths.applicationFolder / "DATA" / "Ada Lovelace";
    }
    void Start() {
        ModalScript script;
        script.waitFor<TWelcome>().expect<TfrmLogin>([](TfrmLogin* login) {
            login->findChild<QPushButton*>(QStringLiteral("btnLogin"))->click();
        });
        main = std::make_unique<TECGMain>(testing::FastOptions(docs.path()),
                                          std::make_unique<FakeDeviceLink>(&link));
        ASSERT_TRUE(main->FormCreate());
        // Readings given only a day fall in March 2017, as the expected "3/11/2017" shows. This
        // date places them in the shown week.
        views().SetStartDate(QDate(2017, 3, 9));
        main->findChild<DataListTabs*>(QStringLiteral("tabDataList"))->setCurrentIndex(1);
    }
    bpview::BpViews& views() { return main->bpViews(); }
    template <class T>
    T* Child(const char* name) {
        // A missing name is reported, but null is still returned to the caller.
        T* child = main->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    void Click(const char* name) { QTest::mouseClick(Child<QWidget>(name), Qt::LeftButton); }

    testing::TempDir docs;
    config::AppPaths paths;
    std::filesystem::path user;
    FakeDeviceLink::State link;
    std::unique_ptr<TECGMain> main;
};

TEST_F(BpViewsTest, TrendDotShowsItsValuesAndOpensTheAveragesOfItsDay) {
    testing::ImportBp(user, {.day = 11, .hour = 22, .sys = 142, .dia = 91, .pulse = 70});
    testing::ImportBp(user, {.day = 11, .hour = 23, .sys = 150, .dia = 95, .pulse = 74});
    Start();
    Click("imgTWeekBtn");
    auto& chart = views().trendPanel().chart();
    // Both readings fall in the same column and period, so they merge into one dot.
    ASSERT_EQ(chart.layout().dots.size(), 1u);
    // From March 9, column 2 is March 11; period 3 is the night. That gives index 11.
    const bp::TrendHitSlot& night = chart.layout().hits[2 * 4 + 3];
    ASSERT_TRUE(night.used);

    // The date, the period, SYS/DIA and the pulse, over each of the three
    // dots of the column-period and the bar between its pressure dots.
    auto* value = Child<QLabel>("lblBarVal");
    // Horizontal centre of the pressure bar; `pulseX` and `pulseY` give the centre of the pulse
    // dot.
    const int x = night.left + (night.right - night.left) / 2;
    const int pulseX = night.pulseLeft + (night.pulseRight - night.pulseLeft) / 2;
    const int pulseY = night.pulseTop + (night.pulseBottom - night.pulseTop) / 2;
    // Top of the bar (SYS), bottom (DIA), the bar between them, and the pulse dot.
    for (const QPoint at : {QPoint(x, night.top + 1), QPoint(x, night.bottom - 1),
                            QPoint(x, (night.top + night.bottom) / 2), QPoint(pulseX, pulseY)}) {
        // Moving to a point outside every slot hides the label, so each pass starts from hidden.
        chart.imgBPTrendMouseMove(2, 2);
        EXPECT_FALSE(value->isVisible());
        chart.imgBPTrendMouseMove(at.x(), at.y());
        EXPECT_TRUE(value->isVisible()) << at.x() << "," << at.y();
        // The values are averages: SYS (142 + 150) / 2 = 146, DIA (91 + 95) / 2 = 93, pulse (70 +
        // 74) / 2 = 72.
        EXPECT_EQ(value->text(),
                  QStringLiteral("3/11/2017 Night\nSYS/DIA 146 / 93 mmHg\nPULSE 72 bpm"));
        EXPECT_EQ(chart.shownSlot(), 2 * 4 + 3);
    }
    chart.imgBPTrendMouseMove(x, night.top + 1);
    // The label is placed above the slot, not over it.
    EXPECT_LT(value->geometry().bottom(), night.top);
    // A move within the same slot keeps the same slot shown.
    chart.imgBPTrendMouseMove(x + 1, night.top + 2);  // same dot: stays
    EXPECT_EQ(chart.shownSlot(), 2 * 4 + 3);
    // One pixel left of the slot is outside it.
    chart.imgBPTrendMouseMove(night.left - 1, night.top);
    EXPECT_FALSE(value->isVisible());

    ModalScript script;
    script.expect<bpview::TfrmAverage>([](bpview::TfrmAverage* w) {
        EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("lblDatetime"))->text(),
                  QStringLiteral("3/11/2017 Night"));
        // A row of the grid shows a single reading's 150, while `lblSys` below shows the average.
        EXPECT_EQ(w->grid()->item(1, 2)->text(), QStringLiteral("150"));
        EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("lblSys"))->text(), QStringLiteral("146"));
        w->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    });
    // A click on the slot's bottom-left corner counts as inside it.
    chart.imgBPTrendMouseDown(night.left, night.bottom);
    EXPECT_TRUE(script.done());
}

TEST_F(BpViewsTest, SharedControlsAndPeriodBoxesFollowEachOther) {
    testing::ImportBp(user, {.day = 9, .hour = 7, .sys = 120, .dia = 80});
    testing::ImportBp(user, {.day = 9, .hour = 22, .sys = 170, .dia = 105});
    Start();
    // The year range snaps the start from March 9 to March 1.
    Click("imgTYearBtn");
    EXPECT_EQ(views().state().mode, bp::RangeMode::Year);
    EXPECT_EQ(views().state().date, QDate(2017, 3, 1));
    // All three panels' date boxes show the shared date.
    for (const char* box : {"calTrendStBox", "calStatStBox", "calWDateStBox"})
        EXPECT_EQ(Child<QComboBox>(box)->currentText(), QStringLiteral("3/1/2017")) << box;
    // The other panels' range buttons follow the change too: Year shows `icon_a1` and Month
    // `icon_a2`.
    EXPECT_EQ(Child<widgets::PictureButton>("imgSYearBtn")->picture(), widgets::Picture::icon_a1);
    EXPECT_EQ(Child<widgets::PictureButton>("imgWMonthBtn")->picture(), widgets::Picture::icon_a2);

    Click("imgTWho");
    EXPECT_TRUE(Child<QWidget>("pnlBPWho")->isVisible());
    EXPECT_FALSE(Child<QWidget>("pnlBPTrend")->isVisible());
    // Both readings of March 9 fall in the year.
    EXPECT_EQ(Child<QLabel>("lblWCountLabel")->text(), QStringLiteral("Total:2"));
    // Night is shared between panels: unticking it on the WHO panel unticks the trend's box as
    // well, and drops the 22:00 reading.
    Child<QCheckBox>("chkWNight")->setChecked(false);
    EXPECT_FALSE(Child<QCheckBox>("chkTNight")->isChecked());
    EXPECT_EQ(Child<QLabel>("lblWCountLabel")->text(), QStringLiteral("Total:1"));
    EXPECT_EQ(Child<QLabel>("lblWPerLabel")->text(), QStringLiteral("Total:100% of 1"));
    // Only 120/80 remains, and it counts as normal.
    EXPECT_EQ(Child<QLabel>("lblNormalPer")->text(), QStringLiteral("100%"));  // 120/80

    // The tab remembers the panel.
    main->findChild<DataListTabs*>(QStringLiteral("tabDataList"))->setCurrentIndex(0);
    EXPECT_FALSE(Child<QWidget>("pnlBPWho")->isVisible());
    main->findChild<DataListTabs*>(QStringLiteral("tabDataList"))->setCurrentIndex(1);
    EXPECT_TRUE(Child<QWidget>("pnlBPWho")->isVisible());
}

// Until a date is picked, each range ends on the newest reading that
// counts: a week and a month the days up to it, a year the twelve months
// ending with its month. A picked date stays.
TEST_F(BpViewsTest, RangesEndOnTheNewestReadingUntilADateIsPicked) {
    testing::ImportBp(user, {.year = 2016, .month = 11, .day = 20, .hour = 7});
    testing::ImportBp(user, {.year = 2017, .month = 3, .day = 11, .hour = 22});
    // A failed reading is not counted, so the newest reading that counts is March 11.
    testing::ImportBp(user, {.year = 2017, .month = 3, .day = 14, .hour = 7, .error = true});
    // The window is built by hand instead of through `Start`, because `Start` would pick a date.
    ModalScript script;
    script.waitFor<TWelcome>().expect<TfrmLogin>([](TfrmLogin* login) {
        login->findChild<QPushButton*>(QStringLiteral("btnLogin"))->click();
    });
    main = std::make_unique<TECGMain>(testing::FastOptions(docs.path()),
                                      std::make_unique<FakeDeviceLink>(&link));
    ASSERT_TRUE(main->FormCreate());
    main->findChild<DataListTabs*>(QStringLiteral("tabDataList"))->setCurrentIndex(1);
    const struct {
        const char* button;
        QDate start;
    } cases[] = {
        {"imgTWeekBtn", QDate(2017, 3, 5)},
        {"imgTMonthBtn", QDate(2017, 2, 10)},
        {"imgTYearBtn", QDate(2016, 4, 1)},
    };
    // March 5 to 11 is the week, February 10 to March 11 the month, and April 2016 to March 2017
    // the year.
    for (const auto& c : cases) {
        Click(c.button);
        EXPECT_EQ(views().state().date, c.start) << c.button;
        // The newest reading stands in the last column.
        const auto& layout = views().trendPanel().chart().layout();
        const int columns = bp::GeometryOf(views().state().mode).columns;
        ASSERT_FALSE(layout.dots.empty()) << c.button;
        EXPECT_EQ(layout.dots.back().column, columns - 1) << c.button;
    }
    // Once a date is picked, the week starts on it even though it is far from the newest reading.
    views().SetStartDate(QDate(2016, 11, 1));
    Click("imgTWeekBtn");
    EXPECT_EQ(views().state().date, QDate(2016, 11, 1));
}

// Before any range is shown (and when the language changes then) there are
// no days to name: the guideline line stays empty rather than showing dates
// that were never set.
TEST(BpStatisticPanel, NoGuidelineLineBeforeARangeIsShown) {
    // The panel has a parent but no range has been shown yet.
    QWidget parent;
    bpview::BpStatisticPanel panel(&parent);
    panel.ApplyTexts();
    EXPECT_TRUE(panel.findChild<QLabel*>(QStringLiteral("lblGuideline"))->text().isEmpty());
}

TEST_F(BpViewsTest, StatisticsShowTheTableTheComparisonAndExportTheRange) {
    testing::ImportBp(user, {.day = 9, .hour = 7, .sys = 121, .dia = 80, .pulse = 60});
    testing::ImportBp(user, {.day = 9, .hour = 19, .sys = 134, .dia = 86, .pulse = 66});
    // A failed reading the next morning, left out of the figures but exported.
    testing::ImportBp(user,
                      {.day = 10, .hour = 7, .sys = 90, .dia = 50, .pulse = 150, .error = true});
    Start();
    Click("imgTStatistic");
    // The morning holds only 121/80/60, so its maximum SYS and minimum pulse come from that one
    // reading.
    EXPECT_EQ(Child<QLabel>("lblMSMax")->text(), QStringLiteral("121"));
    EXPECT_EQ(Child<QLabel>("lblMPMin")->text(), QStringLiteral("60"));
    EXPECT_EQ(Child<QLabel>("lblDSAvg")->text(), QStringLiteral("0"));
    // Morning SYS minus evening SYS: 121 − 134 = −13.
    EXPECT_EQ(Child<QLabel>("lblCompVal")->text(), QStringLiteral("-13"));
    // (121 + 134) / 2 = 127.5, which is shown as 127.
    EXPECT_EQ(Child<QLabel>("lblAvgVal")->text(), QStringLiteral("127"));
    // Two valid readings are below the twelve the guideline text asks for.
    EXPECT_TRUE(Child<QLabel>("lblGuideline")
                    ->text()
                    .contains(QStringLiteral("at least 12 readings needed")));

    const std::filesystem::path csv = docs.path() / "export.csv";
    // The chooser is replaced so that no file dialog opens.
    views().SetCsvPathChooser([&] { return QString::fromStdString(csv.string()); });
    Click("btnExportCsv");
    const std::string text = testing::FileText(csv);
    // Four line ends, and the failed reading's 90/50/150 is among them.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4);
    EXPECT_NE(text.find(",90,50,150,"), std::string::npos);

    QString reported;
    views().SetErrorReporter([&](const QString& t) { reported = t; });
    // `export.csv` is now a file, so no folder can be created below it and the write fails.
    views().SetCsvPathChooser(
        [&] { return QString::fromStdString((csv / "no" / "x.csv").string()); });
    Click("btnExportCsv");
    EXPECT_TRUE(reported.startsWith(QStringLiteral("The CSV file could not be written:")));
}

TEST_F(BpViewsTest, AveragesWindowGrowsPastSixtyRowsAndLeavesFailedReadingsOut) {
    // `i / 60` moves readings 60 to 63 into hour 11, giving 10:00 to 11:03. Only the first reading
    // is a failed one.
    for (int i = 0; i < 64; ++i)
        testing::ImportBp(user, {.day = 9,
                                 .hour = 10 + i / 60,
                                 .minute = i % 60,
                                 .sys = 130,
                                 .dia = 85,
                                 .pulse = 70,
                                 .error = i == 0});
    Start();
    bpview::TfrmAverage& window = views().averagesWindow();
    window.ShowAverages(
        *views().cache(), bp::RangeMode::Week,
        bp::Date{std::chrono::year(2017), std::chrono::month(3), std::chrono::day(9)}, 1);
    // All 64 readings, the failed one included, get a row, so the grid grows past 60.
    EXPECT_EQ(window.grid()->rowCount(), 64);
    // The failed reading's row shows "EE" rather than values.
    EXPECT_EQ(window.grid()->item(0, 1)->text(), QStringLiteral("EE"));
    // The pulse average is 70 with or without the failed reading, since every reading has 70.
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("lblPulse"))->text(), QStringLiteral("70"));
    window.ShowAverages(
        *views().cache(), bp::RangeMode::Week,
        bp::Date{std::chrono::year(2017), std::chrono::month(3), std::chrono::day(10)}, 1);
    // March 10 has no readings, yet the grid keeps 60 rows and the averages stay empty.
    EXPECT_EQ(window.grid()->rowCount(), 60);
    EXPECT_TRUE(window.findChild<QLabel*>(QStringLiteral("lblSys"))->text().isEmpty());
}

}  // namespace
}  // namespace halvaro::app
