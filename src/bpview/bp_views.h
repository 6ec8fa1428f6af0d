// The BP views of the main window: the trend, statistics and WHO panels,
// the state they share (range, start date, period boxes, panel shown), the
// day cache of the user's store and the averages window. The main window
// creates this once, tells it the user's folder, and shows or hides it with
// the data list's tab; everything else happens here.
#pragma once

#include <QObject>
#include <QRect>

#include <filesystem>
#include <functional>
#include <memory>

#include "bp/day_cache.h"
#include "bpview/bp_view_state.h"

class QWidget;

namespace halvaro::bpview {

class BpTrendPanel;
class BpStatisticPanel;
class BpWhoPanel;
class TfrmAverage;

class BpViews : public QObject {
    Q_OBJECT
public:
    BpViews(QWidget* window, QRect viewRect);
    ~BpViews() override;

    // The user's "BPM" folder; the cache starts afresh.
    void SetBpFolder(const std::filesystem::path& bpFolder);
    void SetStartDate(QDate date);
    // The range mode and chart the user chose last time; the start date
    // stays as it is (a year starts on the first of its month).
    void RestoreRange(bp::RangeMode mode, BpView view);

    // The BP tab shown: the panel last chosen, synchronised and drawn.
    void ShowActive();
    void HideAll();
    void ApplyTexts();

    // The three panels read the same state; set the calendars, date boxes,
    // range buttons and period boxes of all three from it.
    void SyncBpPanels();
    void DrawBpTrend();
    void DrawBpStatistics();
    void DrawWhoDistribution();

    // Where "Export CSV" writes; the default asks with a file dialog. An
    // empty path cancels.
    void SetCsvPathChooser(std::function<QString()> chooser) {
        chooseCsvPath_ = std::move(chooser);
    }

    // How a failure is shown; the default is a plain message dialog.
    void SetErrorReporter(std::function<void(const QString&)> report) {
        reportError_ = std::move(report);
    }

    const BpViewState& state() const { return state_; }
    BpTrendPanel& trendPanel() { return *pnlBPTrend; }
    BpStatisticPanel& statisticPanel() { return *pnlBPStatistic; }
    BpWhoPanel& whoPanel() { return *pnlBPWho; }
    TfrmAverage& averagesWindow() { return *frmAverage; }
    bp::BpDayCache* cache() { return cache_.get(); }

private:
    void RangeChosen(BpView panel, bp::RangeMode mode);
    void DateChosen(BpView panel, QDate date);
    void ViewChosen(BpView view);
    void PeriodToggled(BpView panel, int period, bool shown);
    void TrendSlotClicked(int slot);
    void ExportCsv();
    void Draw(BpView view);
    QWidget* PanelOf(BpView view) const;

    QWidget* window_;
    BpViewState state_;
    std::unique_ptr<bp::BpDayCache> cache_;
    BpTrendPanel* pnlBPTrend;
    BpStatisticPanel* pnlBPStatistic;
    BpWhoPanel* pnlBPWho;
    // A window of its own (its labels share names with the main window's
    // status labels), centred on the screen when shown.
    std::unique_ptr<TfrmAverage> frmAverage;
    std::function<QString()> chooseCsvPath_;
    std::function<void(const QString&)> reportError_;
};

}  // namespace halvaro::bpview
