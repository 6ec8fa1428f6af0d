// The device worker in the desktop program: device notifications reaching the
// device-change handler, and demo mode end to end (link, status poll,
// information read, unplugging, closing while a command waits, a model the
// emulator does not know).
#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QtTest/QTest>

#include <unistd.h>
#include <thread>

#include "app/ble/sniffer_form.h"
#include "app/device_notices.h"
#include "app/device_notifications.h"
#include "app/download/download_form.h"
#include "app/gui_support.h"
#include "app/instance_lock.h"
#include "app/login_window.h"
#include "app/main_window.h"
#include "app/pictures.h"
#include "app/settings/settings_form.h"
#include "app/texts.h"
#include "app/welcome.h"
#include "app/worker_device_link.h"
#include "config/app_config.h"
#include "device/emulated_bridge.h"
#include "support/temp_dir.h"
#include "users/users_file.h"

namespace halvaro::app {
namespace {

using device::DeviceChange;
using testing::FastOptions;
using testing::ModalScript;
using testing::TempDir;
using testing::WaitUntil;

device::emulator::FaultPlan Silent() {
    device::emulator::FaultPlan faults;
    faults.silent = true;
    return faults;
}

const QString kConnect = QStringLiteral("Make sure your device is connected.");
// Linking takes a probe (a sync burst and a reply), or on the dongle route a
// scan and a link as well; the status poll shows it within 500 ms.
constexpr int kLinkWait = 10000;

// A hot-plug monitor the test drives: a pipe stands for the udev socket, or
// no descriptor at all for a monitor that must be polled.
class ScriptedHotplug final : public device::HotplugMonitor {
public:
    explicit ScriptedHotplug(bool withDescriptor) {
        if (withDescriptor && ::pipe(pipe_) != 0) {
            ADD_FAILURE() << "no pipe";
        }
    }
    ~ScriptedHotplug() override {
        for (int fd : pipe_)
            if (fd >= 0) ::close(fd);
    }
    void Emit(std::vector<DeviceChange> changes) {
        pending_.insert(pending_.end(), changes.begin(), changes.end());
        if (pipe_[1] >= 0) {
            EXPECT_EQ(::write(pipe_[1], "x", 1), 1);
        }
    }
    int fd() const override { return pipe_[0]; }
    std::vector<DeviceChange> ReadEvents() override {
        char byte;
        if (pipe_[0] >= 0) {
            EXPECT_EQ(::read(pipe_[0], &byte, 1), 1);
        }
        return std::exchange(pending_, {});
    }
    std::vector<DeviceChange> WaitEvents(std::chrono::milliseconds) override {
        return ReadEvents();
    }
    std::string_view kind() const override { return pipe_[0] >= 0 ? "udev" : "polling"; }

private:
    int pipe_[2] = {-1, -1};
    std::vector<DeviceChange> pending_;
};

TEST(DeviceNotifications, HotplugEventsReachTheHandlerOnTheWindowsThread) {
    for (const bool withDescriptor : {true, false}) {
        SCOPED_TRACE(withDescriptor ? "socket" : "polling");
        std::vector<DeviceChange> seen;
        DeviceNotifications notifications([&](DeviceChange c) {
            EXPECT_EQ(QThread::currentThread(), qApp->thread());
            seen.push_back(c);
            return true;
        });
        auto monitor = std::make_unique<ScriptedHotplug>(withDescriptor);
        ScriptedHotplug* hotplug = monitor.get();
        notifications.Watch(std::move(monitor), std::chrono::milliseconds(10));
        EXPECT_EQ(notifications.kind(), withDescriptor ? "udev" : "polling");

        hotplug->Emit({DeviceChange::Arrival, DeviceChange::Removal});
        ASSERT_TRUE(WaitUntil([&] { return seen.size() == 2; }));
        EXPECT_EQ(seen, (std::vector<DeviceChange>{DeviceChange::Arrival, DeviceChange::Removal}));

        notifications.Stop();
        hotplug->Emit({DeviceChange::Arrival});
        QTest::qWait(50);
        EXPECT_EQ(seen.size(), 2u) << "nothing after Stop";
    }
}

TEST(DeviceNotifications, PresenceHeardOnAnyThreadIsHandledOnTheWindowsThreadAndNotAfterStop) {
    std::vector<DeviceChange> seen;
    auto notifications = std::make_unique<DeviceNotifications>([&](DeviceChange c) {
        EXPECT_EQ(QThread::currentThread(), qApp->thread());
        seen.push_back(c);
        return true;
    });
    auto listener = notifications->PresenceListener();
    std::thread([&] {
        listener(false);
        listener(true);
    }).join();
    EXPECT_TRUE(seen.empty()) << "queued, not called on the caller's thread";
    ASSERT_TRUE(WaitUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen, (std::vector<DeviceChange>{DeviceChange::Removal, DeviceChange::Arrival}));

    listener(false);  // queued, then stopped before it is handled
    notifications->Stop();
    QTest::qWait(20);
    notifications.reset();
    listener(true);  // the object is gone: dropped
    QTest::qWait(20);
    EXPECT_EQ(seen.size(), 2u);
}

TEST(DeviceNotifications, RefusedEventsAreOfferedAgainInOrder) {
    bool busy = true;  // as while the worker has not taken the last event
    std::vector<DeviceChange> taken;
    DeviceNotifications notifications([&](DeviceChange c) {
        if (busy) return false;
        taken.push_back(c);
        return true;
    });
    auto listener = notifications.PresenceListener();
    using Events = std::vector<DeviceChange>;
    const auto removal = DeviceChange::Removal, arrival = DeviceChange::Arrival;
    struct Case {
        Events heard;
        Events taken;  // once the handler takes events again
    };
    const Case cases[] = {
        {{removal, arrival}, {removal, arrival}},
        {{removal, removal}, {removal}},
        {{arrival, removal, arrival}, {arrival}},
        {{removal, arrival, removal, arrival}, {removal, arrival}},
    };
    for (const Case& c : cases) {
        busy = true;
        taken.clear();
        for (const DeviceChange e : c.heard) listener(e == arrival);
        ASSERT_TRUE(WaitUntil([&] { return notifications.eventWaiting(); }));
        QTest::qWait(3 * DeviceNotifications::kRetryInterval.count());
        EXPECT_TRUE(taken.empty());
        busy = false;
        ASSERT_TRUE(WaitUntil([&] { return !notifications.eventWaiting(); }));
        EXPECT_EQ(taken, c.taken);
    }

    busy = true;
    taken.clear();
    listener(false);
    ASSERT_TRUE(WaitUntil([&] { return notifications.eventWaiting(); }));
    notifications.Stop();
    busy = false;
    QTest::qWait(3 * DeviceNotifications::kRetryInterval.count());
    EXPECT_TRUE(taken.empty()) << "nothing after Stop";
}

// The program in demo mode, logged in.
class DemoMode : public ::testing::Test {
protected:
    DemoMode() : paths(config::AppPathsFor(docs.path())) {
        EXPECT_TRUE(testing::SeedAdaLovelace(paths));
    }

