// The device settings windows: `TSetting` for the ECG recorders and
// `TSettingKamo` for the blood-pressure monitors. Both show the monitor's
// identifier and firmware version and set its clock (from the PC or by
// hand), key beep and heart-beat beep; `TSettingKamo` also sets the 12/24-hour
// time format. The rhythm limits, sensitivity and DC offset live in hidden
// fields: read from the monitor's information block when the window opens
// and written back as they are.
//
// OK checks the fields (settings_validation.h), hands the values to the
// worker through DeviceLinkState and posts the settings write, waiting for it
// while the window stays responsive.
#pragma once

#include <QComboBox>
#include <QDialog>

#include <functional>
#include <memory>

#include "app/settings/settings_validation.h"
#include "device/device_info.h"

class QCalendarWidget;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace halvaro::device {
class DeviceLinkState;
}

namespace halvaro::app {

class TMessageBoxForm;

// The date box: one item showing the manual date; a click asks for the
// calendar instead of opening a list.
class DatePickerCombo : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override { emit clicked(); }
signals:
    void clicked();
};

// What both settings windows share.
class SettingsForm : public QDialog {
    Q_OBJECT
public:
    // The PC's date and time when the window sends them; tests give their own.
    using Clock = std::function<LocalDateTime()>;

    ~SettingsForm() override;

    // The values the last OK handed to the worker (also when the write failed).
    const device::DeviceSettings& sentSettings() const { return sent_; }

public slots:
    void DatePickerBoxClick();
    void DatePickerDateSelected();
    virtual void DefaultClick();
    void btnOKClick();
    void btnCancelClick();

protected:
    SettingsForm(device::DeviceLinkState& state, Clock clock, QWidget* parent);

    // The message a failed check shows in this window.
    virtual QString CheckMessage(SettingsCheck check) const = 0;
    // This window's own settings on top of the shared ones.
    virtual void ReadOwnSettings(device::DeviceSettings&) const {}

    QGroupBox* MakeGroup(const char* name, QRect geometry);
    QRadioButton* MakeRadio(QWidget* parent, const char* name, QRect geometry);
    int bottomOfGroups() const { return nextGroupTop_; }
    void FinishLayout();

    device::DeviceLinkState& state_;
    device::DeviceInfo info_;

private:
    void BuildVisibleControls();
    void BuildHiddenControls();
    void FormCreate();
    void FillFromDevice();
    SettingsFields Fields() const;
    device::DeviceSettings CollectSettings() const;
    SettingsRoute RouteNow() const;
    bool eventFilter(QObject* watched, QEvent* event) override;

    Clock clock_;
    device::DeviceSettings sent_;
    int nextGroupTop_ = 0;
    TMessageBoxForm* messageBox_;

protected:
    // Controls, named as the layout names them.
    QGroupBox* GroupBox1;
    QRadioButton* _1RadioBtn;
    QLabel* SyncPC;
    QRadioButton* _2RadioBtn;
    DatePickerCombo* DatePickerBox;
    QCalendarWidget* DatePicker;
    QComboBox* cboHour;
    QLabel* Label1;
    QComboBox* cboMin;
    QGroupBox* KeyGroupBox;
    QRadioButton* KeyVolOn;
    QRadioButton* KeyVolOff;
    QGroupBox* HeartGroupBox;
    QRadioButton* HeartVolOn;
    QRadioButton* HeartVolOff;
    QGroupBox* DefGroupBox;
    QLabel* DefSetLabel;
    QPushButton* Default;
    QGroupBox* DeviceInfoGroupBox;
    QLabel* DeviceIDLabel;
    QLabel* FirmwareVer;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    // Hidden: read from the monitor, written back unchanged.
    QLineEdit* DeviceIDEdit;
    QLineEdit* Tachycardia;
    QLineEdit* Bradycardia;
    QLineEdit* Pause;
    QGroupBox* RhythmGroupBox;
    QRadioButton* RSensitivityH;
    QRadioButton* RSensitivityM;
    QRadioButton* RSensitivityL;
    QLineEdit* DCOffsetEdit;
    QLabel* MIDLabel1;
    QLabel *TachyLabel, *BradyLabel, *PauseLabel, *DCOffsetLabel, *DeviceIDL;
};

// The ECG recorders' window: each failed check has its own message.
class TSetting : public SettingsForm {
    Q_OBJECT
public:
    TSetting(device::DeviceLinkState& state, Clock clock = {}, QWidget* parent = nullptr);

protected:
    QString CheckMessage(SettingsCheck check) const override;
};

// The blood-pressure monitors' window: adds the time format; every failed
// check says "Setting failed.".
class TSettingKamo : public SettingsForm {
    Q_OBJECT
public:
    TSettingKamo(device::DeviceLinkState& state, Clock clock = {}, QWidget* parent = nullptr);

public slots:
    void DefaultClick() override;

protected:
    QString CheckMessage(SettingsCheck check) const override;
    void ReadOwnSettings(device::DeviceSettings& settings) const override;

private:
    QGroupBox* switchTimeMode;
    QRadioButton* switchTimeModeOn;
    QRadioButton* switchTimeModeOff;
};

}  // namespace halvaro::app
