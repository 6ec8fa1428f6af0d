/*
 * Takes the manual's screenshots. TakePictures fills a temporary documents folder with one user, a
 * language file, records downloaded from emulated monitors and a week of imported blood-pressure
 * readings, all through the command-line program. It then starts the main window against an
 * emulated ECG-02 and walks the ECG records, the download, user and language dialogs and the
 * blood-pressure views, grabbing each into a named image. ModalAnswers answers each dialog, but
 * only if its step was queued before the click that opens it, while WaitUntil runs the event loop
 * until the queue is empty. Any failure text ends up in Pictures::error.
 */
#include "shot_session.h"

#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest/QTest>

#include <deque>
#include <functional>

#include "app/data_list_tabs.h"
#include "app/device_link.h"
#include "app/download/download_form.h"
#include "app/language_window.h"
#include "app/login_window.h"
#include "app/main_window.h"
#include "app/pictures.h"
#include "app/user_window.h"
#include "app/welcome.h"
#include "bpview/bp_views.h"
#include "config/app_config.h"
#include "users/users_file.h"
#include "util/files.h"

namespace halvaro::manual {

namespace {

constexpr const char* kFirstName = "Alex";
constexpr const char* kLastName = "Morgan";
constexpr int kWaitMilliseconds = 60000;  // generous: the build machine may be busy

// Answers the program's modal windows in the expected order: each step
// names the window's class and acts on it (grab it, press a button).
class ModalAnswers {
public:
    // A timer is used because a modal dialog's exec runs its own event loop, which still fires
    // this timer every 5 ms.
    ModalAnswers() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start();
    }
    // Steps are taken in the order queued, and each must be queued before the action that opens
    // its window.
    void expect(const char* className, std::function<void(QWidget*)> act) {
        steps_.push_back({className, std::move(act)});
    }
    // Turns true once the last step is taken off the queue, which may be before its action has
    // run.
    bool done() const { return steps_.empty(); }
    // Holds the class name of the last window that came with no matching step; it is never
    // cleared.
    QString error;

private:
    struct Step {
        const char* className;
        std::function<void(QWidget*)> act;
    };
    void Poll() {
        QWidget* modal = QApplication::activeModalWidget();
        // answered_ stops a dialog that is still open on the next tick from being answered twice;
        // the QPointer goes null once that window is deleted.
        if (!modal || !modal->isVisible() || modal == answered_) return;
        answered_ = modal;
        QPointer<QWidget> target = modal;
        // An unexpected window is closed instead of acted on, so the run can go on while the error
        // is recorded.
        if (steps_.empty() || !modal->inherits(steps_.front().className)) {
            error = QStringLiteral("unexpected window %1").arg(modal->metaObject()->className());
            QTimer::singleShot(0, modal, [target] {
                if (target) target->close();
            });
            return;
        }
        Step step = std::move(steps_.front());
        steps_.pop_front();
        // The action is deferred to the event loop with the dialog as context, so it runs after
        // Poll returns and is dropped if the dialog is gone by then.
        QTimer::singleShot(0, modal, [target, act = std::move(step.act)] {
            if (target) act(target);
        });
    }
    std::deque<Step> steps_;
    QPointer<QWidget> answered_;
    QTimer timer_;
};

// Runs the event loop in slices of up to 10 ms until the condition holds, and gives false after 60
// s.
bool WaitUntil(const std::function<bool()>& condition) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > kWaitMilliseconds) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Waits up to two minutes; gives an empty text only on a normal exit with code 0, otherwise the
// arguments and the trimmed standard error.
QString RunCli(const QString& cli, const QStringList& arguments) {
    QProcess process;
    process.start(cli, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return QStringLiteral("halvaro-cli %1 failed: %2")
            .arg(arguments.join(QLatin1Char(' ')),
                 QString::fromLocal8Bit(process.readAllStandardError()).trimmed());
    return {};
}

// One user, English chosen; the emulated recorders' records downloaded as
// the program does, and a week of morning and evening readings so that the
// blood-pressure views have a full week to show.
QString FillInstallation(const QString& cli, const QString& documents) {
    const config::AppPaths paths = config::AppPathsFor(documents.toStdString());
    std::error_code ec;
    std::filesystem::create_directories(paths.applicationFolder, ec);
    if (!WriteFileAtomically(paths.languageFile(), "1033\n").ok())
        return QStringLiteral("cannot write the language file");
    users::UserRecord user;
    user.setFirstName(kFirstName);
    user.setLastName(kLastName);
    // The fields are offsets: born on 18 April 1961 gives 1961 minus kFirstBirthYear, month 3 and
    // day 17, counted from zero.
    user.setBirthIndexes(1961 - users::kFirstBirthYear, 4 - 1, 18 - 1);
    user.setHeightIndex(174 - users::kMinHeightCm);
    user.setWeightIndex(79 - users::kMinWeightKg);
    if (!users::AppendUser(paths.usersFile(), user).ok())
        return QStringLiteral("cannot write users.dat");
    // User index 0 is the user just appended, the only one in the fresh folder.
    for (const char* model : {"ECG-02", "BPM-02"}) {
        const QString failed =
            RunCli(cli, {QStringLiteral("download"), QStringLiteral("--documents"), documents,
                         QStringLiteral("--emulate"), QString::fromLatin1(model),
                         QStringLiteral("--virtual-time"), QStringLiteral("--user-index"),
                         QStringLiteral("0")});
        if (!failed.isEmpty()) return failed;
    }
    // Two readings each morning and one each evening, as home measurement
    // is advised.
    struct Reading {
        int hour, minute, sys, dia, pulse;
    };
    static const Reading kDay[] = {{7, 5, 138, 87, 68}, {7, 8, 134, 85, 66}, {19, 40, 131, 83, 72}};
    // Daily offsets: on day 1 the shift is 4, so the first reading is 142/89/66; on day 2 it is
    // -3, and since -3/2 truncates to -1, it is 135/86/69.
    static const int kDayShift[] = {0, 4, -3, 6, 1, -5, 3, -2};
    const QString dataFolder = QString::fromStdString((paths.applicationFolder / "DATA").string());
    // Eight days ending yesterday, with three readings each: 24 imports.
    const QDate firstDay = QDate::currentDate().addDays(-int(std::size(kDayShift)));
    for (int day = 0; day < int(std::size(kDayShift)); ++day) {
        for (const Reading& r : kDay) {
            const QDateTime at(firstDay.addDays(day), QTime(r.hour, r.minute));
            const int shift = kDayShift[day];
            const QString failed = RunCli(
                cli,
                {QStringLiteral("import"), QStringLiteral("--data-folder"), dataFolder,
                 QStringLiteral("--user"),
                 QStringLiteral("%1 %2").arg(QLatin1String(kFirstName), QLatin1String(kLastName)),
                 QStringLiteral("--model"), QStringLiteral("BPM-02"), QStringLiteral("--at"),
                 at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")), QStringLiteral("--bp"),
                 QStringLiteral("%1/%2/%3")
                     .arg(r.sys + shift)
                     .arg(r.dia + shift / 2)
                     .arg(r.pulse - shift / 2)});
            if (!failed.isEmpty()) return failed;
        }
    }
    return {};
}

// Appends the leaf items under item depth-first, in child order.
void CollectRecords(QTreeWidgetItem* item, std::vector<QTreeWidgetItem*>& records) {
    if (item->childCount() == 0) {
        records.push_back(item);
        return;
    }
    for (int i = 0; i < item->childCount(); ++i) CollectRecords(item->child(i), records);
}

}  // namespace