    void Start(const std::string& model) {
        ModalScript script;
        script.waitFor<TWelcome>().expect<TfrmLogin>([](TfrmLogin* login) {
            login->findChild<QPushButton*>(QStringLiteral("btnLogin"))->click();
        });
        StartupOptions options = FastOptions(docs.path());
        options.emulatedModel = model;
        main = std::make_unique<TECGMain>(options, MakeDeviceLink(options.emulatedModel));
        link = dynamic_cast<WorkerDeviceLink*>(&main->link());
        EXPECT_EQ(UsbPicture(), Picture::usb_x);
        ASSERT_TRUE(main->FormCreate());
    }
    template <class T>
    T* Child(const char* name) {
        T* child = main->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    std::optional<Picture> UsbPicture() { return Child<PictureView>("imgUsb")->picture(); }
    bool ShowsLinked() {
        return WaitUntil([&] { return UsbPicture() == Picture::usb_o; }, kLinkWait);
    }
    // No event waits, neither here nor for the worker, and the worker has read
    // the information after the last arrival.
    bool CaughtUp() {
        return !link->notifications().eventWaiting() && !link->state().DeviceChangePending() &&
               link->state().DeviceInfoRequest.load() == 2;
    }
    bool ShowsUnlinked() {
        return WaitUntil([&] { return UsbPicture() == Picture::usb_x; }, kLinkWait);
    }
    void ClickDownload() { QTest::mouseClick(Child<QWidget>("imgDownload"), Qt::LeftButton); }
    template <class F>
    auto Monitor(F&& f) {
        return link->emulatedBridge()->Inspect(std::forward<F>(f));
    }
    // Expects the download window with what the emulated monitor holds, and
    // closes it without downloading.
    void ExpectDownloadWindow(ModalScript& script) {
        const auto [records, id] = Monitor([](auto& m) {
            return std::pair{m.records().size(), m.deviceId()};
        });
        script.expect<TDownload>([=](TDownload* window) {
            EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("DeviceIDLabel"))->text(),
                      QStringLiteral("ID Number : %1")
                          .arg(QString::fromStdString(device::IdentifierText(id))));
            EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("TotalFileLabel"))->text(),
                      QStringLiteral("Total File(s) : %1").arg(records));
            window->reject();
        });
    }

    TempDir docs;
    config::AppPaths paths;
    std::unique_ptr<TECGMain> main;
    WorkerDeviceLink* link = nullptr;
};

