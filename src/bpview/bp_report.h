// The BP report dialog (TBPReport): the start date with its drop-down
// calendar, week, month or year, and the day periods the trend and WHO
// sections show; OK prints the one-page report through the print dialog.
#pragma once

#include <QDate>
#include <QDialog>

#include <array>
#include <functional>

#include "bp/bp_range.h"
#include "bp/day_cache.h"
#include "bpview/bp_report_page.h"
#include "ecgview/ecg_printout.h"

class QCalendarWidget;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace halvaro::bpview {

// The page's words from the current language's text table.
BpReportTexts BpReportTextsFromTable();

class TBPReport : public QDialog {
    Q_OBJECT
public:
    explicit TBPReport(QWidget* parent = nullptr);

    // Where the figures come from: the user's store and details.
    void SetSource(bp::BpDayCache* cache, const ecgview::EcgPrintUser& user);
    void SetPrintDialog(ecgview::PrintDialogRunner dialog) { printDialog_ = std::move(dialog); }
    // How a message is shown; the default is a plain message dialog.
    void SetMessageShower(std::function<void(const QString&)> show) {
        showMessage_ = std::move(show);
    }

    // The texts of the current language; the date box shows `date`.
    void FormCreate(QDate date);
    // The start date, the range (0 week, 1 month, 2 year) and the period
    // boxes; the range button last, so that a year starts on the first of
    // its month.
    void PresetBpReport(QDate date, int rangeIndex, const bp::PeriodFilter& periods);

    QDate date() const;
    bp::RangeMode rangeMode() const;
    bp::PeriodFilter periods() const;
    QCalendarWidget* calendar() const { return calTrendSt; }
    QComboBox* dateBox() const { return calTrendStBox; }

public slots:
    void calTrendStBoxClick();
    void calTrendStDateSelected(QDate date);
    void TCalendarChange();
    void rdoYearChange(bool checked);
    void btnOKClick();
    void btnCancelClick();

private:
    void ShowDateInBox();
    void ShowMessage(const QString& text);

    QLabel* lblDateFrom;
    QComboBox* calTrendStBox;
    QCalendarWidget* calTrendSt;
    QRadioButton *rdoWeek, *rdoMonth, *rdoYear;
    std::array<QCheckBox*, 4> periodBoxes_{};
    QPushButton *btnOK, *btnCancel;

    bp::BpDayCache* cache_ = nullptr;
    ecgview::EcgPrintUser user_;
    ecgview::PrintDialogRunner printDialog_ = ecgview::RunPrintDialog;
    std::function<void(const QString&)> showMessage_;
};

// Prints the report on a printer the dialog chose: A4, 600 x 600 dpi asked
// for, positions from the sheet's corner; the page is drawn at the
// resolution the printer takes. False when the printer cannot be started.
bool PrintBpReportOn(QPrinter& printer, const BpReportData& data, const BpReportTexts& texts);

}  // namespace halvaro::bpview
