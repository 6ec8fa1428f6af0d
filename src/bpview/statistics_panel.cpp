/*
 * Builds the statistics panel and fills it from computed statistics. StatisticsTable keeps its own
 * copy of the statistics and an empty flag, and paints either the bar chart through
 * StatisticsPainter or a notice over the bare picture. BpStatisticPanel places the table's value
 * labels, captions and comparison labels at fixed pixel positions on imgTable, over the table
 * picture. Show writes every value, hands the statistics to the table for repainting and composes
 * the two-line guideline text under the picture. ApplyTexts sets every caption in the current
 * language, then calls Show again with the statistics the table already holds and the stored
 * guideline.
 */
#include "bpview/statistics_panel.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "app/texts.h"
#include "bpview/chart_text.h"
#include "bpview/statistics_painter.h"
#include "widgets/date_text.h"
#include "widgets/pictures.h"

namespace halvaro::bpview {

using app::Text;
using app::TextKey;

namespace {

// x offsets and widths of the four period columns of value labels, in imgTable pixels. Index 0 is
// morning, then daytime, evening and night.
constexpr int kColumnX[] = {110, 188, 260, 334};
constexpr int kColumnWidth[] = {80, 78, 78, 78};
// Rows: SYS, DIA, pulse maximum; SYS, DIA, pulse minimum; the averages.
constexpr int kRowY[3][3] = {{45, 86, 126}, {165, 208, 248}, {287, 329, 369}};
// Letters for the object names of the value labels. For example, period 0, quantity 0 and
// statistic 0 give "lblMSMax".
constexpr char kPeriodLetters[] = {'M', 'D', 'E', 'N'};
constexpr char kQuantityLetters[] = {'S', 'D', 'P'};
constexpr const char* kStatisticNames[] = {"Max", "Min", "Avg"};

// The label is a child of parent, which therefore owns it. Callers only keep the pointer so they
// can set its text later.
QLabel* MakeLabel(QWidget* parent, const QString& name, QRect geometry, int pixelSize,
                  Qt::Alignment align = Qt::AlignCenter, bool bold = false) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    label->setFont(ChartFont(pixelSize, bold));
    label->setAlignment(align);
    return label;
}

// A caption turned to read upwards.
class RotatedLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setFont(font());
        // The painter's origin is moved to the label's centre and turned by 270 degrees. The text
        // rectangle then swaps width and height, so the caption runs the length of a tall, narrow
        // label.
        p.translate(width() / 2.0, height() / 2.0);
        p.rotate(270);
        p.drawText(QRectF(-height() / 2.0, -width() / 2.0, height(), width()), Qt::AlignCenter,
                   text());
    }
};

}  // namespace

StatisticsTable::StatisticsTable(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("imgTable"));
}

// The statistics are copied, so the table can repaint later without the caller's object. update()
// only schedules the repaint.
void StatisticsTable::SetStatistics(const bp::StatisticsResult& stats, bool empty) {
    stats_ = stats;
    empty_ = empty;
    update();
}

void StatisticsTable::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    if (!empty_) {
        StatisticsPainter(stats_, width(), height()).Paint(p);
        return;
    }
    // Nothing to chart: the calm text in place of empty axes.
    p.drawPixmap(0, 0, widgets::LoadPicture(widgets::Picture::bp_view2_bg));
    // This rectangle covers the chart area only, from x 469 and y 32 down to height - 140. For 394
    // pixels that ends at 286, the bottom of the pulse band. The table half of the picture stays
    // visible.
    DrawEmptyRangeText(p, QRectF(469, 32, width() - 470, height() - 140),
                       Text(TextKey::TextNoMeasurementsInPeriod));
}