TEST_F(DemoMode, LinksReadsTheMonitorAndFollowsItsCable) {
    Start("ECG-02");
    ASSERT_NE(link, nullptr);
    ASSERT_NE(link->emulatedBridge(), nullptr);
    EXPECT_TRUE(link->UnavailableReason().empty());
    EXPECT_EQ(Child<QLabel>("lblDemoNotice")->text(), QStringLiteral("Demo mode: emulated ECG-02"));
    EXPECT_TRUE(main->windowTitle().contains(QStringLiteral("demo mode, emulated ECG-02")));
    ASSERT_TRUE(ShowsLinked());
    EXPECT_TRUE(Child<QWidget>("imgDownload")->isEnabled());

    ModalScript script;
    ExpectDownloadWindow(script);
    ClickDownload();
    EXPECT_TRUE(script.done());
    EXPECT_EQ(link->ModelCode(), device::kModelEcg02);

    // The monitor vanishes in the middle of the information read (the
    // emulator notices on the worker's thread): the wait ends with a failure
    // and the picture goes back.
    device::emulator::FaultPlan vanish;
    vanish.disconnectAfterBytes = 20;
    link->emulatedBridge()->SetFaults(vanish);
    script.message(kConnect);
    ClickDownload();
    EXPECT_TRUE(script.done());
    EXPECT_EQ(link->CommandResult(), kResultFailed);
    ASSERT_TRUE(ShowsUnlinked());

    // Plugged in again, it links and answers as before.
    link->emulatedBridge()->SetFaults({});
    link->emulatedBridge()->Plug();
    ASSERT_TRUE(ShowsLinked());
    ExpectDownloadWindow(script);
    ClickDownload();
    EXPECT_TRUE(script.done());

    // The cable is pulled while the download waits for a monitor that does
    // not answer.
    link->emulatedBridge()->SetFaults(Silent());
    QTimer::singleShot(300, [bridge = link->emulatedBridge()] { bridge->Unplug(); });
    script.message(kConnect);
    ClickDownload();
    EXPECT_TRUE(script.done());
    EXPECT_EQ(link->CommandResult(), kResultFailed);
    ASSERT_TRUE(ShowsUnlinked());
    EXPECT_FALSE(link->UsbLinked());

    // An idle link has no transfer to fail: only the removal event tells.
    link->emulatedBridge()->SetFaults({});
    link->emulatedBridge()->Plug();
    ASSERT_TRUE(ShowsLinked());
    link->emulatedBridge()->Unplug();
    ASSERT_TRUE(ShowsUnlinked());
    EXPECT_EQ(link->state().DeviceChangeCode(), device::kDeviceRemoved);

    // Pulled and put back while the worker idles, before it has seen the
    // removal: the arrival is not lost, and the monitor is linked again.
    link->emulatedBridge()->Plug();
    ASSERT_TRUE(WaitUntil([&] { return CaughtUp() && link->UsbLinked(); }, kLinkWait));
    link->emulatedBridge()->Unplug();
    link->emulatedBridge()->Plug();
    ASSERT_TRUE(WaitUntil([&] { return link->state().DeviceChangePending(); })) << "heard";
    ASSERT_TRUE(WaitUntil([&] { return CaughtUp() && link->UsbLinked(); }, kLinkWait));
    ExpectDownloadWindow(script);
    ClickDownload();
    EXPECT_TRUE(script.done());
}

