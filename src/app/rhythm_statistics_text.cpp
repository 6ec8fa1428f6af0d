#include "app/rhythm_statistics_text.h"

#include "app/texts.h"

namespace halvaro::app {

namespace {
// Figures with the decimal sign of the language ("12,5 ms" in German), and
// no thousands sign in a short figure ("1200 ms").
QString Figure(double v, int decimals) {
    QLocale locale = CurrentLocale();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(v, 'f', decimals);
}
QString Whole(double v) {
    return Figure(v, 0);
}
QString Tenth(double v) {
    return Figure(v, 1);
}
}  // namespace

QString RhythmStatisticsLine(const std::optional<analysis::RhythmStatistics>& s) {
    if (!s) return {};
    return Text(TextKey::TextRhythmStatisticsLine)
        .arg(Whole(s->meanRrMs), Tenth(s->sdnnMs), Tenth(s->rmssdMs), Tenth(s->pnn50Percent));
}

QString RhythmStatisticsDetail(const std::optional<analysis::RhythmStatistics>& s) {
    if (!s) return {};
    return Text(TextKey::TextRhythmStatisticsDetail)
        .arg(Whole(s->heartRateMin), Whole(s->heartRateMean), Whole(s->heartRateMax),
             QString::number(s->intervals));
}

}  // namespace halvaro::app
