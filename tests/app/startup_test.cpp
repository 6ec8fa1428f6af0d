/*
 * Drives program start-up end to end inside a temporary documents folder. Each test arms a
 * ModalScript with the windows it expects, in order (welcome splash, language chooser, first-user
 * form, login, message boxes), and with the callbacks that answer them. It then calls
 * TECGMain::FormCreate, whose result tells whether the main window opened. Afterwards the tests
 * inspect the files under the application folder: language, users, data path, settings and
 * instance lock. TearDown reloads the English texts, because a language loaded by one test would
 * otherwise stay loaded for the next.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTreeWidget>

#include "app/gui_support.h"
#include "app/instance_lock.h"
#include "app/language_window.h"
#include "app/login_window.h"
#include "app/main_window.h"
#include "app/texts.h"
#include "app/user_window.h"
#include "app/welcome.h"
#include "config/app_config.h"
#include "ecgview/strip_panel.h"
#include "support/temp_dir.h"
#include "users/users_file.h"

namespace halvaro::app {
namespace {

namespace fs = std::filesystem;
using testing::FakeDeviceLink;
using testing::FastOptions;
using testing::FileText;
using testing::ModalScript;
using testing::TempDir;
using testing::WriteText;

// The login window only needs its button pressed; the single user is already seeded or has just
// been created.
void PressLogin(TfrmLogin* login) {
    login->findChild<QPushButton*>(QStringLiteral("btnLogin"))->click();
}

class Startup : public ::testing::Test {
protected:
    // The paths are derived from the temporary folder before any test writes to it.
    Startup() : paths(config::AppPathsFor(docs.path())) {}
    void TearDown() override { LoadLanguageTexts(kEnglishLanguageId); }

    // A known installation: a language and one user.
    void Seed() { ASSERT_TRUE(testing::SeedAdaLovelace(paths)); }
    // FastOptions on the temporary folder, with no emulated device model.
    std::unique_ptr<TECGMain> MakeMain() {
        return std::make_unique<TECGMain>(FastOptions(docs.path()), MakeDeviceLink(std::nullopt));
    }
    // Starts a seeded installation up to the logged-in main window.
    std::unique_ptr<TECGMain> StartSeeded(ModalScript& script) {
        // Armed before FormCreate: splash, then login. The seeded language file means no chooser
        // appears.
        script.waitFor<TWelcome>().expect<TfrmLogin>(PressLogin);
        auto main = MakeMain();
        EXPECT_TRUE(main->FormCreate());
        return main;
    }

    TempDir docs;
    config::AppPaths paths;
};

TEST_F(Startup, FirstRunOnACleanAccount) {
    ModalScript script;
    // On a clean account, with no language file and no users, the chooser and the user form both
    // come before login.
    script.waitFor<TWelcome>()
        .expect<TfrmMultiLanguage>([](TfrmMultiLanguage* w) {
            auto* list = w->findChild<QListWidget*>(QStringLiteral("lbLang"));
            ASSERT_GE(list->count(), 1);
            EXPECT_EQ(list->item(0)->text(), QStringLiteral("English"));
            list->setCurrentRow(0);
            w->findChild<QPushButton*>(QStringLiteral("Button1"))->click();
        })
        .expect<TfrmUser>([](TfrmUser* w) {
            w->findChild<QLineEdit*>(QStringLiteral("edtFirstName"))
                ->setText(QStringLiteral("Ada"));
            w->findChild<QLineEdit*>(QStringLiteral("edtLastName"))
                ->setText(QStringLiteral("Lovelace"));
            w->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        })
        .expect<TfrmLogin>(PressLogin);
    TECGMain main(FastOptions(docs.path()), MakeDeviceLink(std::nullopt));
    ASSERT_TRUE(main.FormCreate());
    EXPECT_TRUE(script.done());

    // The trailing empty component adds a trailing separator, so app.string() ends in one. That
    // text is what SetDataPath.ini holds, and the data folder is that text plus "DATA".
    const fs::path app = docs.path() / "Varnek" / "Tessivo" / "";
    EXPECT_TRUE(fs::is_directory(app));
    EXPECT_EQ(FileText(app / "SetDataPath.ini"), app.string());
    // English is stored as its number 1033 with a newline.
    EXPECT_EQ(FileText(app / "setinfo.ini"), "1033\n");
    // The defaults, with the note panel opened once at start.
    std::string expected = config::DefaultSettingsText();
    // The only difference from the defaults: replace overwrites the five characters of "CTL=1".
    expected.replace(expected.find("CTL=1"), 5, "CTL=2");
    EXPECT_EQ(FileText(app / "Strelo.ini"), expected);
    // With one user, the users file is 120 bytes.
    EXPECT_EQ(fs::file_size(app / "users.dat"), 120u);
    EXPECT_EQ(main.session().dataFolder, fs::path(app.string() + "DATA"));
    EXPECT_TRUE(fs::is_directory(main.session().dataFolder / "Ada Lovelace"));

    EXPECT_TRUE(main.isVisible());
    EXPECT_EQ(main.windowTitle(), QStringLiteral("Halvaro"));
    EXPECT_EQ(main.session().loggedInUserIndex, 0);
    // Both record trees list the new user at the top.
    for (const char* tree : {"DataList", "bpDataList"})
        EXPECT_EQ(main.findChild<QTreeWidget*>(QString::fromLatin1(tree))->topLevelItem(0)->text(0),
                  QStringLiteral("Ada Lovelace"));
    EXPECT_EQ(main.findChild<QWidget*>(QStringLiteral("pnlMemo"))->height(), 200);
}

// Cancelling the language chooser still leads to the user form; cancelling that makes FormCreate
// return false with exit code 0.
TEST_F(Startup, CancellingTheFirstUserEndsTheProgram) {
    ModalScript script;
    script.waitFor<TWelcome>()
        .expect<TfrmMultiLanguage>([](TfrmMultiLanguage* w) {
            w->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
        })
        .expect<TfrmUser>(
            [](TfrmUser* w) { w->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click(); });
    auto main = MakeMain();
    EXPECT_FALSE(main->FormCreate());
    EXPECT_EQ(main->exitCode(), 0);
    // Cancelled language choice: asked again next time.
    EXPECT_FALSE(fs::exists(paths.languageFile()));
    // No users file is written either.
    EXPECT_FALSE(fs::exists(paths.usersFile()));
}

TEST_F(Startup, ASecondCopyIsRefusedBeforeItTouchesAnything) {
    Seed();
    ModalScript script;
    auto first = StartSeeded(script);
    // The settings file is removed, so its absence after the second start shows the second copy
    // wrote nothing.
    fs::remove(paths.settingsFile());

    // The second copy shows this message and ends with exit code 1.
    script.messageContaining(QStringLiteral("The Program is already Executing !"));
    auto second = MakeMain();
    EXPECT_FALSE(second->FormCreate());
    EXPECT_EQ(second->exitCode(), 1);
    EXPECT_FALSE(fs::exists(paths.settingsFile()));
    EXPECT_TRUE(first->isVisible());

    // Once the first copy is gone, the next one starts.
    first.reset();
    script.waitFor<TWelcome>().expect<TfrmLogin>(PressLogin);
    auto third = MakeMain();
    EXPECT_TRUE(third->FormCreate());
}

TEST_F(Startup, ALockLeftByACrashedCopyIsTakenOver) {
    Seed();
    // Starting `true` and waiting for it to end yields a process id that no running process holds
    // any more.
    QProcess gone;
    gone.start(QStringLiteral("true"));
    ASSERT_TRUE(gone.waitForStarted());
    const qint64 deadPid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished());
    const fs::path lock = InstanceLock::LockFilePath(paths.applicationFolder);
    // A lock in the layout the test writes: process id, program name, host name, one per line.
    WriteText(lock, std::to_string(deadPid) + "\nhalvaro\n" +
                        QSysInfo::machineHostName().toStdString() + "\n");
    ModalScript script;
    auto main = StartSeeded(script);
    EXPECT_TRUE(main->isVisible());
    // After the takeover, the first line of the lock holds this process's id.
    EXPECT_EQ(FileText(lock).substr(0, FileText(lock).find('\n')),
              std::to_string(QCoreApplication::applicationPid()));
}

TEST_F(Startup, AnUnusableApplicationFolderIsNamedAndAnotherCanBeChosen) {
    // "Varnek" is a file: the application folder below it cannot be made.
    WriteText(docs.path() / "Varnek", "in the way");
    ModalScript script;
    // The box names the unusable folder; Cancel makes FormCreate return false with exit code 1.
    script.expect<TMessageBoxForm>([](TMessageBoxForm* box) {
        const QString text = box->findChild<MessageText*>(QStringLiteral("Msg"))->text();
        EXPECT_TRUE(text.startsWith(QStringLiteral("The program cannot keep its files in")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Tessivo")));
        box->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
    });
    auto refused = MakeMain();
    EXPECT_FALSE(refused->FormCreate());
    EXPECT_EQ(refused->exitCode(), 1);
    EXPECT_TRUE(script.done());

    // OK and a folder chosen: the program runs from there for this run.
    TempDir other;
    // The trailing empty component gives the folder a trailing separator, as AppPathsFor does.
    const config::AppPaths chosen{other.path() / ""};
    ASSERT_TRUE(testing::SeedAdaLovelace(chosen));
    script.messageContaining(QStringLiteral("cannot keep its files"))
        .waitFor<TWelcome>()
        .expect<TfrmLogin>(PressLogin);
    auto main = MakeMain();
    // Replaces the folder dialog with one that returns the seeded other folder.
    main->setFolderChooser([&] { return QString::fromStdString(other.path().string()); });
    ASSERT_TRUE(main->FormCreate());
    EXPECT_TRUE(script.done());
    EXPECT_EQ(main->session().paths.applicationFolder, chosen.applicationFolder);
    // The lock is taken in the chosen folder.
    EXPECT_TRUE(fs::exists(InstanceLock::LockFilePath(chosen.applicationFolder)));
}

TEST_F(Startup, ALanguageFileThatIsNoNumberGivesEnglishAndStays) {
    Seed();
    // A name instead of a number: English is used, and the file is left as it was.
    WriteText(paths.languageFile(), "Deutsch\n");
    ModalScript script;  // no language window
    auto main = StartSeeded(script);
    EXPECT_EQ(CurrentLanguage(), 1033);
    EXPECT_EQ(FileText(paths.languageFile()), "Deutsch\n");
}

TEST_F(Startup, SlovenianChosenAtTheFirstStartIsStoredAndKept) {
    Seed();
    fs::remove(paths.languageFile());
    ModalScript script;
    script.waitFor<TWelcome>()
        .expect<TfrmMultiLanguage>([](TfrmMultiLanguage* w) {
            auto* list = w->findChild<QListWidget*>(QStringLiteral("lbLang"));
            // The chooser offers 27 languages.
            ASSERT_EQ(list->count(), 27);
            const auto found = list->findItems(QStringLiteral("SLOVENSKO"), Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1);
            list->setCurrentItem(found.front());
            w->findChild<QPushButton*>(QStringLiteral("Button1"))->click();
        })
        .expect<TfrmLogin>([](TfrmLogin* login) {
            // Windows opened after the choice speak the language chosen.
            EXPECT_EQ(login->windowTitle(), QStringLiteral("Prijava"));
            PressLogin(login);
        });
    auto main = MakeMain();
    ASSERT_TRUE(main->FormCreate());
    // Slovenian is stored as its number.
    EXPECT_EQ(FileText(paths.languageFile()), "10511\n");
    EXPECT_EQ(main->findChild<QLabel*>(QStringLiteral("DataListLabel"))->text(),
              QStringLiteral("Meritve"));
    // Destroying the window lets the next start run.
    main.reset();

    // The next start reads it: no language window, Slovenian from the start.
    auto next = StartSeeded(script);
    EXPECT_EQ(CurrentLanguage(), 10511);
    EXPECT_EQ(next->findChild<QLabel*>(QStringLiteral("DataListLabel"))->text(),
              QStringLiteral("Meritve"));
    EXPECT_EQ(next->findChild<QLabel*>(QStringLiteral("HRLabel"))->text(),
              QStringLiteral("Srčni utrip"));
}

TEST_F(Startup, TheLanguageFileIsReadTrimmed) {
    Seed();
    // Trailing blanks and CRLF are ignored, and 1031 is used.
    WriteText(paths.languageFile(), "1031   \r\n");
    ModalScript script;
    auto main = StartSeeded(script);
    EXPECT_EQ(CurrentLanguage(), 1031);
}

TEST_F(Startup, DataFolderFromSetDataPath) {
    const fs::path records = docs.path() / "Records";
    struct Case {
        std::string content;  // empty: SetDataPath.ini is unreadable
        fs::path dataFolder;
        bool message;
    };
    const Case cases[] = {
        {records.string() + "/", records / "DATA", false},
        {"  " + records.string() + "\n", fs::path(records.string() + "DATA"), false},
        {"", paths.applicationFolder / "DATA", true},
        {"relative/", paths.applicationFolder / "DATA", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        // Each case starts from a freshly seeded application folder.
        fs::remove_all(paths.applicationFolder);
        Seed();
        if (c.content.empty())
            fs::create_directories(paths.dataPathFile());  // a folder cannot be read as a file
        else
            WriteText(paths.dataPathFile(), c.content);
        ModalScript script;
        if (c.message)
            script.messageContaining(QString::fromStdString(paths.dataPathFile().string()));
        auto main = StartSeeded(script);
        EXPECT_EQ(main->session().dataFolder, c.dataFolder);
        // The chosen data folder is created if needed.
        EXPECT_TRUE(fs::is_directory(c.dataFolder));
    }
}

TEST_F(Startup, SettingsWithoutCtlOpenTheNotePanelAndKeepTheirColour) {
    Seed();
    // Settings with a colour but no CTL entry.
    WriteText(paths.settingsFile(), "[INFO]\r\nCOLOR=0\r\n");
    ModalScript script;
    auto main = StartSeeded(script);
    // Start-up stores note panel state "2", and colour 0 is kept instead of being reset to the
    // default.
    EXPECT_EQ(config::ReadNotePanelState(paths), "2");
    EXPECT_EQ(main->findChild<QWidget*>(QStringLiteral("pnlMemo"))->height(), 200);
    auto* strip = main->findChild<ecgview::EcgStripPanel*>(QStringLiteral("pnlECG"));
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->viewSettings().paperColourValue(), "0");
}

TEST_F(Startup, DemoModeSaysSoInTheCaption) {
    Seed();
    ModalScript script;
    script.waitFor<TWelcome>().expect<TfrmLogin>(PressLogin);
    StartupOptions options = FastOptions(docs.path());
    options.emulatedModel = "ECG-02";
    // The same model goes to both the options and the device link, so the caption and the emulator
    // agree.
    TECGMain main(options, MakeDeviceLink(options.emulatedModel));
    ASSERT_TRUE(main.FormCreate());
    EXPECT_TRUE(main.windowTitle().contains(QStringLiteral("demo mode, emulated ECG-02")));
    // The emulator runs: the status area says demo mode, not that it could
    // not be started.
    auto* notice = main.findChild<QLabel*>(QStringLiteral("lblDemoNotice"));
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(), QStringLiteral("Demo mode: emulated ECG-02"));
}

}  // namespace
}  // namespace halvaro::app