// The BLE link window: hidden at start, shown (not modally) from the BLE
// picture, it links the emulated dongle, scans again after the link drops,
// and stands still while a settings window is open. Pictures of it and of
// the main window in each state go to the screenshot folder.
TEST_F(DemoMode, TheBleLinkWindowLinksScansAgainAfterADropAndPausesForTheSettings) {
    Start("BLE:ECG-02");
    auto* sniffer = main->findChild<TSnifferForm*>(QStringLiteral("TSnifferForm"));
    ASSERT_NE(sniffer, nullptr);
    ASSERT_NE(sniffer->machine(), nullptr);
    EXPECT_FALSE(sniffer->isVisible());
    const auto save = [&](QWidget* w, const char* name) {
        QCoreApplication::processEvents();
        QDir().mkpath(QStringLiteral(HALVARO_SCREENSHOT_DIR));
        EXPECT_TRUE(w->grab().save(
            QDir(QStringLiteral(HALVARO_SCREENSHOT_DIR)).filePath(QString::fromLatin1(name))));
    };
    const auto logHas = [&](const char* line) {
        return !sniffer->mnoMsg->findItems(QString::fromLatin1(line), Qt::MatchExactly).isEmpty();
    };
    auto* picture = Child<PictureView>("imgBLE");
    ASSERT_TRUE(WaitUntil([&] { return picture->isVisible(); }, kLinkWait)) << "dongle route";
    QTest::mouseClick(picture, Qt::LeftButton);
    EXPECT_TRUE(sniffer->isVisible());
    EXPECT_FALSE(sniffer->isModal());

    ASSERT_TRUE(WaitUntil([&] { return logHas("BLE_TERMINATED"); }, kLinkWait));
    EXPECT_EQ(picture->picture(), Picture::ble_off);
    EXPECT_FALSE(Child<QWidget>("imgDownload")->isEnabled());
    save(sniffer, "ble_1_scanning.png");
    save(main.get(), "ble_1_main_scanning.png");

    ASSERT_TRUE(WaitUntil([&] { return picture->picture() == Picture::ble_on; }, kLinkWait));
    EXPECT_EQ(sniffer->lbDevs->count(), 2);
    EXPECT_EQ(sniffer->lbDevs->currentRow(), 1) << "the 5C device";
    EXPECT_TRUE(logHas("EVT_WRITE_DATA:1") ||
                WaitUntil([&] { return logHas("EVT_WRITE_DATA:1"); }, kLinkWait));
    EXPECT_TRUE(WaitUntil([&] { return Child<QWidget>("imgDownload")->isEnabled(); }));
    save(sniffer, "ble_2_linked.png");
    save(main.get(), "ble_2_main_linked.png");

    // Scan while linked: the link is ended first and the main window shows
    // it at once; the machine then scans and links again by itself.
    QTest::mouseClick(sniffer->btnScan, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return picture->picture() == Picture::ble_off; }, kLinkWait));
    EXPECT_TRUE(logHas("Terminating the link first"));
    save(sniffer, "ble_3_scan_while_linked.png");
    save(main.get(), "ble_3_main_scan_while_linked.png");
    ASSERT_TRUE(WaitUntil([&] { return picture->picture() == Picture::ble_on; }, kLinkWait));
    EXPECT_TRUE(WaitUntil([&] { return Child<QWidget>("imgDownload")->isEnabled(); }));
    save(sniffer, "ble_4_linked_again.png");

    // Around a settings window both timers stand still.
    ModalScript script;
    script.expect<TSetting>([&](TSetting* window) {
        EXPECT_FALSE(sniffer->Timer1->isActive());
        EXPECT_FALSE(sniffer->UITimer->isActive());
        window->reject();
    });
    QTest::mouseClick(Child<QWidget>("imgSettings"), Qt::LeftButton);
    EXPECT_TRUE(script.done());
    EXPECT_TRUE(sniffer->Timer1->isActive());
    EXPECT_TRUE(sniffer->UITimer->isActive());

    // The dongle drops the link: the window logs it and scans again.
    device::emulator::FaultPlan drop;
    drop.dropLinkAfter = std::chrono::milliseconds(0);
    link->emulatedBridge()->SetFaults(drop);
    sniffer->btnScan->click();  // any frame while the channel is open
    ASSERT_TRUE(WaitUntil([&] { return logHas("Terminated"); }, kLinkWait));
    ASSERT_TRUE(WaitUntil([&] { return picture->picture() == Picture::ble_off; }, kLinkWait));
    save(sniffer, "ble_3_dropped.png");
    save(main.get(), "ble_3_main_dropped.png");
    ASSERT_TRUE(WaitUntil([&] { return picture->picture() == Picture::ble_on; }, kLinkWait))
        << "linked again";
}

