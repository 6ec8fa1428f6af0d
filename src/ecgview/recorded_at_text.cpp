/*
 * Turns a record's stored date and time fields into display text: the locale's date, then the
 * locale's short time with seconds forced in.
 */
#include "ecgview/recorded_at_text.h"

#include <QDate>
#include <QTime>

#include "widgets/date_text.h"

namespace halvaro::ecgview {

QString TimeFormatWithSeconds(const QLocale& locale) {
    QString format = locale.timeFormat(QLocale::ShortFormat);
    if (format.contains(QLatin1Char('s'))) return format;
    const qsizetype minutes = format.indexOf(QLatin1String("mm"));
    // With no "mm" in the format a fixed 24-hour pattern is used; otherwise ":ss" goes right after
    // the minutes, so "HH:mm" becomes "HH:mm:ss".
    if (minutes < 0) return QStringLiteral("HH:mm:ss");
    return format.insert(minutes + 2, QLatin1String(":ss"));
}

QString RecordedAtText(const records::RecordedAt& at, const QLocale& locale,
                       const QString& separator) {
    const auto number = [](const std::string& text) {
        return QString::fromStdString(text).toInt();
    };
    // toInt gives 0 for text that is no number, and a year, month or day of 0 makes the date
    // invalid, which sends the parts to the fallback below.
    const QDate date(number(at.year), number(at.month), number(at.day));
    const QTime time(number(at.hour), number(at.minute), number(at.second));
    if (date.isValid() && time.isValid())
        return widgets::DateText(date, locale) + separator +
               locale.toString(time, TimeFormatWithSeconds(locale));
    return QString::fromStdString(at.year + "-" + at.month + "-" + at.day) + separator +
           QString::fromStdString(at.hour + ":" + at.minute + ":" + at.second);
}

}  // namespace halvaro::ecgview
