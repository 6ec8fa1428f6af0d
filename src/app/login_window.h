// The login window: lists the users of "users.dat" and lets one log in, add
// a user or delete one. On a first run (no "users.dat") the user window opens
// first; cancelling it ends the program.
#pragma once

#include <QDialog>

#include <functional>

#include "app/pictures.h"
#include "app/session.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace halvaro::app {

class TMessageBoxForm;

class TfrmLogin : public QDialog {
    Q_OBJECT
public:
    // On a successful login the user is stored in `session` and
    // `showMainWindow` runs.
    TfrmLogin(AppSession& session, std::function<void()> showMainWindow, QWidget* parent = nullptr);

    // The first-run step and the list. False when the first user window was
    // cancelled: the program ends.
    bool FormCreate();
    void FillUserList();

public slots:
    void btnLoginClick();
    void imgAddBtnClick();
    void imgDelBtnClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* lblUserName;
    QListWidget* lbUser;
    QPushButton* btnLogin;
    PictureButton* imgAddBtn;
    PictureButton* imgDelBtn;
    TMessageBoxForm* messageBox_;

    AppSession& session_;
    std::function<void()> showMainWindow_;
    bool addFlag_ = false;
};

}  // namespace halvaro::app
