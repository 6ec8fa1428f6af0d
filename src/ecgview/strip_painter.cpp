/*
 * Renders the strip panel into separate transparent images sized for the device pixel ratio, then
 * composes them onto a painter at the layout's positions. The images are the grid, time ruler,
 * second labels, unit label, zoom read-out, calibration pulse and trace. DrawEmptyChart and
 * DrawRecording both call SizeImages first, which rebuilds the images so each draw starts from
 * cleared ones. ComposePanel only reads what they left in StripImages. Positions come from a
 * StripPanelLayout built once in the constructor, and drawing is in logical pixels because each
 * image carries the ratio.
 */
#include "ecgview/strip_painter.h"

#include <QFont>
#include <QLineF>
#include <QPainter>
#include <QPen>
#include <QPointF>
#include <vector>

namespace halvaro::ecgview {

namespace {

// Dark enough that the thin digits, smoothed at their edges, still read
// at 4.5:1 on the white panel.
constexpr QRgb kLabelColour = 0xFF454545;                       // ruler and second labels
// These colours are 0xAARRGGBB values fed to QColor::fromRgba; the alpha byte FF makes them
// opaque.
constexpr QRgb kScaleColour = 0xFF555555;                       // unit label, calibration pulse
constexpr QRgb kSmallLabelColour = 0xFF2E2E2E;                  // "1 mV"
constexpr int kCalibrationWidth = 28;                           // mVImage
constexpr int kTimeRulerHeight = 15;                            // ECGChart1
constexpr int kSecondLabelsWidth = 17;                          // ECGChart2
constexpr int kUnitLabelWidth = 187, kUnitLabelHeight = 20;     // ECGChart3
constexpr int kZoomReadoutWidth = 39, kZoomReadoutHeight = 20;  // ECGChart8

QFont Arial(int pixelSize) {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixelSize);
    return font;
}

QPen Pen(QRgb colour) {
    QPen pen(QColor::fromRgba(colour));
    pen.setWidthF(1.0);
    pen.setStyle(Qt::SolidLine);
    return pen;
}

// Text whose top-left corner is at (x, y), as the labels are placed.
void TextAt(QPainter& p, qreal x, qreal y, const QString& text, const QFont& font, QRgb colour) {
    p.setFont(font);
    p.setPen(QColor::fromRgba(colour));
    // The 10000-pixel box only needs to be big enough that the text is never wrapped; TextDontClip
    // also keeps it from being cut.
    p.drawText(QRectF(x, y, 10000, 10000), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
}

void Clear(QImage& image) {
    image.fill(Qt::transparent);
}

}  // namespace

// A ratio of zero or below falls back to 1, so NewImage never makes zero-sized images.
StripPainter::StripPainter(StripGeometry geometry, qreal devicePixelRatio)
    : geometry_(geometry),
      layout_(StripPanelLayout::For(geometry)),
      devicePixelRatio_(devicePixelRatio > 0 ? devicePixelRatio : 1.0) {}

QImage StripPainter::NewImage(int width, int height) const {
    // The physical size is the logical size times the ratio, rounded: 713 at 1.5 gives 1070.
    // Setting the ratio on the image lets painters keep using logical coordinates.
    QImage image(qRound(width * devicePixelRatio_), qRound(height * devicePixelRatio_),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio_);
    Clear(image);
    return image;
}

void StripPainter::SizeImages(StripImages& images) const {
    const int w = geometry_.width, h = geometry_.height;
    images.chart = NewImage(w, h);
    images.calibration = NewImage(kCalibrationWidth, layout_.calibration.height);
    images.timeRuler = NewImage(w, kTimeRulerHeight);
    images.secondLabels = NewImage(kSecondLabelsWidth, h);
    images.unitLabel = NewImage(kUnitLabelWidth, kUnitLabelHeight);
    // The read-out is redrawn in place, never resized.
    if (images.zoomReadout.isNull() || images.zoomReadout.devicePixelRatio() != devicePixelRatio_)
        images.zoomReadout = NewImage(kZoomReadoutWidth, kZoomReadoutHeight);
}

void StripPainter::DrawEmptyChart(StripImages& images, Paper paper) const {
    SizeImages(images);
    DrawGrid(images.chart, paper);
    DrawTimeRuler(images.timeRuler);
    DrawSecondLabels(images.secondLabels);
}

void StripPainter::DrawRecording(StripImages& images, const StripTrace& trace,
                                 const StripViewSettings& settings, const QString& unitText) const {
    SizeImages(images);
    DrawTimeRuler(images.timeRuler);
    DrawSecondLabels(images.secondLabels);
    DrawScaleLabels(images, settings.zoomLevel(), unitText);
    // The grid must come before DrawTrace, which paints the trace onto the chart image without
    // clearing it.
    DrawGrid(images.chart, settings.paper());
    DrawTrace(images, trace, settings.zoomLevel(), settings.paper());
}

void StripPainter::DrawGrid(QImage& chart, Paper paper) const {
    Clear(chart);
    const PaperColours colours = ColoursOf(paper);
    const double w = geometry_.width, h = geometry_.height;
    QPainter p(&chart);
    p.setRenderHint(QPainter::Antialiasing, false);
    // Minor lines: 32 rows and 52 columns, the last ones beyond the edge.
    p.setPen(Pen(colours.minorLines));
    // For H = 427, rows fall at multiples of 14.23. The last one, at 441.3, lies past the image
    // and leaves nothing visible.
    for (int i = 0; i <= 31; ++i) p.drawLine(QLineF(0, i * h / 30, w, i * h / 30));
    for (int i = 0; i <= 51; ++i) p.drawLine(QLineF(i * w / 50, 0, i * w / 50, h));
    // Major lines, the last row and column drawn inside the chart.
    p.setPen(Pen(colours.majorLines));
    for (int i = 0; i <= 6; ++i) {
        // The sixth row and tenth column would sit at y = H and x = W, one pixel outside the
        // image. Pulling them back to H − 1 and W − 1 keeps the closing border visible.
        const double y = i == 6 ? h - 1 : i * h / 6;
        p.drawLine(QLineF(0, y, w, y));
    }
    for (int i = 0; i <= 10; ++i) {
        const double x = i == 10 ? w - 1 : i * w / 10;
        p.drawLine(QLineF(x, 0, x, h));
    }
}

void StripPainter::DrawTimeRuler(QImage& timeRuler) const {
    Clear(timeRuler);
    QPainter p(&timeRuler);
    TextAt(p, 0, 0, QStringLiteral("0"), Arial(11), kLabelColour);
}

void StripPainter::DrawSecondLabels(QImage& secondLabels) const {
    Clear(secondLabels);
    QPainter p(&secondLabels);
    const double row = geometry_.height / 6.0;
    TextAt(p, 0, 0, QStringLiteral("10"), Arial(11), kLabelColour);
    // The labels mark the top of each strip line's two-row band, at 0, 2 and 4 major rows: 0,
    // 142.3 and 284.7 for H = 427.
    TextAt(p, 0, 2 * row, QStringLiteral("20"), Arial(11), kLabelColour);
    TextAt(p, 0, 4 * row, QStringLiteral("30"), Arial(11), kLabelColour);
}

void StripPainter::DrawScaleLabels(StripImages& images, int zoom, const QString& unitText) const {
    Clear(images.unitLabel);
    {
        QPainter p(&images.unitLabel);
        TextAt(p, 1, 1, unitText, Arial(11), kScaleColour);
    }
    // The read-out is made here when missing, so this step does not rely on SizeImages having run.
    if (images.zoomReadout.isNull())
        images.zoomReadout = NewImage(kZoomReadoutWidth, kZoomReadoutHeight);
    QPainter p(&images.zoomReadout);
    // Source mode writes the transparent pixels directly instead of blending them over, which
    // would leave the old digits showing. SourceOver comes back before the text is drawn.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(QRectF(2, 2, kZoomReadoutWidth - 4, kZoomReadoutHeight - 4), Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Each zoom level is 50 %, so level 2 reads "100 %".
    TextAt(p, 4, 3, QString::number(50 * zoom) + QStringLiteral(" %"), Arial(10), 0xFF000000);
}

void StripPainter::DrawTrace(StripImages& images, const StripTrace& trace, int zoom,
                             Paper paper) const {
    // The calibration pulse: one millivolt at this zoom, standing on the
    // middle line's baseline.
    Clear(images.calibration);
    {
        QPainter p(&images.calibration);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(Pen(kScaleColour));
        // Example for H = 427 at zoom 2: a = 213 and b = 30. The pulse runs flat from x 8 to 11 at
        // y 213, rises to 183, crosses to 15, drops back, and runs flat to 19.
        const int a = geometry_.CalibrationBaseline();
        const int b = geometry_.CalibrationHeight(zoom);
        const QLineF pulse[] = {{8, double(a), 11, double(a)},
                                {11, double(a), 11, double(a - b)},
                                {11, double(a - b), 15, double(a - b)},
                                {15, double(a - b), 15, double(a)},
                                {15, double(a), 19, double(a)}};
        p.drawLines(pulse, 5);
        // One size up from 8 pixels, which nobody could read.
        TextAt(p, 1, a + 6, QStringLiteral("1 mV"), Arial(9), kSmallLabelColour);
    }
    // Without a positive rate only the pulse is drawn, and the grid painted earlier stays without
    // a trace.
    if (trace.samplesPerSecond <= 0) return;

    const std::vector<std::int16_t> points =
        ResampleForDisplay(trace.filtered, trace.samplesPerSecond);
    const auto lines = LayOutTrace(points, geometry_, trace.gain, zoom);
    QPainter p(&images.chart);
    p.setRenderHint(QPainter::Antialiasing, true);
    QPen pen = Pen(ColoursOf(paper).trace);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    std::vector<QPointF> polyline;
    for (const auto& line : lines) {
        // One buffer is reused for every line. Each strip line is its own polyline, so no stroke
        // joins the end of one line to the start of the next.
        polyline.clear();
        for (const TracePoint& point : line) polyline.emplace_back(point.x, point.y);
        p.drawPolyline(polyline.data(), static_cast<int>(polyline.size()));
    }
}

void StripPainter::ComposePanel(QPainter& painter, const StripImages& images, int unitLabelX,
                                QColor background) const {
    const StripPanelLayout& l = layout_;
    painter.save();
    // Everything is clipped to the panel, and each image again to its own rectangle, so an image
    // larger than its slot is cut at the slot's edge.
    painter.setClipRect(QRect(l.panel.x, l.panel.y, l.panel.width, l.panel.height));
    painter.fillRect(QRect(l.panel.x, l.panel.y, l.panel.width, l.panel.height), background);
    auto place = [&](const QImage& image, const PanelRect& at, int offsetX = 0, int offsetY = 0) {
        if (image.isNull()) return;
        painter.save();
        painter.setClipRect(QRect(at.x + offsetX, at.y + offsetY, at.width, at.height),
                            Qt::IntersectClip);
        painter.drawImage(QPointF(at.x + offsetX, at.y + offsetY), image);
        painter.restore();
    };
    // The calibration and chart rectangles are relative to the scroll box, hence its offset; the
    // other rectangles are already in panel coordinates.
    place(images.calibration, l.calibration, l.scrollBox.x, l.scrollBox.y);
    place(images.chart, l.chart, l.scrollBox.x, l.scrollBox.y);
    place(images.timeRuler, l.timeRuler);
    place(images.secondLabels, l.secondLabels);
    PanelRect unit = l.unitLabel;
    // The unit label's x comes from the caller, for the main window's panel, plus the chart's
    // width difference from the layout.
    unit.x = unitLabelX + l.unitLabelShift;
    place(images.unitLabel, unit);
    place(images.zoomReadout, l.zoomReadout);
    painter.restore();
}

}  // namespace halvaro::ecgview
