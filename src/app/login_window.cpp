/*
 * Builds the login dialog and answers its login, add and delete actions, each of which reads the
 * users file again. Login and delete pass the list's row as the record index, so the rows must
 * follow the file's order. FillUserList therefore adds a row for every record, unusable ones too.
 * A successful login stores the user and the index in the shared session, accepts, then runs the
 * showMainWindow callback.
 */
#include "app/login_window.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>

#include "app/message_box.h"
#include "app/pictures.h"
#include "app/texts.h"
#include "app/user_window.h"
#include "app/window_placement.h"

namespace halvaro::app {

namespace {

// The fixed words come first and the core's detail follows on its own line.
void ShowUsersFileMessage(QWidget* parent, const std::string& detail) {
    ShowMessage(
        parent,
        Text(TextKey::TextUsersFileError) + QLatin1Char('\n') + QString::fromStdString(detail),
        TMessageBoxForm::kWarning);
}

}  // namespace

TfrmLogin::TfrmLogin(AppSession& session, std::function<void()> showMainWindow, QWidget* parent)
    : QDialog(parent), session_(session), showMainWindow_(std::move(showMainWindow)) {
    setObjectName(QStringLiteral("TfrmLogin"));
    // No title-bar buttons: the way on is logging in.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(346, 322);

    lblUserName = new QLabel(this);
    lblUserName->setObjectName(QStringLiteral("lblUserName"));
    lblUserName->setGeometry(20, 14, 306, 22);
    lbUser = new QListWidget(this);
    lbUser->setObjectName(QStringLiteral("lbUser"));
    lbUser->setGeometry(20, 40, 306, 206);

    imgAddBtn =
        new PictureButton({Picture::add_user, Picture::add_user3, Picture::add_user2}, this);
    imgAddBtn->setObjectName(QStringLiteral("imgAddBtn"));
    imgAddBtn->setGeometry(20, 264, 32, 32);
    imgDelBtn = new PictureButton(
        {Picture::delete_user, Picture::delete_user3, Picture::delete_user2}, this);
    imgDelBtn->setObjectName(QStringLiteral("imgDelBtn"));
    imgDelBtn->setGeometry(62, 264, 32, 32);

    btnLogin = new QPushButton(this);
    btnLogin->setObjectName(QStringLiteral("btnLogin"));
    btnLogin->setGeometry(226, 266, 100, 30);
    btnLogin->setDefault(true);

    messageBox_ = new TMessageBoxForm(this);

    setWindowTitle(Text(TextKey::TextLogIn));
    btnLogin->setText(Text(TextKey::TextLogIn));
    lblUserName->setText(Text(TextKey::TextUserName));
    imgAddBtn->setToolTip(Text(TextKey::TextUser));

    connect(btnLogin, &QPushButton::clicked, this, &TfrmLogin::btnLoginClick);
    connect(lbUser, &QListWidget::itemDoubleClicked, this, &TfrmLogin::btnLoginClick);
    connect(imgAddBtn, &PictureButton::clicked, this, &TfrmLogin::imgAddBtnClick);
    connect(imgDelBtn, &PictureButton::clicked, this, &TfrmLogin::imgDelBtnClick);
    CentreOnScreen(this);
}

bool TfrmLogin::FormCreate() {
    // With no users file, a new user is entered first (index -1); cancelling that window makes
    // FormCreate return false.
    if (!std::filesystem::exists(session_.paths.usersFile())) {
        TfrmUser first(session_, this);
        first.EditUser(-1);
        if (first.exec() != QDialog::Accepted) return false;
    }
    FillUserList();
    return true;
}

void TfrmLogin::FillUserList() {
    lbUser->clear();
    auto users = users::ReadUsers(session_.paths.usersFile());
    // After a read error the list stays empty, so login and delete find row -1 and do nothing.
    if (!users) {
        ShowUsersFileMessage(this, users.error().message);
        return;
    }
    for (const users::UserRecord& user : *users) {
        auto* item = new QListWidgetItem(QString::fromStdString(user.displayName()), lbUser);
        // A stored name that could not name a folder (written elsewhere, or
        // damaged) keeps its place in the list, marked; it never logs in.
        if (auto usable = users::ValidateUserName(user.firstName(), user.lastName()); !usable) {
            item->setIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
            item->setToolTip(Text(TextKey::TextUserNameUnusable) + QLatin1Char(' ') +
                             QString::fromStdString(usable.error().message));
        }
    }
    // The first user is selected so Enter logs in at once; an empty list leaves no row selected.
    if (lbUser->count() > 0) lbUser->setCurrentRow(0);
}

void TfrmLogin::btnLoginClick() {
    addFlag_ = false;
    const int index = lbUser->currentRow();
    if (index < 0) return;
    // The record is read again by its index rather than taken from the row's text.
    auto user = users::ReadUser(session_.paths.usersFile(), index);
    if (!user) {
        ShowUsersFileMessage(this, user.error().message);
        return;
    }
    // A record with an empty first or last name is passed over without a message.
    if (user->firstName().empty() || user->lastName().empty()) return;
    if (auto usable = users::ValidateUserName(user->firstName(), user->lastName()); !usable) {
        // The folder would lie outside the data folder, or be no folder.
        ShowMessage(this,
                    Text(TextKey::TextUserNameUnusable) + QLatin1Char(' ') +
                        QString::fromStdString(usable.error().message),
                    TMessageBoxForm::kWarning);
        return;
    }
    session_.loggedInUser = *user;
    session_.loggedInUserIndex = index;
    // accept comes before the callback, so the dialog's result is already Accepted when the main
    // window is shown.
    accept();
    if (showMainWindow_) showMainWindow_();
}

void TfrmLogin::imgAddBtnClick() {
    addFlag_ = true;
    {
        // The block ends the user window before the list is refilled; the list is refilled
        // whatever button closed it.
        TfrmUser window(session_, this);
        window.EditUser(-1);
        window.setCheckDuplicates(addFlag_);
        window.exec();
    }
    FillUserList();
}

void TfrmLogin::imgDelBtnClick() {
    const int index = lbUser->currentRow();
    if (index < 0) return;
    // Any answer but OK leaves the file untouched.
    if (messageBox_->ShowMessageBox(Text(TextKey::TextConfirmDelete), TMessageBoxForm::kInformation,
                                    TMessageBoxForm::kOkCancel) != TMessageBoxForm::kResultOk)
        return;
    // The user's measurement folders stay where they are.
    const Status deleted =
        users::DeleteUser(session_.paths.usersFile(), session_.paths.usersTempFile(), index);
    if (!deleted) ShowUsersFileMessage(this, deleted.error().message);
    // The list is refilled after a failed delete too, so it shows what the file now holds.
    FillUserList();
}

void TfrmLogin::keyPressEvent(QKeyEvent* event) {
    // Escape does not leave the login.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    // QDialog's own handling would reject the dialog on Escape; all other keys still reach it.
    QDialog::keyPressEvent(event);
}

}  // namespace halvaro::app
