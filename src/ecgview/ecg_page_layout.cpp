/*
 * Turns the printed page's fixed measures into plain numbers that can be checked without drawing
 * anything. PrintedWindowOf picks which filtered samples a page prints and how far apart they lie.
 * PrintedBaselines places the five row baselines. LayOutPrintedTrace combines the two to cut the
 * trace into one polyline per row, in printer pixels. The calibration pulse and its label are
 * given in millimetres for a zoom level.
 */
#include "ecgview/ecg_page_layout.h"

#include <algorithm>

namespace halvaro::ecgview {

using namespace ecgpage;

PrintedWindow PrintedWindowOf(std::size_t sampleCount, int samplesPerSecond) {
    PrintedWindow w;
    // A rate of zero or less leaves every field zero, so LayOutPrintedTrace finds fewer than 3
    // points and returns no rows.
    if (samplesPerSecond <= 0) return w;
    const auto r = static_cast<std::size_t>(samplesPerSecond);
    const std::size_t seconds = sampleCount / r;
    // Worked case: r = 250 and n = 10000 make 40 seconds, so first = 250 x 9 = 2250, count = 10000
    // - 250 - 2250 = 7500, rowPoints = 1750 and stepMm = 0.1.
    w.first = seconds > kPrintedSeconds ? r * (seconds - kPrintedSeconds - 1) : 0;
    // Up to n - r - 1: the final second is not printed.
    w.count = sampleCount > w.first + r ? sampleCount - r - w.first : 0;
    // A 10-second recording at 250 has count 2250, but it is laid out as 7500 points, so it keeps
    // 0.1 mm per sample (25 mm per second).
    const std::size_t laidOut = std::max(w.count, r * kPrintedSeconds);
    w.rowPoints = laidOut / kPrintedSeconds * kRowSeconds;
    w.stepMm = kRowLength / static_cast<double>(laidOut);
    return w;
}

std::array<int, 5> PrintedBaselines(const PrintScale& scale) {
    // At 600 dpi f = 118 pixels, and the first baseline is trunc(1748.03 + 708) = 2456.
    const int f = static_cast<int>(scale.Y(5));
    std::array<int, 5> baselines{};
    baselines[0] = static_cast<int>(scale.Y(kGridTop) + 6 * f);
    for (std::size_t k = 1; k < baselines.size(); ++k) baselines[k] = baselines[k - 1] + 7 * f;
    return baselines;
}

std::vector<std::vector<PagePoint>> LayOutPrintedTrace(std::span<const std::int16_t> filtered,
                                                       int samplesPerSecond, int gain, int zoom,
                                                       const PrintScale& scale) {
    std::vector<std::vector<PagePoint>> rows;
    const PrintedWindow w = PrintedWindowOf(filtered.size(), samplesPerSecond);
    // Because the last two points are dropped, fewer than 3 printed samples leave nothing to draw.
    if (gain <= 0 || w.count < 3 || w.rowPoints == 0) return rows;
    const auto baselines = PrintedBaselines(scale);
    const double pixelsPerMillivolt = scale.Y(5.0 * zoom);
    const std::size_t drawn = w.count - 2;  // the last two points are not drawn
    for (std::size_t k = 0; k < drawn; ++k) {
        const std::size_t row = k / w.rowPoints;
        const std::size_t within = k % w.rowPoints;
        // The page has only five baselines, so any point past the fifth row is not laid out.
        if (row >= baselines.size()) break;
        if (within == 0) {
            rows.emplace_back();
            rows.back().reserve(std::min(w.rowPoints, drawn - k));
        }
        const double sample = filtered[w.first + k];
        rows.back().push_back({scale.X(kLeft + static_cast<double>(within) * w.stepMm),
                               baselines[row] - sample / gain * pixelsPerMillivolt});
    }
    return rows;
}

std::array<MmSegment, 5> CalibrationPulseMm(int zoom) {
    // s is zoom / 2 in real numbers: at zoom level 1 the pulse is 5 mm, the
    // height the trace gives a millivolt there.
    const double s = zoom / 2.0;
    // At zoom 2, s = 1, which gives a base at 89 mm and a top at 79 mm: 10 mm high, matching 10 mm
    // per millivolt.
    const double y0 = kGridTop + 15 * s, y1 = kGridTop + 5 * s;
    return {{{21, y0, 23.5, y0},
             {23.5, y1, 26, y1},
             {26, y0, 28.5, y0},
             {23.5, y1, 23.5, y0},
             {26, y1, 26, y0}}};
}

CalibrationLabel CalibrationLabelMm(int zoom) {
    const double s = zoom / 2.0;
    // At zoom 3 the label's bottom sits at 74 + 7.5 - 1 = 80.5 mm. At zoom 2 its top is at 74 + 15
    // + 2 = 91 mm.
    if (zoom >= 3) return {21, kGridTop + 5 * s - 1, true};
    return {21, kGridTop + 15 * s + 2, false};
}

}  // namespace halvaro::ecgview
