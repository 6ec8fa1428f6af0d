#include "app/rhythm_statistics_text.h"

#include "app/texts.h"

namespace halvaro::app {

namespace {
QString Whole(double v) {
    return QString::number(v, 'f', 0);
}
QString Tenth(double v) {
    return QString::number(v, 'f', 1);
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
