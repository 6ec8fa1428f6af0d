/*
 * Computes the strip's pixel geometry and the panel's control rectangles, and carries a recording
 * from loaded samples to polylines. StripRecordingOf takes the first channel. FilterForDisplay or
 * FilterCopy runs the display chain on a copy, and ResampleForDisplay brings it to 128 points per
 * second. ShownPoints picks the tail to draw, and LayOutTrace turns those points into chart
 * coordinates. None of these functions draws anything.
 */
#include "ecgview/strip_layout.h"

#include <algorithm>

#include "analysis/filter_chain.h"

namespace halvaro::ecgview {

StripGeometry StripGeometry::ForChartWidth(int width) {
    return {width, static_cast<int>(0.6 * width)};
}

std::array<int, kStripLines> StripGeometry::Baselines() const {
    std::array<int, kStripLines> baselines{};
    // For H = 427: 427 / 6 = 71.17 gives 71, then 71 + 142.33 gives 213, then 213 + 142.33 gives
    // 355. Each step adds to the already truncated value.
    baselines[0] = static_cast<int>(height / 6.0);
    for (std::size_t k = 1; k < baselines.size(); ++k)
        baselines[k] = static_cast<int>(baselines[k - 1] + height / 3.0);
    return baselines;
}

int StripGeometry::CalibrationBaseline() const {
    return static_cast<int>(height / 2.0);
}

int StripGeometry::CalibrationHeight(int zoom) const {
    // For H = 427 at zoom 2: 14.23 × 2 + 2 = 30.47, so 30 pixels.
    return static_cast<int>(height / 30.0 * zoom + 2);
}

StripPanelLayout StripPanelLayout::For(const StripGeometry& g) {
    // The main window's panel, laid out around a 713 x 427 chart.
    const int dw = g.width - kDefaultChartWidth;
    // dw and dh are how far the chart differs from 713 x 427. Controls right of or under the chart
    // shift by dw or dh; those under its middle shift by dw / 2, an integer division that rounds
    // toward zero.
    const int dh = g.height - 427;
    const int mid = dw / 2;
    StripPanelLayout l;
    l.panel = {0, 0, 761 + dw, 521 + dh};
    l.scrollBox = {0, 42, 740 + dw, 447 + dh};
    l.calibration = {0, 0, 28, l.scrollBox.height};
    l.chart = {25, 0, g.width, g.height};
    l.timeRuler = {19, 24, 720 + dw, 15};
    l.secondLabels = {740 + dw, 22, 17, 459 + dh};
    l.unitLabel = {552 + dw, 496 + dh, 187, 20};
    l.zoomReadout = {360 + mid, 497 + dh, 39, 20};
    l.zoomOut = {333 + mid, 497 + dh, 20, 20};
    l.zoomIn = {406 + mid, 497 + dh, 20, 20};
    l.recover = {437 + mid, 497 + dh, 20, 20};
    l.colour = {26, 499 + dh, 14, 14};
    l.unitLabelShift = dw;
    return l;
}

int ChartWidthFor(int width, int height) {
    // What the panel needs besides the chart: the calibration column and
    // the second labels across, the ruler above and the buttons below.
    const StripPanelLayout design = StripPanelLayout::For(StripGeometry{});
    // For the default layout these come to 761 − 713 = 48 across and 521 − 427 = 94 down.
    const int besideChart = design.panel.width - kDefaultChartWidth;
    const int aroundChart = design.panel.height - StripGeometry{}.height;
    constexpr int kSmallest = 100;
    // The width gives a first guess, then the chart shrinks one pixel at a time until trunc(0.6 W)
    // + 94 fits the height. It never goes below 100, even when that overflows. Example 1000 x 500:
    // 952 to start, and trunc(0.6 W) must be at most 406, so W ends at 678.
    int chart = std::max(kSmallest, width - besideChart);
    const auto fits = [&](int w) {
        return StripGeometry::ForChartWidth(w).height + aroundChart <= height;
    };
    while (chart > kSmallest && !fits(chart)) --chart;
    return chart;
}

StripRecording StripRecordingOf(const records::LoadedRecording& loaded) {
    StripRecording r;
    r.gain = loaded.display.gain;
    r.chain = loaded.display.chain;
    // With no channels, the samples stay empty and the rate stays 0, which the filter and resample
    // steps turn into empty output.
    if (loaded.recording.channels.empty()) return r;
    const records::EDF_CHANNEL& channel = loaded.recording.channels.front();
    r.samples = channel.samples;
    r.samplesPerSecond = channel.samplesPerSecond;
    return r;
}

std::vector<std::int16_t> FilterForDisplay(std::span<const std::int16_t> samples, int rate,
                                           records::DisplayChain chain) {
    if (rate <= 0) return {};
    // Integer division drops a partial last second: 1100 samples at 250 per second keep 4 × 250 =
    // 1000.
    const std::size_t seconds = samples.size() / static_cast<std::size_t>(rate);
    return FilterCopy(samples.first(seconds * static_cast<std::size_t>(rate)), rate, chain);
}

std::vector<std::int16_t> FilterCopy(std::span<const std::int16_t> samples, int rate,
                                     records::DisplayChain chain) {
    if (rate <= 0) return {};
    // The filters work on this copy. Only Ecg01ZeroPhase picks the ECG01 chain; any other chain
    // value gets the standard one.
    std::vector<std::int16_t> copy(samples.begin(), samples.end());
    if (chain == records::DisplayChain::Ecg01ZeroPhase)
        analysis::FilterChainEcg01(copy, rate);
    else
        analysis::FilterChainStandard(copy, rate);
    return copy;
}

std::vector<std::int16_t> ResampleForDisplay(std::span<const std::int16_t> filtered, int rate) {
    if (rate <= 0) return {};
    const std::size_t seconds = filtered.size() / static_cast<std::size_t>(rate);
    std::vector<std::int16_t> points(kDisplayRate * seconds);
    if (points.empty()) return points;
    // d is input samples per display point: 2.0 at 256 per second, 1.0 at 128, 0.5 at 64.
    const float d = static_cast<float>(rate) / kDisplayRate;
    const std::size_t n = filtered.size();
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        // The bound i + 1 < size leaves the last point at the zero the vector was built with.
        const auto j = static_cast<std::size_t>(static_cast<float>(i) * d);
        // Below 64 per second the formula would read a sample past the
        // end; hold the last one there instead.
        if (j + 1 >= n) {
            points[i] = filtered[std::min(j, n - 1)];
            continue;
        }
        // The difference is taken in int before the float division, so large swings between int16
        // samples do not wrap.
        const float step = static_cast<float>(filtered[j + 1] - filtered[j]) / d;
        points[i] = analysis::TruncateToSample(static_cast<float>(filtered[j]) + step);
    }
    return points;
}

