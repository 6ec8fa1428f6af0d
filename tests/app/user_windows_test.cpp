/*
 * Drives the user window TfrmUser and the login window TfrmLogin as real widgets, finding controls
 * by object name and checking what ends up in the users file. Each test gets a fresh temporary
 * documents folder. The fixture builds the session paths from it, creates the application folder
 * but no users file, and points the data folder at DATA beneath it. Setup writes records directly
 * with users::AppendUser; results are read back with ReadUsers or compared byte for byte. Dialogs
 * that an action opens modally are answered by a ModalScript set up before that action runs.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest/QTest>

#include "app/gui_support.h"
#include "app/login_window.h"
#include "app/pictures.h"
#include "app/user_window.h"
#include "support/temp_dir.h"
#include "users/users_file.h"

namespace halvaro::app {
namespace {

using testing::ModalScript;
using testing::TempDir;

// Looks a child up by type and object name; a missing child fails the test with the name it was
// looked up by.
template <class T>
T* Child(QWidget* w, const char* name) {
    T* child = w->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// Year index 80 shows as 1980. Height 130 and weight 55 are the indexes of the 170 cm and 65 kg a
// new user window preselects, so a record made here matches a new user's defaults.
users::UserRecord MakeUser(const std::string& first, const std::string& last) {
    users::UserRecord r;
    r.setFirstName(first);
    r.setLastName(last);
    r.setBirthIndexes(80, 4, 9);
    r.setHeightIndex(130);
    r.setWeightIndex(55);
    return r;
}

class UserWindows : public ::testing::Test {
protected:
    // Only the folders exist afterwards, so a login made from this session starts with no users
    // file.
    UserWindows() {
        session.paths = config::AppPathsFor(docs.path());
        std::filesystem::create_directories(session.paths.applicationFolder);
        session.dataFolder = session.paths.applicationFolder / "DATA";
    }
    // A failing ASSERT inside this helper returns from the helper only; the calling test goes on.
    void AddUsers(std::initializer_list<std::pair<std::string, std::string>> names) {
        for (const auto& [first, last] : names)
            ASSERT_TRUE(users::AppendUser(session.paths.usersFile(), MakeUser(first, last)));
    }
    std::vector<std::string> StoredNames() {
        std::vector<std::string> names;
        const auto stored = users::ReadUsers(session.paths.usersFile());
        for (const auto& u : stored.value()) names.push_back(u.displayName());
        return names;
    }
    static void Fill(TfrmUser* w, const QString& first, const QString& last) {
        Child<QLineEdit>(w, "edtFirstName")->setText(first);
        Child<QLineEdit>(w, "edtLastName")->setText(last);
    }
    static void PressOK(QWidget* w) { Child<QPushButton>(w, "btnOK")->click(); }

    TempDir docs;
    AppSession session;
};

TEST_F(UserWindows, NewUserWindowListsAndDefaults) {
    TfrmUser w(session);
    w.EditUser(-1);
    EXPECT_EQ(Child<QComboBox>(&w, "cboYear")->itemText(0), QStringLiteral("1900"));
    // Years run from 1900 to the current year inclusive, so index = year − 1900; 1980 is index 80.
    EXPECT_EQ(Child<QComboBox>(&w, "cboYear")->count(), QDate::currentDate().year() - 1900 + 1);
    EXPECT_EQ(Child<QComboBox>(&w, "cboMonth")->count(), 12);
    EXPECT_EQ(Child<QComboBox>(&w, "cboDay")->count(), 31);
    auto* height = Child<QComboBox>(&w, "heightComboBox");
    auto* weight = Child<QComboBox>(&w, "weightComboBox");
    // Index 130 is 170 cm and index 55 is 65 kg, one step per entry, so the lists start at 40 cm
    // and 10 kg. The 181 heights therefore end at 220 cm, and the 211 weights end at 220 kg.
    EXPECT_EQ(height->count(), 181);
    EXPECT_EQ(weight->count(), 211);
    EXPECT_EQ(height->currentText(), QStringLiteral("170"));
    EXPECT_EQ(weight->currentText(), QStringLiteral("65"));
    // BMI is weight divided by height in metres squared, shown with one decimal: 65 / 1.7² =
    // 22.49, shown as 22.5.
    EXPECT_EQ(Child<QLineEdit>(&w, "edtBMI")->text(), QStringLiteral("22.5"));
    EXPECT_TRUE(Child<QRadioButton>(&w, "rdoMale")->isChecked());
    // Index 90 is 10 + 90 = 100 kg, and 100 / 2.89 = 34.60, shown as 34.6.
    weight->setCurrentIndex(90);  // 100 kg at 170 cm
    EXPECT_EQ(Child<QLineEdit>(&w, "edtBMI")->text(), QStringLiteral("34.6"));

    // Names stop at 10 characters.
    auto* first = Child<QLineEdit>(&w, "edtFirstName");
    // keyClicks types like a user, so the edit's length limit applies and eleven letters leave
    // ten.
    QTest::keyClicks(first, QStringLiteral("Bartholomew"));
    EXPECT_EQ(first->text(), QStringLiteral("Bartholome"));
}

TEST_F(UserWindows, DayClamp) {
    TfrmUser w(session);
    auto* month = Child<QComboBox>(&w, "cboMonth");
    auto* day = Child<QComboBox>(&w, "cboDay");
    struct Case {
        int month, day, shown;
    };
    for (const Case c : {Case{4, 31, 30}, Case{2, 30, 29}, Case{2, 31, 29}, Case{11, 31, 30},
                         Case{1, 31, 31}, Case{2, 29, 29}}) {
        SCOPED_TRACE(c.month * 100 + c.day);
        // January is chosen first so that day 31 can be picked; each case then starts from the
        // full day list before the target month shrinks it.
        month->setCurrentIndex(0);
        day->setCurrentIndex(c.day - 1);
        // April with day 31 picked shows 30. February shows 29 for days 29 to 31, whatever year is
        // selected.
        month->setCurrentIndex(c.month - 1);
        EXPECT_EQ(day->currentIndex() + 1, c.shown);
        // Choosing the day after the month clamps too.
        day->setCurrentIndex(c.day - 1);
        EXPECT_EQ(day->currentIndex() + 1, c.shown);
    }
}

TEST_F(UserWindows, SavingANewUserWritesOneRecordAndTheUserFolder) {
    TfrmUser w(session);
    w.EditUser(-1);
    Fill(&w, QStringLiteral("Ada"), QStringLiteral("Lovelace"));
    Child<QRadioButton>(&w, "rdoFemale")->setChecked(true);
    // 1985 is stored as index 85. Month index 3 and day index 29 are stored unchanged, as the
    // expectations below show.
    Child<QComboBox>(&w, "cboYear")->setCurrentText(QStringLiteral("1985"));
    Child<QComboBox>(&w, "cboMonth")->setCurrentIndex(3);
    Child<QComboBox>(&w, "cboDay")->setCurrentIndex(29);
    PressOK(&w);
    EXPECT_EQ(w.result(), QDialog::Accepted);

    const auto stored = users::ReadUsers(session.paths.usersFile()).value();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].displayName(), "Ada Lovelace");
    EXPECT_TRUE(stored[0].female());
    EXPECT_EQ(stored[0].birthYearIndex(), 85);
    EXPECT_EQ(stored[0].birthMonthIndex(), 3);
    EXPECT_EQ(stored[0].birthDayIndex(), 29);
    EXPECT_EQ(stored[0].heightIndex(), 130);
    EXPECT_EQ(stored[0].weightIndex(), 55);
    // The user folder is named "first last" under the data folder.
    EXPECT_TRUE(std::filesystem::is_directory(session.dataFolder / "Ada Lovelace"));
}

TEST_F(UserWindows, RefusedNamesWriteNothing) {
    AddUsers({{"Ada", "Lovelace"}});
    const auto before = testing::FileBytes(session.paths.usersFile());
    struct Case {
        QString first, last;
        QString message;  // empty: OK does nothing, silently
    };
    // The duplicate check ignores case, so an existing name in other case is refused. A slash is
    // refused in a name, a last name of blanks counts as empty, and an empty first name makes OK
    // do nothing without any message.
    const Case cases[] = {
        {"ADA", "lovelace", "Account has already been taken."},
        {"Ada/..", "Lovelace", "The first name cannot contain the character /."},
        {"Ada", "   ", "The last name is empty."},
        {"", "Lovelace", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first.toStdString());
        TfrmUser w(session);
        w.EditUser(-1);
        w.setCheckDuplicates(true);
        Fill(&w, c.first, c.last);
        ModalScript script;
        if (!c.message.isEmpty()) script.messageContaining(c.message);
        PressOK(&w);
        EXPECT_TRUE(script.done());
        EXPECT_NE(w.result(), QDialog::Accepted);
        // The file is compared with its bytes from before, so nothing at all was written, not even
        // an unchanged rewrite.
        EXPECT_EQ(testing::FileBytes(session.paths.usersFile()), before);
    }
}

TEST_F(UserWindows, EditingKeepsTheNamesAndEveryByteItDoesNotShow) {
    users::UserRecord stored = MakeUser("Grace", "Hopper");
    stored.bytes[60] = 1;     // female
    stored.bytes[66] = 0xAB;  // reserved bytes survive an edit
    stored.bytes[100] = 0xCD;
    ASSERT_TRUE(users::AppendUser(session.paths.usersFile(), MakeUser("Ada", "Lovelace")));
    ASSERT_TRUE(users::AppendUser(session.paths.usersFile(), stored));

    TfrmUser w(session);
    // Index 1 is the second record appended, the one with the extra bytes.
    ASSERT_TRUE(w.EditUser(1));
    EXPECT_EQ(Child<QLineEdit>(&w, "edtFirstName")->text(), QStringLiteral("Grace"));
    // Names cannot be changed while editing; only the other fields are editable.
    EXPECT_FALSE(Child<QLineEdit>(&w, "edtFirstName")->isEnabled());
    EXPECT_FALSE(Child<QLineEdit>(&w, "edtLastName")->isEnabled());
    EXPECT_TRUE(Child<QRadioButton>(&w, "rdoFemale")->isChecked());
    EXPECT_EQ(Child<QComboBox>(&w, "cboYear")->currentText(), QStringLiteral("1980"));
    Child<QComboBox>(&w, "weightComboBox")->setCurrentIndex(60);
    PressOK(&w);

    const auto after = users::ReadUsers(session.paths.usersFile()).value();
    ASSERT_EQ(after.size(), 2u);
    // The record that was not edited is left exactly as written.
    EXPECT_EQ(after[0].bytes, MakeUser("Ada", "Lovelace").bytes);
    users::UserRecord expected = stored;
    expected.setWeightIndex(60);
    // Only the weight index differs from what was stored; the set bytes the window never shows are
    // written back as read.
    EXPECT_EQ(after[1].bytes, expected.bytes);
    EXPECT_EQ(w.record().bytes, expected.bytes);
}

TEST_F(UserWindows, AnUnreadableUsersFileIsReportedAndOkWritesNothing) {
    // A folder at the users file's path makes reading fail while the path still exists.
    std::filesystem::create_directories(session.paths.usersFile());  // a folder cannot be read
    TfrmUser w(session);
    ModalScript script;
    script.messageContaining(QStringLiteral("Can not read user information from User.ini!"));
    // EditUser shows the message and returns false, leaving the window without a valid record.
    EXPECT_FALSE(w.EditUser(0));
    EXPECT_FALSE(w.recordValid());
    PressOK(&w);  // no names: nothing happens
    EXPECT_NE(w.result(), QDialog::Accepted);
}

TEST_F(UserWindows, LoginListsUsersAndLogsTheSelectedOneIn) {
    AddUsers({{"Ada", "Lovelace"}, {"Grace", "Hopper"}});
    bool shown = false;
    // The callback runs only on a successful login.
    TfrmLogin login(session, [&] { shown = true; });
    ASSERT_TRUE(login.FormCreate());
    auto* list = Child<QListWidget>(&login, "lbUser");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("Grace Hopper"));
    EXPECT_EQ(list->currentRow(), 0);
    list->setCurrentRow(1);
    Child<QPushButton>(&login, "btnLogin")->click();
    EXPECT_TRUE(shown);
    EXPECT_EQ(login.result(), QDialog::Accepted);
    // The logged-in index is the record's position in the file.
    EXPECT_EQ(session.loggedInUserIndex, 1);
    EXPECT_EQ(session.loggedInUser.displayName(), "Grace Hopper");
}

TEST_F(UserWindows, LoginIgnoresARecordWithoutNames) {
    AddUsers({{"Ada", "Lovelace"}});
    // A default record with no names is appended as the second entry.
    ASSERT_TRUE(users::AppendUser(session.paths.usersFile(), users::UserRecord{}));
    TfrmLogin login(session, nullptr);
    ASSERT_TRUE(login.FormCreate());
    Child<QListWidget>(&login, "lbUser")->setCurrentRow(1);
    Child<QPushButton>(&login, "btnLogin")->click();
    EXPECT_NE(login.result(), QDialog::Accepted);
    // -1 stays, meaning no one is logged in.
    EXPECT_EQ(session.loggedInUserIndex, -1);
}

TEST_F(UserWindows, AStoredNameThatCannotNameAFolderIsListedWithAWarningAndNeverUsed) {
    // Names another program (or a damaged file) stored, which the user
    // window would refuse: one leads out of the data folder to an absolute
    // path, one to a sibling of the data folder.
    AddUsers({{"Ada", "Lovelace"}, {"/tmp/halvaro-probe", "Smith"}, {"../elsewhere", "Smith"}});
    const auto before = testing::FileBytes(session.paths.usersFile());
    // The sibling is where "../elsewhere Smith" under the data folder would lead; the test checks
    // that its contents are left alone.
    const std::filesystem::path sibling = session.paths.applicationFolder / "elsewhere Smith";
    std::filesystem::create_directories(sibling / "ECG" / "201703");

    bool shown = false;
    TfrmLogin login(session, [&] { shown = true; });
    ASSERT_TRUE(login.FormCreate());
    auto* list = Child<QListWidget>(&login, "lbUser");
    ASSERT_EQ(list->count(), 3);  // the file's order is kept
    // Only the valid user is listed without an icon; each unusable name gets a warning icon and a
    // tooltip.
    EXPECT_TRUE(list->item(0)->icon().isNull());
    for (int row : {1, 2}) {
        EXPECT_FALSE(list->item(row)->icon().isNull()) << row;
        EXPECT_TRUE(list->item(row)->toolTip().contains(QStringLiteral("cannot name a folder")));
        // Logging in with an unusable name shows a message instead, never runs the callback and
        // leaves no user logged in.
        list->setCurrentRow(row);
        ModalScript script;
        script.messageContaining(QStringLiteral("cannot name a folder"));
        Child<QPushButton>(&login, "btnLogin")->click();
        EXPECT_TRUE(script.done());
        EXPECT_FALSE(shown);
        EXPECT_EQ(session.loggedInUserIndex, -1);
    }
    // Editing such a user keeps the names and makes no folder anywhere.
    for (int index : {1, 2}) {
        TfrmUser w(session);
        ASSERT_TRUE(w.EditUser(index));
        PressOK(&w);
    }
    // The absolute name must not have produced a folder outside the data folder.
    EXPECT_FALSE(std::filesystem::exists("/tmp/halvaro-probe Smith"));
    EXPECT_TRUE(std::filesystem::is_directory(sibling / "ECG" / "201703"));
    EXPECT_EQ(testing::FileBytes(session.paths.usersFile()), before);

    // A copy is used so that the fixture's session keeps no logged-in user.
    AppSession other = session;
    other.loggedInUser = users::ReadUser(session.paths.usersFile(), 1).value();
    // userFolder gives an empty path for a name that cannot name a folder, and the folder under
    // DATA for a valid one.
    EXPECT_TRUE(other.userFolder().empty());
    other.loggedInUser = users::ReadUser(session.paths.usersFile(), 0).value();
    EXPECT_EQ(other.userFolder(), session.dataFolder / "Ada Lovelace");
}

TEST_F(UserWindows, FirstRunOpensTheUserWindowAndCancelEnds) {
    {
        TfrmLogin login(session, nullptr);
        ModalScript script;
        script.expect<TfrmUser>([](TfrmUser* w) { Child<QPushButton>(w, "btnCancel")->click(); });
        // With no users file, FormCreate opens the user window. Cancelling it makes FormCreate
        // return false and leaves no users file behind.
        EXPECT_FALSE(login.FormCreate());
    }
    EXPECT_FALSE(std::filesystem::exists(session.paths.usersFile()));

    TfrmLogin login(session, nullptr);
    ModalScript script;
    script.expect<TfrmUser>([](TfrmUser* w) {
        Fill(w, QStringLiteral("Ada"), QStringLiteral("Lovelace"));
        PressOK(w);
    });
    // Once a user is saved from that window, FormCreate succeeds and lists that one user.
    EXPECT_TRUE(login.FormCreate());
    EXPECT_EQ(Child<QListWidget>(&login, "lbUser")->count(), 1);
}

TEST_F(UserWindows, AddAndDeleteFromTheLogin) {
    AddUsers({{"Ada", "Lovelace"}, {"Grace", "Hopper"}, {"Alan", "Turing"}});
    TfrmLogin login(session, nullptr);
    ASSERT_TRUE(login.FormCreate());
    auto* list = Child<QListWidget>(&login, "lbUser");
    auto* add = Child<PictureButton>(&login, "imgAddBtn");
    auto* del = Child<PictureButton>(&login, "imgDelBtn");
    {
        ModalScript script;
        // The same window stays open after a refused name, so the script fills it twice. The
        // duplicate in other case gets the message, and the new name is then accepted.
        script.expect<TfrmUser>([&script](TfrmUser* w) {
            Fill(w, QStringLiteral("alan"), QStringLiteral("TURING"));
            script.messageContaining(QStringLiteral("Account has already been taken."));
            PressOK(w);
            Fill(w, QStringLiteral("Edsger"), QStringLiteral("Dijkstra"));
            PressOK(w);
        });
        QTest::mouseClick(add, Qt::LeftButton);
    }
    // The new user is appended at the end of the list and the file.
    EXPECT_EQ(list->count(), 4);
    EXPECT_EQ(list->item(3)->text(), QStringLiteral("Edsger Dijkstra"));

    // Cancel in the confirmation keeps everyone; OK deletes the selected one.
    list->setCurrentRow(1);
    {
        ModalScript script;
        // Answering false declines the confirmation, so nothing is deleted.
        script.message(QStringLiteral("Are you sure to delete the selected file(s)?"), false);
        QTest::mouseClick(del, Qt::LeftButton);
    }
    EXPECT_EQ(StoredNames().size(), 4u);
    list->setCurrentRow(1);
    {
        ModalScript script;
        script.message(QStringLiteral("Are you sure to delete the selected file(s)?"), true);
        QTest::mouseClick(del, Qt::LeftButton);
    }
    // The second record is removed and the others keep their order.
    EXPECT_EQ(StoredNames(),
              (std::vector<std::string>{"Ada Lovelace", "Alan Turing", "Edsger Dijkstra"}));
    EXPECT_EQ(list->count(), 3);
    // The user's measurements stay; the remaining records are left in tmp.dat too.
    EXPECT_EQ(testing::FileBytes(session.paths.usersTempFile()),
              testing::FileBytes(session.paths.usersFile()));
}

}  // namespace
}  // namespace halvaro::app
