// The ECG panel of the main window (pnlECG, 761 x 521 at the window's
// design size): the strip's image controls and its zoom, reset and
// paper-colour buttons. The panel can be given any size: the chart then
// takes the largest size that keeps its proportions, so a major column stays
// one second, and the panel's controls stay where they are around it. The main window
// places it, tells it the language and the "COLOR" value at start-up, and
// hands it each recording the user selects; the panel redraws by itself
// after zoom and colour changes.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <optional>

class QLabel;

#include "ecgview/strip_layout.h"
#include "ecgview/strip_painter.h"
#include "ecgview/strip_view_settings.h"

namespace halvaro::ecgview {

using widgets::PictureButton;
class StripImageView;

class EcgStripPanel : public QWidget {
    Q_OBJECT
public:
    explicit EcgStripPanel(QWidget* parent = nullptr);

    // Zoom level and paper colour for this run; the printout takes its zoom
    // level from here.
    const StripViewSettings& viewSettings() const { return settings_; }
    // The "COLOR" value read at start-up; sets the colour button's picture.
    void SetPaperColourValue(const std::string& value);
    // The language's text for "Unit : sec".
    void SetUnitText(const QString& text) { unitText_ = text; }
    // Moves the unit label for a language; unknown languages leave it.
    void PlaceUnitLabel(int languageId);
    // Redraws the unit label and the zoom read-out (after a language change).
    void DrawScaleLabels();

    // No recording selected: the empty grid; the image buttons are hidden.
    void DrawEmptyChart();
    // The calm line the empty grid shows in its middle (why there is no
    // strip, what to do); none when empty.
    void SetEmptyText(const QString& text);
    QString emptyText() const;
    // Shows a recording; it is kept for the redraws after zoom and colour
    // changes until the next DrawRecording or DrawEmptyChart.
    void DrawRecording(StripRecording recording);
    // Hidden from the moment a record is selected until it has been drawn.
    void HideImageButtons();

    // The chart as drawn now.
    const StripGeometry& chartGeometry() const { return geometry_; }
    // The zoom level remembered from the last run.
    void SetZoomLevel(int level);

    bool hasRecording() const { return recording_.has_value(); }
    const StripImages& images() const { return images_; }
    int unitLabelX() const { return unitLabelX_; }

public slots:
    void ZoomInClick();
    void ZoomOutClick();
    void RecoverClick();
    void ECGColorClick();

signals:
    // A click on the panel's bare background, and the pointer moving over
    // it (the main window opens the language chooser and shows the language
    // button's hover picture).
    void backgroundClicked();
    void backgroundMouseMoved();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Redraw();
    // Places the controls for the panel's size around a chart that fits.
    void PlaceControls();
    void ShowImageButtons(bool visible);
    void ShowImages();
    StripPainter Painter() const;

    StripViewSettings settings_;
    std::optional<StripRecording> recording_;
    StripImages images_;
    QString unitText_ = QString::fromLatin1(kDefaultUnitText);
    StripGeometry geometry_;
    StripPanelLayout layout_;
    int offsetX_ = 0;  // the controls' shift to centre them in a wide panel
    int unitLabelX_;

    QWidget* ScrollBox1;
    QLabel* lblEmptyChart;
    StripImageView* mVImage;
    StripImageView* ECGChart;
    StripImageView* ECGChart1;
    StripImageView* ECGChart2;
    StripImageView* ECGChart3;
    StripImageView* ECGChart8;
    PictureButton* ZoomOut;
    PictureButton* ZoomIn;
    PictureButton* Recover;
    PictureButton* ECGColor;
};

}  // namespace halvaro::ecgview