ShownRange ShownPoints(std::size_t displayPointCount) {
    constexpr std::size_t kShownPoints = kDisplayRate * kShownSeconds;
    constexpr std::size_t kDrawnPoints = kPointsPerLine * kStripLines;
    if (displayPointCount == 0) return {};
    ShownRange r;
    // Example, 40 s: 5120 points, first = 5120 − 3968 = 1152 (second 9), count = min(3840, 3967) =
    // 3840. Example, 20 s: first 0, count = min(3840, 2559) = 2559.
    r.first = displayPointCount > kShownPoints ? displayPointCount - kShownPoints : 0;
    r.count = std::min(kDrawnPoints, displayPointCount - 1 - r.first);
    return r;
}

std::vector<std::vector<TracePoint>> LayOutTrace(std::span<const std::int16_t> displayPoints,
                                                 const StripGeometry& geometry, int gain,
                                                 int zoom) {
    std::vector<std::vector<TracePoint>> lines;
    // A gain of zero or below gives no lines, which keeps the division by gain defined.
    if (gain <= 0) return lines;
    const ShownRange shown = ShownPoints(displayPoints.size());
    const auto baselines = geometry.Baselines();
    const double scale = 0.02 * geometry.width * zoom;
    for (std::size_t k = 0; k < shown.count; ++k) {
        const std::size_t line = k / kPointsPerLine;
        const std::size_t within = k % kPointsPerLine;
        // A new polyline starts every 1280 points, so a short recording yields fewer than three
        // lines and its last line may be partial.
        if (within == 0) {
            lines.emplace_back();
            lines.back().reserve(kPointsPerLine);
        }
        // y grows downward, so a positive sample rises above its line's baseline by p / gain times
        // scale pixels.
        const double p = displayPoints[shown.first + k];
        lines.back().push_back({static_cast<double>(within) * geometry.width / kPointsPerLine,
                                baselines[line] - p / gain * scale});
    }
    return lines;
}

std::optional<int> UnitLabelPositionFor(int languageId) {
    static constexpr struct {
        int position;
        int ids[12];
    } kPositions[] = {
        {680, {1033, 1025, 2052, 1028}},
        {660, {1050, 1040}},
        {610, {1031, 1030, 1034, 1035, 1036, 1038, 1043, 1044, 1045, 10511, 3098, 1055}},
        {568, {1026, 1029, 1032, 2070, 1048, 1051, 1053, 1058, 1049}},
    };
    // Rows are padded with zeros to twelve ids, so 0 is skipped and a language id of 0 never
    // matches. The first row holding the id wins.
    for (const auto& row : kPositions)
        for (int id : row.ids)
            if (id != 0 && id == languageId) return row.position;
    return std::nullopt;
}

int PlaceUnitLabel(int languageId, int current) {
    return UnitLabelPositionFor(languageId).value_or(current);
}

}  // namespace halvaro::ecgview
