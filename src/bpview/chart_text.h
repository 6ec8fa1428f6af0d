// Text helpers shared by the BP chart painters: Arial at a pixel size and
// text placed in a box.
#pragma once

#include <QFont>
#include <QPainter>
#include <QString>

namespace halvaro::bpview {

inline QFont ChartFont(int pixelSize, bool bold = false) {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// The calm line a chart shows instead of empty axes.
void DrawEmptyRangeText(QPainter& p, const QRectF& area, const QString& text);

}  // namespace halvaro::bpview
