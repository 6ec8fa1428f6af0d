#include "widgets/date_text.h"

namespace halvaro::widgets {

QLocale LocaleOfLanguageTag(const QString& tableTag) { return QLocale(tableTag); }

namespace {

// The locale's short date format with the year written out: a two-digit year
// is ambiguous on a medical record.
QString ShortDateFormatWithFullYear(const QLocale& locale) {
    QString format = locale.dateFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

}  // namespace

QString DateText(const QDate& date, const QLocale& locale) {
    return locale.toString(date, ShortDateFormatWithFullYear(locale));
}

QString LongDateText(const QDate& date, const QLocale& locale) {
    return locale.toString(date, QLocale::LongFormat);
}

}  // namespace halvaro::widgets
