/*
 * Builds the three BP panels over one rectangle of the main window and keeps them in step through
 * a single BpViewState. Each action on a panel's controls arrives as a signal tagged with that
 * panel. It updates the shared state, re-syncs the controls of all three panels, then redraws only
 * the panel it came from; the others are drawn when ShowActive makes them visible. Every draw
 * reads its figures from the day cache, which SetBpFolder replaces when the folder changes. A
 * trend slot click opens the averages window modally, and the statistics export writes a CSV
 * through replaceable path and error hooks.
 */
#include "bpview/bp_views.h"

#include <QFileDialog>
#include <QLayout>
#include <QMessageBox>

#include "app/texts.h"
#include "bp/guideline_average.h"
#include "bp/measurement_csv.h"
#include "bp/statistics.h"
#include "bp/trend.h"
#include "bp/who_distribution.h"
#include "bpview/averages_window.h"
#include "bpview/statistics_panel.h"
#include "bpview/trend_panel.h"
#include "bpview/who_panel.h"
#include "util/files.h"
#include "widgets/anchor_layout.h"

namespace halvaro::bpview {

using app::Text;
using app::TextKey;

BpViews::BpViews(QWidget* window, QRect viewRect)
    : QObject(window), window_(window), cache_(std::make_unique<bp::BpDayCache>("")) {
    // The first start date is one month before today.
    state_.date = QDate::currentDate().addMonths(-1);
    pnlBPTrend = new BpTrendPanel(window);
    pnlBPStatistic = new BpStatisticPanel(window);
    pnlBPWho = new BpWhoPanel(window);
    // All three panels take the same rectangle and start hidden; ShowActive decides which one is
    // visible.
    for (QWidget* panel : {static_cast<QWidget*>(pnlBPTrend), static_cast<QWidget*>(pnlBPStatistic),
                           static_cast<QWidget*>(pnlBPWho)}) {
        panel->setGeometry(viewRect);
        panel->hide();
    }
    // The trend chart takes the room of a larger window; the statistics and
    // WHO tables keep their size at the panels' top left.
    auto* trendLayout = new widgets::AnchorLayout(pnlBPTrend, viewRect.size());
    trendLayout->addAnchored(&pnlBPTrend->chart(), widgets::kAnchorAll);
    frmAverage = std::make_unique<TfrmAverage>();

    // Connects one panel's range controls; the captured panel tag makes only the sender redraw,
    // while view switches go straight to ViewChosen.
    const auto wire = [this](RangeControls& c, BpView panel) {
        connect(&c, &RangeControls::rangeChosen, this,
                [this, panel](bp::RangeMode m) { RangeChosen(panel, m); });
        connect(&c, &RangeControls::dateChosen, this,
                [this, panel](QDate d) { DateChosen(panel, d); });
        connect(&c, &RangeControls::viewChosen, this, &BpViews::ViewChosen);
    };
    wire(pnlBPTrend->controls(), BpView::Trend);
    wire(pnlBPStatistic->controls(), BpView::Statistics);
    wire(pnlBPWho->controls(), BpView::Who);
    // Only the trend and WHO panels have period boxes; the statistics always cover all four
    // periods.
    connect(&pnlBPTrend->periods(), &PeriodBoxes::periodToggled, this,
            [this](int p, bool on) { PeriodToggled(BpView::Trend, p, on); });
    connect(&pnlBPWho->periods(), &PeriodBoxes::periodToggled, this,
            [this](int p, bool on) { PeriodToggled(BpView::Who, p, on); });
    connect(&pnlBPTrend->chart(), &TrendChartView::slotClicked, this, &BpViews::TrendSlotClicked);
    connect(pnlBPStatistic, &BpStatisticPanel::exportCsvClicked, this, &BpViews::ExportCsv);
    // The suggested file name carries the start date as yyyy-MM-dd; cancelling the dialog returns
    // an empty path, which ExportCsv treats as no export.
    chooseCsvPath_ = [this] {
        return QFileDialog::getSaveFileName(
            window_, Text(TextKey::TextExportCsv),
            QStringLiteral("bp-%1.csv").arg(state_.date.toString(QStringLiteral("yyyy-MM-dd"))),
            Text(TextKey::TextCsvFiles));
    };
}

BpViews::~BpViews() = default;

void BpViews::SetBpFolder(const std::filesystem::path& bpFolder) {
    // Only a different folder replaces the cache, so setting the same folder again keeps the days
    // already read.
    if (cache_->bpFolder() != bpFolder) cache_ = std::make_unique<bp::BpDayCache>(bpFolder);
}

void BpViews::SetStartDate(QDate date) {
    state_.date = date;
    SyncBpPanels();
}

QWidget* BpViews::PanelOf(BpView view) const {
    switch (view) {
        case BpView::Trend:
            return pnlBPTrend;
        case BpView::Statistics:
            return pnlBPStatistic;
        case BpView::Who:
            return pnlBPWho;
    }
    // A value outside the three enumerators falls back to the trend panel.
    return pnlBPTrend;
}

void BpViews::ShowActive() {
    // Syncing first makes the shown panel's controls reflect state changed while it was hidden.
    SyncBpPanels();
    for (BpView v : {BpView::Trend, BpView::Statistics, BpView::Who})
        PanelOf(v)->setVisible(v == state_.view);
    // A panel resized while hidden lays out its chart now, before drawing.
    if (QLayout* layout = PanelOf(state_.view)->layout()) layout->activate();
    Draw(state_.view);
}

void BpViews::HideAll() {
    for (BpView v : {BpView::Trend, BpView::Statistics, BpView::Who}) PanelOf(v)->hide();
}

void BpViews::ApplyTexts() {
    pnlBPTrend->ApplyTexts();
    pnlBPStatistic->ApplyTexts();
    pnlBPWho->ApplyTexts();
    frmAverage->FormCreate();
}

void BpViews::SyncBpPanels() {
    pnlBPTrend->controls().Sync(state_);
    pnlBPStatistic->controls().Sync(state_);
    pnlBPWho->controls().Sync(state_);
    pnlBPTrend->periods().Sync(state_.periods);
    pnlBPWho->periods().Sync(state_.periods);
}

void BpViews::Draw(BpView view) {
    switch (view) {
        case BpView::Trend:
            DrawBpTrend();
            break;
        case BpView::Statistics:
            DrawBpStatistics();
            break;
        case BpView::Who:
            DrawWhoDistribution();
            break;
    }
}

void BpViews::DrawBpTrend() {
    pnlBPTrend->chart().SetTrend(bp::ComputeTrend(*cache_, state_.mode, ToDate(state_.date)),
                                 state_.periods);
}

void BpViews::DrawBpStatistics() {
    const bp::Date start = bp::RangeStart(state_.mode, ToDate(state_.date));
    const auto days = bp::LoadDailyPeriodAverages(*cache_, start, bp::RangeDayCount(state_.mode));
    // The range counts as empty when no period of any day has a systolic average above zero; the
    // panel gets this flag alongside the figures.
    bool empty = true;
    for (const auto& day : days)
        for (const auto& period : day)
            if (period.systolic > 0) empty = false;
    pnlBPStatistic->Show(
        bp::ComputeStatistics(days),
        bp::ComputeGuidelineAverage(*cache_, bp::RangeLastDay(state_.mode, ToDate(state_.date))),
        empty);
}

void BpViews::DrawWhoDistribution() {
    const bp::Date start = bp::RangeStart(state_.mode, ToDate(state_.date));
    pnlBPWho->DrawWhoDistribution(bp::ComputeWhoDistribution(
        bp::CountWhoClassesByPeriod(*cache_, start, bp::RangeDayCount(state_.mode)),
        state_.periods));
}

void BpViews::RangeChosen(BpView panel, bp::RangeMode mode) {
    state_.mode = mode;
    // A year range starts on the first of a month, so a start date on the 17th moves to the 1st of
    // the same month.
    if (mode == bp::RangeMode::Year)
        state_.date = QDate(state_.date.year(), state_.date.month(), 1);
    SyncBpPanels();
    Draw(panel);
}

void BpViews::RestoreRange(bp::RangeMode mode, BpView view) {
    state_.mode = mode;
    state_.view = view;
    if (mode == bp::RangeMode::Year)
        state_.date = QDate(state_.date.year(), state_.date.month(), 1);
    // No draw here; the panel is drawn when ShowActive runs.
    SyncBpPanels();
}

void BpViews::DateChosen(BpView panel, QDate date) {
    // A date picked while in the year range snaps to the first of its month, and Sync then shows
    // the snapped date in every date box.
    state_.date = state_.mode == bp::RangeMode::Year ? QDate(date.year(), date.month(), 1) : date;
    SyncBpPanels();
    Draw(panel);
}

void BpViews::ViewChosen(BpView view) {
    state_.view = view;
    ShowActive();
}

void BpViews::PeriodToggled(BpView panel, int period, bool shown) {
    // The period index comes from PeriodBoxes, where it is 0 to 3.
    state_.periods[static_cast<std::size_t>(period)] = shown;
    // The other panel's box follows without drawing.
    (panel == BpView::Trend ? pnlBPWho->periods() : pnlBPTrend->periods()).Sync(state_.periods);
    Draw(panel);
}

void BpViews::TrendSlotClicked(int slot) {
    // The clicked slot becomes a range mode, date and period for the averages window.
    const bp::AveragesTarget target =
        bp::AveragesTargetOfSlot(state_.mode, ToDate(state_.date), slot);
    frmAverage->ShowAverages(*cache_, target.mode, target.date, target.period);
    // exec blocks until the averages window is closed.
    frmAverage->exec();
}

void BpViews::ExportCsv() {
    // With no chooser set, the path is empty and the export is cancelled.
    const QString path = chooseCsvPath_ ? chooseCsvPath_() : QString();
    if (path.isEmpty()) return;
    // The statistics cover all four periods; so does their export.
    const std::string csv = bp::MeasurementCsv(*cache_, state_.mode, ToDate(state_.date));
    // On failure, the fixed message and the write error's text are joined on two lines.
    if (auto written = WriteFileAtomically(path.toStdString(), csv); !written) {
        const QString text = Text(TextKey::TextExportFailed) + QStringLiteral("\n") +
                             QString::fromStdString(written.error().message);
        // A set error reporter replaces the message dialog.
        if (reportError_)
            reportError_(text);
        else
            QMessageBox::warning(window_, Text(TextKey::TextCaptionError), text);
    }
}

}  // namespace halvaro::bpview
