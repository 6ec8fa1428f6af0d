// Dates as the user reads them: one style per language, used by every list,
// tree, caption, chart and printed page, so that a date never appears in two
// styles side by side. The locale is the one of the chosen language, not the
// system's: a German table shows German month names on an English desktop.
//
// The shorter forms (a month and its year, a day and its month) are cut out
// of the locale's own formats, so that they keep the order, separators and
// words of the language ("Dezember 2026", "2026年12月", "05.12.").
#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

namespace halvaro::widgets {

// The locale of a language table tag ("de", "zh_CN", "sr_Latn").
QLocale LocaleOfLanguageTag(const QString& tableTag);

// The language's short date with a four-digit year ("05.12.2026",
// "12/5/2026", "2026/12/5"). Dates carry no direction marks, so that they
// read the same in left-to-right and right-to-left text.
QString DateText(const QDate& date, const QLocale& locale);
// The format DateText writes, for a date edit box.
QString DateTextFormat(const QLocale& locale);

// The date with the month's name, without the weekday ("December 5, 2026",
// "5. Dezember 2026", "2026年12月5日").
QString LongDateText(const QDate& date, const QLocale& locale);

// A month and its year, the month's name in the form that stands alone
// ("December 2026", "Dezember 2026", "декабрь 2026 г.", "2026年12月").
QString MonthYearText(const QDate& date, const QLocale& locale);

// A day and its month in the short style, without the year ("12/5",
// "05.12.", "12/5" in Chinese, "5/12" in Arabic).
QString DayMonthText(const QDate& date, const QLocale& locale);

// The name of a month (1 to 12) as it stands alone ("December", "Dezember").
QString MonthName(int month, const QLocale& locale);

}  // namespace halvaro::widgets