TEST_F(DemoMode, TheBleRouteLinksItsDongleAndReadsTheMonitorBehindIt) {
    Start("BLE:BPM-02");
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(main->windowTitle().contains(QStringLiteral("BPM-02 behind the BLE dongle")));
    ASSERT_TRUE(ShowsLinked());
    ASSERT_TRUE(WaitUntil(
        [&] { return Child<PictureView>("imgBLE")->picture() == Picture::ble_on; }, kLinkWait));
    EXPECT_TRUE(link->BleMode());
    EXPECT_TRUE(Child<QWidget>("imgDownload")->isEnabled());
    EXPECT_TRUE(Child<QWidget>("imgSettings")->isEnabled());

    ModalScript script;
    ExpectDownloadWindow(script);
    ClickDownload();
    EXPECT_TRUE(script.done());

    // Without the dongle's link nothing can be read: both buttons wait for it.
    link->emulatedBridge()->Unplug();
    ASSERT_TRUE(ShowsUnlinked());
    ASSERT_TRUE(WaitUntil([&] { return !Child<QWidget>("imgDownload")->isEnabled(); }, kLinkWait));
    EXPECT_FALSE(Child<QWidget>("imgSettings")->isEnabled());
    link->emulatedBridge()->Plug();
    ASSERT_TRUE(ShowsLinked());
    ASSERT_TRUE(WaitUntil([&] { return Child<QWidget>("imgDownload")->isEnabled(); }, kLinkWait));
}

