/*
 * Builds the WHO distribution panel. WhoChart paints the ring and the bars through WhoPainter, and
 * labels laid over it show each class's count, percentage and caption. DrawWhoDistribution takes
 * new data: it fills the number labels and the totals and hands the distribution to the chart,
 * which repaints. ApplyTexts renews every caption for the current language and then redraws the
 * stored distribution, so the totals pick up the new words. With a total of 0, the empty-range
 * text is drawn over the chart's top 232 pixels.
 */
#include "bpview/who_panel.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QPainter>

#include "app/texts.h"
#include "bpview/chart_text.h"
#include "bpview/who_painter.h"

namespace halvaro::bpview {

using app::Text;
using app::TextKey;

namespace {

QLabel* MakeLabel(QWidget* parent, const char* name, QRect geometry, int pixelSize,
                  Qt::Alignment align, bool bold = false) {
    // The label is a child of parent, so Qt deletes it along with the parent.
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(geometry);
    label->setFont(ChartFont(pixelSize, bold));
    label->setAlignment(align);
    return label;
}

// Each of these tables is indexed by class, 0 to 5, the same index used for who.counts and
// who.percentages.
constexpr const char* kCountNames[] = {"lblOptimalCnt", "lblNormalCnt", "lblHighNormalCnt",
                                       "lblGrade1Cnt",  "lblGrade2Cnt", "lblGrade3Cnt"};
constexpr const char* kPercentNames[] = {"lblOptimalPer", "lblNormalPer", "lblHighNormalPer",
                                         "lblGrade1Per",  "lblGrade2Per", "lblGrade3Per"};
constexpr const char* kCountCaptionNames[] = {"lblWCountOpt",   "lblCountNormal", "lblCountHNormal",
                                              "lblCountGrade1", "lblCountGrade2", "lblCountGrade3"};
constexpr const char* kPercentCaptionNames[] = {"lblWPerOpt",   "lblPerNormal", "lblPerHNormal",
                                                "lblPerGrade1", "lblPerGrade2", "lblPerGrade3"};
constexpr TextKey kClassTexts[] = {TextKey::TextOptimal,    TextKey::TextNormal,
                                   TextKey::TextHighNormal, TextKey::TextStage1,
                                   TextKey::TextStage2,     TextKey::TextStage3};

constexpr int kCaptionPixelSize = 12, kSmallestCaptionPixelSize = 9;

// The caption at its own size, or smaller until it fits its label.
void SetFittingText(QLabel* label, const QString& text) {
    QFont font = label->font();
    // The size goes down one pixel at a time; if even 9 pixels is too wide, the loop ends with 9
    // set and the text may be clipped by its label.
    for (int size = kCaptionPixelSize; size >= kSmallestCaptionPixelSize; --size) {
        font.setPixelSize(size);
        if (QFontMetrics(font).horizontalAdvance(text) <= label->width()) break;
    }
    label->setFont(font);
    label->setText(text);
}

}  // namespace

WhoChart::WhoChart(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("imgWhoBkgd"));
}

void WhoChart::SetDistribution(const bp::WhoDistribution& who) {
    who_ = who;
    update();
}

void WhoChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    WhoPainter(who_, width(), height()).Paint(p);
    // A total of 0 puts the empty-range text over the ring area and leaves the bars' baseline
    // drawn.
    if (who_.total == 0)
        DrawEmptyRangeText(p, QRectF(0, 0, width(), 232),
                           Text(TextKey::TextNoMeasurementsInPeriod));
}

