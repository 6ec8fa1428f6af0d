/*
 * Tests for the on-screen ECG strip: the chart geometry derived from its width, turning raw
 * samples into 128-per-second display points, choosing which of those points are shown, laying
 * them out as lines of pixel coordinates, filtering for display, placing the unit label by
 * language, and the zoom and paper settings. Display points come from ResampleForDisplay,
 * ShownPoints picks the window, and LayOutTrace places it on the rows given by StripGeometry.
 */
#include "ecgview/strip_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analysis/filter_chain.h"
#include "ecgview/strip_view_settings.h"

namespace halvaro::ecgview {
namespace {

using records::DisplayChain;

TEST(StripGeometry, MainWindowChartAndCalibrationPulse) {
    const StripGeometry g = StripGeometry::ForChartWidth(713);
    // The three baselines sit at one sixth, half and five sixths of the height, truncated: 427 / 6
    // = 71.2 gives 71, 427 / 2 = 213.5 gives 213, and 5 x 427 / 6 = 355.8 gives 355.
    EXPECT_EQ(g.height, 427);  // 0.6 x 713 = 427.8, truncated
    EXPECT_EQ(g.Baselines(), (std::array<int, 3>{71, 213, 355}));
    EXPECT_EQ(g.CalibrationBaseline(), 213);
    // trunc(427 / 30 x zoom + 2): at zoom 2 a 30-pixel pulse.
    const int heights[] = {16, 30, 44, 58};
    // For example, zoom 1 gives 14.2 + 2 = 16.2, which truncates to 16, and zoom 4 gives 56.9 + 2
    // = 58.9, which truncates to 58.
    for (int zoom = 1; zoom <= 4; ++zoom) EXPECT_EQ(g.CalibrationHeight(zoom), heights[zoom - 1]);
}

TEST(ResampleForDisplay, TakesPairMeansAt256AndTheNextSampleAt128) {
    // Two whole seconds; the third, partial one is not shown.
    std::vector<std::int16_t> at256(2 * 256);
    for (std::size_t i = 0; i < at256.size(); ++i)
        at256[i] = static_cast<std::int16_t>(-3 - int(i));
    const auto points = ResampleForDisplay(at256, 256);
    ASSERT_EQ(points.size(), 256u);
    // (-3 + -4) / 2 = -3.5 truncates toward zero to -3.
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
        EXPECT_EQ(points[i], static_cast<std::int16_t>(-3 - 2 * int(i))) << i;
    EXPECT_EQ(points.back(), 0);  // never computed, never shown

    // 434 samples hold three whole seconds, so 384 points come out and the 50 extra samples are
    // dropped.
    std::vector<std::int16_t> at128(3 * 128 + 50);
    for (std::size_t i = 0; i < at128.size(); ++i) at128[i] = static_cast<std::int16_t>(7 * i);
    const auto shifted = ResampleForDisplay(at128, 128);
    ASSERT_EQ(shifted.size(), 3u * 128);
    for (std::size_t i = 0; i + 1 < shifted.size(); ++i) EXPECT_EQ(shifted[i], at128[i + 1]) << i;

    // A zero rate, or less than one whole second of samples, yields no points.
    EXPECT_TRUE(ResampleForDisplay(at128, 0).empty());
    EXPECT_TRUE(ResampleForDisplay(std::vector<std::int16_t>(100), 128).empty());
}

TEST(ResampleForDisplay, StaysInsideTheSamplesAtLowRates) {
    // At 1 per second the formula would read one sample past the end for
    // the last second's points; they hold the last sample instead.
    const std::vector<std::int16_t> x = {10, 20, 30};
    const auto points = ResampleForDisplay(x, 1);
    ASSERT_EQ(points.size(), 3u * 128);
    // 10 + 10 x 128 = 1290, far beyond any sample, so the expected value here is the formula's own
    // result and not a bound.
    EXPECT_EQ(points[0], 10 + (20 - 10) * 128);  // the formula extrapolates below 128/s
    EXPECT_EQ(points[2 * 128], 30);
    EXPECT_EQ(points[points.size() - 2], 30);
}

TEST(ShownPoints, LastThirtyOneSecondsButOneFromTheFirstPointWhenShorter) {
    const struct {
        std::size_t seconds;
        std::size_t first, count;
    } cases[] = {
        {32, 128, 3840},        // seconds 1 to 31
        {60, 29 * 128, 3840},   // seconds 29 to 59
        {31, 0, 3840},          // seconds 0 to 30
        {30, 0, 30 * 128 - 1},  // all but the uncomputed last point
        {12, 0, 12 * 128 - 1},  // left-aligned on the first line
        {1, 0, 127},           {0, 0, 0},
    };
    for (const auto& c : cases) {
        // Each case is given in whole seconds of 128 display points, so 3840 points are 30
        // seconds.
        const ShownRange r = ShownPoints(c.seconds * 128);
        EXPECT_EQ(r.first, c.first) << c.seconds << " s";
        EXPECT_EQ(r.count, c.count) << c.seconds << " s";
    }
}

// Display points whose values are their own indices, to read back from a
// laid-out point which display point it shows.
std::vector<std::int16_t> IndexedPoints(std::size_t seconds) {
    std::vector<std::int16_t> p(seconds * 128);
    for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<std::int16_t>(i);
    return p;
}

TEST(LayOutTrace, ThreeLinesOf1280PointsFromPoint128ForA32SecondRecording) {
    const StripGeometry g = StripGeometry::ForChartWidth(713);
    const int gain = 109, zoom = 1;
    const auto lines = LayOutTrace(IndexedPoints(32), g, gain, zoom);
    ASSERT_EQ(lines.size(), 3u);
    const auto baselines = g.Baselines();
    for (std::size_t k = 0; k < 3; ++k) {
        ASSERT_EQ(lines[k].size(), 1280u);
        EXPECT_DOUBLE_EQ(lines[k].front().x, 0.0);
        EXPECT_DOUBLE_EQ(lines[k].back().x, 1279 * 713.0 / 1280);
        // Undoes the vertical mapping: the offset from the baseline, scaled by gain over pixels
        // per millivolt, recovers the point's value, which is its index.
        const double shown =
            (baselines[k] - lines[k].front().y) * gain / g.PixelsPerMillivolt(zoom);
        // Each line shows ten seconds, so line k starts at point 128 + 1280 k.
        EXPECT_EQ(std::lround(shown), long(128 + 1280 * k)) << "line " << k;
    }
}

TEST(LayOutTrace, OneGainUnitIsOneMillivoltOfTwoMinorRowsAtZoom2) {
    const StripGeometry g = StripGeometry::ForChartWidth(713);
    for (int gain : {109, 186}) {
        // A one-millivolt sample in the second line, which is drawn.
        std::vector<std::int16_t> points(32 * 128, 0);
        points[128 + 1280] = static_cast<std::int16_t>(gain);
        const auto lines = LayOutTrace(points, g, gain, 2);
        ASSERT_EQ(lines.size(), 3u);
        // At zoom 2 one millivolt spans 0.04 of the chart width, 28.52 pixels at width 713,
        // whatever the gain.
        EXPECT_DOUBLE_EQ(g.Baselines()[1] - lines[1][0].y, 0.04 * 713) << gain;
        // The next point is zero, so it sits exactly on the baseline.
        EXPECT_DOUBLE_EQ(lines[1][1].y, g.Baselines()[1]) << gain;
    }
}

TEST(LayOutTrace, ShortRecordingStartsAtItsFirstPointOnTheFirstLine) {
    const auto lines = LayOutTrace(IndexedPoints(12), StripGeometry::ForChartWidth(713), 109, 1);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), 1280u);
    // Twelve seconds give 1536 points, and the last one is not computed; 1535 shown points fill
    // one line of 1280 and leave 255.
    EXPECT_EQ(lines[1].size(), 2u * 128 - 1);
    EXPECT_DOUBLE_EQ(lines[0][0].y, 71.0);  // point 0 has the value 0
}

