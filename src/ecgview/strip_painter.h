// The drawing of the ECG strip, from plain data onto the bitmaps of the ECG
// panel's image controls. The main window shows these bitmaps in its image
// controls; halvaro-cli render-strip and anything else that wants the strip
// as one picture composes them with ComposePanel.
//
//   chart         ECGChart   grid and trace
//   calibration   mVImage    the 1 mV pulse and "1 mV"
//   timeRuler     ECGChart1  "0" above the chart's left edge
//   secondLabels  ECGChart2  "10", "20", "30" at the right of the lines
//   unitLabel     ECGChart3  "Unit : sec" in the user's language
//   zoomReadout   ECGChart8  "50 %" to "200 %"
#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <cstdint>
#include <span>

#include "ecgview/strip_layout.h"
#include "ecgview/strip_view_settings.h"

class QPainter;

namespace halvaro::ecgview {

struct StripImages {
    QImage chart;
    QImage calibration;
    QImage timeRuler;
    QImage secondLabels;
    QImage unitLabel;
    QImage zoomReadout;
};

// A recording as the strip needs it: the display chain's output for its
// whole seconds (FilterForDisplay), its rate and its display gain.
struct StripTrace {
    std::span<const std::int16_t> filtered;
    int samplesPerSecond = 0;
    int gain = 109;  // sample units per millivolt
};

inline constexpr const char* kDefaultUnitText = "Unit : sec";

class StripPainter {
public:
    explicit StripPainter(StripGeometry geometry = StripGeometry::ForChartWidth(kDefaultChartWidth),
                          qreal devicePixelRatio = 1.0);

    const StripGeometry& geometry() const { return geometry_; }
    const StripPanelLayout& layout() const { return layout_; }

    // No recording: the bitmaps sized and cleared, the grid, the ruler and
    // the second labels. The unit label and the calibration column stay
    // empty; the zoom read-out keeps what it shows.
    void DrawEmptyChart(StripImages& images, Paper paper) const;
    // A recording: every bitmap sized and redrawn, the trace from the
    // display points of `trace` at the zoom and on the paper of `settings`.
    void DrawRecording(StripImages& images, const StripTrace& trace,
                       const StripViewSettings& settings, const QString& unitText) const;

    // The steps, each on its own bitmap.
    void DrawGrid(QImage& chart, Paper paper) const;
    void DrawTimeRuler(QImage& timeRuler) const;
    void DrawSecondLabels(QImage& secondLabels) const;
    // The unit label redrawn from clear, and the read-out's inner rectangle
    // cleared and written.
    void DrawScaleLabels(StripImages& images, int zoom, const QString& unitText) const;
    // The calibration pulse, then the trace on the chart (which must hold
    // the grid already). Nothing but the pulse for a rate of 0.
    void DrawTrace(StripImages& images, const StripTrace& trace, int zoom, Paper paper) const;

    // The six bitmaps placed as on the ECG panel, over a filled background;
    // `unitLabelX` is where PlaceUnitLabel put the unit label.
    void ComposePanel(QPainter& painter, const StripImages& images, int unitLabelX,
                      QColor background = Qt::white) const;

private:
    QImage NewImage(int width, int height) const;
    void SizeImages(StripImages& images) const;

    StripGeometry geometry_;
    StripPanelLayout layout_;
    qreal devicePixelRatio_;
};

}  // namespace halvaro::ecgview
