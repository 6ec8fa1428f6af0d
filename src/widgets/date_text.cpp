#include "widgets/date_text.h"

#include <vector>

namespace halvaro::widgets {

QLocale LocaleOfLanguageTag(const QString& tableTag) {
    return QLocale(tableTag);
}

namespace {

// A date format as a row of parts: fields (a run of one of the letters d, M
// or y) and the literal text between them, quotes kept as written.
struct FormatPart {
    QString text;
    QChar field;  // 'd', 'M', 'y', or null for literal text
};

std::vector<FormatPart> SplitFormat(const QString& format) {
    std::vector<FormatPart> parts;
    const auto addLiteral = [&parts](QChar c) {
        if (parts.empty() || !parts.back().field.isNull()) parts.push_back({QString(), QChar()});
        parts.back().text += c;
    };
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == QLatin1Char('\'')) {
            // A quoted literal runs to the next lone quote; '' is a quote.
            addLiteral(c);
            for (++i; i < format.size(); ++i) {
                addLiteral(format[i]);
                if (format[i] == QLatin1Char('\'')) {
                    if (i + 1 < format.size() && format[i + 1] == QLatin1Char('\'')) {
                        addLiteral(format[++i]);
                        continue;
                    }
                    break;
                }
            }
        } else if (c == QLatin1Char('d') || c == QLatin1Char('M') || c == QLatin1Char('y')) {
            if (parts.empty() || parts.back().field != c) parts.push_back({QString(), c});
            parts.back().text += c;
        } else {
            addLiteral(c);
        }
    }
    return parts;
}

// The format without the fields `drop` says to leave out. The text after a
// field belongs to it ("d. ", "d日", "dddd, "), so it goes with the field;
// what is left dangling at either end (a blank, a comma, a slash, a
// direction mark) is trimmed, while a final full stop stays ("05.12.").
template <typename Drop>
QString FormatWithout(const QString& format, Drop drop) {
    const std::vector<FormatPart> parts = SplitFormat(format);
    QString out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (!parts[i].field.isNull() && drop(parts[i])) {
            if (i + 1 < parts.size() && parts[i + 1].field.isNull()) ++i;
            continue;
        }
        out += parts[i].text;
    }
    const auto dangling = [](QChar c) {
        return c.isSpace() || c == QLatin1Char(',') || c == QLatin1Char('/') ||
               c == QLatin1Char('-') || c == QChar(0x060C) /* Arabic comma */ ||
               c == QChar(0x200E) || c == QChar(0x200F);
    };
    while (!out.isEmpty() && dangling(out.back())) out.chop(1);
    while (!out.isEmpty() && dangling(out.front())) out.remove(0, 1);
    return out;
}

bool IsWeekday(const FormatPart& part) {
    return part.field == QLatin1Char('d') && part.text.size() >= 3;
}

// A format of the locale without its direction marks. Some locales (Arabic)
// put marks between a date's numbers for a right-to-left paragraph; in the
// program's left-to-right controls, and beside a word of either direction,
// they break the date into pieces that the display reorders ("52017/3/").
// Without them the numbers and their separators stay one run that reads the
// same in both directions.
QString WithoutDirectionMarks(QString format) {
    for (const char16_t mark : {u'\u200E', u'\u200F', u'\u061C'}) format.remove(QChar(mark));
    return format;
}

QString DateFormat(const QLocale& locale, QLocale::FormatType type) {
    return WithoutDirectionMarks(locale.dateFormat(type));
}

// The locale's short date format with the year written out: a two-digit year
// is ambiguous on a medical record.
QString ShortDateFormatWithFullYear(const QLocale& locale) {
    QString format = DateFormat(locale, QLocale::ShortFormat);
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

// A name as literal text of a date format.
QString Quoted(const QString& text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

}  // namespace

QString DateTextFormat(const QLocale& locale) { return ShortDateFormatWithFullYear(locale); }

QString DateText(const QDate& date, const QLocale& locale) {
    return locale.toString(date, ShortDateFormatWithFullYear(locale));
}

QString LongDateText(const QDate& date, const QLocale& locale) {
    return locale.toString(date, FormatWithout(DateFormat(locale, QLocale::LongFormat), IsWeekday));
}

QString MonthYearText(const QDate& date, const QLocale& locale) {
    QString format = FormatWithout(DateFormat(locale, QLocale::LongFormat),
                                   [](const FormatPart& p) { return p.field == QLatin1Char('d'); });
    // "MMMM" names the month as it reads beside a day ("5 декабря"); beside
    // the year alone it takes the form that stands alone ("декабрь 2026").
    format.replace(QLatin1String("MMMM"), Quoted(MonthName(date.month(), locale)));
    return locale.toString(date, format);
}

QString DayMonthText(const QDate& date, const QLocale& locale) {
    return locale.toString(
        date, FormatWithout(DateFormat(locale, QLocale::ShortFormat),
                            [](const FormatPart& p) { return p.field == QLatin1Char('y'); }));
}

QString MonthName(int month, const QLocale& locale) {
    return locale.standaloneMonthName(month, QLocale::LongFormat);
}

}  // namespace halvaro::widgets
