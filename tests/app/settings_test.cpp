/*
 * Tests the device settings dialogs and the validation behind them. The first two tests call the
 * validation functions directly: a table of field sets goes through FirstFailedSettingsCheck, and
 * SettingsDateTime with ApplyDateTime chooses between the PC clock and the manual date fields. The
 * fixture then builds TSetting (the ECG recorder window) and TSettingKamo (the blood pressure
 * monitor window) over one DeviceLinkState filled by SetInformation. Each window test clicks OK
 * and checks what ScriptedWorker took and which settings reached the state. Before each click, the
 * test arms a ModalScript with the message text it expects, so the modal box is answered instead
 * of blocking the test.
 */
#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest/QTest>

#include "app/device_window_support.h"
#include "widgets/date_text.h"
#include "app/gui_support.h"
#include "app/settings/settings_form.h"
#include "app/settings/settings_validation.h"
#include "app/texts.h"

namespace halvaro::app {
namespace {

using testing::ModalScript;
using testing::ScriptedWorker;

// The table pins down both the bounds and the order of the checks. When several fields are bad,
// only the first failing check is returned: emptiness first, then whole number, then identifier
// length, then the limits. On the dongle route only the four emptiness checks apply.
TEST(SettingsValidation, ChecksRunInOrderAndOnlyTheFirstFourOnTheDongleRoute) {
    using C = SettingsCheck;
    // Baseline that passes every check: identifier, tachycardia, bradycardia and pause, in that
    // order.
    const SettingsFields ok{"0012ABCD", "120", "50", "3"};
    struct Case {
        const char* what;
        SettingsFields fields;
        SettingsRoute route;
        std::optional<SettingsCheck> failed;
    };
    // Copies the baseline and applies one change, so each case differs from ok only in the fields
    // it names.
    const auto with = [&](auto change) {
        SettingsFields f = ok;
        change(f);
        return f;
    };
    constexpr auto D = SettingsRoute::Direct;
    constexpr auto B = SettingsRoute::Dongle;
    // The cases bear out these bounds: pause 2 to 5 inclusive, tachycardia at most 190,
    // bradycardia at least 30, and tachycardia equal to bradycardia but never below it. "0", a
    // trailing blank, a fraction and a value beyond int all count as not a whole number.
    const Case cases[] = {
        {"all fine", ok, D, std::nullopt},
        {"pause 2", with([](auto& f) { f.pause = "2"; }), D, std::nullopt},
        {"pause 5", with([](auto& f) { f.pause = "5"; }), D, std::nullopt},
        {"pause 1", with([](auto& f) { f.pause = "1"; }), D, C::PauseBelowTwo},
        {"pause 6", with([](auto& f) { f.pause = "6"; }), D, C::PauseAboveFive},
        {"tachycardia 190", with([](auto& f) { f.tachycardia = "190"; }), D, std::nullopt},
        {"tachycardia 191", with([](auto& f) { f.tachycardia = "191"; }), D,
         C::TachycardiaAbove190},
        {"bradycardia 30", with([](auto& f) { f.bradycardia = "30"; }), D, std::nullopt},
        {"bradycardia 29", with([](auto& f) { f.bradycardia = "29"; }), D, C::BradycardiaBelow30},
        {"equal limits", with([](auto& f) { f.tachycardia = f.bradycardia = "80"; }), D,
         std::nullopt},
        {"tachycardia below bradycardia", with([](auto& f) {
             f.tachycardia = "60";
             f.bradycardia = "80";
         }),
         D, C::TachycardiaBelowBradycardia},
        {"no identifier", with([](auto& f) { f.identifier.clear(); }), D, C::IdentifierEmpty},
        {"no tachycardia", with([](auto& f) { f.tachycardia.clear(); }), D, C::TachycardiaEmpty},
        {"no bradycardia", with([](auto& f) { f.bradycardia.clear(); }), D, C::BradycardiaEmpty},
        {"no pause", with([](auto& f) { f.pause.clear(); }), D, C::PauseEmpty},
        {"tachycardia text", with([](auto& f) { f.tachycardia = "fast"; }), D,
         C::TachycardiaNotWholeNumber},
        {"tachycardia 0", with([](auto& f) { f.tachycardia = "0"; }), D,
         C::TachycardiaNotWholeNumber},
        {"bradycardia fraction", with([](auto& f) { f.bradycardia = "45.5"; }), D,
         C::BradycardiaNotWholeNumber},
        {"pause with a blank", with([](auto& f) { f.pause = "3 "; }), D, C::PauseNotWholeNumber},
        {"pause beyond int", with([](auto& f) { f.pause = "99999999999"; }), D,
         C::PauseNotWholeNumber},
        {"identifier of 4", with([](auto& f) { f.identifier = "12AB"; }), D,
         C::IdentifierNotEightCharacters},
        {"empty before range", with([](auto& f) {
             f.identifier.clear();
             f.pause = "9";
         }),
         D, C::IdentifierEmpty},
        {"number before length", with([](auto& f) {
             // Two faults at once: the tachycardia whole-number check comes before the identifier
             // length check.
             f.identifier = "1";
             f.tachycardia = "x";
         }),
         D, C::TachycardiaNotWholeNumber},
        {"length before range", with([](auto& f) {
             f.identifier = "1";
             f.pause = "9";
         }),
         D, C::IdentifierNotEightCharacters},
        {"dongle: no limit checks", with([](auto& f) {
             // On the dongle route every non-empty value passes, even a one-character identifier
             // and a pause that is no number.
             f.identifier = "1";
             f.tachycardia = "999";
             f.pause = "x";
         }),
         B, std::nullopt},
        {"dongle: empty still fails", with([](auto& f) { f.bradycardia.clear(); }), B,
         C::BradycardiaEmpty},
    };
    for (const Case& c : cases) {
        // Names the case in any failure message from the loop body.
        SCOPED_TRACE(c.what);
        // std::nullopt as the expected value means every check passed.
        EXPECT_EQ(FirstFailedSettingsCheck(c.fields, c.route), c.failed);
    }
}

TEST(SettingsValidation, DateAndTimeFromThePcOrTheManualFields) {
    const LocalDateTime pc{2026, 12, 13, 4, 30, 15};
    const ManualDateTime manual{2016, 6, 3, 7, 5};
    // With true, the PC time is taken whole, seconds included.
    const LocalDateTime fromPc = SettingsDateTime(true, pc, manual);
    EXPECT_EQ(
        std::tie(fromPc.year, fromPc.month, fromPc.day, fromPc.hour, fromPc.minute, fromPc.second),
        std::make_tuple(2026, 12, 13, 4, 30, 15));
    device::DeviceSettings s;
    // With false, the manual fields are used; ManualDateTime carries no seconds, and the written
    // settings get second 0.
    ApplyDateTime(s, SettingsDateTime(false, pc, manual));
    EXPECT_EQ(std::tie(s.year, s.month, s.day, s.hour, s.minute, s.second),
              std::make_tuple(2016, 6, 3, 7, 5, 0));
}

class SettingsWindow : public ::testing::Test {
protected:
    // Fills the link state with the default InfoFields before each test; tests that change fields
    // call SetInformation again.
    SettingsWindow() { testing::SetInformation(state, fields); }

