/*
 * Turns the strip painter's bitmaps into the ECG panel's child widgets: six image views and four
 * picture buttons, placed around a chart that is resized with the panel. The panel owns the
 * bitmaps (images_) and the displayed recording; the views only hold pointers to those bitmaps, so
 * every draw repaints through the painter and then ShowImages. Zoom and colour clicks change
 * settings_ and redraw from the stored recording, which DrawEmptyChart clears. Clicks on child
 * controls are accepted by them, so only presses on the bare background reach the panel's own
 * release handler and backgroundClicked.
 */
#include "ecgview/strip_panel.h"

#include <QLabel>
#include <QResizeEvent>

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace halvaro::ecgview {

// An image control: shows one bitmap at its top-left corner and keeps mouse
// clicks from reaching the panel behind it.
class StripImageView : public QWidget {
public:
    // The view does not own the bitmap it shows; the panel's images_ must outlive it, which holds
    // because the panel owns both.
    explicit StripImageView(QWidget* parent) : QWidget(parent) {
        // Where no bitmap is set or it leaves pixels transparent, the panel's white background
        // shows through.
        setAttribute(Qt::WA_TranslucentBackground);
    }
    // update() here is what repaints the view after the bitmap behind the same pointer has been
    // redrawn.
    void SetImage(const QImage* image) {
        image_ = image;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (image_ == nullptr || image_->isNull()) return;
        QPainter p(this);
        p.drawImage(QPointF(0, 0), *image_);
    }
    // Accepting the press keeps it from propagating to the panel, so a click on a strip bitmap
    // never emits backgroundClicked.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }

private:
    const QImage* image_ = nullptr;
};

namespace {

// The scroll box holding the calibration column and the chart; its scroll
// bars are hidden and the chart fits, so it only groups and clips them.
class ScrollBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
};

// Applies a layout rectangle as-is; any centring offset has to be added by the caller first.
void Place(QWidget* w, const PanelRect& r) {
    w->setGeometry(r.x, r.y, r.width, r.height);
}

// The new widget is parented, so Qt deletes it with the parent; the object name keeps the controls
// findable by name.
template <class T>
T* Named(QWidget* parent, const char* name) {
    auto* w = new T(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

PictureButton* NamedButton(QWidget* parent, const char* name, const ButtonPictures& pictures) {
    auto* b = new PictureButton(pictures, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

}  // namespace

// geometry_ is declared before layout_ and unitLabelX_, so both are initialised from an already
// set geometry.
EcgStripPanel::EcgStripPanel(QWidget* parent)
    : QWidget(parent),
      geometry_(StripGeometry::ForChartWidth(kDefaultChartWidth)),
      layout_(StripPanelLayout::For(geometry_)),
      unitLabelX_(layout_.unitLabel.x) {
    setObjectName(QStringLiteral("pnlECG"));
    resize(layout_.panel.width, layout_.panel.height);
    setMouseTracking(true);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);

    // mVImage and ECGChart are children of ScrollBox1 and so are placed relative to it, not to the
    // panel.
    ScrollBox1 = Named<ScrollBox>(this, "ScrollBox1");
    mVImage = Named<StripImageView>(ScrollBox1, "mVImage");
    ECGChart = Named<StripImageView>(ScrollBox1, "ECGChart");
    ECGChart1 = Named<StripImageView>(this, "ECGChart1");
    ECGChart2 = Named<StripImageView>(this, "ECGChart2");
    ECGChart3 = Named<StripImageView>(this, "ECGChart3");
    ECGChart8 = Named<StripImageView>(this, "ECGChart8");
    ZoomOut = NamedButton(this, "ZoomOut", kZoomOutPictures);
    ZoomIn = NamedButton(this, "ZoomIn", kZoomInPictures);
    Recover = NamedButton(this, "Recover", kRecoverPictures);
    ECGColor = NamedButton(this, "ECGColor", settings_.colourButtonPictures());

    // Over the chart, in its middle; clicks pass to the chart below.
    lblEmptyChart = Named<QLabel>(ScrollBox1, "lblEmptyChart");
    lblEmptyChart->setAlignment(Qt::AlignCenter);
    lblEmptyChart->setAttribute(Qt::WA_TransparentForMouseEvents);
    lblEmptyChart->hide();
    PlaceControls();

    // Needs ECGColor to exist, since it also sets the button's pictures.
    SetPaperColourValue(settings_.paperColourValue());

    connect(ZoomIn, &PictureButton::clicked, this, &EcgStripPanel::ZoomInClick);
    connect(ZoomOut, &PictureButton::clicked, this, &EcgStripPanel::ZoomOutClick);
    connect(Recover, &PictureButton::clicked, this, &EcgStripPanel::RecoverClick);
    connect(ECGColor, &PictureButton::clicked, this, &EcgStripPanel::ECGColorClick);

    // Runs last because it draws into every view and hides the buttons created above.
    DrawEmptyChart();
}

// Built fresh for each draw so the bitmaps follow the current chart size and the screen's pixel
// ratio.
StripPainter EcgStripPanel::Painter() const {
    return StripPainter(geometry_, devicePixelRatioF());
}

void EcgStripPanel::PlaceControls() {
    // The whole layout is recomputed from the panel's current size on each call, then centred: a
    // 900-pixel-wide panel with a 761-pixel layout gives offsetX_ = 69; a narrower panel gets 0,
    // not a negative shift.
    geometry_ = StripGeometry::ForChartWidth(ChartWidthFor(width(), height()));
    layout_ = StripPanelLayout::For(geometry_);
    offsetX_ = std::max(0, (width() - layout_.panel.width) / 2);
    // Children of ScrollBox1 are passed with inPanel false because shifting the scroll box already
    // moves them.
    const auto place = [this](QWidget* w, PanelRect r, bool inPanel = true) {
        if (inPanel) r.x += offsetX_;
        Place(w, r);
    };
    place(ScrollBox1, layout_.scrollBox);
    place(mVImage, layout_.calibration, false);
    place(ECGChart, layout_.chart, false);
    place(ECGChart1, layout_.timeRuler);
    place(ECGChart2, layout_.secondLabels);
    // The unit label keeps the position PlaceUnitLabel chose for the language instead of the
    // layout's default x.
    place(ECGChart3, {unitLabelX_ + layout_.unitLabelShift, layout_.unitLabel.y,
                      layout_.unitLabel.width, layout_.unitLabel.height});
    place(ECGChart8, layout_.zoomReadout);
    place(ZoomOut, layout_.zoomOut);
    place(ZoomIn, layout_.zoomIn);
    place(Recover, layout_.recover);
    place(ECGColor, layout_.colour);
    // Re-centres the empty-chart text on the chart's new rectangle.
    SetEmptyText(lblEmptyChart->text());
}

void EcgStripPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int before = geometry_.width;
    const int offsetBefore = offsetX_;
    PlaceControls();
    // A resize that changes neither the chart width nor the centring leaves the bitmaps as they
    // are.
    if (geometry_.width == before && offsetX_ == offsetBefore) return;
    // The bitmaps follow the chart's new size.
    if (recording_) {
        Redraw();
    } else {
        // Calls the painter directly, so the buttons and the empty text are left as they are.
        Painter().DrawEmptyChart(images_, settings_.paper());
        ShowImages();
    }
}

void EcgStripPanel::SetZoomLevel(int level) {
    settings_.SetZoomLevel(level);
    // Without a recording nothing is redrawn, so the zoom read-out changes only with the next
    // drawn recording.
    if (recording_) Redraw();
}

void EcgStripPanel::SetPaperColourValue(const std::string& value) {
    settings_.SetPaperColourValue(value);
    // Only the button follows; the strip itself is not redrawn here.
    ECGColor->setPictures(settings_.colourButtonPictures());
}

void EcgStripPanel::PlaceUnitLabel(int languageId) {
    // unitLabelX_ is stored so later PlaceControls calls keep this position; the move adds the
    // same offset and shift that PlaceControls uses.
    unitLabelX_ = ecgview::PlaceUnitLabel(languageId, unitLabelX_);
    ECGChart3->move(offsetX_ + unitLabelX_ + layout_.unitLabelShift, layout_.unitLabel.y);
}

void EcgStripPanel::DrawScaleLabels() {
    Painter().DrawScaleLabels(images_, settings_.zoomLevel(), unitText_);
    ShowImages();
}

void EcgStripPanel::DrawEmptyChart() {
    // With the recording gone, later Redraw calls and colour clicks do nothing.
    recording_.reset();
    Painter().DrawEmptyChart(images_, settings_.paper());
    ShowImageButtons(false);
    ShowImages();
    // An empty text leaves the label hidden.
    lblEmptyChart->setVisible(!lblEmptyChart->text().isEmpty());
}

void EcgStripPanel::SetEmptyText(const QString& text) {
    lblEmptyChart->setText(text);
    // Sized to the text first so its centre can be aligned with the chart's centre.
    lblEmptyChart->adjustSize();
    const QRect chart = ECGChart->geometry();
    lblEmptyChart->move(chart.center() - lblEmptyChart->rect().center());
    lblEmptyChart->raise();
    // Shown only while no recording is drawn, so new text set during a recording stays hidden
    // until DrawEmptyChart.
    lblEmptyChart->setVisible(!recording_ && !text.isEmpty());
}

QString EcgStripPanel::emptyText() const {
    // Visibility is taken relative to the panel, so the text is reported even while the panel
    // itself is hidden, and reported as empty while a recording hides it.
    return lblEmptyChart->isVisibleTo(this) ? lblEmptyChart->text() : QString();
}

void EcgStripPanel::DrawRecording(StripRecording recording) {
    recording_ = std::move(recording);
    Redraw();
}

void EcgStripPanel::HideImageButtons() {
    ShowImageButtons(false);
}

void EcgStripPanel::Redraw() {
    if (!recording_) return;
    // Every redraw filters the recording afresh; it is small.
    const std::vector<std::int16_t> filtered =
        FilterForDisplay(recording_->samples, recording_->samplesPerSecond, recording_->chain);
    // The trace's span points into filtered, which lives until the end of this method, past the
    // painter's use of it.
    const StripTrace trace{filtered, recording_->samplesPerSecond, recording_->gain};
    Painter().DrawRecording(images_, trace, settings_, unitText_);
    lblEmptyChart->hide();
    ShowImageButtons(true);
    ShowImages();
}

void EcgStripPanel::ShowImageButtons(bool visible) {
    for (QWidget* w : {static_cast<QWidget*>(ZoomOut), static_cast<QWidget*>(ZoomIn),
                       static_cast<QWidget*>(ECGColor), static_cast<QWidget*>(Recover)})
        w->setVisible(visible);
}

// The pointers never change, but each SetImage call repaints its view after a draw.
void EcgStripPanel::ShowImages() {
    mVImage->SetImage(&images_.calibration);
    ECGChart->SetImage(&images_.chart);
    ECGChart1->SetImage(&images_.timeRuler);
    ECGChart2->SetImage(&images_.secondLabels);
    ECGChart3->SetImage(&images_.unitLabel);
    ECGChart8->SetImage(&images_.zoomReadout);
}

void EcgStripPanel::ZoomInClick() {
    // Redraws only when the level changed, so a click at the limit does nothing.
    if (settings_.ZoomIn()) Redraw();
}

void EcgStripPanel::ZoomOutClick() {
    if (settings_.ZoomOut()) Redraw();
}

void EcgStripPanel::RecoverClick() {
    // Redraw returns at once when there is no recording, leaving only the reset level.
    settings_.ResetZoom();
    Redraw();
}

void EcgStripPanel::ECGColorClick() {
    // The paper switches only while a recording is shown.
    if (!recording_) return;
    settings_.SwitchPaper();
    SetPaperColourValue(settings_.paperColourValue());
    Redraw();
}

void EcgStripPanel::mouseMoveEvent(QMouseEvent* event) {
    // Mouse tracking, set in the constructor, makes this fire on moves without a pressed button.
    emit backgroundMouseMoved();
    QWidget::mouseMoveEvent(event);
}

void EcgStripPanel::mouseReleaseEvent(QMouseEvent* event) {
    // A release counts only for the left button and only inside the panel, so a press dragged off
    // the panel and released outside emits nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit backgroundClicked();
    QWidget::mouseReleaseEvent(event);
}

}  // namespace halvaro::ecgview
