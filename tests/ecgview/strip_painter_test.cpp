/*
 * Checks the chart and calibration images that StripPainter draws for both paper colours by
 * counting and probing single pixels. A 713 by 427 chart carries a ten-second grid with five minor
 * squares per second. The calibration pulse height is checked at each zoom level. A 32-second
 * recording must leave trace pixels only on the three row baselines, and a recording with no
 * sample rate must draw nothing but the pulse.
 */
#include "ecgview/strip_painter.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <cstdlib>
#include <vector>

namespace halvaro::ecgview {
namespace {

// Counts the pixels of row y whose whole ARGB value equals colour, alpha included, so a blended or
// partly clear pixel is not counted.
int CountInRow(const QImage& image, int y, QRgb colour) {
    int n = 0;
    for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == colour;
    return n;
}

int CountInColumn(const QImage& image, int x, QRgb colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y) n += image.pixel(x, y) == colour;
    return n;
}

TEST(StripPainter, GridHasFiveMinorSquaresPerSecondOnEitherPaper) {
    const StripPainter painter;
    for (Paper paper : {Paper::Pink, Paper::Green}) {
        StripImages images;
        painter.DrawEmptyChart(images, paper);
        const QImage& chart = images.chart;
        // The grid probes below use fixed coordinates, so stop if the chart size changes.
        ASSERT_EQ(chart.size(), QSize(713, 427));
        const PaperColours c = ColoursOf(paper);
        // Across a row between lines: 11 second lines (the last at x = 712)
        // and the 40 minor lines between them.
        EXPECT_EQ(CountInRow(chart, 107, c.majorLines), 11);
        // Ten one-second gaps with four minor lines in each gives the 40.
        EXPECT_EQ(CountInRow(chart, 107, c.minorLines), 40);
        // Down a column: 7 major rows (the last at y = 426) and 24 minor.
        EXPECT_EQ(CountInColumn(chart, 7, c.majorLines), 7);
        // Six gaps between the seven major rows, with four minor lines in each, gives the 24.
        EXPECT_EQ(CountInColumn(chart, 7, c.minorLines), 24);
        EXPECT_EQ(chart.pixel(712, 100), c.majorLines);
        EXPECT_EQ(chart.pixel(7, 426), c.majorLines);
        // x = 7 and y = 107 were chosen to lie between lines, which is why the row and column
        // counts above see every crossing line exactly once.
        EXPECT_EQ(qAlpha(chart.pixel(7, 107)), 0);  // the paper between lines is clear
    }
}

TEST(StripPainter, CalibrationPulseIsOneMillivoltPlusTwoPixelsHigh) {
    const StripPainter painter;
    const QRgb stroke = 0xFF555555;
    for (int zoom = 1; zoom <= 4; ++zoom) {
        StripImages images;
        painter.DrawEmptyChart(images, Paper::Pink);
        // An empty sample list still draws the calibration pulse into its own column.
        painter.DrawTrace(images, {}, zoom, Paper::Pink);
        const QImage& column = images.calibration;
        ASSERT_EQ(column.size(), QSize(28, 447));
        // The pulse stands on row 213. At zoom 1, 2 and 4 the strip panel test finds its top at
        // 213 - 16, 213 - 30 and 213 - 58.
        const int top = 213 - painter.geometry().CalibrationHeight(zoom);
        EXPECT_EQ(column.pixel(13, top), stroke) << zoom;  // top of the pulse
        // The clear pixel just above the top shows the pulse is no taller than CalibrationHeight.
        EXPECT_EQ(qAlpha(column.pixel(13, top - 1)), 0) << zoom;
        EXPECT_EQ(column.pixel(11, (top + 213) / 2), stroke) << zoom;  // rising edge
        EXPECT_EQ(column.pixel(9, 213), stroke) << zoom;               // foot
        EXPECT_EQ(column.pixel(18, 213), stroke) << zoom;
    }
}

// A pixel counts as trace only if it is visible and both its red and green are below 0xC0. The
// test relies on no grid pixel of pink paper passing this.
bool IsTrace(QRgb pixel) {
    return qAlpha(pixel) > 0 && qRed(pixel) < 0xC0 && qGreen(pixel) < 0xC0;
}

TEST(StripPainter, ShowsTheLastThirtyOneSecondsButTheFinalOne) {
    // 32 s at 256 per second: flat, except one millivolt during the first
    // and the last second, neither of which may be drawn.
    const int gain = 109;
    std::vector<std::int16_t> filtered(32 * 256, 0);
    std::fill(filtered.begin(), filtered.begin() + 256, std::int16_t{gain});
    std::fill(filtered.end() - 256, filtered.end(), std::int16_t{gain});
    const StripPainter painter;
    StripImages images;
    // Rate 256 and gain 109 match the filled samples, so any drawn sample from the first or last
    // second would stand one millivolt off its baseline.
    painter.DrawRecording(images, {filtered, 256, gain}, StripViewSettings("1"), "Unit : sec");

    const auto baselines = painter.geometry().Baselines();
    const QImage& chart = images.chart;
    for (int y = 0; y < chart.height(); ++y) {
        const bool nearBaseline = std::abs(y - baselines[0]) <= 1 ||
                                  std::abs(y - baselines[1]) <= 1 ||
                                  std::abs(y - baselines[2]) <= 1;
        // One pixel either side of each baseline is allowed for the width of the stroke.
        if (nearBaseline) continue;
        for (int x = 0; x < chart.width(); ++x)
            ASSERT_FALSE(IsTrace(chart.pixel(x, y)))
                << "trace off its baseline at " << x << ", " << y;
    }
    for (int baseline : baselines) {
        int traced = 0;
        for (int x = 0; x < chart.width(); ++x)
            traced += IsTrace(chart.pixel(x, baseline)) || IsTrace(chart.pixel(x, baseline - 1)) ||
                      IsTrace(chart.pixel(x, baseline + 1));
        // At least 710 of the 713 columns must carry trace, so each of the three rows is drawn
        // almost edge to edge.
        EXPECT_GE(traced, 710) << "line at " << baseline;
    }
}

TEST(StripPainter, NothingButThePulseWithoutARate) {
    std::vector<std::int16_t> filtered(32 * 256, 500);
    const StripPainter painter;
    StripImages images, empty;
    painter.DrawEmptyChart(empty, Paper::Pink);
    painter.DrawRecording(images, {filtered, 0, 109}, StripViewSettings("1"), "Unit : sec");
    // With a rate of 0 the chart stays pixel for pixel the empty chart, while the calibration
    // column differs from the empty one because the pulse is still drawn.
    EXPECT_EQ(images.chart, empty.chart);
    EXPECT_NE(images.calibration, empty.calibration);
}

}  // namespace
}  // namespace halvaro::ecgview
