// Dates as the user reads them: one style per language, used by every list,
// tree, caption, chart and printed page, so that a date never appears in two
// styles side by side. The locale is the one of the chosen language, not the
// system's: a German table shows German month names on an English desktop.
#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

namespace halvaro::widgets {

// The locale of a language table tag ("de", "zh_CN", "sr_Latn").
QLocale LocaleOfLanguageTag(const QString& tableTag);

// The language's short date with a four-digit year ("05.12.2026",
// "12/5/2026", "2026/12/5").
QString DateText(const QDate& date, const QLocale& locale);

// The date with the month's name ("5 December 2026", "5. Dezember 2026").
QString LongDateText(const QDate& date, const QLocale& locale);

}  // namespace halvaro::widgets
