// Helpers for driving the program's windows in tests: a script that answers
// every modal window as it opens (so no test waits on a dialog), a device
// link the test controls, and start-up fixtures.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "app/device_link.h"
#include "app/message_box.h"
#include "app/startup_options.h"
#include "config/app_config.h"
#include "device/link_state.h"
#include "support/temp_dir.h"
#include "users/users_file.h"

namespace halvaro::testing {

// Answers modal windows in the order the test expects them. Each step gets
// the modal window and acts on it (fill it in, press a button); a window of
// another type than expected, or one more than expected, fails the test and
// is closed so that nothing hangs.
class ModalScript {
public:
    using Step = std::function<void(QWidget*)>;

    ModalScript() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start();
    }
    ~ModalScript() {
        timer_.stop();
        EXPECT_TRUE(steps_.empty())
            << steps_.size() << " expected window(s) never opened, first: " << steps_.front().what;
    }

    // Expects a modal window of class T (by meta-object, so no include of
    // the test is needed beyond T) and runs `act` on it.
    template <class T>
    ModalScript& expect(std::function<void(T*)> act,
                        std::string what = T::staticMetaObject.className()) {
        steps_.push_back({std::move(what),
                          [](QWidget* w) { return qobject_cast<T*>(w) != nullptr; },
                          [act](QWidget* w) { act(qobject_cast<T*>(w)); }});
        return *this;
    }
    // The program's message box with this text; presses OK or Cancel.
    ModalScript& message(const QString& text, bool ok = true) {
        return expect<app::TMessageBoxForm>(
            [text, ok](app::TMessageBoxForm* box) {
                auto* msg = box->findChild<app::MessageText*>(QStringLiteral("Msg"));
                EXPECT_EQ(msg ? msg->text() : QString(), text);
                box->findChild<QPushButton*>(ok ? QStringLiteral("btnOK")
                                                : QStringLiteral("btnCancel"))
                    ->click();
            },
            "message box \"" + text.toStdString() + "\"");
    }
    // The program's message box with a text that contains `text`; presses
    // OK.
    ModalScript& messageContaining(const QString& text) {
        return expect<app::TMessageBoxForm>(
            [text](app::TMessageBoxForm* box) {
                auto* msg = box->findChild<app::MessageText*>(QStringLiteral("Msg"));
                const QString shown = msg ? msg->text() : QString();
                EXPECT_TRUE(shown.contains(text))
                    << shown.toStdString() << " does not contain " << text.toStdString();
                box->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
            },
            "message box containing \"" + text.toStdString() + "\"");
    }
    // A window that closes on its own (the splash): wait for it.
    template <class T>
    ModalScript& waitFor() {
        return expect<T>([](T*) {});
    }

    bool done() const { return steps_.empty(); }

private:
    struct Entry {
        std::string what;
        std::function<bool(QWidget*)> matches;
        std::function<void(QWidget*)> act;
    };

    // Marks a window as answered until it hides, so that a reused window
    // (a message box shown twice) is answered each time it shows.
    class AnsweredMark : public QObject {
    public:
        using QObject::QObject;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Hide) watched->setProperty(kAnswered, false);
            return false;
        }
    };
    static constexpr const char* kAnswered = "halvaroTestAnswered";
    static constexpr const char* kMarked = "halvaroTestMarked";
    static constexpr int kStuckMilliseconds = 10000;

    void Poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) return;
        if (modal->property(kAnswered).toBool()) {
            // Answered but still open long after: fail rather than hang.
            if (modal == lastAnswered_ && answeredAt_.elapsed() > kStuckMilliseconds) {
                ADD_FAILURE() << modal->metaObject()->className() << " stayed open";
                Close(modal);
            }
            return;
        }
        modal->setProperty(kAnswered, true);
        lastAnswered_ = modal;
        answeredAt_.start();
        if (!modal->property(kMarked).toBool()) {
            modal->setProperty(kMarked, true);
            modal->installEventFilter(new AnsweredMark(modal));
        }
        if (steps_.empty()) {
            ADD_FAILURE() << "Unexpected window " << modal->metaObject()->className();
            Close(modal);
            return;
        }
        Entry step = std::move(steps_.front());
        steps_.pop_front();
        if (!step.matches(modal)) {
            ADD_FAILURE() << "Expected " << step.what << ", got "
                          << modal->metaObject()->className();
            Close(modal);
            return;
        }
        // Acted on from the event loop, not from inside this poll, so that a
        // window the step opens in turn is answered (and watched) as well.
        QPointer<QWidget> target = modal;
        QTimer::singleShot(0, modal, [target, act = std::move(step.act)] {
            if (target) act(target);
        });
    }
    static void Close(QWidget* modal) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    }

    std::deque<Entry> steps_;
    QPointer<QWidget> lastAnswered_;
    QElapsedTimer answeredAt_;
    QTimer timer_;
};

