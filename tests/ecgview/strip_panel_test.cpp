/*
 * Drives a shown EcgStripPanel the way a user would, finding its buttons by object name and
 * clicking them with QTest. The image buttons must appear only while a recording is drawn. Zoom
 * stays between 1 and 4 and is read back from the height of the calibration pulse. The paper
 * colour switches only with a recording, and only a click on the panel's bare background emits
 * backgroundClicked.
 */
#include "ecgview/strip_panel.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <cmath>

#include "widgets/picture_widgets.h"

namespace halvaro::ecgview {
namespace {

// Gives a smooth wave of amplitude 200 advancing 1/15 radian per sample, so every setting has
// something to draw. The default is 32 s at 256 per second, which is 8192 samples.
StripRecording Recording(int seconds = 32, int rate = 256) {
    StripRecording r;
    r.samplesPerSecond = rate;
    r.gain = 109;
    r.samples.resize(static_cast<std::size_t>(seconds * rate));
    for (std::size_t i = 0; i < r.samples.size(); ++i)
        r.samples[i] = static_cast<std::int16_t>(200 * std::sin(i / 15.0));
    return r;
}

// EXPECT rather than ASSERT, because gtest's ASSERT cannot return a value. A missing button is
// reported by name before the caller dereferences the result.
PictureButton* Button(EcgStripPanel& panel, const char* name) {
    auto* b = panel.findChild<PictureButton*>(QString::fromLatin1(name));
    EXPECT_NE(b, nullptr) << name;
    return b;
}

// Returns the first row, scanning down column 13, that holds the pulse's stroke colour 0xFF555555,
// or -1 when the column holds no pulse.
int PulseTop(const EcgStripPanel& panel) {
    const QImage& column = panel.images().calibration;
    for (int y = 0; y < column.height(); ++y)
        if (column.pixel(13, y) == 0xFF555555) return y;
    return -1;
}

TEST(EcgStripPanel, ImageButtonsShowOnlyWithARecording) {
    EcgStripPanel panel;
    panel.show();
    const char* names[] = {"ZoomOut", "ZoomIn", "Recover", "ECGColor"};
    for (const char* name : names) EXPECT_FALSE(Button(panel, name)->isVisible()) << name;
    EXPECT_EQ(PulseTop(panel), -1);  // the calibration column starts empty
    panel.DrawRecording(Recording());
    for (const char* name : names) EXPECT_TRUE(Button(panel, name)->isVisible()) << name;
    panel.HideImageButtons();
    EXPECT_FALSE(Button(panel, "ZoomIn")->isVisible());
    // DrawEmptyChart drops the recording as well, which hides the buttons and clears the pulse.
    panel.DrawEmptyChart();
    EXPECT_FALSE(panel.hasRecording());
    EXPECT_FALSE(Button(panel, "ZoomIn")->isVisible());
    EXPECT_EQ(PulseTop(panel), -1);
}

TEST(EcgStripPanel, ZoomButtonsRedrawWithinOneToFour) {
    EcgStripPanel panel;
    panel.show();
    panel.DrawRecording(Recording());
    // A fresh recording is drawn at zoom 2, which puts the pulse top 30 rows above its foot at
    // 213.
    EXPECT_EQ(PulseTop(panel), 213 - 30);
    // From zoom 2, three clicks would pass 4, so this shows zoom stops at 4.
    for (int i = 0; i < 3; ++i) QTest::mouseClick(Button(panel, "ZoomIn"), Qt::LeftButton);
    EXPECT_EQ(panel.viewSettings().zoomLevel(), 4);
    EXPECT_EQ(PulseTop(panel), 213 - 58);
    // Recover returns to zoom 2, not to 1.
    QTest::mouseClick(Button(panel, "Recover"), Qt::LeftButton);
    EXPECT_EQ(panel.viewSettings().zoomLevel(), 2);
    // Three clicks from 2 stop at the lower bound of 1.
    for (int i = 0; i < 3; ++i) QTest::mouseClick(Button(panel, "ZoomOut"), Qt::LeftButton);
    EXPECT_EQ(panel.viewSettings().zoomLevel(), 1);
    EXPECT_EQ(PulseTop(panel), 213 - 16);
}

TEST(EcgStripPanel, PaperColourSwitchesOnlyWithARecording) {
    EcgStripPanel panel;
    panel.show();
    panel.SetPaperColourValue("1");
    PictureButton* colour = Button(panel, "ECGColor");
    // With value "1" the chart is pink, as checked after DrawRecording below, and the button shows
    // the green picture of the paper it switches to.
    EXPECT_EQ(colour->picture(), widgets::Picture::change_ecg_color_g);
    panel.ECGColorClick();  // no recording: nothing
    EXPECT_EQ(panel.viewSettings().paperColourValue(), "1");

    panel.DrawRecording(Recording());
    EXPECT_EQ(panel.images().chart.pixel(712, 100), ColoursOf(Paper::Pink).majorLines);
    QTest::mouseClick(colour, Qt::LeftButton);
    EXPECT_EQ(panel.viewSettings().paperColourValue(), "0");
    EXPECT_EQ(panel.images().chart.pixel(712, 100), ColoursOf(Paper::Green).majorLines);
    // The pressed picture, now of the pink set, stays until the pointer moves.
    EXPECT_EQ(colour->picture(), widgets::Picture::change_ecg_color_p2);
    // Moving the pointer over the button swaps the pressed picture for the hover picture of the
    // new set.
    QTest::mouseMove(colour, QPoint(5, 5));
    EXPECT_EQ(colour->picture(), widgets::Picture::change_ecg_color_p1);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(colour, &leave);
    EXPECT_EQ(colour->picture(), widgets::Picture::change_ecg_color_p);
}

TEST(EcgStripPanel, UnitLabelFollowsTheLanguage) {
    EcgStripPanel panel;
    QWidget* label = panel.findChild<QWidget*>(QStringLiteral("ECGChart3"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->x(), 552);
    // After 1049 the label moves to x = 568. 4242 also gives 568.
    panel.PlaceUnitLabel(1049);
    EXPECT_EQ(label->x(), 568);
    panel.PlaceUnitLabel(4242);
    EXPECT_EQ(label->x(), 568);
}

TEST(EcgStripPanel, OnlyTheBareBackgroundCountsAsABackgroundClick) {
    EcgStripPanel panel;
    panel.show();
    QSignalSpy clicks(&panel, &EcgStripPanel::backgroundClicked);
    // Point (5, 5) of the panel is covered by no child, so the click reaches the panel itself.
    QTest::mouseClick(&panel, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks.count(), 1);
    // A click on a child such as the chart image must not emit the signal, so the count stays at
    // 1.
    QTest::mouseClick(panel.findChild<QWidget*>(QStringLiteral("ECGChart")), Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
}

}  // namespace
}  // namespace halvaro::ecgview
