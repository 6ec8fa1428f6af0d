// The row of controls every BP panel carries at its top: "Date from" with
// a date box whose drop-down is a calendar, the week, month and year
// buttons, and the three panel switches. The statistics panel has no period
// boxes; the trend and WHO panels add theirs (PeriodBoxes).
#pragma once

#include <QObject>

#include <array>

#include "bpview/bp_view_state.h"
#include "widgets/picture_widgets.h"

class QCalendarWidget;
class QCheckBox;
class QComboBox;
class QLabel;
class QWidget;

namespace halvaro::bpview {

// Control names of one panel: the prefix of its buttons ("T", "S", "W"),
// its calendar and date box.
struct RangeControlNames {
    const char* prefix;
    const char* calendar;
    const char* dateBox;
    BpView ownView;
};

class RangeControls : public QObject {
    Q_OBJECT
public:
    RangeControls(QWidget* panel, const RangeControlNames& names);

    // The date box and calendar show the date; the current range's button
    // shows "icon_a1", the others "icon_a2".
    void Sync(const BpViewState& state);
    void ApplyTexts();

    QCalendarWidget* calendar() const { return calendar_; }
    QComboBox* dateBox() const { return dateBox_; }

signals:
    void rangeChosen(bp::RangeMode mode);
    void dateChosen(QDate date);
    void viewChosen(BpView view);

private:
    void ShowCalendar();
    void DateSelected(QDate date);
    // The date box's text: the date in the language's style.
    void ShowDate(QDate date);

    QLabel* dateFrom_;
    QComboBox* dateBox_;
    QCalendarWidget* calendar_;
    std::array<widgets::PictureButton*, 3> rangeButtons_{};
    std::array<QLabel*, 3> rangeLabels_{};
    std::array<widgets::PictureButton*, 3> switches_{};
};

// The four period boxes with their colour dots (trend and WHO panels).
class PeriodBoxes : public QObject {
    Q_OBJECT
public:
    // `prefix` "T" names chkTMorning ... and dotTrendm ...; "W" chkWMorning
    // ... and dotWHOm ...
    PeriodBoxes(QWidget* panel, const char* prefix, const char* dotPrefix);
    void Sync(const bp::PeriodFilter& periods);  // without signals
    void ApplyTexts();
    QCheckBox* box(int period) const { return boxes_[static_cast<std::size_t>(period)]; }

signals:
    void periodToggled(int period, bool shown);

private:
    std::array<QCheckBox*, 4> boxes_{};
};

}  // namespace halvaro::bpview
