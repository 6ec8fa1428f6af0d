/*
 * Builds the controls that sit above each BP panel's chart at fixed pixel positions: a date label,
 * a date box whose drop-down is a calendar, three range buttons, three view switches, and period
 * check boxes with coloured dots. The controls only report choices through signals. The owner
 * updates its state and pushes it back through Sync, which sets the calendar, date text and range
 * pictures. Object names are built from a per-panel prefix so that the widgets of different panels
 * are told apart. ApplyTexts can run again to relabel every control in the current language.
 */
#include "bpview/range_controls.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPainter>

#include "app/texts.h"
#include "bpview/bp_colours.h"

namespace halvaro::bpview {

using app::Text;
using app::TextKey;
using widgets::ButtonPictures;
using widgets::Picture;

namespace {

// A date box whose drop-down is the panel's calendar.
class CalendarDateBox : public QComboBox {
public:
    // The combo box's own list popup is replaced by the callback, so clicking the box toggles the
    // panel's calendar instead.
    CalendarDateBox(QWidget* parent, std::function<void()> open)
        : QComboBox(parent), open_(std::move(open)) {}
    void showPopup() override { open_(); }

private:
    std::function<void()> open_;
};

// A small filled circle in a period's colour.
class ColourDot : public QWidget {
public:
    ColourDot(QWidget* parent, QRgb colour) : QWidget(parent), colour_(colour) {}

protected:
    // The circle fills the widget's whole rectangle, antialiased and with no outline.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(colour_));
        p.drawEllipse(rect());
    }

private:
    QRgb colour_;
};

// The current range uses the same picture in every state, so it looks selected whether hovered or
// not.
constexpr ButtonPictures kRangeNormal{Picture::icon_a2, Picture::icon_a3, Picture::icon_a4};
constexpr ButtonPictures kRangeCurrent{Picture::icon_a1, Picture::icon_a1, Picture::icon_a1};
// Indexed by the BpView value; kSwitchShown holds the single picture of a panel's own switch.
constexpr std::array<ButtonPictures, 3> kSwitches{{
    {Picture::icon_b2, Picture::icon_b4, Picture::icon_b3},
    {Picture::icon_c2, Picture::icon_c4, Picture::icon_c3},
    {Picture::icon_d2, Picture::icon_d4, Picture::icon_d3},
}};
constexpr std::array<Picture, 3> kSwitchShown{Picture::icon_b1, Picture::icon_c1, Picture::icon_d1};
// Each name list follows the index order of range modes, views and periods.
constexpr const char* kRangeNames[] = {"WeekBtn", "MonthBtn", "YearBtn"};
constexpr const char* kSwitchNames[] = {"Trend", "Statistic", "Who"};
constexpr const char* kPeriodNames[] = {"Morning", "Daytime", "Evening", "Night"};
constexpr const char* kDotLetters[] = {"m", "d", "e", "n"};

// For example, Named("lbl", "BP", "DateFrom") gives "lblBPDateFrom".
QString Named(const char* a, const char* b, const char* c = "") {
    return QString::fromLatin1(a) + QString::fromLatin1(b) + QString::fromLatin1(c);
}

}  // namespace

RangeControls::RangeControls(QWidget* panel, const RangeControlNames& names) : QObject(panel) {
    dateFrom_ = new QLabel(panel);
    dateFrom_->setObjectName(Named("lbl", names.prefix, "DateFrom"));
    dateFrom_->setGeometry(25, 33, 120, 15);

    dateBox_ = new CalendarDateBox(panel, [this] { ShowCalendar(); });
    dateBox_->setObjectName(QString::fromLatin1(names.dateBox));
    dateBox_->setGeometry(25, 51, 114, 22);
    // One empty item gives the box a line of text; Sync and DateSelected rewrite item 0.
    dateBox_->addItem(QString());

    calendar_ = new QCalendarWidget(panel);
    calendar_->setObjectName(QString::fromLatin1(names.calendar));
    calendar_->setGeometry(24, 76, 240, 180);
    calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // A soft shadow sets the drop-down apart from the chart below it.
    auto* shadow = new QGraphicsDropShadowEffect(calendar_);
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor(0, 0, 0, 90));
    calendar_->setGraphicsEffect(shadow);
    calendar_->hide();
    // A single click and activation, such as a double click or Enter, both pick the date.
    connect(calendar_, &QCalendarWidget::clicked, this, &RangeControls::DateSelected);
    connect(calendar_, &QCalendarWidget::activated, this, &RangeControls::DateSelected);

    // Button i emits RangeMode i, so the button order must follow the enum's order.
    for (int i = 0; i < 3; ++i) {
        auto* button = new widgets::PictureButton(kRangeNormal, panel);
        button->setObjectName(Named("img", names.prefix, kRangeNames[i]));
        // The buttons are 80 px apart, at x = 150, 230 and 310; each label ignores the mouse so
        // clicks reach its button.
        button->setGeometry(150 + 80 * i, 51, 70, 24);
        auto* label = new QLabel(button);
        label->setGeometry(0, 0, 70, 24);
        label->setAlignment(Qt::AlignCenter);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        rangeButtons_[static_cast<std::size_t>(i)] = button;
        rangeLabels_[static_cast<std::size_t>(i)] = label;
        connect(button, &widgets::PictureView::clicked, this,
                [this, i] { emit rangeChosen(static_cast<bp::RangeMode>(i)); });
    }
    for (int v = 0; v < 3; ++v) {
        // A panel's own switch shows one picture in every state and is left unconnected, so
        // clicking it does nothing.
        const bool own = static_cast<int>(names.ownView) == v;
        const auto index = static_cast<std::size_t>(v);
        auto* button = new widgets::PictureButton(
            own ? ButtonPictures{kSwitchShown[index], kSwitchShown[index], kSwitchShown[index]}
                : kSwitches[index],
            panel);
        button->setObjectName(Named("img", names.prefix, kSwitchNames[v]));
        // The switches are 30 px apart, at x = 654, 684 and 714.
        button->setGeometry(654 + 30 * v, 50, 25, 24);
        switches_[index] = button;
        if (!own)
            connect(button, &widgets::PictureView::clicked, this,
                    [this, v] { emit viewChosen(static_cast<BpView>(v)); });
    }
    ApplyTexts();
}

