// The printed BP report: one A4 page drawn on any QPainter (a printer, a
// PDF writer, an image) at the resolution of the painter's device.
//
//   logo                                           168 mm / 10 mm
//   "Blood Pressure Report"                        16 pt bold, 16 mm / 26 mm
//   ---------------------------------------------- rule at 33 mm
//   the user's lines                 Recorded from :
//                                    first day - last day (Month)
//                                    home average (guideline), its basis
//                                    failed readings left out
//   - - - - - - - - - - - - - - - - - - - - - - - dashed rule at 66 mm
//   Trend Analysis: BP band 77 mm to H - 172 mm, pulse band to H - 131 mm
//   day periods: the colours of the ticked ones   8 pt, 172.5 mm
//   Distribution Analysis (27 mm to W - 94 mm)  | Statistic Analysis
//     ring, classification notes, legend        |   (130 mm to W - 28 mm)
//                                               |   comparison box
//   ---------------------------------------------- rule at 280 mm
//   page n of m, printed on                       8 pt, 285.5 mm
//
// W and H are the page's width and height, 8.3 and 11.7 inches in dots.
// The trend and WHO sections show the ticked day periods; the statistics
// always all four.
#pragma once

#include <QDate>
#include <QString>

#include <array>

#include "bp/bp_range.h"
#include "bp/day_cache.h"
#include "bp/guideline_average.h"
#include "bp/statistics.h"
#include "bp/trend.h"
#include "bp/who_distribution.h"
#include "bpview/trend_painter.h"
#include "ecgview/ecg_page_layout.h"
#include "ecgview/ecg_page_painter.h"

class QPainter;
class QPagedPaintDevice;

namespace halvaro::bpview {

// "JAN" .. "DEC" and "January" .. "December".
TrendTexts EnglishTrendTexts();

// The words of the page in the user's language; the header's user lines
// share theirs with the ECG printout.
struct BpReportTexts {
    QString title = QStringLiteral("Blood Pressure Report");
    ecgview::EcgPageTexts header;
    QString date = QStringLiteral("Date");
    std::array<QString, 3> ranges{QStringLiteral("Week"), QStringLiteral("Month"),
                                  QStringLiteral("Year")};
    std::array<QString, 4> periods{QStringLiteral("Morning"), QStringLiteral("Daytime"),
                                   QStringLiteral("Evening"), QStringLiteral("Night")};
    QString trendAnalysis = QStringLiteral("Trend Analysis");
    QString bpUnit = QStringLiteral("BP(mmHg)");
    QString pulseUnit = QStringLiteral("PULSE(min)");
    TrendTexts trend = EnglishTrendTexts();
    QString distributionAnalysis = QStringLiteral("Distribution Analysis");
    QString classification = QStringLiteral("Classification of measurements");
    QString whoNote1 = QStringLiteral("The World Health Organization (WHO) developed ");
    QString whoNote2 = QStringLiteral("the following blood pressure classification.");
    std::array<QString, 6> classes{QStringLiteral("Optimal"),     QStringLiteral("Normal"),
                                   QStringLiteral("High Normal"), QStringLiteral("Stage1"),
                                   QStringLiteral("Stage2"),      QStringLiteral("Stage3")};
    QString total = QStringLiteral("Total");
    QString of = QStringLiteral("of");
    QString statisticAnalysis = QStringLiteral("Statistic Analysis");
    QString comparison = QStringLiteral("Morning-Evening Comparison");
    QString difference = QStringLiteral("Difference");
    QString average = QStringLiteral("Average");
    QString sys = QStringLiteral("SYS");
    QString dia = QStringLiteral("DIA");
    QString mmHg = QStringLiteral("mmHg");
    QString dayPeriods = QStringLiteral("Day periods");
    QString guidelineAverage = QStringLiteral("Home average (guideline): %1/%2 mmHg");
    QString guidelineBasis = QStringLiteral("mornings and evenings %1, %2 readings");
    QString guidelineHigh = QStringLiteral("at or above 135/85");
    QString guidelineTooFew =
        QStringLiteral("Home average (guideline): at least %1 readings needed");
    QString guidelineTooFewBasis = QStringLiteral("mornings and evenings %1, %2 so far");
    QString failedReadings = QStringLiteral("%1 failed reading(s) left out");
};

// What the report shows, read from the user's store.
struct BpReportData {
    ecgview::EcgPrintUser user;
    QDate date;  // the start date as chosen (the first of a month in the year range)
    bp::RangeMode mode = bp::RangeMode::Month;
    bp::PeriodFilter periods = bp::kAllPeriods;
    bp::TrendResult trend;
    bp::WhoDistribution who;          // the ticked periods
    bp::StatisticsResult statistics;  // all four periods
    int readings = 0;                 // readings of the range in every period
    int failedReadings = 0;           // flagged as failed by the monitor, in no figure
    bp::GuidelineAverage guideline;   // of the seven days that end on the range's last day
    ecgview::PageFooter footer;

    bool empty() const { return readings == 0; }
};

// The report's figures for a start date, range and the ticked periods. In
// the year range the date moves to the first of its month.
BpReportData LoadBpReport(bp::BpDayCache& cache, const ecgview::EcgPrintUser& user, QDate date,
                          bp::RangeMode mode, const bp::PeriodFilter& periods);

class BpReportPainter {
public:
    explicit BpReportPainter(BpReportTexts texts = {}) : texts_(std::move(texts)) {}

    // The page with its top-left at the painter's origin, in the device's
    // pixels.
    void Paint(QPainter& painter, const BpReportData& data) const;
    void Paint(QPainter& painter, const BpReportData& data, const ecgview::PrintScale& scale) const;

    const BpReportTexts& texts() const { return texts_; }

private:
    BpReportTexts texts_;
};

// The first and last day of the report's range.
QDate ReportFirstDay(const BpReportData& data);
QDate ReportLastDay(const BpReportData& data);

// The one page on `device`; false when the device cannot be painted on.
bool PrintBpReportPage(QPagedPaintDevice& device, const BpReportData& data,
                       const BpReportTexts& texts);

}  // namespace halvaro::bpview
