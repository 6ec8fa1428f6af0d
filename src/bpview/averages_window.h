// The averages window (TfrmAverage): the readings of one day period on one
// day, or in one calendar month, with their notes, and the integer averages
// of pulse, SYS and DIA above the list. A reading the monitor flagged as
// failed is listed as "EE" / "--" and left out of the averages.
#pragma once

#include <QDialog>

#include "bp/averages.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace halvaro::bpview {

class TfrmAverage : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAverage(QWidget* parent = nullptr);

    // The texts of the current language; run again after a language change.
    void FormCreate();
    // Fills the window from the cache's store; the caller shows it.
    void ShowAverages(bp::BpDayCache& cache, bp::RangeMode mode, bp::Date date, int period);

    QTableWidget* grid() const { return sgRecords; }

public slots:
    void btnOKClick();

private:
    void ClearCells();

    QLabel *dateLabel, *lblDatetime;
    QLabel *tpulse, *tsys, *tdia, *tbpm, *tmmHg1, *tmmHg2;
    QLabel *lblPulse, *lblSys, *lblDia;
    QTableWidget* sgRecords;
    QPushButton* btnOK;
    bp::AveragesListing listing_;
};

}  // namespace halvaro::bpview