BpWhoPanel::BpWhoPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pnlBPWho"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    resize(761, 521);
    controls_ = new RangeControls(this, {"W", "calWDateSt", "calWDateStBox", BpView::Who});
    periods_ = new PeriodBoxes(this, "W", "WHO");
    imgWhoBkgd = new WhoChart(this);
    imgWhoBkgd->setGeometry(31, 96, 708, 394);

    constexpr int kPercentX[] = {41, 162, 274};
    constexpr int kCountX[] = {389, 511, 623};
    constexpr int kPercentCaptionX[] = {47, 161, 269};
    constexpr int kCountCaptionX[2][3] = {{401, 515, 623}, {400, 515, 623}};
    // A caption runs from beside its colour square to 3 pixels short of its
    // cell's right edge (the cells of the background picture).
    constexpr int kPercentCaptionEnd[] = {134, 244, 344};
    constexpr int kCountCaptionEnd[] = {486, 598, 700};
    constexpr int kRowY[] = {324, 369};
    constexpr int kCaptionY[] = {307, 356};
    for (std::size_t c = 0; c < 6; ++c) {
        // The classes lie in two rows of three: class 4 is row 1, column 1, so its percentage
        // label starts at x 147, y 369.
        const std::size_t row = c / 3, col = c % 3;
        // AlignAbsolute keeps the numbers right-aligned in right-to-left languages too.
        percentages_[c] =
            MakeLabel(imgWhoBkgd, kPercentNames[c], {kPercentX[col] - 15, kRowY[row], 60, 22}, 19,
                      Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
        counts_[c] = MakeLabel(imgWhoBkgd, kCountNames[c], {kCountX[col] - 15, kRowY[row], 58, 22},
                               19, Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
        // The captions stand beside their squares in every language: a
        // right-to-left text would otherwise mirror the alignment away
        // from the square.
        percentCaptions_[c] =
            MakeLabel(imgWhoBkgd, kPercentCaptionNames[c],
                      {kPercentCaptionX[col], kCaptionY[row],
                       kPercentCaptionEnd[col] - kPercentCaptionX[col], 15},
                      kCaptionPixelSize, Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
        // Count captions in the second row start one pixel further left in column 0 than those in
        // the first row.
        countCaptions_[c] =
            MakeLabel(imgWhoBkgd, kCountCaptionNames[c],
                      {kCountCaptionX[row][col], kCaptionY[row],
                       kCountCaptionEnd[col] - kCountCaptionX[row][col], 15},
                      kCaptionPixelSize, Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
    }
    lblWPerLabel = MakeLabel(imgWhoBkgd, "lblWPerLabel", {22, 10, 300, 18}, 13,
                             Qt::AlignLeft | Qt::AlignVCenter);
    lblWCountLabel = MakeLabel(imgWhoBkgd, "lblWCountLabel", {377, 10, 300, 18}, 13,
                               Qt::AlignLeft | Qt::AlignVCenter);
    lblWHOClaLabel1 =
        MakeLabel(imgWhoBkgd, "lblWHOClaLabel1", {0, 236, 353, 16}, 13, Qt::AlignCenter, true);
    lblWHOClaLabel2 =
        MakeLabel(imgWhoBkgd, "lblWHOClaLabel2", {353, 236, 353, 16}, 13, Qt::AlignCenter, true);
    lblWExp1 = MakeLabel(imgWhoBkgd, "lblWExp1", {0, 252, 353, 16}, 12, Qt::AlignCenter);
    lblWExp2 = MakeLabel(imgWhoBkgd, "lblWExp2", {0, 268, 353, 16}, 12, Qt::AlignCenter);
    lblWExp3 = MakeLabel(imgWhoBkgd, "lblWExp3", {353, 252, 353, 16}, 12, Qt::AlignCenter);
    lblWExp4 = MakeLabel(imgWhoBkgd, "lblWExp4", {353, 268, 353, 16}, 12, Qt::AlignCenter);
    // The calendar is created before the chart and would otherwise be hidden under it.
    controls_->calendar()->raise();
    ApplyTexts();
}

void BpWhoPanel::ApplyTexts() {
    controls_->ApplyTexts();
    periods_->ApplyTexts();
    for (std::size_t c = 0; c < 6; ++c)
        for (QLabel* caption : {countCaptions_[c], percentCaptions_[c]})
            SetFittingText(caption, Text(kClassTexts[c]));
    for (QLabel* l : {lblWHOClaLabel1, lblWHOClaLabel2})
        l->setText(Text(TextKey::TextWhoClassification));
    for (QLabel* l : {lblWExp1, lblWExp3}) l->setText(Text(TextKey::TextWhoNote1));
    for (QLabel* l : {lblWExp2, lblWExp4}) l->setText(Text(TextKey::TextWhoNote2));
    // The stored distribution is drawn again, so the totals lines use the newly loaded words.
    DrawWhoDistribution(imgWhoBkgd->distribution());
}

void BpWhoPanel::DrawWhoDistribution(const bp::WhoDistribution& who) {
    for (std::size_t c = 0; c < 6; ++c) {
        counts_[c]->setText(QString::number(who.counts[c]));
        percentages_[c]->setText(QString::number(who.percentages[c]) + QLatin1Char('%'));
    }
    const QString total = Text(TextKey::TextTotal);
    // For a total of 42 this reads as the total word, a colon and 42; the percentage line puts
    // "100%", the "of" word and 42 after it.
    lblWCountLabel->setText(total + QStringLiteral(":") + QString::number(who.total));
    lblWPerLabel->setText(total + QStringLiteral(":100% ") + Text(TextKey::TextOf) +
                          QStringLiteral(" ") + QString::number(who.total));
    // The chart keeps its own copy of the distribution and asks for a repaint.
    imgWhoBkgd->SetDistribution(who);
}

}  // namespace halvaro::bpview