    // Looks a child up by object name and reports a non-fatal failure naming it if it is absent.
    template <class T>
    T* Child(QWidget* window, const char* name) {
        T* child = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    void ClickOk(QWidget* window) {
        QTest::mouseClick(Child<QPushButton>(window, "btnOK"), Qt::LeftButton);
    }

    // Fixed clock handed to the windows, so the date box and PC-synchronised writes are
    // predictable.
    static LocalDateTime Now() { return {2026, 12, 13, 4, 30, 15}; }
    testing::InfoFields fields;
    device::DeviceLinkState state;
};

TEST_F(SettingsWindow, ShowsTheMonitorAndWritesItsValuesBackWithTheManualDate) {
    TSetting window(state, Now);
    window.show();
    // The header labels show identifier, firmware and MID taken from the information set by the
    // fixture.
    EXPECT_EQ(Child<QLabel>(&window, "DeviceIDLabel")->text(),
              QStringLiteral("ID Number : 0012ABCD"));
    EXPECT_EQ(Child<QLabel>(&window, "FirmwareVer")->text(),
              QStringLiteral("Firmware Version : 1.20.00"));
    EXPECT_EQ(Child<QLabel>(&window, "MIDLabel1")->text(), QStringLiteral("MID : 00000042"));
    // The date box starts at the date from Now, formatted for the current locale.
    EXPECT_EQ(Child<QComboBox>(&window, "DatePickerBox")->currentText(),
              widgets::DateText(QDate(2026, 12, 13), app::CurrentLocale()));
    // The checked radio buttons mirror the monitor's values: they match the keyBeep 1,
    // heartBeatBeep 0 and sensitivity 0 written back below.
    EXPECT_TRUE(Child<QRadioButton>(&window, "_1RadioBtn")->isChecked());
    EXPECT_TRUE(Child<QRadioButton>(&window, "KeyVolOn")->isChecked());
    EXPECT_TRUE(Child<QRadioButton>(&window, "HeartVolOff")->isChecked());
    EXPECT_TRUE(Child<QRadioButton>(&window, "RSensitivityH")->isChecked());
    // These edits are hidden on this window, yet their values are still validated and written back
    // (identifier and DC offset below).
    for (const char* hidden : {"DeviceIDEdit", "Tachycardia", "Pause", "DCOffsetEdit"})
        EXPECT_FALSE(Child<QWidget>(&window, hidden)->isVisible()) << hidden;
    EXPECT_EQ(Child<QLineEdit>(&window, "DCOffsetEdit")->text(), QStringLiteral("-12"));

    // The manual date: the calendar opens from the date box and writes into it.
    Child<QRadioButton>(&window, "_2RadioBtn")->setChecked(true);
    // Opening the date box's popup shows the calendar widget.
    Child<QComboBox>(&window, "DatePickerBox")->showPopup();
    auto* calendar = Child<QCalendarWidget>(&window, "DatePicker");
    EXPECT_TRUE(calendar->isVisible());
    calendar->setSelectedDate(QDate(2016, 6, 3));
    // The signal is emitted by hand; the window must close the calendar and copy the date into the
    // box.
    emit calendar->activated(QDate(2016, 6, 3));
    EXPECT_FALSE(calendar->isVisible());
    EXPECT_EQ(Child<QComboBox>(&window, "DatePickerBox")->currentText(),
              widgets::DateText(QDate(2016, 6, 3), app::CurrentLocale()));
    // Index 7 and index 5 arrive as hour 7 and minute 5, so both lists start at 0.
    Child<QComboBox>(&window, "cboHour")->setCurrentIndex(7);
    Child<QComboBox>(&window, "cboMin")->setCurrentIndex(5);

    // The ECG recorders have no time format control: the monitor's own
    // 12-hour format goes back, whatever an earlier write of this run sent.
    device::DeviceSettings earlier;
    // State as if an earlier write in this run had sent format 0; the window must still send the
    // monitor's format, 1.
    earlier.timeFormat = 0;
    state.SetSettings(earlier);
    // The worker answers the write command with done; taken() lists each command code it took.
    ScriptedWorker worker(state);
    worker.answer(device::kCommandWriteSettings, device::kResultDone);
    // Armed before the click, because the success message is modal.
    ModalScript script;
    script.message(QStringLiteral("Setting succeeded."));
    ClickOk(&window);
    EXPECT_TRUE(script.done());
    // After a successful write the window closes.
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(worker.taken(), std::vector<std::uint8_t>{device::kCommandWriteSettings});

    const device::DeviceSettings s = state.Settings();
    EXPECT_EQ(std::tie(s.year, s.month, s.day, s.hour, s.minute, s.second),
              std::make_tuple(2016, 6, 3, 7, 5, 0));
    EXPECT_EQ(std::tie(s.tachycardia, s.bradycardia, s.pause, s.sensitivity),
              std::make_tuple(120, 50, 3, 0));
    EXPECT_EQ(std::tie(s.keyBeep, s.heartBeatBeep, s.timeFormat, s.modeByte),
              std::make_tuple(1, 0, 1, 0));
    // The hidden identifier and DC offset fields go back unchanged.
    EXPECT_EQ(s.identifier, "0012ABCD");
    EXPECT_EQ(s.dcOffset, -12);
}

TEST_F(SettingsWindow, AFailedCheckShowsItsMessageAndPostsNothing) {
    TSetting window(state, Now);
    window.show();
    ScriptedWorker worker(state);
    worker.answer(device::kCommandWriteSettings, device::kResultDone);
    ModalScript script;
    // Each click meets exactly one fault, and its own message names it; after each repair, the
    // next fault is shown.
    Child<QLineEdit>(&window, "Pause")->setText(QStringLiteral("6"));
    script.message(QStringLiteral("Pause must be below 6 seconds."));
    ClickOk(&window);
    Child<QLineEdit>(&window, "Pause")->setText(QStringLiteral("3"));
    Child<QLineEdit>(&window, "Tachycardia")->setText(QStringLiteral("191"));
    script.message(QStringLiteral("Tachycardia must be 190 or less."));
    ClickOk(&window);
    Child<QLineEdit>(&window, "Tachycardia")->setText(QStringLiteral("120"));
    Child<QLineEdit>(&window, "DeviceIDEdit")->clear();
    script.message(QStringLiteral("Please input a value for Device ID."));
    ClickOk(&window);
    EXPECT_TRUE(script.done());
    // After failed checks the window stays open, OK stays enabled, nothing is taken and the
    // command mailbox stays 0.
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(Child<QPushButton>(&window, "btnOK")->isEnabled());
    EXPECT_TRUE(worker.taken().empty());
    EXPECT_EQ(state.CommandMailbox(), 0);
}

// On TSettingKamo every failed check shows the same "Setting failed." text instead of its own
// message.
TEST_F(SettingsWindow, BloodPressureWindowSaysSettingFailedForEveryCheck) {
    fields.model = "BPM-02";
    // Run again so the state takes the changed model.
    testing::SetInformation(state, fields);
    TSettingKamo window(state, Now);
    window.show();
    ScriptedWorker worker(state);
    ModalScript script;
    Child<QLineEdit>(&window, "DeviceIDEdit")->clear();
    script.message(QStringLiteral("Setting failed."));
    ClickOk(&window);
    Child<QLineEdit>(&window, "DeviceIDEdit")->setText(QStringLiteral("0012ABCD"));
    Child<QLineEdit>(&window, "Pause")->setText(QStringLiteral("1"));
    script.message(QStringLiteral("Setting failed."));
    ClickOk(&window);
    EXPECT_TRUE(script.done());
    EXPECT_TRUE(worker.taken().empty());
    EXPECT_EQ(state.CommandMailbox(), 0);
}

TEST_F(SettingsWindow, DongleRouteSkipsTheLimitChecks) {
    // BleMode set selects the dongle route.
    state.BleMode.store(true);
    TSetting window(state, Now);
    window.show();
    Child<QLineEdit>(&window, "Pause")->setText(QStringLiteral("9"));
    Child<QLineEdit>(&window, "Tachycardia")->setText(QStringLiteral("400"));
    ScriptedWorker worker(state);
    worker.answer(device::kCommandWriteSettings, device::kResultDone);
    ModalScript script;
    script.message(QStringLiteral("Setting succeeded."));
    ClickOk(&window);
    EXPECT_TRUE(script.done());
    // Synchronised with the PC; a limit that fits no byte keeps the monitor's.
    const device::DeviceSettings s = state.Settings();
    EXPECT_EQ(std::tie(s.year, s.month, s.day, s.hour, s.minute, s.second),
              std::make_tuple(2026, 12, 13, 4, 30, 15));
    // Pause 9 is written as given, although the direct route would reject it.
    EXPECT_EQ(std::tie(s.tachycardia, s.pause), std::make_tuple(120, 9));
}

TEST_F(SettingsWindow, AFailedWriteKeepsTheWindowOpenWithOkOff) {
    TSetting window(state, Now);
    window.show();
    ScriptedWorker worker(state);
    // The write is answered as failed this time.
    worker.answer(device::kCommandWriteSettings, device::kResultFailed);
    ModalScript script;
    script.message(QStringLiteral("Setting failed."));
    ClickOk(&window);
    EXPECT_TRUE(script.done());
    EXPECT_TRUE(window.isVisible());
    // After a failed write the window stays open with OK disabled, and the mailbox returns to 0.
    EXPECT_FALSE(Child<QPushButton>(&window, "btnOK")->isEnabled());
    EXPECT_EQ(state.CommandMailbox(), 0);
}

TEST_F(SettingsWindow, DefaultRestoresTheDialogsDefaultsAndTheTimeFormatIsSent) {
    fields.model = "BPM-01";
    // Time format 1 from the monitor shows as switchTimeModeOn on this window and is sent back as
    // 1.
    fields.timeFormat = 1;
    testing::SetInformation(state, fields);
    TSettingKamo window(state, Now);
    window.show();
    EXPECT_TRUE(Child<QRadioButton>(&window, "switchTimeModeOn")->isChecked());
    ScriptedWorker worker(state);
    worker.answer(device::kCommandWriteSettings, device::kResultDone);
    ModalScript script;
    script.message(QStringLiteral("Setting succeeded."));
    ClickOk(&window);
    EXPECT_EQ(state.Settings().timeFormat, 1);

    // A second window over the same state opens with the values just written.
    TSettingKamo again(state, Now);
    again.show();
    Child<QRadioButton>(&again, "_2RadioBtn")->setChecked(true);
    Child<QRadioButton>(&again, "KeyVolOff")->setChecked(true);
    // Default must reset pause to 2 and select the radio buttons listed below, whatever the user
    // had chosen; they are written as sensitivity 1, time format 0 and both beeps 1.
    QTest::mouseClick(Child<QPushButton>(&again, "Default"), Qt::LeftButton);
    EXPECT_EQ(Child<QLineEdit>(&again, "Pause")->text(), QStringLiteral("2"));
    for (const char* on :
         {"RSensitivityM", "_1RadioBtn", "KeyVolOn", "HeartVolOn", "switchTimeModeOff"})
        EXPECT_TRUE(Child<QRadioButton>(&again, on)->isChecked()) << on;
    script.message(QStringLiteral("Setting succeeded."));
    ClickOk(&again);
    EXPECT_TRUE(script.done());
    const device::DeviceSettings s = state.Settings();
    EXPECT_EQ(std::tie(s.timeFormat, s.pause, s.sensitivity, s.keyBeep, s.heartBeatBeep),
              std::make_tuple(0, 2, 1, 1, 1));
}

}  // namespace
}  // namespace halvaro::app
