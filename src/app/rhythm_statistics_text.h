// The rhythm statistics of the selected strip as the status strip shows
// them: one short line under the finding icons, the full set as its tool
// tip. Empty without statistics (fewer than 10 normal intervals).
#pragma once

#include <QString>

#include <optional>

#include "analysis/rhythm_statistics.h"

namespace halvaro::app {

QString RhythmStatisticsLine(const std::optional<analysis::RhythmStatistics>& statistics);
QString RhythmStatisticsDetail(const std::optional<analysis::RhythmStatistics>& statistics);

}  // namespace halvaro::app
