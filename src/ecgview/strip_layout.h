// The geometry of the ECG strip and the way a recording is laid out on it,
// free of any drawing so that the numbers can be checked on their own.
//
// The chart is W pixels wide and H = trunc(0.6 W) high (713 x 427 in the
// main window). One major column (W / 10) is one second, one major row
// (H / 6) is as tall; minor squares are a fifth of that. The chart holds
// three strip lines of ten seconds, two major rows each. A millivolt is
// 0.02 W pixels per zoom level, one minor square: at zoom level 2 (100 %)
// that is two minor squares, the 10 mm per mV of paper at 25 mm per second
// when a minor square stands for 5 mm.
//
// The trace is drawn at 128 points per second, 1280 points per line. A
// recording shows its last 31 whole seconds but the final one: seconds
// S - 31 to S - 1, where S is its length in whole seconds.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "records/recording_loader.h"

namespace halvaro::ecgview {

inline constexpr int kDefaultChartWidth = 713;
inline constexpr int kDisplayRate = 128;     // points per second
inline constexpr int kPointsPerLine = 1280;  // ten seconds
inline constexpr int kStripLines = 3;
inline constexpr int kShownSeconds = 31;  // of which the last is not drawn

struct StripGeometry {
    int width = kDefaultChartWidth;
    int height = 427;

    // The chart for a width: its height is 0.6 times the width, truncated.
    static StripGeometry ForChartWidth(int width);

    double MajorColumn() const { return width / 10.0; }
    double MajorRow() const { return height / 6.0; }
    double MinorColumn() const { return width / 50.0; }
    double MinorRow() const { return height / 30.0; }
    double PixelsPerMillivolt(int zoom) const { return 0.02 * width * zoom; }
    // Baselines of the three strip lines: trunc(H / 6), then each further
    // one trunc(previous + H / 3).
    std::array<int, kStripLines> Baselines() const;
    // The calibration pulse stands on trunc(H / 2) and is
    // trunc(H / 30 * zoom + 2) high: one millivolt plus two pixels.
    int CalibrationBaseline() const;
    int CalibrationHeight(int zoom) const;
};

// Where the image controls of the ECG panel sit, in the panel's pixels
// (761 x 521 for the main window's 713-pixel chart). A wider or narrower
// chart moves what lies right of it by the difference and what lies under
// its middle by half of it.
struct PanelRect {
    int x = 0, y = 0, width = 0, height = 0;
};
struct StripPanelLayout {
    PanelRect panel;         // pnlECG
    PanelRect scrollBox;     // ScrollBox1, holding the next two
    PanelRect calibration;   // mVImage, inside the scroll box
    PanelRect chart;         // ECGChart, inside the scroll box
    PanelRect timeRuler;     // ECGChart1
    PanelRect secondLabels;  // ECGChart2
    PanelRect unitLabel;     // ECGChart3, at its default position
    PanelRect zoomReadout;   // ECGChart8
    PanelRect zoomOut, zoomIn, recover, colour;
    int unitLabelShift = 0;  // added to the positions PlaceUnitLabel gives

    static StripPanelLayout For(const StripGeometry& geometry);
};

// The widest chart whose panel fits a panel area of `width` x `height`:
// the chart keeps its proportions (and so its seconds per major column),
// whichever side limits it. 713 for the main window's 761 x 521 panel.
int ChartWidthFor(int width, int height);

// The recording the strip shows: a copy of the first channel's samples
// with the display settings the loader chose for its recorder.
struct StripRecording {
    std::vector<std::int16_t> samples;
    int samplesPerSecond = 0;
    int gain = 109;
    records::DisplayChain chain = records::DisplayChain::Standard;
};
// The first channel of a loaded recording; no samples when it has none.
StripRecording StripRecordingOf(const records::LoadedRecording& loaded);

// Steps 3 and 4 of drawing a recording: the first S x r samples (S whole
// seconds at r per second) copied and put through the recording's display
// chain. Empty when the rate is not positive or the recording is shorter
// than a second. The samples given are never changed.
std::vector<std::int16_t> FilterForDisplay(std::span<const std::int16_t> samples, int rate,
                                           records::DisplayChain chain);
// A copy of every sample given put through the display chain; empty when
// the rate is not positive. The printout filters a recording this way.
std::vector<std::int16_t> FilterCopy(std::span<const std::int16_t> samples, int rate,
                                     records::DisplayChain chain);

// The filtered copy at 128 points per second: P = 128 S points with
// d = r / 128 in single precision, point i = trunc(x[j] + (x[j+1] - x[j]) / d)
// for j = trunc(i d). At 256 per second a point is the mean of a sample
// pair, at 128 it is the next sample. The last point is never computed nor
// shown and stays 0.
std::vector<std::int16_t> ResampleForDisplay(std::span<const std::int16_t> filtered, int rate);

// The display points that are drawn: from 128 (S - 31) on, or from the
// first point when the recording is shorter than 31 seconds, at most three
// lines of 1280 and never the last, uncomputed point.
struct ShownRange {
    std::size_t first = 0;
    std::size_t count = 0;
};
ShownRange ShownPoints(std::size_t displayPointCount);

struct TracePoint {
    double x, y;
};
// The shown points in chart pixels, one polyline per strip line: x steps
// by W / 1280 per point, y = baseline - p / gain * 0.02 W * zoom.
std::vector<std::vector<TracePoint>> LayOutTrace(std::span<const std::int16_t> displayPoints,
                                                 const StripGeometry& geometry, int gain, int zoom);

// The unit label's left edge for a user-interface language, in the main
// window's panel; nothing for a language that keeps the label where it is.
std::optional<int> UnitLabelPositionFor(int languageId);
// The new position of the unit label: the language's, or `current`.
int PlaceUnitLabel(int languageId, int current);

}  // namespace halvaro::ecgview
