// The trend panel (pnlBPTrend): the shared top row, the period boxes and
// the chart image imgBPTrend with its value tooltip. It draws what its
// owner computed; a click on a dot asks the owner for the averages window.
#pragma once

#include <QWidget>

#include "bp/trend.h"
#include "bpview/range_controls.h"
#include "bpview/trend_painter.h"

class QLabel;

namespace halvaro::bpview {

class TrendChartView : public QWidget {
    Q_OBJECT
public:
    explicit TrendChartView(QWidget* parent);

    void SetTrend(bp::TrendResult trend, const bp::PeriodFilter& periods);
    void ApplyTexts();
    const bp::TrendLayout& layout() const { return layout_; }
    const bp::TrendResult& trend() const { return trend_; }
    int shownSlot() const { return shownSlot_; }

    // The mouse at (x, y) of the chart: the tooltip of the slot there.
    void imgBPTrendMouseMove(int x, int y);
    // The hit slot at (x, y), or -2.
    void imgBPTrendMouseDown(int x, int y);

signals:
    void slotClicked(int slot);

protected:
    void paintEvent(QPaintEvent* event) override;
    // The chart is laid out afresh for its new size.
    void resizeEvent(QResizeEvent* event) override;
    void FitLayout();
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void HideTooltip();

    bp::TrendResult trend_;
    bp::TrendLayout layout_;
    bp::PeriodFilter periods_ = bp::kAllPeriods;
    TrendTexts texts_;
    QString bpUnit_, pulseUnit_;
    QLabel* lblBarVal;
    QLabel* lblBarPtr;
    int lastSlot_ = -1;
    int shownSlot_ = -1;
};

class BpTrendPanel : public QWidget {
    Q_OBJECT
public:
    explicit BpTrendPanel(QWidget* parent);
    RangeControls& controls() { return *controls_; }
    PeriodBoxes& periods() { return *periods_; }
    TrendChartView& chart() { return *imgBPTrend; }
    void ApplyTexts();

private:
    RangeControls* controls_;
    PeriodBoxes* periods_;
    TrendChartView* imgBPTrend;
};

}  // namespace halvaro::bpview