BpStatisticPanel::BpStatisticPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pnlBPStatistic"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    resize(761, 521);
    // The top row uses button prefix "S", the statistics calendar and date box, and reports this
    // panel as its own view.
    controls_ = new RangeControls(this, {"S", "calStatSt", "calStatStBox", BpView::Statistics});
    imgTable = new StatisticsTable(this);
    imgTable->setGeometry(25, 95, 709, 394);

    for (int p = 0; p < 4; ++p) {
        const auto pi = static_cast<std::size_t>(p);
        // Each header gets a placeholder name here. The loop below gives each one its final name.
        columnHeaders_[pi] = MakeLabel(imgTable, QStringLiteral("lblC%1").arg(QString()),
                                       {kColumnX[p], 10, 78, 16}, 13, Qt::AlignCenter, true);
        // The value labels are indexed as values_[period][quantity][statistic], and the row is
        // chosen by kRowY[statistic][quantity]. Statistic 1 (min) of quantity 2 (pulse) sits at y
        // 248.
        for (int q = 0; q < 3; ++q)
            for (int s = 0; s < 3; ++s)
                values_[pi][static_cast<std::size_t>(q)][static_cast<std::size_t>(s)] =
                    MakeLabel(imgTable,
                              QStringLiteral("lbl%1%2%3")
                                  .arg(QChar::fromLatin1(kPeriodLetters[p]))
                                  .arg(QChar::fromLatin1(kQuantityLetters[q]))
                                  .arg(QString::fromLatin1(kStatisticNames[s])),
                              {kColumnX[p], kRowY[s][q], kColumnWidth[p], 18}, 15);
    }
    const char* columnNames[] = {"lblCMorning", "lblCDaytime", "lblCEvening", "lblCNight"};
    const char* chartNames[] = {"lblCTMorning", "lblCTDaytime", "lblCTEvening", "lblCTNight"};
    const int chartX[] = {468, 528, 589, 648};
    // These chart headers sit above the four chart columns, whose left edges at x 468, 528, 589
    // and 648 follow the quarters of the chart width.
    for (std::size_t p = 0; p < 4; ++p) {
        columnHeaders_[p]->setObjectName(QString::fromLatin1(columnNames[p]));
        chartHeaders_[p] =
            MakeLabel(imgTable, QString::fromLatin1(chartNames[p]), {chartX[p], 10, 60, 14}, 11);
    }
    for (int s = 0; s < 3; ++s)
        for (int q = 0; q < 3; ++q) {
            const QString name = QStringLiteral("lblC%1%2")
                                     .arg(QString::fromLatin1(q == 0   ? "Sys"
                                                              : q == 1 ? "Dia"
                                                                       : "Pulse"))
                                     .arg(s + 1);
            // A caption's index is s * 3 + q, so ApplyTexts can pick its quantity with i % 3. The
            // names run lblCSys1 to lblCPulse3.
            rowCaptions_[static_cast<std::size_t>(s * 3 + q)] =
                MakeLabel(imgTable, name, {60, kRowY[s][q], 53, 18}, 12);
        }
    const char* statNames[] = {"lblCMax", "lblCMin", "lblCAvg"};
    // Each statistic caption sits at about the middle row of its three rows.
    const int statY[] = {86, 208, 326};
    for (std::size_t s = 0; s < 3; ++s)
        statisticCaptions_[s] = MakeLabel(imgTable, QString::fromLatin1(statNames[s]),
                                          {8, statY[s], 50, 18}, 13, Qt::AlignCenter, true);

    lblCBPUnit = new RotatedLabel(imgTable);
    lblCBPUnit->setObjectName(QStringLiteral("lblCBPUnit"));
    lblCBPUnit->setGeometry(420, 32, 15, 160);
    lblCBPUnit->setFont(ChartFont(11));
    lblCBPPulseUnit = new RotatedLabel(imgTable);
    lblCBPPulseUnit->setObjectName(QStringLiteral("lblCBPPulseUnit"));
    lblCBPPulseUnit->setGeometry(420, 185, 15, 110);
    lblCBPPulseUnit->setFont(ChartFont(11));

    // These labels form the morning-evening comparison block inside the chart area under the pulse
    // band: a heading, two column titles, SYS and DIA titles, and four large values.
    lblMNComp = MakeLabel(imgTable, QStringLiteral("lblMNComp"), {468, 325, 120, 16}, 12);
    lblMNAvg = MakeLabel(imgTable, QStringLiteral("lblMNAvg"), {588, 325, 120, 16}, 12);
    lblMNDSys = MakeLabel(imgTable, QStringLiteral("lblMNDSys"), {468, 346, 60, 14}, 10);
    lblMNDDia = MakeLabel(imgTable, QStringLiteral("lblMNDDia"), {528, 346, 60, 14}, 10);
    lblMNASys = MakeLabel(imgTable, QStringLiteral("lblMNASys"), {588, 346, 60, 14}, 10);
    lblMNADia = MakeLabel(imgTable, QStringLiteral("lblMNADia"), {648, 346, 60, 14}, 10);
    lblCompVal = MakeLabel(imgTable, QStringLiteral("lblCompVal"), {468, 364, 60, 22}, 18);
    lblCompDiaVal = MakeLabel(imgTable, QStringLiteral("lblCompDiaVal"), {528, 364, 60, 22}, 18);
    lblAvgVal = MakeLabel(imgTable, QStringLiteral("lblAvgVal"), {588, 364, 60, 22}, 18);
    lblAvgDiaVal = MakeLabel(imgTable, QStringLiteral("lblAvgDiaVal"), {648, 364, 60, 22}, 18);
    lblMN = MakeLabel(imgTable, QStringLiteral("lblMN"), {468, 304, 240, 18}, 12, Qt::AlignCenter,
                      true);

    // Below the picture: the guideline figure, kept apart from the table,
    // and the export.
    lblGuideline = MakeLabel(this, QStringLiteral("lblGuideline"), {25, 491, 600, 30}, 11,
                             Qt::AlignLeft | Qt::AlignVCenter);
    btnExportCsv = new QPushButton(this);
    btnExportCsv->setObjectName(QStringLiteral("btnExportCsv"));
    btnExportCsv->setGeometry(634, 492, 100, 24);
    connect(btnExportCsv, &QPushButton::clicked, this, &BpStatisticPanel::exportCsvClicked);
    // The calendar is created with the top row, before imgTable and the other widgets. Raising it
    // stops later siblings from covering the drop-down calendar.
    controls_->calendar()->raise();
    ApplyTexts();
}

