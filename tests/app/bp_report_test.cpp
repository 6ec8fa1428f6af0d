// The BP report: its figures and its page (only "Morning" ticked keeps the
// other periods out of the trend and WHO sections but not out of the
// statistics), the dialog's date and range handling, and the print button
// on the BP tab. The print dialog is a double that sends the printer's
// output to a PDF file, which poppler's tools read back.
#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QComboBox>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <cstdio>

#include "app/data_list_tabs.h"
#include "app/texts.h"
#include "widgets/date_text.h"
#include "app/gui_support.h"
#include "app/login_window.h"
#include "app/main_window.h"
#include "app/welcome.h"
#include "bpview/bp_colours.h"
#include "bpview/bp_report.h"
#include "bpview/bp_views.h"
#include "config/app_config.h"
#include "support/bp_fixtures.h"
#include "support/temp_dir.h"

namespace halvaro::bpview {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using testing::ModalScript;

// Runs a shell command and returns its standard output, read 4096 bytes at a time until end of
// file. The result is empty if the pipe cannot be opened.
std::string Output(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

class BpReport : public ::testing::Test {
protected:
    // A user is seeded into a fresh documents folder, and March 2016 readings are imported into
    // that user's data folder.
    BpReport() : paths(config::AppPathsFor(docs.path())) {
        EXPECT_TRUE(testing::SeedAdaLovelace(paths));
        // Six readings a day, two of them in the morning, through March 2016.
        testing::ImportRealisticBpLog(userFolder(), 2016y / March / 1d, 31);
    }
    fs::path userFolder() const { return paths.applicationFolder / "DATA" / "Ada Lovelace"; }

    // docs must stay declared before paths. Members are built in declaration order, and paths is
    // made from docs.path().
    testing::TempDir docs;
    config::AppPaths paths;
};

// Pixels of exactly `colour` inside the millimetre box of a page drawn at
// 300 dpi.
int CountColour(const QImage& page, QRectF mm, QRgb colour) {
    // Pixels per millimetre at 300 dpi, about 11.81. Box edges are truncated, so a box from 28 to
    // 183 mm spans pixel columns 330 to 2160.
    const double px = 300 / 25.4;
    int count = 0;
    for (int y = static_cast<int>(mm.top() * px); y < static_cast<int>(mm.bottom() * px); ++y)
        for (int x = static_cast<int>(mm.left() * px); x < static_cast<int>(mm.right() * px); ++x)
            if (page.pixel(x, y) == colour) ++count;
    return count;
}

TEST_F(BpReport, OnlyMorningTickedLeavesTheOtherPeriodsToTheStatistics) {
    bp::BpDayCache cache(userFolder() / "BPM");
    // Only the first period, the morning, is ticked.
    const bp::PeriodFilter morning{true, false, false, false};
    const BpReportData data =
        LoadBpReport(cache, {}, QDate(2016, 3, 5), bp::RangeMode::Month, morning);
    // 27 days × 6 readings are counted whatever the filter.
    EXPECT_EQ(data.readings, 27 * 6);  // 5 to 31 March, every period
    // Only the two morning readings a day reach the WHO count.
    EXPECT_EQ(data.who.total, 27 * 2);
    // Every period still has a systolic average, so the statistics hold all four.
    for (const auto& period : data.statistics.periods)
        EXPECT_GT(period[bp::kSystolic].average, 100);

    // About an A4 page at 300 dpi, 210 × 297 mm.
    QImage page(2490, 3510, QImage::Format_RGB32);
    // 11811 dots per metre is 300 per inch.
    page.setDotsPerMeterX(11811);  // 300 dpi
    page.setDotsPerMeterY(11811);
    page.fill(Qt::white);
    {
        // The painter is scoped so it finishes before the pixels are counted.
        QPainter p(&page);
        BpReportPainter().Paint(p, data);
    }
    const QRectF trend(28, 77, 155, 89), statistics(130, 193, 52, 56);
    EXPECT_GT(CountColour(page, trend, kPeriodColours[0]), 100);
    EXPECT_GT(CountColour(page, statistics, kPeriodColours[0]), 100);
    // The trend box must carry none of the other periods' colours, while the statistics box
    // carries each of them.
    for (std::size_t other = 1; other < 4; ++other) {
        EXPECT_EQ(CountColour(page, trend, kPeriodColours[other]), 0) << other;
        EXPECT_GT(CountColour(page, statistics, kPeriodColours[other]), 100) << other;
    }
}

TEST_F(BpReport, YearStartsOnTheFirstOfTheMonthWhicheverWayTheDateArrives) {
    TBPReport dialog;
    // The date box shows the day the dialog was made for.
    dialog.FormCreate(QDate(2016, 3, 17));
    EXPECT_EQ(dialog.dateBox()->currentText(), widgets::DateText(QDate(2016, 3, 17), app::CurrentLocale()));

    // Preset index 2 selects Year and moves the 17th back to the 1st of the month.
    dialog.PresetBpReport(QDate(2016, 3, 17), 2, {true, false, true, false});
    EXPECT_EQ(dialog.rangeMode(), bp::RangeMode::Year);
    EXPECT_EQ(dialog.date(), QDate(2016, 3, 1));
    EXPECT_EQ(dialog.dateBox()->currentText(), widgets::DateText(QDate(2016, 3, 1), app::CurrentLocale()));
    EXPECT_EQ(dialog.periods(), (bp::PeriodFilter{true, false, true, false}));

    // A day picked while "Year" is checked.
    dialog.calendar()->setSelectedDate(QDate(2016, 5, 20));
    // The calendar's handler is called directly with the newly selected day.
    dialog.calTrendStDateSelected(QDate(2016, 5, 20));
    EXPECT_EQ(dialog.date(), QDate(2016, 5, 1));
    EXPECT_EQ(dialog.dateBox()->currentText(), widgets::DateText(QDate(2016, 5, 1), app::CurrentLocale()));

    // Week keeps the day; choosing "Year" afterwards moves it.
    dialog.findChild<QRadioButton*>(QStringLiteral("rdoWeek"))->click();
    dialog.calendar()->setSelectedDate(QDate(2016, 5, 20));
    dialog.calTrendStDateSelected(QDate(2016, 5, 20));
    EXPECT_EQ(dialog.date(), QDate(2016, 5, 20));
    dialog.findChild<QRadioButton*>(QStringLiteral("rdoYear"))->click();
    EXPECT_EQ(dialog.date(), QDate(2016, 5, 1));
    EXPECT_EQ(dialog.dateBox()->currentText(), widgets::DateText(QDate(2016, 5, 1), app::CurrentLocale()));

    // A week or month preset keeps its day.
    dialog.PresetBpReport(QDate(2016, 3, 17), 0, bp::kAllPeriods);
    EXPECT_EQ(dialog.date(), QDate(2016, 3, 17));
    EXPECT_EQ(dialog.rangeMode(), bp::RangeMode::Week);
}

class BpReportPrint : public BpReport {
protected:
    // Scripts the welcome window and then the login, where the login button is clicked, before the
    // main window is created.
    void Start() {
        ModalScript script;
        script.waitFor<app::TWelcome>().expect<app::TfrmLogin>([](app::TfrmLogin* login) {
            login->findChild<QPushButton*>(QStringLiteral("btnLogin"))->click();
        });
        main = std::make_unique<app::TECGMain>(testing::FastOptions(docs.path()),
                                               std::make_unique<testing::FakeDeviceLink>(&link));
        ASSERT_TRUE(main->FormCreate());
        // The print dialog is replaced by a function that counts calls, sends output to a PDF at
        // `pdf`, and accepts or cancels according to acceptDialog.
        main->setPrintDialog([this](QPrinter& printer, QWidget*) {
            ++dialogsShown;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QString::fromStdString(pdf.string()));
            return acceptDialog;
        });
        main->bpViews().SetStartDate(QDate(2016, 3, 5));
        // Tab index 1 is the tab the print button is pressed on.
        main->findChild<app::DataListTabs*>(QStringLiteral("tabDataList"))->setCurrentIndex(1);
    }

    testing::FakeDeviceLink::State link;
    std::unique_ptr<app::TECGMain> main;
    fs::path pdf = docs.path() / "report.pdf";
    int dialogsShown = 0;
    bool acceptDialog = true;
};

TEST_F(BpReportPrint, ThePrintButtonOnTheBpTabPrintsOnePagePresetFromTheViews) {
    Start();
    ModalScript script;
    // The report dialog opens preset from the views' start date, 5 March, with Month.
    script.expect<TBPReport>([](TBPReport* dialog) {
        EXPECT_EQ(dialog->date(), QDate(2016, 3, 5));
        EXPECT_EQ(dialog->rangeMode(), bp::RangeMode::Month);
        dialog->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    });
    main->imgPrintClick();
    ASSERT_TRUE(script.done());
    EXPECT_EQ(dialogsShown, 1);
    ASSERT_TRUE(fs::exists(pdf));
    // pdfinfo must report exactly one page.
    EXPECT_NE(Output("pdfinfo '" + pdf.string() + "'").find("Pages:           1"),
              std::string::npos);
    const std::string text = Output("pdftotext -layout '" + pdf.string() + "' -");
    // 162 matches 27 days × 6 readings from 5 to 31 March.
    for (const char* expected : {"Blood Pressure Report", "Ada Lovelace", "Trend Analysis",
                                 "Total:100% of 162", "(Month)"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
}

TEST_F(BpReportPrint, ARangeWithoutReadingsSaysSoAndACancelledDialogPrintsNothing) {
    Start();
    // A start in March 2019, where the fixture has no readings.
    main->bpViews().SetStartDate(QDate(2019, 3, 5));
    TBPReport* report = nullptr;
    const auto click = [](QWidget* dialog, const char* button) {
        dialog->findChild<QPushButton*>(QString::fromLatin1(button))->click();
    };
    ModalScript script;
    script
        .expect<TBPReport>([&](TBPReport* dialog) {
            report = dialog;
            // The OK click is queued on the event loop, so it runs once the modal report dialog is
            // already executing.
            QTimer::singleShot(0, dialog, [&] { click(report, "btnOK"); });
        })
        .expect<app::TMessageBoxForm>([&](app::TMessageBoxForm* box) {
            EXPECT_EQ(box->findChild<app::MessageText*>(QStringLiteral("Msg"))->text(),
                      QStringLiteral("No measurements in this period"));
            click(box, "btnOK");
            // The next steps are queued, so they run after the message box has closed and control
            // is back in the report dialog.
            QTimer::singleShot(0, report, [&] {
                EXPECT_TRUE(report->isVisible());  // open for another range
                EXPECT_EQ(dialogsShown, 0);
                // Back to readings, but the print dialog is cancelled: still open.
                acceptDialog = false;
                // The preset returns to a range with readings, while acceptDialog is already
                // false, so the print dialog will be cancelled.
                report->PresetBpReport(QDate(2016, 3, 5), 1, bp::kAllPeriods);
                click(report, "btnOK");
                // The print dialog was shown once and cancelled, and the report stays open.
                EXPECT_EQ(dialogsShown, 1);
                EXPECT_TRUE(report->isVisible());
                click(report, "btnCancel");
            });
        });
    main->imgPrintClick();
    EXPECT_TRUE(script.done());
    // Neither the empty range nor the cancelled dialog wrote a file.
    EXPECT_FALSE(fs::exists(pdf));
}

}  // namespace
}  // namespace halvaro::bpview
