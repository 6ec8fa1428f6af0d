// The user window: creates a user ("users.dat" gets a new record) or edits
// the logged-in user's details. Names can be given only for a new user; they
// name the user's folder and are checked by the users store before anything
// is written. The body-mass index is shown, never stored.
#pragma once

#include <QDialog>

#include <filesystem>

#include "app/session.h"
#include "users/users_file.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace halvaro::app {

class TfrmUser : public QDialog {
    Q_OBJECT
public:
    TfrmUser(const AppSession& session, QWidget* parent = nullptr);

    // -1: a new user. Otherwise reads the record at `index` and shows it;
    // false when "users.dat" could not be read (the window keeps its
    // defaults and a message has been shown).
    bool EditUser(int index);
    // While set, saving a new user refuses a name that is already taken.
    void setCheckDuplicates(bool check) { checkDuplicates_ = check; }

    const users::UserRecord& record() const { return record_; }
    // True once the record was read by EditUser or written by OK.
    bool recordValid() const { return recordValid_; }

public slots:
    void btnOKClick();
    void btnCancelClick();
    void cboMonthChange();
    void cboDayChange();
    void heightComboBoxChange();
    void weightComboBoxChange();
    void ShowBmi();

private:
    void FormCreate();
    void ApplyDayClamp();
    bool SaveRecord();
    void ShowUsersFileError(const QString& what, const QString& detail);

    QLabel *lblFirstName, *lblLastName, *lblGender, *lblBirthDate, *lblHeight, *lblWeight, *lblBMI,
        *lblCm, *lblKg;
    QLineEdit* edtFirstName;
    QLineEdit* edtLastName;
    QRadioButton* rdoMale;
    QRadioButton* rdoFemale;
    QComboBox* cboYear;
    QComboBox* cboMonth;
    QComboBox* cboDay;
    QComboBox* heightComboBox;
    QComboBox* weightComboBox;
    QLineEdit* edtBMI;
    QPushButton* btnOK;
    QPushButton* btnCancel;

    const AppSession& session_;
    users::UserRecord record_;
    int index_ = -1;
    bool checkDuplicates_ = false;
    bool recordValid_ = false;
};

}  // namespace halvaro::app
