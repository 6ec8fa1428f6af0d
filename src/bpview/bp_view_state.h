// What the three BP panels, the averages window and the report dialog
// share: the range, the start date, the period boxes and the panel shown.
#pragma once

#include <QDate>

#include "bp/bp_range.h"

namespace halvaro::bpview {

enum class BpView : int { Trend = 0, Statistics = 1, Who = 2 };

struct BpViewState {
    bp::RangeMode mode = bp::RangeMode::Month;
    QDate date;  // the start date of every panel
    bp::PeriodFilter periods = bp::kAllPeriods;
    BpView view = BpView::Trend;
};

inline bp::Date ToDate(const QDate& d) {
    return bp::Date(std::chrono::year(d.year()),
                    std::chrono::month(static_cast<unsigned>(d.month())),
                    std::chrono::day(static_cast<unsigned>(d.day())));
}
inline QDate ToQDate(bp::Date d) {
    return QDate(static_cast<int>(d.year()), static_cast<int>(static_cast<unsigned>(d.month())),
                 static_cast<int>(static_cast<unsigned>(d.day())));
}

}  // namespace halvaro::bpview
