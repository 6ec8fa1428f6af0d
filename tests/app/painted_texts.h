// The texts a widget or a painter draws, with where they land: a paint
// device whose engine keeps every text item instead of drawing it, so that
// a test can read a chart's painted words like a label's text.
#pragma once

#include <QFontMetricsF>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <memory>
#include <vector>

namespace halvaro::testing {

// One text item as the engine received it: the rectangle from its ascent to its descent at its
// advance width, mapped through the painter's transform to its bounding rectangle on the device.
struct PaintedText {
    QString text;
    QRectF box;  // in the device's pixels, turned as drawn
};

// Pass it to render() or a QPainter; each text item drawn on it is appended to texts() in drawing
// order, and everything else is dropped. The device owns its engine, and the engine points back to
// the device, so the engine lives exactly as long as the device.
class PaintedTexts : public QPaintDevice {
public:
    PaintedTexts(int width, int height)
        : engine_(std::make_unique<Engine>(this)), width_(width), height_(height) {}

    QPaintEngine* paintEngine() const override { return engine_.get(); }
    const std::vector<PaintedText>& texts() const { return texts_; }
    // Matches whole items only: a word drawn as part of a longer item, or split over two items, is
    // not found.
    bool Contains(const QString& text) const {
        for (const PaintedText& t : texts_)
            if (t.text == text) return true;
        return false;
    }

protected:
    // Fixed metrics, 96 dpi, a depth of 32 and a pixel ratio of 1, so text layout here does not
    // depend on the screen the test runs on; the size is the one given to the constructor.
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
            case PdmWidth:
                return width_;
            case PdmHeight:
                return height_;
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY:
                return 96;
            case PdmDepth:
                return 32;
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
                return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
            default:
                return QPaintDevice::metric(metric);
        }
    }

private:
    class Engine : public QPaintEngine {
    public:
        explicit Engine(PaintedTexts* device) : QPaintEngine(AllFeatures), device_(device) {}
        // begin and end do nothing, so texts collect across painters until the device is
        // destroyed.
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        // Only the transform is tracked; pen, brush and clip changes are ignored, and each text
        // item carries its own font.
        void updateState(const QPaintEngineState& state) override {
            if (state.state() & DirtyTransform) transform_ = state.transform();
        }
        // Everything but text is left undrawn.
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawImage(const QRectF&, const QImage&, const QRectF&,
                       Qt::ImageConversionFlags) override {}
        void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
        void drawRects(const QRectF*, int) override {}
        void drawRects(const QRect*, int) override {}
        void drawLines(const QLineF*, int) override {}
        void drawLines(const QLine*, int) override {}
        void drawEllipse(const QRectF&) override {}
        void drawEllipse(const QRect&) override {}
        void drawPoints(const QPointF*, int) override {}
        void drawPoints(const QPoint*, int) override {}
        void drawTextItem(const QPointF& p, const QTextItem& item) override {
            const QFontMetricsF metrics(item.font());
            // The item's origin is its baseline point, so the top is the baseline minus the
            // ascent: a baseline at (10, 50) with ascent 12, descent 3 and width 40 gives (10, 38,
            // 40, 15), and under a translation by (100, 0) the stored box is (110, 38, 40, 15).
            const QRectF local(p.x(), p.y() - metrics.ascent(), item.width(),
                               metrics.ascent() + metrics.descent());
            device_->texts_.push_back({item.text(), transform_.mapRect(local)});
        }
        Type type() const override { return User; }

    private:
        PaintedTexts* device_;
        QTransform transform_;
    };

    std::unique_ptr<Engine> engine_;
    int width_, height_;
    std::vector<PaintedText> texts_;
};

}  // namespace halvaro::testing
