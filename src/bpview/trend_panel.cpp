/*
 * Hosts the trend chart widget and the panel around it. SetTrend stores a computed trend with its
 * period filter and lays it out for the widget's current size; FitLayout lays it out again
 * whenever the stored size differs, and paintEvent calls it first so the drawing always matches
 * the widget. Painting goes through TrendPainter with the texts gathered in ApplyTexts, then adds
 * the rotated unit captions. Mouse moves map a point to a slot with bp::HitSlotAt and place a
 * value label and a pointer above it, while lastSlot_ keeps the tooltip from being rebuilt as long
 * as the mouse stays in one slot.
 */
#include "bpview/trend_panel.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>

#include "app/texts.h"
#include "bpview/chart_text.h"

namespace halvaro::bpview {

using app::Text;
using app::TextKey;

TrendChartView::TrendChartView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("imgBPTrend"));
    // Mouse tracking delivers moves with no button pressed, which the tooltip needs.
    setMouseTracking(true);
    lblBarVal = new QLabel(this);
    lblBarVal->setObjectName(QStringLiteral("lblBarVal"));
    lblBarVal->setGeometry(58, 41, 79, 17);
    lblBarVal->setAlignment(Qt::AlignCenter);
    lblBarVal->setText(QStringLiteral("0 / 0"));
    lblBarVal->setFont(ChartFont(12, true));
    lblBarVal->setStyleSheet(QStringLiteral(
        "background: rgba(255,255,255,230); border: 1px solid #B0B0B0; border-radius: 3px;"));
    lblBarVal->hide();
    lblBarPtr = new QLabel(QStringLiteral("|"), this);
    lblBarPtr->setObjectName(QStringLiteral("lblBarPtr"));
    lblBarPtr->setGeometry(66, 58, 8, 15);
    lblBarPtr->setAlignment(Qt::AlignCenter);
    lblBarPtr->setFont(ChartFont(13));
    lblBarPtr->hide();
    // Both labels let mouse events pass through, so moving over the tooltip still reaches this
    // widget's hit test instead of stopping at the label.
    for (QLabel* l : {lblBarVal, lblBarPtr}) l->setAttribute(Qt::WA_TransparentForMouseEvents);
    ApplyTexts();
}

void TrendChartView::ApplyTexts() {
    static constexpr TextKey kMonths[] = {TextKey::TextJan, TextKey::TextFeb, TextKey::TextMar,
                                          TextKey::TextApr, TextKey::TextMay, TextKey::TextJun,
                                          TextKey::TextJul, TextKey::TextAug, TextKey::TextSep,
                                          TextKey::TextOct, TextKey::TextNov, TextKey::TextDec};
    const QLocale locale;
    for (std::size_t m = 0; m < 12; ++m) {
        texts_.monthAbbreviations[m] = Text(kMonths[m]);
        // QLocale counts months from 1, so index m holds month m + 1, in the default locale's
        // standalone form.
        texts_.monthNames[m] = locale.standaloneMonthName(static_cast<int>(m) + 1);
    }
    texts_.emptyRange = Text(TextKey::TextNoMeasurementsInPeriod);
    bpUnit_ = Text(TextKey::TextBpUnit);
    pulseUnit_ = Text(TextKey::TextPulseUnit);
    update();
}

void TrendChartView::SetTrend(bp::TrendResult trend, const bp::PeriodFilter& periods) {
    trend_ = std::move(trend);
    periods_ = periods;
    // The layout uses the widget's size at this moment; if that size changes later, FitLayout lays
    // the chart out again.
    layout_ = bp::LayoutTrend(trend_, periods, width(), height());
    HideTooltip();
    // Resetting lastSlot_ makes the next move rebuild the tooltip from the new data, even over the
    // same slot index.
    lastSlot_ = -1;
    update();
}

void TrendChartView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FitLayout();
}

void TrendChartView::FitLayout() {
    // A chart laid out for another size (set while its panel was hidden)
    // is laid out again for the one it has.
    if (layout_.width == 0 || (layout_.width == width() && layout_.height == height())) return;
    layout_ = bp::LayoutTrend(trend_, periods_, width(), height());
    HideTooltip();
    lastSlot_ = -1;
}

