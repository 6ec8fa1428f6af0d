// The statistics panel (pnlBPStatistic): the shared top row, the table of
// maxima, minima and averages per period over the picture imgTable with
// its bar chart, the morning-evening comparison, the home average that
// guidelines use, and the "Export CSV" button.
#pragma once

#include <QWidget>

#include <array>

#include "bp/guideline_average.h"
#include "bp/statistics.h"
#include "bpview/range_controls.h"

class QLabel;
class QPushButton;

namespace halvaro::bpview {

class StatisticsTable : public QWidget {
public:
    explicit StatisticsTable(QWidget* parent);
    void SetStatistics(const bp::StatisticsResult& stats, bool empty);
    const bp::StatisticsResult& statistics() const { return stats_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bp::StatisticsResult stats_;
    bool empty_ = true;
};

class BpStatisticPanel : public QWidget {
    Q_OBJECT
public:
    explicit BpStatisticPanel(QWidget* parent);
    RangeControls& controls() { return *controls_; }
    void ApplyTexts();
    // `empty`: the range holds no counted reading.
    void Show(const bp::StatisticsResult& stats, const bp::GuidelineAverage& guideline, bool empty);

signals:
    void exportCsvClicked();

private:
    QLabel* ValueLabel(int period, int quantity, int statistic) const;

    RangeControls* controls_;
    StatisticsTable* imgTable;
    // [period][quantity][max, min, avg]
    std::array<std::array<std::array<QLabel*, 3>, 3>, 4> values_{};
    std::array<QLabel*, 4> columnHeaders_{};
    std::array<QLabel*, 4> chartHeaders_{};
    std::array<QLabel*, 9> rowCaptions_{};
    std::array<QLabel*, 3> statisticCaptions_{};
    QLabel *lblCompVal, *lblCompDiaVal, *lblAvgVal, *lblAvgDiaVal;
    QLabel *lblMN, *lblMNComp, *lblMNAvg, *lblMNDSys, *lblMNDDia, *lblMNASys, *lblMNADia;
    QLabel *lblCBPUnit, *lblCBPPulseUnit;
    QLabel* lblGuideline;
    QPushButton* btnExportCsv;
    bp::GuidelineAverage guideline_;
};

}  // namespace halvaro::bpview
