// The WHO distribution panel (pnlBPWho): the shared top row, the period
// boxes, and over the picture imgWhoBkgd the ring of percentages, the bars
// of counts, and the counts and percentages per class.
#pragma once

#include <QWidget>

#include <array>

#include "bp/who_distribution.h"
#include "bpview/range_controls.h"

class QLabel;

namespace halvaro::bpview {

class WhoChart : public QWidget {
public:
    explicit WhoChart(QWidget* parent);
    void SetDistribution(const bp::WhoDistribution& who);
    const bp::WhoDistribution& distribution() const { return who_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bp::WhoDistribution who_;
};

class BpWhoPanel : public QWidget {
    Q_OBJECT
public:
    explicit BpWhoPanel(QWidget* parent);
    RangeControls& controls() { return *controls_; }
    PeriodBoxes& periods() { return *periods_; }
    void ApplyTexts();
    void DrawWhoDistribution(const bp::WhoDistribution& who);

private:
    RangeControls* controls_;
    PeriodBoxes* periods_;
    WhoChart* imgWhoBkgd;
    std::array<QLabel*, 6> counts_{}, percentages_{}, countCaptions_{}, percentCaptions_{};
    QLabel *lblWCountLabel, *lblWPerLabel, *lblWHOClaLabel1, *lblWHOClaLabel2;
    QLabel *lblWExp1, *lblWExp2, *lblWExp3, *lblWExp4;
};

}  // namespace halvaro::bpview