void TrendChartView::paintEvent(QPaintEvent*) {
    FitLayout();
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    // A layout width of 0 means nothing has been laid out, so only the white fill is drawn.
    if (layout_.width == 0) return;
    // The three-argument painter takes its geometry from TrendChartGeometry::Screen for the
    // trend's mode and the layout's size.
    TrendPainter(trend_, layout_, texts_).Paint(p);
    if (layout_.dots.empty()) return;
    // The unit captions, turned to read upwards beside the two bands.
    p.setFont(ChartFont(11));
    p.setPen(Qt::black);
    const auto rotated = [&](QPointF centre, const QString& text) {
        p.save();
        p.translate(centre);
        p.rotate(270);
        // After the 270-degree turn, the 113 x 15 box centred on the origin stands 113 tall and 15
        // wide around the centre, and its text reads from bottom to top.
        p.drawText(QRectF(-56.5, -7.5, 113, 15), Qt::AlignCenter, text);
        p.restore();
    };
    rotated({14.5, 75.5}, bpUnit_);
    rotated({14.5, 273.5}, pulseUnit_);
}

void TrendChartView::HideTooltip() {
    lblBarVal->hide();
    lblBarPtr->hide();
    shownSlot_ = -1;
}

void TrendChartView::imgBPTrendMouseMove(int x, int y) {
    const int hit = bp::HitSlotAt(layout_, x, y);
    // The tooltip is hidden when the mouse is over no slot or has moved to another one; while it
    // stays in one slot, nothing changes.
    if (hit < 0 || hit != lastSlot_) HideTooltip();
    if (hit >= 0 && hit != lastSlot_) {
        const bp::TrendHitSlot& s = layout_.hits[static_cast<std::size_t>(hit)];
        lblBarVal->setText(QStringLiteral("%1 / %2").arg(s.systolic).arg(s.diastolic));
        const int shift = bp::GeometryOf(trend_.mode).tooltipShift;
        // The tooltip is centred on the slot's middle, for example left 100 and right 111 give cx
        // 105, and both labels move left by the mode's tooltipShift.
        const int cx = s.left + (s.right - s.left) / 2;
        const int k = bp::GeometryOf(trend_.mode).markerRadius;
        // The pointer ends 2 pixels above the SYS dot's top.
        const int ptrBottom = s.top - k - 2;
        // Example: top 200 and radius 4 give ptrBottom 194; the 15-pixel pointer then starts at y
        // 179, and the value label ends where the pointer begins.
        lblBarPtr->move(cx + 1 - lblBarPtr->width() / 2 - shift, ptrBottom - lblBarPtr->height());
        lblBarVal->adjustSize();
        // The value label is at least 79 pixels wide, otherwise its text width plus 10, and always
        // 19 high.
        lblBarVal->resize(std::max(79, lblBarVal->width() + 10), 19);
        lblBarVal->move(cx - lblBarVal->width() / 2 - shift, lblBarPtr->y() - lblBarVal->height());
        lblBarPtr->show();
        lblBarVal->show();
        lblBarVal->raise();
        // shownSlot_ tells callers which slot's values are showing; HideTooltip sets it back to
        // -1.
        shownSlot_ = hit;
    }
    lastSlot_ = hit;
}

void TrendChartView::imgBPTrendMouseDown(int x, int y) {
    const int hit = bp::HitSlotAt(layout_, x, y);
    if (hit >= 0) emit slotClicked(hit);
}

void TrendChartView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    imgBPTrendMouseMove(at.x(), at.y());
}

void TrendChartView::mousePressEvent(QMouseEvent* event) {
    // Only the left button asks for a slot; other buttons are ignored.
    if (event->button() != Qt::LeftButton) return;
    const QPoint at = event->position().toPoint();
    imgBPTrendMouseDown(at.x(), at.y());
}

void TrendChartView::leaveEvent(QEvent*) {
    HideTooltip();
    // Resetting lastSlot_ lets re-entering into the same slot show its tooltip again.
    lastSlot_ = -1;
}

BpTrendPanel::BpTrendPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pnlBPTrend"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    resize(761, 521);
    controls_ = new RangeControls(this, {"T", "calTrendSt", "calTrendStBox", BpView::Trend});
    periods_ = new PeriodBoxes(this, "T", "Trend");
    imgBPTrend = new TrendChartView(this);
    // The chart fills the bottom 437 of the panel's 521 pixels, starting at y 84 below the
    // controls.
    imgBPTrend->setGeometry(0, 521 - 437, 761, 437);
    // The calendar is created before the chart, so without raising it the chart would cover it.
    controls_->calendar()->raise();
}

void BpTrendPanel::ApplyTexts() {
    controls_->ApplyTexts();
    periods_->ApplyTexts();
    imgBPTrend->ApplyTexts();
}

}  // namespace halvaro::bpview