TEST(FilterForDisplay, FiltersACopyOfTheWholeSecondsWithTheRecordersChain) {
    std::vector<std::int16_t> samples(5 * 256 + 100);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(1000 * std::sin(i / 9.0) + 500);
    const auto original = samples;
    for (DisplayChain chain : {DisplayChain::Ecg01ZeroPhase, DisplayChain::Standard}) {
        std::vector<std::int16_t> expected(samples.begin(), samples.begin() + 5 * 256);
        if (chain == DisplayChain::Ecg01ZeroPhase)
            analysis::FilterChainEcg01(expected, 256);
        else
            analysis::FilterChainStandard(expected, 256);
        // The expected result filters only the first five whole seconds, so the 100 samples of the
        // partial sixth second never reach the chain.
        EXPECT_EQ(FilterForDisplay(samples, 256, chain), expected);
    }
    // The caller's samples come back unchanged, so FilterForDisplay works on a copy.
    EXPECT_EQ(samples, original);
    EXPECT_TRUE(FilterForDisplay(samples, 0, DisplayChain::Standard).empty());
}

TEST(PlaceUnitLabel, MovesByLanguageAndLeavesUnknownLanguagesWhereTheyAre) {
    const struct {
        int language, expected;
    } cases[] = {{1033, 680}, {2052, 680}, {1040, 660}, {1031, 610}, {10511, 610},
                 {3098, 610}, {1049, 568}, {2070, 568}, {9999, 552}, {0, 552}};
    for (const auto& c : cases)
        EXPECT_EQ(PlaceUnitLabel(c.language, 552), c.expected) << c.language;
    // An unknown code keeps whatever position is passed in, here 568 rather than the 552 used
    // above.
    EXPECT_EQ(PlaceUnitLabel(9999, 568), 568);
}