void BpStatisticPanel::ApplyTexts() {
    controls_->ApplyTexts();
    const TextKey periods[] = {TextKey::TextMorning, TextKey::TextDaytime, TextKey::TextEvening,
                               TextKey::TextNight};
    for (std::size_t p = 0; p < 4; ++p) {
        columnHeaders_[p]->setText(Text(periods[p]));
        chartHeaders_[p]->setText(Text(periods[p]));
    }
    const TextKey quantities[] = {TextKey::TextSys, TextKey::TextDia, TextKey::TextPulse};
    // Each of the nine row captions gets SYS, DIA or pulse, repeating for the maximum, minimum and
    // average groups.
    for (std::size_t i = 0; i < 9; ++i) rowCaptions_[i]->setText(Text(quantities[i % 3]));
    const TextKey stats[] = {TextKey::TextMax, TextKey::TextMin, TextKey::TextAvg};
    for (std::size_t s = 0; s < 3; ++s) statisticCaptions_[s]->setText(Text(stats[s]));
    lblCBPUnit->setText(Text(TextKey::TextBpUnit));
    lblCBPPulseUnit->setText(Text(TextKey::TextPulseUnit));
    lblMN->setText(Text(TextKey::TextMorningEveningComparison));
    lblMNComp->setText(Text(TextKey::TextDifference));
    lblMNAvg->setText(Text(TextKey::TextAverage));
    for (QLabel* l : {lblMNDSys, lblMNASys}) l->setText(Text(TextKey::TextSys));
    for (QLabel* l : {lblMNDDia, lblMNADia}) l->setText(Text(TextKey::TextDia));
    btnExportCsv->setText(Text(TextKey::TextExportCsv));
    // Refills the values and the guideline line, so that texts built from language strings and
    // dates follow the new language too.
    Show(imgTable->statistics(), guideline_, false);
}

// The guideline is stored first, so ApplyTexts can show it again later.
void BpStatisticPanel::Show(const bp::StatisticsResult& stats,
                            const bp::GuidelineAverage& guideline, bool empty) {
    guideline_ = guideline;
    for (std::size_t p = 0; p < 4; ++p)
        for (std::size_t q = 0; q < 3; ++q) {
            const bp::QuantityStatistics& s = stats.periods[p][q];
            values_[p][q][0]->setText(QString::number(s.maximum));
            values_[p][q][1]->setText(QString::number(s.minimum));
            values_[p][q][2]->setText(QString::number(s.average));
        }
    // Comparison values are optional. A missing one shows as "--" rather than 0.
    const auto show = [](QLabel* l, const std::optional<int>& v) {
        l->setText(v ? QString::number(*v) : QStringLiteral("--"));
    };
    show(lblCompVal, stats.systolic.difference);
    show(lblAvgVal, stats.systolic.average);
    show(lblCompDiaVal, stats.diastolic.difference);
    show(lblAvgDiaVal, stats.diastolic.average);
    imgTable->SetStatistics(stats, empty);

    // Before a range is shown there is no guideline figure to speak of.
    if (!guideline.firstDay.ok() || !guideline.lastDay.ok()) {
        // With no text, the label under the picture stays blank.
        lblGuideline->clear();
        return;
    }
    // Two short lines: the figure, then what it is made of.
    const QLocale locale = app::CurrentLocale();
    // Both ends of the range are written in the current locale's date style and joined as "first -
    // last".
    const QString period =
        QStringLiteral("%1 - %2").arg(widgets::DateText(ToQDate(guideline.firstDay), locale),
                                      widgets::DateText(ToQDate(guideline.lastDay), locale));
    QString figure, basis;
    // A figure needs both averages. Otherwise the text states the minimum number of readings,
    // while the basis line still gives the range and the count.
    if (guideline.systolic && guideline.diastolic) {
        figure =
            Text(TextKey::TextGuidelineAverage).arg(*guideline.systolic).arg(*guideline.diastolic);
        if (guideline.high) figure += QStringLiteral(" - ") + Text(TextKey::TextGuidelineHigh);
        basis = Text(TextKey::TextGuidelineBasis).arg(period).arg(guideline.measurements);
    } else {
        figure = Text(TextKey::TextGuidelineTooFew).arg(bp::kGuidelineMinimumReadings);
        basis = Text(TextKey::TextGuidelineTooFewBasis).arg(period).arg(guideline.measurements);
    }
    // The figure goes on the first line and its basis on the second. The label is 30 pixels tall
    // to fit both.
    lblGuideline->setText(figure + QLatin1Char('\n') + basis);
    // The colour is chosen by the guideline: one fixed colour when high, the default style when a
    // systolic figure exists, and a second fixed colour otherwise.
    lblGuideline->setStyleSheet(guideline.high       ? QStringLiteral("color: #A61B18;")
                                : guideline.systolic ? QString()
                                                     : QStringLiteral("color: #5F6A72;"));
}

}  // namespace halvaro::bpview