// Runs the event loop until `condition` holds or `ms` pass.
inline bool WaitUntil(const std::function<bool()>& condition, int ms = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// A device link whose flags and command results the test sets.
class FakeDeviceLink : public app::DeviceLink {
public:
    struct State {
        bool usbLinked = false, bleLinked = false, bleMode = false;
        int modelCode = 3;
        // The result a post leads to; 56 keeps the poster waiting until the
        // test changes `result`.
        std::uint8_t answer = app::kResultFailed;
        std::uint8_t result = 0;
        std::uint8_t mailbox = 0;
        std::vector<std::uint8_t> posted;
        int shutDowns = 0;
        int mailboxClears = 0;
        std::string emulatedModel;
        // What the device windows read and post to; the test plays the worker.
        device::DeviceLinkState shared;
    };
    explicit FakeDeviceLink(State* state) : s_(state) {}

    void PrepareStart() override {}
    void StartWorker() override {}
    void SetWorkerPollInterval(int) override {}
    bool UsbLinked() const override { return s_->usbLinked; }
    bool BleLinked() const override { return s_->bleLinked; }
    bool BleMode() const override { return s_->bleMode; }
    int ModelCode() const override { return s_->modelCode; }
    void ClearDeviceInfo() override {}
    bool PostDeviceCommand(std::uint8_t code, const std::function<void()>&) override {
        s_->posted.push_back(code);
        s_->mailbox = code;
        s_->result = s_->answer;
        return true;
    }
    std::uint8_t CommandResult() const override { return s_->result; }
    void ClearCommandMailbox() override {
        s_->mailbox = 0;
        ++s_->mailboxClears;
    }
    device::DeviceLinkState* SharedState() override { return &s_->shared; }
    void ShutDown() override { ++s_->shutDowns; }
    std::string EmulatedModel() const override { return s_->emulatedModel; }
    std::string UnavailableReason() const override { return {}; }

private:
    State* s_;
};

// An installation that has been used before: English chosen, one user
// ("Ada Lovelace") to log in as. True when "users.dat" was written.
inline bool SeedAdaLovelace(const config::AppPaths& paths) {
    WriteText(paths.languageFile(), "1033\n");
    users::UserRecord ada;
    ada.setFirstName("Ada");
    ada.setLastName("Lovelace");
    return users::AppendUser(paths.usersFile(), ada).ok();
}

// The screenshot tests save into HALVARO_SCREENSHOT_DIR (the build folder's
// "screenshots" unless the environment names another) and show the language
// HALVARO_SCREENSHOT_LANGUAGE names (a language identifier, English unless
// set), so that pictures of any language can be taken without a rebuild.
inline QString ScreenshotFolder() {
    const QString fromEnvironment = qEnvironmentVariable("HALVARO_SCREENSHOT_DIR");
#ifdef HALVARO_SCREENSHOT_DIR
    if (fromEnvironment.isEmpty()) return QStringLiteral(HALVARO_SCREENSHOT_DIR);
#endif
    return fromEnvironment;
}
inline int ScreenshotLanguageId() {
    bool ok = false;
    const int id = qEnvironmentVariableIntValue("HALVARO_SCREENSHOT_LANGUAGE", &ok);
    return ok ? id : 1033;
}
// A user to log in as, with the screenshots' language.
inline bool SeedForScreenshots(const config::AppPaths& paths) {
    if (!SeedAdaLovelace(paths)) return false;
    WriteText(paths.languageFile(), std::to_string(ScreenshotLanguageId()) + "\n");
    return true;
}

inline app::StartupOptions FastOptions(const std::filesystem::path& documents) {
    app::StartupOptions options;
    options.documentsFolder = documents;
    options.splashTickMilliseconds = 5;
    return options;
}

}  // namespace halvaro::testing