TEST(StripViewSettings, ZoomStaysWithinOneToFour) {
    StripViewSettings s;
    // Level 2 reads as 100 %, level 4 as 200 % and level 1 as 50 %; a step past either end returns
    // false.
    EXPECT_EQ(s.zoomLevel(), 2);
    EXPECT_EQ(s.ZoomReadout(), "100 %");
    EXPECT_TRUE(s.ZoomIn());
    EXPECT_TRUE(s.ZoomIn());
    EXPECT_FALSE(s.ZoomIn());
    EXPECT_EQ(s.ZoomReadout(), "200 %");
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(s.ZoomOut());
    EXPECT_FALSE(s.ZoomOut());
    EXPECT_EQ(s.ZoomReadout(), "50 %");
    s.ResetZoom();
    EXPECT_EQ(s.ZoomReadout(), "100 %");
}

TEST(StripViewSettings, PaperIsPinkOnlyForOneAndTheButtonShowsTheOtherPaper) {
    const struct {
        const char* value;
        Paper paper;
        const char* picture;
        const char* afterClick;
    } cases[] = {
        {"1", Paper::Pink, "change_ecg_color_g", "0"},
        {"0", Paper::Green, "change_ecg_color_p", "1"},
        {"2", Paper::Green, "change_ecg_color_g", "1"},
        {"", Paper::Green, "change_ecg_color_g", "1"},
    };
    for (const auto& c : cases) {
        // Only "1" gives pink paper. A switch stores "0" from pink and "1" from any other value,
        // and the values "2" and "" show the same button picture as pink.
        StripViewSettings s(c.value);
        EXPECT_EQ(s.paper(), c.paper) << c.value;
        EXPECT_EQ(widgets::PictureName(s.colourButtonPictures().normal), c.picture) << c.value;
        s.SwitchPaper();
        EXPECT_EQ(s.paperColourValue(), c.afterClick) << c.value;
    }
}

}  // namespace
}  // namespace halvaro::ecgview