void RangeControls::ApplyTexts() {
    dateFrom_->setText(Text(TextKey::TextDateFrom));
    const TextKey keys[] = {TextKey::TextWeek, TextKey::TextMonth, TextKey::TextYear};
    for (std::size_t i = 0; i < 3; ++i) rangeLabels_[i]->setText(Text(keys[i]));
    const TextKey views[] = {TextKey::TextTrendAnalysis, TextKey::TextStatisticAnalysis,
                             TextKey::TextDistributionAnalysis};
    for (std::size_t v = 0; v < 3; ++v) switches_[v]->setToolTip(Text(views[v]));
    // Screen readers name the picture buttons by their words.
    for (std::size_t i = 0; i < 3; ++i) rangeButtons_[i]->setAccessibleName(Text(keys[i]));
    for (std::size_t v = 0; v < 3; ++v) switches_[v]->setAccessibleName(Text(views[v]));
    dateBox_->setAccessibleName(Text(TextKey::TextDateFrom));
}

void RangeControls::Sync(const BpViewState& state) {
    calendar_->setSelectedDate(state.date);
    dateBox_->setItemText(0, state.date.toString(QStringLiteral("yyyy/MM/dd")));
    dateBox_->setCurrentIndex(0);
    for (int i = 0; i < 3; ++i) {
        widgets::PictureButton* button = rangeButtons_[static_cast<std::size_t>(i)];
        // Whether the button was current is read from its pictures: its normal picture matches the
        // current set's.
        const bool wasCurrent = button->pictures().normal == kRangeCurrent.normal;
        const bool current = static_cast<int>(state.mode) == i;
        button->setPictures(current ? kRangeCurrent : kRangeNormal);
        // The current range's set has one picture for every state; leaving
        // it starts from the normal picture.
        if (wasCurrent != current) button->showNormalPicture();
    }
}

void RangeControls::ShowCalendar() {
    // Each call toggles the calendar; raise puts it above the chart, which would otherwise cover
    // it.
    calendar_->setVisible(!calendar_->isVisible());
    calendar_->raise();
    // Focus lets the keyboard move through the shown calendar.
    if (calendar_->isVisible()) calendar_->setFocus();
}

void RangeControls::DateSelected(QDate date) {
    // The emitted date is the one clicked; any year-range snapping happens in the receiver, whose
    // Sync then rewrites the box.
    calendar_->hide();
    dateBox_->setItemText(0, date.toString(QStringLiteral("yyyy/MM/dd")));
    dateBox_->setCurrentIndex(0);
    emit dateChosen(date);
}

PeriodBoxes::PeriodBoxes(QWidget* panel, const char* prefix, const char* dotPrefix)
    : QObject(panel) {
    // Two columns of two boxes: morning and daytime on the left with width 136, evening and night
    // on the right with width 104.
    static constexpr QPoint kBoxes[] = {{398, 49}, {398, 65}, {548, 49}, {548, 65}};
    static constexpr QPoint kDots[] = {{388, 55}, {388, 71}, {536, 55}, {536, 71}};
    for (int p = 0; p < 4; ++p) {
        const auto index = static_cast<std::size_t>(p);
        auto* box = new QCheckBox(panel);
        box->setObjectName(Named("chk", prefix, kPeriodNames[p]));
        box->setGeometry(kBoxes[p].x(), kBoxes[p].y(), p < 2 ? 136 : 104, 19);
        box->setChecked(true);
        boxes_[index] = box;
        connect(box, &QCheckBox::toggled, this, [this, p](bool on) { emit periodToggled(p, on); });
        // Each dot takes the colour at its period's index in kPeriodColours.
        auto* dot = new ColourDot(panel, kPeriodColours[index]);
        dot->setObjectName(Named("dot", dotPrefix, kDotLetters[p]));
        dot->setGeometry(kDots[p].x(), kDots[p].y(), 8, 8);
    }
    ApplyTexts();
}

void PeriodBoxes::ApplyTexts() {
    const TextKey keys[] = {TextKey::TextMorning, TextKey::TextDaytime, TextKey::TextEvening,
                            TextKey::TextNight};
    for (std::size_t p = 0; p < 4; ++p) boxes_[p]->setText(Text(keys[p]));
}

void PeriodBoxes::Sync(const bp::PeriodFilter& periods) {
    for (std::size_t p = 0; p < 4; ++p) {
        // Blocking the signals keeps a box set from state from emitting periodToggled, which would
        // write the state again and redraw.
        const QSignalBlocker block(boxes_[p]);
        boxes_[p]->setChecked(periods[p]);
    }
}

}  // namespace halvaro::bpview
