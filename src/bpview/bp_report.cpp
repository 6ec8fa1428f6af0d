/*
 * Builds the dialog that picks what the BP report covers and prints it. The start date is chosen
 * through a combo box whose drop-down is replaced by a hidden calendar widget. The calendar's
 * selected date is the only source of `date()`; the box merely shows it, refreshed by
 * ShowDateInBox. In the year range TCalendarChange and rdoYearChange keep that date on the first
 * of its month. On OK the figures are loaded from the cache given to SetSource before any print
 * dialog appears, and are then printed through PrintBpReportOn with texts read from the current
 * text table.
 */
#include "bpview/bp_report.h"

#include <QButtonGroup>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>

#include "app/ecg_print_flow.h"
#include "app/texts.h"
#include "bpview/bp_colours.h"
#include "widgets/date_text.h"

namespace halvaro::bpview {

using app::Text;
using app::TextKey;

namespace {

// Index i here, in kPeriodKeys and in a PeriodFilter means the same period, in the order morning,
// daytime, evening, night.
constexpr const char* kPeriodBoxNames[] = {"chkMorning", "chkDaytime", "chkEvening", "chkNight"};
constexpr TextKey kPeriodKeys[] = {TextKey::TextMorning, TextKey::TextDaytime, TextKey::TextEvening,
                                   TextKey::TextNight};

// A date box whose drop-down is the dialog's calendar.
class CalendarBox : public QComboBox {
public:
    // The callback is run in place of Qt's own list popup; the constructor wires it to
    // calTrendStBoxClick.
    CalendarBox(QWidget* parent, std::function<void()> open)
        : QComboBox(parent), open_(std::move(open)) {}
    // Clicking the box or its arrow never opens the one-item list, only the calendar toggle.
    void showPopup() override { open_(); }

private:
    std::function<void()> open_;
};

// Keeps year and month and sets the day to 1, so the 17th of a month becomes the 1st of the same
// month.
QDate FirstOfMonth(QDate date) {
    return QDate(date.year(), date.month(), 1);
}

}  // namespace

// Every string is read from the table when this runs, so a report printed after a language change
// uses the new language.
BpReportTexts BpReportTextsFromTable() {
    BpReportTexts t;
    t.title = Text(TextKey::TextBloodPressureReport);
    t.header = app::EcgPageTextsFromTable();
    t.date = Text(TextKey::TextDate);
    // PaintHeader indexes this array by the RangeMode value, so the order must stay week, month,
    // year.
    t.ranges = {Text(TextKey::TextWeek), Text(TextKey::TextMonth), Text(TextKey::TextYear)};
    // Uses the same order as the check boxes, so `periods[k]` names the period that `d.periods[k]`
    // switches on.
    for (std::size_t i = 0; i < 4; ++i) t.periods[i] = Text(kPeriodKeys[i]);
    t.trendAnalysis = Text(TextKey::TextTrendAnalysis);
    t.bpUnit = Text(TextKey::TextBpUnit);
    t.pulseUnit = Text(TextKey::TextPulseUnit);
    static constexpr TextKey kMonths[] = {TextKey::TextJan, TextKey::TextFeb, TextKey::TextMar,
                                          TextKey::TextApr, TextKey::TextMay, TextKey::TextJun,
                                          TextKey::TextJul, TextKey::TextAug, TextKey::TextSep,
                                          TextKey::TextOct, TextKey::TextNov, TextKey::TextDec};
    // Index 0 is January and 11 is December.
    for (std::size_t m = 0; m < 12; ++m) t.trend.monthAbbreviations[m] = Text(kMonths[m]);
    t.trend.locale = app::CurrentLocale();
    t.distributionAnalysis = Text(TextKey::TextDistributionAnalysis);
    t.classification = Text(TextKey::TextWhoClassification);
    t.whoNote1 = Text(TextKey::TextWhoNote1);
    t.whoNote2 = Text(TextKey::TextWhoNote2);
    // These follow the order of kWhoChartColours and of the counts and percentages that the WHO
    // legend reads with the same index.
    t.classes = {Text(TextKey::TextOptimal),    Text(TextKey::TextNormal),
                 Text(TextKey::TextHighNormal), Text(TextKey::TextStage1),
                 Text(TextKey::TextStage2),     Text(TextKey::TextStage3)};
    t.total = Text(TextKey::TextTotal);
    t.of = Text(TextKey::TextOf);
    t.statisticAnalysis = Text(TextKey::TextStatisticAnalysis);
    t.comparison = Text(TextKey::TextMorningEveningComparison);
    t.difference = Text(TextKey::TextDifference);
    t.average = Text(TextKey::TextAverage);
    t.sys = Text(TextKey::TextSys);
    t.dia = Text(TextKey::TextDia);
    t.mmHg = Text(TextKey::TextMmHg);
    t.dayPeriods = Text(TextKey::TextDayPeriods);
    t.guidelineAverage = Text(TextKey::TextGuidelineAverage);
    t.guidelineBasis = Text(TextKey::TextGuidelineBasis);
    t.guidelineHigh = Text(TextKey::TextGuidelineHigh);
    t.guidelineTooFew = Text(TextKey::TextGuidelineTooFew);
    t.guidelineTooFewBasis = Text(TextKey::TextGuidelineTooFewBasis);
    t.failedReadings = Text(TextKey::TextFailedReadings);
    return t;
}

// The title set here is replaced by FormCreate at the end of the constructor; the calendar placed
// at (24, 68) with size 240 x 160 fits inside the fixed 381 x 235 client area.
TBPReport::TBPReport(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TBPReport"));
    setWindowTitle(QStringLiteral("Blood Pressure Report"));
    setFixedSize(381, 235);
    // A fixed window: a caption and a close button, nothing to maximise.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    lblDateFrom = new QLabel(this);
    lblDateFrom->setObjectName(QStringLiteral("lblDateFrom"));
    lblDateFrom->setGeometry(24, 24, 120, 15);
    // The lambda captures `this`; the dialog owns the box as its parent, so the box never outlives
    // the lambda's target.
    calTrendStBox = new CalendarBox(this, [this] { calTrendStBoxClick(); });
    calTrendStBox->setObjectName(QStringLiteral("calTrendStBox"));
    calTrendStBox->setGeometry(24, 44, 114, 22);
    // The box holds exactly one item, and ShowDateInBox rewrites the text of item 0.
    calTrendStBox->addItem(QString());

    // All three buttons share x = 160 and sit 26 px apart.
    const auto radio = [this](const char* name, int y) {
        auto* button = new QRadioButton(this);
        button->setObjectName(QString::fromLatin1(name));
        button->setGeometry(160, y, 96, 19);
        return button;
    };
    rdoWeek = radio("rdoWeek", 44);
    rdoMonth = radio("rdoMonth", 70);
    rdoYear = radio("rdoYear", 96);
    // A QButtonGroup is exclusive by default, so exactly one range is checked, and month is the
    // starting one.
    auto* range = new QButtonGroup(this);
    for (QRadioButton* b : {rdoWeek, rdoMonth, rdoYear}) range->addButton(b);
    rdoMonth->setChecked(true);

    // Boxes are laid out 26 px apart from y = 44 down and all start checked, i.e. every period
    // included.
    for (std::size_t i = 0; i < 4; ++i) {
        auto* box = new QCheckBox(this);
        box->setObjectName(QString::fromLatin1(kPeriodBoxNames[i]));
        box->setGeometry(262, 44 + 26 * static_cast<int>(i), 112, 19);
        box->setChecked(true);
        periodBoxes_[i] = box;
    }

    btnOK = new QPushButton(this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setGeometry(176, 190, 90, 28);
    // As the default button, OK is triggered by the Enter key.
    btnOK->setDefault(true);
    btnCancel = new QPushButton(this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(276, 190, 90, 28);

    // Created last so that it drops down over the other controls.
    calTrendSt = new QCalendarWidget(this);
    calTrendSt->setObjectName(QStringLiteral("calTrendSt"));
    calTrendSt->setGeometry(24, 68, 240, 160);
    calTrendSt->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // The calendar stays hidden until the date box is clicked, and it overlaps the radio buttons
    // while it is open.
    calTrendSt->hide();

    // selectionChanged only enforces the first-of-month rule; clicked and activated close the
    // calendar and update the box.
    connect(calTrendSt, &QCalendarWidget::selectionChanged, this, &TBPReport::TCalendarChange);
    connect(calTrendSt, &QCalendarWidget::clicked, this, &TBPReport::calTrendStDateSelected);
    connect(calTrendSt, &QCalendarWidget::activated, this, &TBPReport::calTrendStDateSelected);
    connect(rdoYear, &QRadioButton::toggled, this, &TBPReport::rdoYearChange);
    connect(btnOK, &QPushButton::clicked, this, &TBPReport::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TBPReport::btnCancelClick);
    // The box shows today, which also matches QCalendarWidget's default selection of today.
    FormCreate(QDate::currentDate());
}

// The cache is borrowed, not owned, and must outlive the dialog's printing; a null cache makes OK
// report that there is nothing to print.
void TBPReport::SetSource(bp::BpDayCache* cache, const ecgview::EcgPrintUser& user) {
    cache_ = cache;
    user_ = user;
}

// The box shows `date` rather than the calendar's selection until ShowDateInBox next runs.
// Rerunning this also re-checks the daytime and night boxes.
void TBPReport::FormCreate(QDate date) {
    setWindowTitle(Text(TextKey::TextBpReport));
    lblDateFrom->setText(Text(TextKey::TextDateFrom));
    rdoWeek->setText(Text(TextKey::TextWeek));
    rdoMonth->setText(Text(TextKey::TextMonth));
    rdoYear->setText(Text(TextKey::TextYear));
    for (std::size_t i = 0; i < 4; ++i) periodBoxes_[i]->setText(Text(kPeriodKeys[i]));
    btnOK->setText(Text(TextKey::TextOk));
    btnCancel->setText(Text(TextKey::TextCancel));
    periodBoxes_[1]->setVisible(true);
    periodBoxes_[1]->setChecked(true);
    periodBoxes_[3]->setVisible(true);
    periodBoxes_[3]->setChecked(true);
    calTrendStBox->setItemText(0, widgets::DateText(date, app::CurrentLocale()));
    calTrendStBox->setCurrentIndex(0);
}

void TBPReport::PresetBpReport(QDate date, int rangeIndex, const bp::PeriodFilter& periods) {
    {
        // The blocker keeps TCalendarChange from acting on the new date under the old range; the
        // year rule is applied once the range is set.
        const QSignalBlocker quiet(calTrendSt);
        calTrendSt->setSelectedDate(date);
    }
    for (std::size_t i = 0; i < 4; ++i) periodBoxes_[i]->setChecked(periods[i]);
    QRadioButton* const buttons[] = {rdoWeek, rdoMonth, rdoYear};
    // An out-of-range index is clamped, so -1 selects week and 5 selects year.
    buttons[std::clamp(rangeIndex, 0, 2)]->setChecked(true);
    // setChecked emits `toggled` only on a change, so when year was already checked the snap to
    // the first of the month would not run; when it did run, calling it again repeats the same
    // result.
    if (rdoYear->isChecked()) rdoYearChange(true);
    // The box shows the date that prints.
    ShowDateInBox();
}

// The date comes from the calendar's selection, never from the box text.
QDate TBPReport::date() const {
    return calTrendSt->selectedDate();
}

// Anything that is neither week nor month counts as year.
bp::RangeMode TBPReport::rangeMode() const {
    if (rdoWeek->isChecked()) return bp::RangeMode::Week;
    if (rdoMonth->isChecked()) return bp::RangeMode::Month;
    return bp::RangeMode::Year;
}

bp::PeriodFilter TBPReport::periods() const {
    bp::PeriodFilter f{};
    for (std::size_t i = 0; i < 4; ++i) f[i] = periodBoxes_[i]->isChecked();
    return f;
}

// raise() lifts the calendar above its siblings each time, and the focus lets the keyboard move
// through dates at once.
void TBPReport::calTrendStBoxClick() {
    calTrendSt->setVisible(!calTrendSt->isVisible());
    calTrendSt->raise();
    if (calTrendSt->isVisible()) calTrendSt->setFocus();
}

// Runs on a single click and on `activated` (Enter or double-click), hiding the calendar either
// way.
void TBPReport::calTrendStDateSelected(QDate) {
    calTrendSt->hide();
    // The calendar's date, moved to the first of its month in the year
    // range, is the one the report prints and the box shows.
    ShowDateInBox();
}

void TBPReport::TCalendarChange() {
    // Outside the year range any day may stay selected.
    if (!rdoYear->isChecked()) return;
    const QDate first = FirstOfMonth(calTrendSt->selectedDate());
    // When the date is already the 1st, it returns without setting the date again.
    if (first == calTrendSt->selectedDate()) return;
    // Without the blocker, setSelectedDate would emit selectionChanged and re-enter this slot.
    const QSignalBlocker quiet(calTrendSt);
    calTrendSt->setSelectedDate(first);
}

// Leaving the year range (`checked` false) keeps the date on the 1st rather than restoring the
// earlier day.
void TBPReport::rdoYearChange(bool checked) {
    if (!checked) return;
    const QSignalBlocker quiet(calTrendSt);
    calTrendSt->setSelectedDate(FirstOfMonth(calTrendSt->selectedDate()));
    ShowDateInBox();
}

void TBPReport::ShowDateInBox() {
    calTrendStBox->setItemText(0, widgets::DateText(date(), app::CurrentLocale()));
    calTrendStBox->setCurrentIndex(0);
    // update() repaints the box at once so the new item text shows even though the current index
    // did not change.
    calTrendStBox->update();
}

void TBPReport::ShowMessage(const QString& text) {
    // A shower set by SetMessageShower replaces the message box entirely.
    if (showMessage_)
        showMessage_(text);
    else
        QMessageBox::information(this, Text(TextKey::TextCaptionInformation), text);
}

void TBPReport::btnOKClick() {
    // Nothing to print is said before the print dialog is shown, and the
    // dialog stays open for another range.
    if (cache_ == nullptr) {
        ShowMessage(Text(TextKey::TextNoMeasurementsInPeriod));
        return;
    }
    // The figures are loaded before the print dialog, so an empty range is reported without asking
    // for a printer.
    const BpReportData data = LoadBpReport(*cache_, user_, date(), rangeMode(), periods());
    if (data.empty()) {
        ShowMessage(Text(TextKey::TextNoMeasurementsInPeriod));
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    // printDialog_ defaults to ecgview::RunPrintDialog and can be replaced through SetPrintDialog.
    if (!printDialog_(printer, this)) return;  // cancelled: the dialog stays open
    // After a failed print the dialog stays open, so the user can try again.
    if (!PrintBpReportOn(printer, data, BpReportTextsFromTable())) {
        ShowMessage(Text(TextKey::TextReportPrintFailed));
        return;
    }
    // The dialog closes with Accepted only after a successful print.
    accept();
}

void TBPReport::btnCancelClick() {
    reject();
}

bool PrintBpReportOn(QPrinter& printer, const BpReportData& data, const BpReportTexts& texts) {
    // A4 portrait with a full page means page coordinates start at the sheet's corner rather than
    // at the printable margin.
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setFullPage(true);
    // 600 x 600 dpi asked for; the page is drawn at what the printer takes.
    printer.setResolution(ecgview::ecgpage::kDesignDpi);
    // The page measures its scale from the painter, so it follows whatever resolution the printer
    // actually accepted.
    return PrintBpReportPage(printer, data, texts);
}

}  // namespace halvaro::bpview
