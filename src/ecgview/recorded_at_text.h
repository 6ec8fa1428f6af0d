// The date and time of a record as the window and the printout show them:
// the language's date (widgets::DateText) and its time with seconds.
#pragma once

#include <QLocale>
#include <QString>

#include "records/record_summary.h"

namespace halvaro::ecgview {

// The locale's short time format, with seconds where it leaves them out.
QString TimeFormatWithSeconds(const QLocale& locale);

// Date, `separator`, time. A date that is no calendar day shows its parts
// as stored.
QString RecordedAtText(const records::RecordedAt& at, const QLocale& locale,
                       const QString& separator);

}  // namespace halvaro::ecgview