// The whole road once: the download button, "Download" with erase ticked,
// and the trees show every record, the one saved last selected.
TEST_F(DemoMode, DownloadFillsTheTreesAndSelectsTheRecordSavedLast) {
    Start("ECG-02");
    ASSERT_TRUE(ShowsLinked());
    const auto records = Monitor([](auto& m) { return m.records().size(); });
    ASSERT_GT(records, 1u);
    ModalScript script;
    script.expect<TDownload>([](TDownload* window) {
        window->findChild<QCheckBox*>(QStringLiteral("AutoDel"))->setChecked(true);
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("OK")), Qt::LeftButton);
    });
    script.message(QStringLiteral("All the data in your device is erased."));
    ClickDownload();
    EXPECT_TRUE(script.done());
    EXPECT_FALSE(main->downloadBusy());

    const device::DownloadReport report = link->state().LastDownloadReport();
    EXPECT_TRUE(report.complete()) << report.reason;
    EXPECT_EQ(report.recordsSaved, static_cast<int>(records));
    EXPECT_EQ(Monitor([](auto& m) { return m.records().size(); }), 0u);

    // Every record is a leaf of the ECG tree (data, month, day, record).
    auto* tree = Child<QTreeWidget>("DataList");
    int leaves = 0;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->childCount() == 0 && (*it)->parent() && (*it)->parent()->parent() &&
            (*it)->parent()->parent()->parent())
            ++leaves;
    EXPECT_EQ(leaves, static_cast<int>(records));

    const device::LastSavedRecordInfo last = link->state().LastSavedRecord();
    const std::filesystem::path expected = main->session().userFolder() / "ECG" / last.monthFolder /
                                           last.dayFolder / (last.timeText + ".edf");
    EXPECT_EQ(report.savedFiles.back(), expected);
    ASSERT_NE(tree->currentItem(), nullptr);
    EXPECT_EQ(main->currentRecordPath(), expected);
    EXPECT_TRUE(main->currentRecording().has_value());
}

// The settings window of an ECG recorder sends the manual date as the
// monitor counts it: 2016-06-03 07:05 goes out as 16, 6, 3, 7, 5, 0.
TEST_F(DemoMode, SettingsSendTheManualDateAndTime) {
    Start("ECG-02");
    ASSERT_TRUE(ShowsLinked());
    ModalScript script;
    script.expect<TSetting>([](TSetting* window) {
        window->findChild<QRadioButton*>(QStringLiteral("_2RadioBtn"))->setChecked(true);
        auto* calendar = window->findChild<QCalendarWidget*>(QStringLiteral("DatePicker"));
        calendar->setSelectedDate(QDate(2016, 6, 3));
        emit calendar->activated(QDate(2016, 6, 3));
        window->findChild<QComboBox*>(QStringLiteral("cboHour"))->setCurrentIndex(7);
        window->findChild<QComboBox*>(QStringLiteral("cboMin"))->setCurrentIndex(5);
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
    });
    script.message(QStringLiteral("Setting succeeded."));
    QTest::mouseClick(Child<QWidget>("imgSettings"), Qt::LeftButton);
    EXPECT_TRUE(script.done());

    const auto written = Monitor([](auto& m) {
        std::array<std::uint8_t, 64> frame{};
        for (const auto& f : m.log().frames)
            if (f[1] == 0x21) frame = f;
        return frame;
    });
    EXPECT_EQ(std::vector<int>(written.begin() + 9, written.begin() + 15),
              (std::vector<int>{16, 6, 3, 7, 5, 0}));
    EXPECT_EQ(written[8], 0);  // the mode byte of the dialogs
}

TEST_F(DemoMode, ClosingWhileACommandWaitsStopsTheWorkerWithinItsBudget) {
    Start("ECG-01");
    ASSERT_NE(link, nullptr);
    ASSERT_TRUE(ShowsLinked());
    link->emulatedBridge()->SetFaults(Silent());
    ModalScript script;  // no window may open
    QTimer::singleShot(200, main.get(), [this] { main->close(); });
    ClickDownload();
    EXPECT_FALSE(main->isVisible());
    EXPECT_FALSE(main->downloadBusy());
    EXPECT_FALSE(link->workerRunning());
    EXPECT_TRUE(link->workerEndedInTime());
    // After the close nothing is posted any more.
    EXPECT_FALSE(link->PostDeviceCommand(kCommandInformationRead, {}));
}

