// The BLE link window: the dongle's activity and manual buttons. It owns
// the two timers that drive the BLE link state machine (device/
// ble_link_machine.h) and shows what the machine keeps: the devices of the
// last scan (`lbDevs`), the log (`mnoMsg`), and the packets per second of
// device traffic the worker publishes (`lblPacketCnt`).
//
// The main window creates it hidden at start and shows it, not modally,
// when its BLE picture is clicked; the timers run whether it is shown or
// not. Without a worker (no state or bridge) the machine is absent and the
// window shows an empty log.
#pragma once

#include <QWidget>

#include <memory>
#include <string>

#include "device/ble_link_machine.h"

class QLabel;
class QListWidget;
class QPushButton;
class QTimer;

namespace halvaro::device {
class DeviceLinkState;
class SharedBridge;
}  // namespace halvaro::device

namespace halvaro::app {

// A line of the link machine's log as the window shows it: its states in the
// language's words, anything else unchanged.
QString BleLogLineText(const std::string& logged);

class TSnifferForm : public QWidget, private device::LinkTimers {
    Q_OBJECT
public:
    TSnifferForm(device::DeviceLinkState* state, device::SharedBridge* bridge,
                 QWidget* parent = nullptr);
    ~TSnifferForm() override;

    // The settings dialog's pause: both timers stop, keeping their
    // intervals; ResumeTimers starts both again.
    void PauseTimers();
    void ResumeTimers();
    // The program's close: both timers stop for good.
    // Caption, buttons and log in the current language.
    void ApplyTexts();
    void StopTimers();

    device::BleLinkMachine* machine() { return machine_.get(); }

    QWidget* pnlStatus;
    QPushButton* Button1;
    QLabel* lblPacketCnt;
    QPushButton* btnScan;
    QPushButton* btnLink;
    QPushButton* btnTerminate;
    QPushButton* btnClear;
    QListWidget* lbDevs;
    QListWidget* mnoMsg;
    QListWidget* mnoRF;
    QTimer* Timer1;
    QTimer* UITimer;

private:
    void SetTimer1(std::chrono::milliseconds interval, bool enabled) override;
    void SetUiTimerEnabled(bool enabled) override;
    // Brings the lists up to the machine's devices, selection and log.
    void Refresh();
    void ShowPacketCount();

    device::DeviceLinkState* state_;
    std::unique_ptr<device::DonglePort> port_;
    std::unique_ptr<device::BleLinkMachine> machine_;
    std::uint64_t shownRevision_ = ~std::uint64_t{0};
    bool stopped_ = false;
};

}  // namespace halvaro::app
