/*
 * Builds the BLE link window by hand: three lists side by side above a status strip that holds a
 * packet-rate label, five buttons and two timers. With a state and a bridge, it makes a dongle
 * port over them and a link machine that uses this form as its LinkTimers, so the machine turns
 * the timers on and off through SetTimer1 and SetUiTimerEnabled. Timer ticks and button clicks go
 * to the machine. Refresh then redraws the lists only when the machine's revision has moved.
 * Without a state or a bridge, the buttons are disabled and no machine exists, so Refresh,
 * PauseTimers and ResumeTimers do nothing.
 */
#include "app/ble/sniffer_form.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

#include "app/texts.h"
#include "device/link_state.h"
#include "device/shared_bridge.h"

namespace halvaro::app {

namespace {

// Client size in pixels; kStatusHeight is the strip at the bottom that holds the label and the
// buttons.
constexpr int kClientWidth = 680;
constexpr int kClientHeight = 400;
constexpr int kStatusHeight = 44;

QPushButton* MakeButton(QWidget* parent, const char* name, TextKey text, const QRect& at) {
    auto* b = new QPushButton(Text(text), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(at);
    b->setAutoDefault(false);
    return b;
}

// The link machine logs its states by their protocol names; the window shows
// them in the user's words. Lines not listed (event codes, received data) are
// technical detail and stay as they are.
struct StateWords {
    const char* logged;
    TextKey words;
};
// Matched by exact string, first entry first; a protocol name and its short form can map to the
// same words, as "BLE_ESTABLISH_LINK" and "Established" both do.
constexpr StateWords kStateWords[] = {
    {"BLE_TERMINATED", TextKey::TextBleNotLinked}, {"Terminated", TextKey::TextBleNotLinked},
    {"BLE_SCANNING", TextKey::TextBleSearching},   {"BLE_SCANNED", TextKey::TextBleSearchDone},
    {"BLE_CONNECTING", TextKey::TextBleLinking},   {"BLE_ESTABLISH_LINK", TextKey::TextBleLinked},
    {"Established", TextKey::TextBleLinked},       {"BLE_TERMINATING", TextKey::TextBleUnlinking},
};

QListWidget* MakeList(QWidget* parent, const char* name, const QRect& at) {
    auto* l = new QListWidget(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(at);
    return l;
}

}  // namespace

// A line that differs in any character from every entry, as "BLE_SCANNING " with a trailing space,
// is shown as logged.
QString BleLogLineText(const std::string& logged) {
    for (const StateWords& w : kStateWords)
        if (logged == w.logged) return Text(w.words);
    return QString::fromStdString(logged);
}

TSnifferForm::TSnifferForm(device::DeviceLinkState* state, device::SharedBridge* bridge,
                           QWidget* parent)
    : QWidget(parent, Qt::Window), state_(state) {
    setObjectName(QStringLiteral("TSnifferForm"));
    setWindowTitle(Text(TextKey::TextBleLinkCaption));
    setFixedSize(kClientWidth, kClientHeight);

    // 400 - 44 - 8 = 348; with the lists starting at y = 4 they end at 352, leaving 4 px above the
    // strip at 356.
    const int listHeight = kClientHeight - kStatusHeight - 8;
    // Side by side with 4 px gaps: 0 to 24, 28 to 228, and 232 to 676 (width 680 - 236 = 444).
    mnoRF = MakeList(this, "mnoRF", {0, 4, 24, listHeight});
    lbDevs = MakeList(this, "lbDevs", {28, 4, 200, listHeight});
    mnoMsg = MakeList(this, "mnoMsg", {232, 4, kClientWidth - 236, listHeight});

    pnlStatus = new QWidget(this);
    pnlStatus->setObjectName(QStringLiteral("pnlStatus"));
    pnlStatus->setGeometry(0, kClientHeight - kStatusHeight, kClientWidth, kStatusHeight);
    // Controls in the strip at 8 px gaps: button 8 to 108, label 116 to 236, then buttons at 244,
    // 352, 460 and 568, the last ending at 668.
    Button1 = MakeButton(pnlStatus, "Button1", TextKey::TextBleTest, {8, 8, 100, 28});
    lblPacketCnt = new QLabel(pnlStatus);
    lblPacketCnt->setObjectName(QStringLiteral("lblPacketCnt"));
    lblPacketCnt->setGeometry(116, 8, 120, 28);
    lblPacketCnt->setAlignment(Qt::AlignCenter);
    btnScan = MakeButton(pnlStatus, "btnScan", TextKey::TextBleScan, {244, 8, 100, 28});
    btnLink = MakeButton(pnlStatus, "btnLink", TextKey::TextBleLink, {352, 8, 100, 28});
    btnTerminate =
        MakeButton(pnlStatus, "btnTerminate", TextKey::TextBleTerminate, {460, 8, 100, 28});
    btnClear = MakeButton(pnlStatus, "btnClear", TextKey::TextBleClear, {568, 8, 100, 28});

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    UITimer = new QTimer(this);
    UITimer->setObjectName(QStringLiteral("UITimer"));
    // UITimer's interval is fixed here from the machine's constant; Timer1's interval comes from
    // the machine through SetTimer1.
    UITimer->setInterval(device::BleLinkMachine::kUiTimerInterval);
    // Called before the null check so the label reads 0 even when there is no state.
    ShowPacketCount();

    // Returns with no port, machine or connections; the widgets still exist, so ApplyTexts and
    // ShowPacketCount work.
    if (state == nullptr || bridge == nullptr) {
        for (QPushButton* b : {Button1, btnScan, btnLink, btnTerminate, btnClear})
            b->setEnabled(false);
        return;
    }
    // The port is made first because the machine is given a reference to it. port_ is declared
    // before machine_, so the machine is destroyed first.
    port_ = std::make_unique<device::BridgeDonglePort>(*bridge, *state);
    // The form is its own LinkTimers; the base is private, so this conversion only works inside
    // the class.
    device::LinkTimers& timers = *this;
    machine_ = std::make_unique<device::BleLinkMachine>(*state, bridge->clock(), *port_, timers);

    connect(Timer1, &QTimer::timeout, this, [this] {
        machine_->Timer1Timer();
        Refresh();
    });
    connect(UITimer, &QTimer::timeout, this, [this] {
        machine_->UITimerTimer();
        ShowPacketCount();
        Refresh();
    });
    // Only Clear refreshes at once; changes from the other buttons appear at the next timer tick's
    // Refresh.
    connect(Button1, &QPushButton::clicked, this, [this] { machine_->Button1Click(); });
    connect(btnScan, &QPushButton::clicked, this, [this] { machine_->btnScanClick(); });
    connect(btnLink, &QPushButton::clicked, this, [this] { machine_->btnLinkClick(); });
    connect(btnTerminate, &QPushButton::clicked, this, [this] { machine_->btnTerminateClick(); });
    connect(btnClear, &QPushButton::clicked, this, [this] {
        machine_->btnClearClick();
        Refresh();
    });
    // The user's own choice is already on screen, so taking the new revision keeps the next
    // Refresh from rebuilding the list under the user.
    connect(lbDevs, &QListWidget::currentRowChanged, this, [this](int row) {
        machine_->SelectRow(row);
        shownRevision_ = machine_->revision();
    });
    // Started after every connection, so a timer the machine enables at once already reaches its
    // handler.
    machine_->Start();
}

TSnifferForm::~TSnifferForm() = default;

// Called by the machine; after StopTimers it does nothing, so the machine cannot start a timer
// again while the program closes.
void TSnifferForm::SetTimer1(std::chrono::milliseconds interval, bool enabled) {
    if (stopped_) return;
    Timer1->setInterval(interval);
    if (enabled)
        Timer1->start();
    else
        Timer1->stop();
}

void TSnifferForm::SetUiTimerEnabled(bool enabled) {
    if (stopped_) return;
    if (enabled)
        UITimer->start();
    else
        UITimer->stop();
}

void TSnifferForm::PauseTimers() {
    if (machine_) machine_->Pause();
}

void TSnifferForm::ResumeTimers() {
    if (machine_) machine_->Resume();
}

// Stops both timers directly rather than through the machine; stopped_ makes every later request
// from the machine a no-op.
void TSnifferForm::StopTimers() {
    stopped_ = true;
    Timer1->stop();
    UITimer->stop();
}

void TSnifferForm::ApplyTexts() {
    setWindowTitle(Text(TextKey::TextBleLinkCaption));
    const std::pair<QPushButton*, TextKey> buttons[] = {
        {Button1, TextKey::TextBleTest},   {btnScan, TextKey::TextBleScan},
        {btnLink, TextKey::TextBleLink},   {btnTerminate, TextKey::TextBleTerminate},
        {btnClear, TextKey::TextBleClear},
    };
    for (const auto& [button, text] : buttons) button->setText(Text(text));
    lbDevs->setAccessibleName(Text(TextKey::TextBleDevices));
    mnoMsg->setAccessibleName(Text(TextKey::TextBleMessages));
    mnoRF->setAccessibleName(Text(TextKey::TextBleSignal));
    ShowPacketCount();
    // The log's state lines are shown in the new language too.
    shownRevision_ = ~std::uint64_t{0};
    Refresh();
}

void TSnifferForm::ShowPacketCount() {
    // The worker publishes the rate, so it is read with load(); there is no state without a
    // worker, and then the count is 0.
    const int count = state_ ? state_->DonglePacketsPerSecond.load() : 0;
    lblPacketCnt->setText(Text(TextKey::TextBlePacketsPerSecond).arg(count));
}

void TSnifferForm::Refresh() {
    // The initial value ~0 does not match the machine's revision, so the first call draws.
    if (!machine_ || machine_->revision() == shownRevision_) return;
    shownRevision_ = machine_->revision();
    // Without the blocker, clear, addItem and setCurrentRow would emit currentRowChanged and call
    // SelectRow with rows the user never chose.
    const QSignalBlocker quiet(lbDevs);
    lbDevs->clear();
    for (const std::string& device : machine_->devices())
        lbDevs->addItem(QString::fromStdString(device));
    lbDevs->setCurrentRow(machine_->selectedRow());
    mnoMsg->clear();
    // Each line passes through BleLogLineText, which is why ApplyTexts forces a redraw after a
    // language change.
    for (const std::string& line : machine_->log()) mnoMsg->addItem(BleLogLineText(line));
    mnoMsg->scrollToBottom();
}

}  // namespace halvaro::app