Pictures TakePictures(const QString& cliProgram) {
    Pictures pictures;
    // The folder and all it holds are removed when this function returns.
    QTemporaryDir documents;
    if (!documents.isValid()) {
        pictures.error = QStringLiteral("no temporary folder");
        return pictures;
    }
    pictures.error = FillInstallation(cliProgram, documents.path());
    if (!pictures.error.isEmpty()) return pictures;

    const auto grab = [&](QWidget* window, const char* name) {
        // Pending layout and paint events are handled first, so the grab shows the window as it
        // currently is.
        QCoreApplication::processEvents();
        pictures.images.insert(QString::fromLatin1(name), window->grab().toImage());
    };
    const auto clickOn = [](QWidget* parent, const char* name) {
        QTest::mouseClick(parent->findChild<QWidget*>(QString::fromLatin1(name)), Qt::LeftButton);
    };

    ModalAnswers answers;
    // These steps are queued before FormCreate, so any windows it brings up are answered in this
    // order; the welcome step does nothing to its window.
    answers.expect("halvaro::app::TWelcome", [](QWidget*) {});
    answers.expect("halvaro::app::TfrmLogin", [&](QWidget* login) {
        grab(login, "login");
        login->findChild<QPushButton*>(QStringLiteral("btnLogin"))->click();
    });
    app::StartupOptions options;
    options.documentsFolder = documents.path().toStdString();
    options.emulatedModel = "ECG-02";
    options.splashTickMilliseconds = 5;
    app::TECGMain main(options, app::MakeDeviceLink(options.emulatedModel));
    if (!main.FormCreate()) {
        pictures.error = QStringLiteral("the program did not start");
        return pictures;
    }
    main.show();

    // Every ECG record in turn, oldest first.
    auto* ecgTree = main.findChild<QTreeWidget*>(QStringLiteral("DataList"));
    ecgTree->expandAll();
    std::vector<QTreeWidgetItem*> records;
    CollectRecords(ecgTree->topLevelItem(0), records);
    for (std::size_t i = 0; i < records.size(); ++i) {
        ecgTree->setCurrentItem(records[i]);
        // Pictures are named ecg_1, ecg_2 and so on, in the order CollectRecords found the
        // records.
        grab(&main, QStringLiteral("ecg_%1").arg(i + 1).toLatin1().constData());
    }
    if (!records.empty()) ecgTree->setCurrentItem(records.front());

    // The emulated recorder is linked once the USB picture says so.
    auto* usb = main.findChild<widgets::PictureView*>(QStringLiteral("imgUsb"));
    // The download window is opened only once the USB picture shows the linked state.
    if (!WaitUntil([&] { return usb->picture() == app::Picture::usb_o; })) {
        pictures.error = QStringLiteral("the emulated monitor did not link");
        return pictures;
    }
    answers.expect("halvaro::app::TDownload", [&](QWidget* window) {
        grab(window, "download");
        static_cast<QDialog*>(window)->reject();
    });
    clickOn(&main, "imgDownload");
    WaitUntil([&] { return answers.done(); });

    answers.expect("halvaro::app::TfrmUser", [&](QWidget* window) {
        grab(window, "user");
        static_cast<QDialog*>(window)->reject();
    });
    clickOn(&main, "imgUser");
    WaitUntil([&] { return answers.done(); });

    answers.expect("halvaro::app::TfrmMultiLanguage", [&](QWidget* window) {
        grab(window, "language");
        static_cast<QDialog*>(window)->reject();
    });
    clickOn(&main, "languageBtn");
    WaitUntil([&] { return answers.done(); });

    // Blood pressure: the last reading, then the week that ends today in
    // each of the three views, and the month's trend.
    main.findChild<app::DataListTabs*>(QStringLiteral("tabDataList"))->setCurrentIndex(1);
    auto* bpTree = main.findChild<QTreeWidget*>(QStringLiteral("bpDataList"));
    bpTree->expandAll();
    std::vector<QTreeWidgetItem*> readings;
    CollectRecords(bpTree->topLevelItem(0), readings);
    if (!readings.empty()) bpTree->setCurrentItem(readings.back());
    bpview::BpViews& views = main.bpViews();
    // Each view's start date is set before its button is clicked: seven days back for the week
    // views, one month for the monthly trend, four months for the WHO year view.
    views.SetStartDate(QDate::currentDate().addDays(-7));
    clickOn(&main, "imgTWeekBtn");
    grab(&main, "bp_trend_week");
    views.SetStartDate(QDate::currentDate().addMonths(-1));
    clickOn(&main, "imgTMonthBtn");
    grab(&main, "bp_trend_month");
    views.SetStartDate(QDate::currentDate().addDays(-7));
    clickOn(&main, "imgTStatistic");
    clickOn(&main, "imgSWeekBtn");
    grab(&main, "bp_statistics");
    clickOn(&main, "imgSWho");
    views.SetStartDate(QDate::currentDate().addMonths(-4));
    clickOn(&main, "imgWYearBtn");
    grab(&main, "bp_who");

    answers.expect("halvaro::bpview::TBPReport", [&](QWidget* window) {
        grab(window, "bp_report");
        static_cast<QDialog*>(window)->reject();
    });
    clickOn(&main, "imgPrint");
    WaitUntil([&] { return answers.done(); });

    // Earlier failures have already returned, so only an unexpected window is reported here.
    if (!answers.error.isEmpty()) pictures.error = answers.error;
    return pictures;
}

}  // namespace halvaro::manual
