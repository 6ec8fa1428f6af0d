/*
 * Builds the settings dialog shared by both device windows, fills it from the monitor's
 * information block and writes the settings back on OK. The base constructor lays out the date,
 * time and beep groups. Each subclass constructor may stack its own groups below them, then must
 * call FinishLayout, which adds the remaining groups, the buttons, the calendar and the hidden
 * fields, and fills them all. OK checks the raw field texts and builds a DeviceSettings on top of
 * the link state's current one. It stores that in the link state and runs the write command while
 * events keep being processed.
 */
#include "app/settings/settings_form.h"

#include <QCalendarWidget>
#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <charconv>
#include <limits>
#include <optional>

#include "app/busy_cursor.h"
#include "app/message_box.h"
#include "app/texts.h"
#include "widgets/date_text.h"
#include "app/window_placement.h"
#include "device/link_state.h"

namespace halvaro::app {

namespace {

constexpr int kWidth = 400;
constexpr int kGroupLeft = 10, kGroupWidth = kWidth - 2 * kGroupLeft;
constexpr int kGroupGap = 10;
// Handed to RunDeviceCommand together with the callback that keeps the window responsive while it
// waits.
constexpr int kWaitPasses = 10000;

// The default clock: the PC's local date and time, seconds included.
LocalDateTime PcClock() {
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    return {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()};
}

QString Std(const std::string& text) {
    return QString::fromStdString(text);
}

// A hidden field's number, or `fallback` (the monitor's own value) when the
// field holds no number in range: the dongle route sends no limits, and
// nothing unchecked may wrap into a byte.
template <class T>
T NumberOr(const QString& text, T fallback) {
    // Parsed as long long and then range-checked against T. For uint8_t, "300" and "-1" both give
    // the fallback; for int16_t, "-5" passes. An empty text or "12a" also gives the fallback.
    const std::string s = text.toStdString();
    long long value = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (error != std::errc() || end != s.data() + s.size() ||
        value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max())
        return fallback;
    return static_cast<T>(value);
}

}  // namespace

// --- layout ------------------------------------------------------------

SettingsForm::SettingsForm(device::DeviceLinkState& state, Clock clock, QWidget* parent)
    : QDialog(parent),
      state_(state),
      clock_(clock ? std::move(clock) : Clock(PcClock)),
      messageBox_(new TMessageBoxForm(this)) {
    // CustomizeWindowHint with only the title and close hints leaves the dialog without minimise
    // and maximise buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // Only the top groups are built here, because a subclass may insert groups before FinishLayout
    // places the rest below them.
    BuildVisibleControls();
}

SettingsForm::~SettingsForm() = default;

QGroupBox* SettingsForm::MakeGroup(const char* name, QRect geometry) {
    auto* group = new QGroupBox(this);
    group->setObjectName(QString::fromLatin1(name));
    group->setGeometry(geometry);
    // std::max keeps side-by-side groups from moving the next top upwards. For example, GroupBox1
    // at top 10 and height 92 has bottom() 101, so the next group starts at 101 + 1 + 10 = 112.
    nextGroupTop_ = std::max(nextGroupTop_, geometry.bottom() + 1 + kGroupGap);
    return group;
}

QRadioButton* SettingsForm::MakeRadio(QWidget* parent, const char* name, QRect geometry) {
    auto* radio = new QRadioButton(parent);
    radio->setObjectName(QString::fromLatin1(name));
    radio->setGeometry(geometry);
    return radio;
}

void SettingsForm::BuildVisibleControls() {
    // Restarts the stacking so the first group sits one gap below the dialog's top edge.
    nextGroupTop_ = kGroupGap;
    GroupBox1 = MakeGroup("GroupBox1", {kGroupLeft, nextGroupTop_, kGroupWidth, 92});
    _1RadioBtn = MakeRadio(GroupBox1, "_1RadioBtn", {14, 26, 20, 20});
    // Synchronising with the PC is the choice the window opens with.
    _1RadioBtn->setChecked(true);
    SyncPC = new QLabel(GroupBox1);
    SyncPC->setObjectName(QStringLiteral("SyncPC"));
    SyncPC->setGeometry(36, 26, 300, 20);
    SyncPC->installEventFilter(this);  // the label selects its radio button
    _2RadioBtn = MakeRadio(GroupBox1, "_2RadioBtn", {14, 58, 20, 20});
    DatePickerBox = new DatePickerCombo(GroupBox1);
    DatePickerBox->setObjectName(QStringLiteral("DatePickerBox"));
    DatePickerBox->setGeometry(36, 56, 112, 24);
    cboHour = new QComboBox(GroupBox1);
    cboHour->setObjectName(QStringLiteral("cboHour"));
    cboHour->setGeometry(160, 56, 54, 24);
    Label1 = new QLabel(QStringLiteral(":"), GroupBox1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(217, 56, 8, 24);
    cboMin = new QComboBox(GroupBox1);
    cboMin->setObjectName(QStringLiteral("cboMin"));
    cboMin->setGeometry(228, 56, 54, 24);
    // Each combo's item index equals its hour or minute, so FillFromDevice and CollectSettings can
    // use currentIndex directly as the value.
    for (int h = 0; h < 24; ++h) cboHour->addItem(QStringLiteral("%1").arg(h, 2, 10, QChar('0')));
    for (int m = 0; m < 60; ++m) cboMin->addItem(QStringLiteral("%1").arg(m, 2, 10, QChar('0')));
    connect(DatePickerBox, &DatePickerCombo::clicked, this, &SettingsForm::DatePickerBoxClick);

    const int beepTop = nextGroupTop_;
    // The two beep groups split the row: (380 − 10) / 2 = 185 pixels each, with one gap between
    // them.
    const int half = (kGroupWidth - kGroupGap) / 2;
    KeyGroupBox = MakeGroup("KeyGroupBox", {kGroupLeft, beepTop, half, 56});
    KeyVolOn = MakeRadio(KeyGroupBox, "KeyVolOn", {14, 26, 70, 20});
    KeyVolOff = MakeRadio(KeyGroupBox, "KeyVolOff", {90, 26, 70, 20});
    HeartGroupBox = MakeGroup("HeartGroupBox", {kGroupLeft + half + kGroupGap, beepTop, half, 56});
    HeartVolOn = MakeRadio(HeartGroupBox, "HeartVolOn", {14, 26, 70, 20});
    HeartVolOff = MakeRadio(HeartGroupBox, "HeartVolOff", {90, 26, 70, 20});
}

// Must run exactly once, from each subclass constructor, after any subclass groups; it continues
// from nextGroupTop_. For TSetting the default group goes at 178, the device group at 244 and the
// buttons at 330.
void SettingsForm::FinishLayout() {
    DefGroupBox = MakeGroup("DefGroupBox", {kGroupLeft, nextGroupTop_, kGroupWidth, 56});
    DefSetLabel = new QLabel(DefGroupBox);
    DefSetLabel->setObjectName(QStringLiteral("DefSetLabel"));
    DefSetLabel->setGeometry(14, 26, 260, 20);
    Default = new QPushButton(DefGroupBox);
    Default->setObjectName(QStringLiteral("Default"));
    Default->setGeometry(kGroupWidth - 94, 22, 80, 26);
    connect(Default, &QPushButton::clicked, this, &SettingsForm::DefaultClick);

    DeviceInfoGroupBox =
        MakeGroup("DeviceInfoGroupBox", {kGroupLeft, nextGroupTop_, kGroupWidth, 76});
    DeviceIDLabel = new QLabel(DeviceInfoGroupBox);
    DeviceIDLabel->setObjectName(QStringLiteral("DeviceIDLabel"));
    DeviceIDLabel->setGeometry(14, 26, 350, 20);
    FirmwareVer = new QLabel(DeviceInfoGroupBox);
    FirmwareVer->setObjectName(QStringLiteral("FirmwareVer"));
    FirmwareVer->setGeometry(14, 48, 350, 20);

    const int buttonTop = nextGroupTop_;
    btnOK = new QPushButton(this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setGeometry(kWidth - 180, buttonTop, 80, 26);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(kWidth - 90, buttonTop, 80, 26);
    connect(btnOK, &QPushButton::clicked, this, &SettingsForm::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &SettingsForm::btnCancelClick);
    // The dialog height follows the button row plus a 12-pixel margin, e.g. 330 + 26 + 12 = 368
    // for TSetting.
    setFixedSize(kWidth, buttonTop + 26 + 12);

    // Above everything else, so that it covers the groups below the date.
    DatePicker = new QCalendarWidget(this);
    DatePicker->setObjectName(QStringLiteral("DatePicker"));
    // Placed just under the date box, which ends at 80 inside GroupBox1, so the calendar drops
    // below it.
    DatePicker->setGeometry(kGroupLeft + 36, GroupBox1->y() + 82, 280, 190);
    DatePicker->setGridVisible(true);
    DatePicker->hide();
    connect(DatePicker, &QCalendarWidget::clicked, this, &SettingsForm::DatePickerDateSelected);
    connect(DatePicker, &QCalendarWidget::activated, this, &SettingsForm::DatePickerDateSelected);

    // The hidden controls must exist before FormCreate sets their texts and FillFromDevice writes
    // their values. Centring comes last, once the fixed size is known.
    BuildHiddenControls();
    FormCreate();
    FillFromDevice();
    CentreOnScreen(this);
}

// These controls are never shown, yet Fields and CollectSettings read their texts and checks, so
// they carry the monitor's values through to the write.
void SettingsForm::BuildHiddenControls() {
    const auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->hide();
        return e;
    };
    const auto label = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        l->hide();
        return l;
    };
    DeviceIDEdit = edit("DeviceIDEdit");
    Tachycardia = edit("Tachycardia");
    Bradycardia = edit("Bradycardia");
    Pause = edit("Pause");
    DCOffsetEdit = edit("DCOffsetEdit");
    RhythmGroupBox = new QGroupBox(this);
    RhythmGroupBox->setObjectName(QStringLiteral("RhythmGroupBox"));
    RSensitivityH = MakeRadio(RhythmGroupBox, "RSensitivityH", {10, 20, 80, 20});
    RSensitivityM = MakeRadio(RhythmGroupBox, "RSensitivityM", {10, 40, 80, 20});
    RSensitivityL = MakeRadio(RhythmGroupBox, "RSensitivityL", {10, 60, 80, 20});
    RhythmGroupBox->hide();
    MIDLabel1 = label("MIDLabel1");
    TachyLabel = label("TachyLabel");
    BradyLabel = label("BradyLabel");
    PauseLabel = label("PauseLabel");
    DCOffsetLabel = label("DCOffsetLabel");
    DeviceIDL = label("DeviceIDL");
}

void SettingsForm::FormCreate() {
    setWindowTitle(Text(TextKey::TextConfiguration));
    GroupBox1->setTitle(Text(TextKey::TextDateTime));
    SyncPC->setText(Text(TextKey::TextSynchronizeWithPc));
    KeyGroupBox->setTitle(Text(TextKey::TextKeyBeep));
    HeartGroupBox->setTitle(Text(TextKey::TextHeartBeatBeep));
    for (QRadioButton* on : {KeyVolOn, HeartVolOn}) on->setText(Text(TextKey::TextOn));
    for (QRadioButton* off : {KeyVolOff, HeartVolOff}) off->setText(Text(TextKey::TextOff));
    DefGroupBox->setTitle(Text(TextKey::TextDefault));
    DefSetLabel->setText(Text(TextKey::TextBackToDefault));
    // The button reuses the group title's text, trimmed of surrounding blanks.
    Default->setText(Text(TextKey::TextDefault).trimmed());
    DeviceInfoGroupBox->setTitle(Text(TextKey::TextDeviceInformation));
    btnOK->setText(Text(TextKey::TextOk));
    btnCancel->setText(Text(TextKey::TextCancel));
    RSensitivityH->setText(Text(TextKey::TextHigh));
    RSensitivityM->setText(Text(TextKey::TextMiddle));
    RSensitivityL->setText(Text(TextKey::TextLow));
    TachyLabel->setText(Text(TextKey::TextTachycardia));
    BradyLabel->setText(Text(TextKey::TextBradycardia));
    PauseLabel->setText(Text(TextKey::TextPause));
    DeviceIDL->setText(Text(TextKey::TextIdNumber));
}

void SettingsForm::FillFromDevice() {
    // info_ is kept after this call. CollectSettings falls back on its values and TSettingKamo
    // reads its time format.
    info_ = device::DecodeDeviceInfo(state_.DeviceInfoBlock(), state_.ModelCode.load());
    const QString id = Std(info_.identifierText());
    DeviceIDEdit->setText(id);
    // Sensitivity 0 checks high and 1 checks medium; any other value checks low. A nonzero beep
    // value checks the matching On button.
    Tachycardia->setText(QString::number(info_.tachycardia));
    Bradycardia->setText(QString::number(info_.bradycardia));
    Pause->setText(QString::number(info_.pause));
    (info_.sensitivity == 0   ? RSensitivityH
     : info_.sensitivity == 1 ? RSensitivityM
                              : RSensitivityL)
        ->setChecked(true);
    (info_.keyBeep != 0 ? KeyVolOn : KeyVolOff)->setChecked(true);
    (info_.heartBeatBeep != 0 ? HeartVolOn : HeartVolOff)->setChecked(true);
    DCOffsetEdit->setText(QString::number(info_.dcOffset));
    MIDLabel1->setText(Text(TextKey::TextMid) + QStringLiteral(" : ") +
                       Std(device::IdentifierText(info_.secondId)));
    DeviceIDLabel->setText(Text(TextKey::TextIdNumber) + QStringLiteral(" : ") + id);
    FirmwareVer->setText(Text(TextKey::TextFirmwareVersion) + QStringLiteral(" : ") +
                         Std(info_.firmwareText()));

    // The manual date and time start at the clock's current time. The calendar's selected date is
    // what CollectSettings reads; the combo only displays its text.
    const LocalDateTime now = clock_();
    const QDate today(now.year, now.month, now.day);
    DatePicker->setSelectedDate(today);
    DatePickerBox->clear();
    DatePickerBox->addItem(widgets::DateText(today, CurrentLocale()));
    DatePickerBox->setCurrentIndex(0);
    cboHour->setCurrentIndex(now.hour);
    cboMin->setCurrentIndex(now.minute);
}

// --- handlers ----------------------------------------------------------

bool SettingsForm::eventFilter(QObject* watched, QEvent* event) {
    // A click on the label selects its radio button. The event still goes on to the base filter.
    if (watched == SyncPC && event->type() == QEvent::MouseButtonRelease)
        _1RadioBtn->setChecked(true);
    return QDialog::eventFilter(watched, event);
}

// The combo's showPopup emits clicked, so this toggles the calendar in place of a drop-down list.
void SettingsForm::DatePickerBoxClick() {
    // A second click closes the calendar without choosing.
    if (DatePicker->isVisible()) {
        DatePicker->hide();
        return;
    }
    // Raised above the groups it overlaps and given focus, so keyboard selection works at once.
    DatePicker->show();
    DatePicker->raise();
    DatePicker->setFocus();
}

// Connected to both clicked and activated, so it can run twice for one choice; the second run
// rewrites the same text.
void SettingsForm::DatePickerDateSelected() {
    DatePicker->hide();
    DatePickerBox->setItemText(0, widgets::DateText(DatePicker->selectedDate(), CurrentLocale()));
    DatePickerBox->setCurrentIndex(0);
    DatePickerBox->update();
}

// Tachycardia, bradycardia, the DC offset and the manual date are left as they are; only these
// fields return to their defaults.
void SettingsForm::DefaultClick() {
    Pause->setText(QStringLiteral("2"));
    RSensitivityM->setChecked(true);
    _1RadioBtn->setChecked(true);
    KeyVolOn->setChecked(true);
    HeartVolOn->setChecked(true);
}

void SettingsForm::btnCancelClick() {
    reject();
}

SettingsRoute SettingsForm::RouteNow() const {
    // The dongle route reduces the field checks to emptiness only.
    return state_.BleMode.load() ? SettingsRoute::Dongle : SettingsRoute::Direct;
}

SettingsFields SettingsForm::Fields() const {
    // The texts are passed untrimmed, so a blank-only field is not counted as empty.
    return {DeviceIDEdit->text().toStdString(), Tachycardia->text().toStdString(),
            Bradycardia->text().toStdString(), Pause->text().toStdString()};
}

device::DeviceSettings SettingsForm::CollectSettings() const {
    // Starting from the link state's current settings keeps every field this window doesn't set.
    device::DeviceSettings s = state_.Settings();
    // Where this window has no control for it (the ECG recorders), the
    // monitor's own time format goes back unchanged.
    s.timeFormat = info_.timeFormat.value_or(0) != 0 ? 1 : 0;
    const QDate manualDate = DatePicker->selectedDate();
    // The clock is read again here, so PC synchronisation sends the time of the OK click rather
    // than the opening time. A manual time is sent with seconds 0.
    ApplyDateTime(s, SettingsDateTime(_1RadioBtn->isChecked(), clock_(),
                                      {manualDate.year(), manualDate.month(), manualDate.day(),
                                       cboHour->currentIndex(), cboMin->currentIndex()}));
    s.sensitivity = RSensitivityH->isChecked() ? 0 : RSensitivityM->isChecked() ? 1 : 2;
    s.keyBeep = KeyVolOff->isChecked() ? 0 : 1;
    s.heartBeatBeep = HeartVolOff->isChecked() ? 0 : 1;
    // Runs after the shared fields so that TSettingKamo's time format replaces the value set
    // above.
    ReadOwnSettings(s);
    // A field that won't fit the byte, such as "300", sends the monitor's own value instead.
    s.tachycardia = NumberOr<std::uint8_t>(Tachycardia->text(), info_.tachycardia);
    s.bradycardia = NumberOr<std::uint8_t>(Bradycardia->text(), info_.bradycardia);
    s.pause = NumberOr<std::uint8_t>(Pause->text(), info_.pause);
    s.dcOffset = NumberOr<std::int16_t>(DCOffsetEdit->text(), info_.dcOffset);
    s.identifier = DeviceIDEdit->text().toStdString();
    s.modeByte = 0;
    return s;
}

void SettingsForm::btnOKClick() {
    // Disabled so that a second click can't start another write during the wait. Only a failed
    // check turns it back on.
    btnOK->setEnabled(false);
    if (const auto failed = FirstFailedSettingsCheck(Fields(), RouteNow())) {
        messageBox_->ShowMessageBox(CheckMessage(*failed), TMessageBoxForm::kInformation,
                                    TMessageBoxForm::kOkOnly);
        btnOK->setEnabled(true);
        return;
    }
    // Stored before the write, so sentSettings reflects this attempt whatever the result.
    sent_ = CollectSettings();
    // The worker reads the settings from the link state, so they must be stored before the command
    // runs.
    state_.SetSettings(sent_);
    // Held in an optional so that reset() restores the cursor before any message box appears.
    std::optional<BusyCursor> busy(std::in_place);
    // The callback processes pending events, so the window keeps repainting while the command
    // waits.
    const std::uint8_t result =
        device::RunDeviceCommand(state_, device::kCommandWriteSettings, kWaitPasses,
                                 [] { QCoreApplication::processEvents(QEventLoop::AllEvents); });
    busy.reset();
    if (result == device::kResultDone) {
        messageBox_->ShowMessageBox(Text(TextKey::TextSettingSucceeded),
                                    TMessageBoxForm::kInformation, TMessageBoxForm::kOkOnly);
        accept();
        return;
    }
    // The monitor kept its settings; OK stays off, as a second try would
    // only repeat the failed write.
    messageBox_->ShowMessageBox(Text(TextKey::TextSettingFailed), TMessageBoxForm::kInformation,
                                TMessageBoxForm::kOkOnly);
}

// --- the two windows ---------------------------------------------------

TSetting::TSetting(device::DeviceLinkState& state, Clock clock, QWidget* parent)
    : SettingsForm(state, std::move(clock), parent) {
    setObjectName(QStringLiteral("TSetting"));
    // This window adds no groups of its own, so the layout is finished at once.
    FinishLayout();
}

QString TSetting::CheckMessage(SettingsCheck check) const {
    static constexpr std::pair<SettingsCheck, TextKey> kMessages[] = {
        {SettingsCheck::IdentifierEmpty, TextKey::TextEnterDeviceId},
        {SettingsCheck::TachycardiaEmpty, TextKey::TextEnterTachycardia},
        {SettingsCheck::BradycardiaEmpty, TextKey::TextEnterBradycardia},
        {SettingsCheck::PauseEmpty, TextKey::TextEnterPause},
        {SettingsCheck::TachycardiaNotWholeNumber, TextKey::TextTachycardiaWholeNumber},
        {SettingsCheck::BradycardiaNotWholeNumber, TextKey::TextBradycardiaWholeNumber},
        {SettingsCheck::PauseNotWholeNumber, TextKey::TextPauseWholeNumber},
        {SettingsCheck::IdentifierNotEightCharacters, TextKey::TextDeviceIdLength},
        {SettingsCheck::PauseAboveFive, TextKey::TextPauseTooLong},
        {SettingsCheck::PauseBelowTwo, TextKey::TextPauseTooShort},
        {SettingsCheck::TachycardiaAbove190, TextKey::TextTachycardiaTooHigh},
        {SettingsCheck::BradycardiaBelow30, TextKey::TextBradycardiaTooLow},
        {SettingsCheck::TachycardiaBelowBradycardia, TextKey::TextTachycardiaBelowBradycardia},
    };
    // A linear search of the table; a check that isn't listed shows the general "setting failed"
    // text.
    for (const auto& [c, key] : kMessages)
        if (c == check) return Text(key);
    return Text(TextKey::TextSettingFailed);
}

TSettingKamo::TSettingKamo(device::DeviceLinkState& state, Clock clock, QWidget* parent)
    : SettingsForm(state, std::move(clock), parent) {
    setObjectName(QStringLiteral("TSettingKamo"));
    // Placed at the current stacking point before FinishLayout, so the default and device groups
    // go below it.
    switchTimeMode = MakeGroup("switchTimeMode", {kGroupLeft, bottomOfGroups(), kGroupWidth, 56});
    switchTimeModeOn = MakeRadio(switchTimeMode, "switchTimeModeOn", {14, 26, 110, 20});
    switchTimeModeOff = MakeRadio(switchTimeMode, "switchTimeModeOff", {130, 26, 110, 20});
    FinishLayout();
    // Set here because FormCreate, run inside FinishLayout, knows nothing of these controls.
    switchTimeMode->setTitle(Text(TextKey::TextTimeFormat));
    switchTimeModeOn->setText(Text(TextKey::Text12Hour));
    switchTimeModeOff->setText(Text(TextKey::Text24Hour));
    (info_.timeFormat.value_or(0) != 0 ? switchTimeModeOn : switchTimeModeOff)->setChecked(true);
}

QString TSettingKamo::CheckMessage(SettingsCheck) const {
    // Every failed check shows the same text in this window.
    return Text(TextKey::TextSettingFailed);
}

void TSettingKamo::DefaultClick() {
    SettingsForm::DefaultClick();
    // Besides the shared defaults, the time format goes back to 24-hour.
    switchTimeModeOff->setChecked(true);
}

void TSettingKamo::ReadOwnSettings(device::DeviceSettings& settings) const {
    // 24-hour is sent as 0 and 12-hour as 1.
    settings.timeFormat = switchTimeModeOff->isChecked() ? 0 : 1;
}

}  // namespace halvaro::app