TEST_F(DemoMode, AnUnknownModelStartsTheProgramWithoutAMonitorAndSaysWhy) {
    ModalScript script;
    script.waitFor<TWelcome>().expect<TfrmLogin>([](TfrmLogin* login) {
        login->findChild<QPushButton*>(QStringLiteral("btnLogin"))->click();
    });
    StartupOptions options = FastOptions(docs.path());
    options.emulatedModel = "ECG-03";
    main = std::make_unique<TECGMain>(options, MakeDeviceLink(options.emulatedModel));
    ASSERT_TRUE(main->FormCreate());
    const std::string reason = main->link().UnavailableReason();
    EXPECT_NE(reason.find("\"ECG-03\""), std::string::npos) << reason;
    EXPECT_NE(reason.find("BLE:"), std::string::npos) << reason;
    EXPECT_TRUE(main->windowTitle().contains(QStringLiteral("demo mode, emulated ECG-03")));
    EXPECT_TRUE(Child<QWidget>("lblDemoNotice")->isVisible());

    const QString message = LinkUnavailableMessage(main->link());
    EXPECT_TRUE(message.contains(QString::fromStdString(reason)));
    script.message(message);
    ShowLinkUnavailableMessage(main->messageBox(), main->link());
    EXPECT_TRUE(script.done());
    // The program runs on without a monitor.
    script.message(kConnect);
    ClickDownload();
    EXPECT_TRUE(script.done());
    EXPECT_EQ(UsbPicture(), Picture::usb_x);
}

TEST_F(DemoMode, ASecondCopyOnTheRealBridgeRunsWithoutAMonitorAndSaysWhy) {
    // Another copy, started with other documents, drives the bridge.
    InstanceLock otherCopy;
    ASSERT_EQ(otherCopy.AcquireFile(InstanceLock::BridgeLockFilePath()),
              InstanceLock::Outcome::Acquired);
    ModalScript script;
    script.waitFor<TWelcome>().expect<TfrmLogin>([](TfrmLogin* login) {
        login->findChild<QPushButton*>(QStringLiteral("btnLogin"))->click();
    });
    main = std::make_unique<TECGMain>(FastOptions(docs.path()), MakeDeviceLink(std::nullopt));
    link = dynamic_cast<WorkerDeviceLink*>(&main->link());
    ASSERT_NE(link, nullptr);
    ASSERT_TRUE(main->FormCreate());
    EXPECT_TRUE(script.done());
    EXPECT_FALSE(link->workerRunning());
    const std::string reason = link->UnavailableReason();
    EXPECT_NE(reason.find("Another copy"), std::string::npos) << reason;
    EXPECT_NE(reason.find(InstanceLock::BridgeLockFilePath().string()), std::string::npos);
    EXPECT_TRUE(Child<QWidget>("lblDemoNotice")->isVisible());
    EXPECT_EQ(Child<QLabel>("lblDemoNotice")->text(), Text(TextKey::TextMonitorUnavailable));

    const QString message = LinkUnavailableMessage(*link);
    EXPECT_TRUE(message.startsWith(Text(TextKey::TextMonitorUnavailable)));
    EXPECT_TRUE(message.contains(QString::fromStdString(reason)));
    script.message(message);
    ShowLinkUnavailableMessage(main->messageBox(), *link);
    EXPECT_TRUE(script.done());
    // A command fails at once.
    script.message(kConnect);
    ClickDownload();
    EXPECT_TRUE(script.done());
}

TEST(BridgeLock, TheCopyOnTheRealBridgeHoldsItAndDemoModeTakesNone) {
    InstanceLock probe;
    {
        auto demo = MakeDeviceLink(std::string("BPM-01"));
        demo->PrepareStart();
        demo->StartWorker();
        EXPECT_EQ(probe.AcquireFile(InstanceLock::BridgeLockFilePath()),
                  InstanceLock::Outcome::Acquired);
        probe = InstanceLock();
        demo->ShutDown();
    }
    auto real = MakeDeviceLink(std::nullopt);
    real->PrepareStart();
    real->StartWorker();
    EXPECT_TRUE(real->UnavailableReason().empty());
    EXPECT_EQ(probe.AcquireFile(InstanceLock::BridgeLockFilePath()),
              InstanceLock::Outcome::AlreadyRunning);
    real->ShutDown();
}

TEST(DeviceLinkMessages, NoMessageWhenTheLinkWorks) {
    testing::FakeDeviceLink::State state;
    testing::FakeDeviceLink fake(&state);
    EXPECT_TRUE(LinkUnavailableMessage(fake).isEmpty());
}

}  // namespace
}  // namespace halvaro::app
