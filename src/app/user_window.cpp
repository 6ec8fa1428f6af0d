/*
 * Builds a fixed-size dialog in code, fills its lists with ranges from the users store, and either
 * appends a new user record or rewrites the one at a given index. Callers construct it, may call
 * setCheckDuplicates and EditUser, then run it; OK validates, clamps the birth day, saves, and
 * makes the user's folder under the session's data folder before accepting. A list's index maps to
 * its value by adding the range minimum, for example height index plus kMinHeightCm. record_ holds
 * the last record read or written, and recordValid_ turns true once that has happened.
 */
#include "app/user_window.h"

#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

#include <system_error>

#include "app/message_box.h"
#include "app/texts.h"
#include "app/window_placement.h"
#include "users/user_lookup.h"

namespace halvaro::app {

namespace {

// These are list indexes, not values: the height and weight lists start at their users-store
// minimums, so the value shown is the index plus that minimum.
constexpr int kDefaultHeightIndex = 130;  // 170 cm
constexpr int kDefaultWeightIndex = 55;   // 65 kg
// A new user's birth date starts at 1 January 1970 so that a stored date is
// never left unset.
constexpr int kDefaultBirthYear = 1970;

// QString::fromStdString reads the bytes as UTF-8.
QString FromUtf8(const std::string& text) {
    return QString::fromStdString(text);
}

// An index outside the list, for example from a damaged record, clears the selection with -1
// instead of picking a wrong item; later code treats -1 as no selection.
void SelectIndex(QComboBox* box, int index) {
    box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
}

QLabel* MakeLabel(QWidget* parent, const char* name, QRect geometry) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(geometry);
    return label;
}

QComboBox* MakeCombo(QWidget* parent, const char* name, QRect geometry) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(geometry);
    box->setMaxVisibleItems(12);
    return box;
}

}  // namespace

TfrmUser::TfrmUser(const AppSession& session, QWidget* parent)
    : QDialog(parent), session_(session) {
    setObjectName(QStringLiteral("TfrmUser"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(371, 362);

    // row(i) is 28 + 40·i, so the seventh row (BMI) sits at y 268, above the buttons at y 316;
    // labels use the left column and fields start at x 124.
    constexpr int kLabelX = 28, kLabelW = 90, kFieldX = 124, kRowH = 24;
    auto row = [](int i) { return 28 + i * 40; };
    lblFirstName = MakeLabel(this, "lblFirstName", {kLabelX, row(0), kLabelW, kRowH});
    lblLastName = MakeLabel(this, "lblLastName", {kLabelX, row(1), kLabelW, kRowH});
    lblGender = MakeLabel(this, "lblGender", {kLabelX, row(2), kLabelW, kRowH});
    lblBirthDate = MakeLabel(this, "lblBirthDate", {kLabelX, row(3), kLabelW, kRowH});
    lblHeight = MakeLabel(this, "lblHeight", {kLabelX, row(4), kLabelW, kRowH});
    lblWeight = MakeLabel(this, "lblWeight", {kLabelX, row(5), kLabelW, kRowH});
    lblBMI = MakeLabel(this, "lblBMI", {kLabelX, row(6), kLabelW, kRowH});

    edtFirstName = new QLineEdit(this);
    edtFirstName->setObjectName(QStringLiteral("edtFirstName"));
    edtFirstName->setGeometry(kFieldX, row(0), 216, kRowH);
    edtLastName = new QLineEdit(this);
    edtLastName->setObjectName(QStringLiteral("edtLastName"));
    edtLastName->setGeometry(kFieldX, row(1), 216, kRowH);
    for (QLineEdit* edit : {edtFirstName, edtLastName})
        edit->setMaxLength(users::kMaxNameCharacters);

    rdoMale = new QRadioButton(this);
    rdoMale->setObjectName(QStringLiteral("rdoMale"));
    rdoMale->setGeometry(kFieldX, row(2), 100, kRowH);
    rdoFemale = new QRadioButton(this);
    rdoFemale->setObjectName(QStringLiteral("rdoFemale"));
    rdoFemale->setGeometry(kFieldX + 104, row(2), 110, kRowH);

    cboYear = MakeCombo(this, "cboYear", {kFieldX, row(3), 84, kRowH});
    cboMonth = MakeCombo(this, "cboMonth", {kFieldX + 90, row(3), 60, kRowH});
    cboDay = MakeCombo(this, "cboDay", {kFieldX + 156, row(3), 60, kRowH});
    heightComboBox = MakeCombo(this, "heightComboBox", {kFieldX, row(4), 84, kRowH});
    weightComboBox = MakeCombo(this, "weightComboBox", {kFieldX, row(5), 84, kRowH});
    lblCm = MakeLabel(this, "lblCm", {kFieldX + 92, row(4), 60, kRowH});
    lblKg = MakeLabel(this, "lblKg", {kFieldX + 92, row(5), 60, kRowH});

    edtBMI = new QLineEdit(this);
    edtBMI->setObjectName(QStringLiteral("edtBMI"));
    edtBMI->setGeometry(kFieldX, row(6), 84, kRowH);
    // The BMI is only computed from height and weight, so the field takes no typing or focus.
    edtBMI->setReadOnly(true);
    edtBMI->setFocusPolicy(Qt::NoFocus);

    btnOK = new QPushButton(this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setGeometry(184, 316, 80, 28);
    // As the default button, OK is triggered by Enter.
    btnOK->setDefault(true);
    btnCancel = new QPushButton(this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(272, 316, 80, 28);

    // FormCreate runs before the change signals are connected, so filling the lists and picking
    // defaults triggers no slot; ShowBmi is then called by hand to show the default BMI.
    FormCreate();

    connect(btnOK, &QPushButton::clicked, this, &TfrmUser::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmUser::btnCancelClick);
    connect(cboMonth, &QComboBox::currentIndexChanged, this, &TfrmUser::cboMonthChange);
    connect(cboDay, &QComboBox::currentIndexChanged, this, &TfrmUser::cboDayChange);
    connect(heightComboBox, &QComboBox::currentIndexChanged, this, &TfrmUser::heightComboBoxChange);
    connect(weightComboBox, &QComboBox::currentIndexChanged, this, &TfrmUser::weightComboBoxChange);
    ShowBmi();
    CentreOnScreen(this);
}

void TfrmUser::FormCreate() {
    setWindowTitle(Text(TextKey::TextUser));
    lblFirstName->setText(Text(TextKey::TextFirstName));
    lblLastName->setText(Text(TextKey::TextLastName));
    lblGender->setText(Text(TextKey::TextGender));
    lblBirthDate->setText(Text(TextKey::TextBirthDate));
    lblHeight->setText(Text(TextKey::TextHeight));
    lblWeight->setText(Text(TextKey::TextWeight));
    lblBMI->setText(Text(TextKey::TextBmi));
    lblCm->setText(Text(TextKey::TextCm));
    lblKg->setText(Text(TextKey::TextKg));
    rdoMale->setText(Text(TextKey::TextMale));
    rdoFemale->setText(Text(TextKey::TextFemale));
    btnOK->setText(Text(TextKey::TextOk));
    btnCancel->setText(Text(TextKey::TextCancel));
    rdoMale->setChecked(true);

    // The year list runs from kFirstBirthYear up to the current year, so a year's index is year −
    // kFirstBirthYear.
    const int thisYear = QDate::currentDate().year();
    for (int year = users::kFirstBirthYear; year <= thisYear; ++year)
        cboYear->addItem(QString::number(year));
    for (int month = 1; month <= 12; ++month) cboMonth->addItem(QString::number(month));
    // Days always run from 1 to 31; an impossible date for the month is corrected by
    // ApplyDayClamp, not by shortening this list.
    for (int day = 1; day <= 31; ++day) cboDay->addItem(QString::number(day));
    for (int cm = users::kMinHeightCm; cm <= users::kMaxHeightCm; ++cm)
        heightComboBox->addItem(QString::number(cm));
    for (int kg = users::kMinWeightKg; kg <= users::kMaxWeightKg; ++kg)
        weightComboBox->addItem(QString::number(kg));

    // SelectIndex is used here because 1970 may lie outside the list, in which case no year is
    // selected.
    SelectIndex(cboYear, kDefaultBirthYear - users::kFirstBirthYear);
    cboMonth->setCurrentIndex(0);
    cboDay->setCurrentIndex(0);
    heightComboBox->setCurrentIndex(kDefaultHeightIndex);
    weightComboBox->setCurrentIndex(kDefaultWeightIndex);
}

// A negative index leaves the defaults and editable names. Otherwise, an OutOfRange error (no
// record at that index) returns true quietly with the defaults shown, while any other read error
// warns and returns false; the names are locked in every non-negative case.
bool TfrmUser::EditUser(int index) {
    index_ = index;
    if (index < 0) return true;

    bool ok = true;
    auto user = users::ReadUser(session_.paths.usersFile(), index);
    if (user) {
        record_ = *user;
        recordValid_ = true;
        edtFirstName->setText(FromUtf8(record_.firstName()));
        edtLastName->setText(FromUtf8(record_.lastName()));
        SelectIndex(heightComboBox, record_.heightIndex());
        SelectIndex(weightComboBox, record_.weightIndex());
        SelectIndex(cboYear, record_.birthYearIndex());
        {
            // Show the stored day as it is; the clamp applies when saving.
            const QSignalBlocker blockMonth(cboMonth), blockDay(cboDay);
            SelectIndex(cboMonth, record_.birthMonthIndex());
            SelectIndex(cboDay, record_.birthDayIndex());
        }
        (record_.female() ? rdoFemale : rdoMale)->setChecked(true);
        ShowBmi();
    } else if (user.error().code != ErrorCode::OutOfRange) {
        ShowMessage(this, Text(TextKey::TextCannotReadUsers), TMessageBoxForm::kWarning);
        ok = false;
    }
    // Names name the user's folder: they cannot change.
    edtFirstName->setEnabled(false);
    edtLastName->setEnabled(false);
    return ok;
}

void TfrmUser::ApplyDayClamp() {
    // With no month or no day selected there is nothing to clamp.
    if (cboMonth->currentIndex() < 0 || cboDay->currentIndex() < 0) return;
    // Indexes are turned into 1-based month and day: month index 1 and day index 30 give
    // ClampDay(2, 31), and any day returned other than 31 is selected at index day − 1.
    const int day = users::ClampDay(cboMonth->currentIndex() + 1, cboDay->currentIndex() + 1);
    if (day != cboDay->currentIndex() + 1) {
        // Blocking the day list's signal keeps this change from calling cboDayChange and clamping
        // again.
        const QSignalBlocker block(cboDay);
        cboDay->setCurrentIndex(day - 1);
    }
}

void TfrmUser::cboMonthChange() {
    ApplyDayClamp();
}
void TfrmUser::cboDayChange() {
    ApplyDayClamp();
}
void TfrmUser::heightComboBoxChange() {
    ShowBmi();
}
void TfrmUser::weightComboBoxChange() {
    ShowBmi();
}

void TfrmUser::ShowBmi() {
    // With no height or weight selected, the BMI field keeps its previous text.
    if (heightComboBox->currentIndex() < 0 || weightComboBox->currentIndex() < 0) return;
    const double bmi = users::Bmi(heightComboBox->currentIndex() + users::kMinHeightCm,
                                  weightComboBox->currentIndex() + users::kMinWeightKg);
    edtBMI->setText(QString::fromStdString(users::FormatBmi(bmi)));
}

void TfrmUser::btnCancelClick() {
    reject();
}

void TfrmUser::btnOKClick() {
    const std::string firstName = edtFirstName->text().toStdString();
    const std::string lastName = edtLastName->text().toStdString();
    // An empty name makes OK do nothing and the dialog stays open; for an existing user the fields
    // hold the stored, locked names.
    if (firstName.empty() || lastName.empty()) return;

    // Name rules and the duplicate check apply only to a new user, since an existing user's names
    // cannot change.
    if (index_ < 0) {
        if (auto valid = users::ValidateUserName(firstName, lastName); !valid) {
            ShowMessage(this, QString::fromStdString(valid.error().message),
                        TMessageBoxForm::kWarning);
            return;
        }
        if (checkDuplicates_) {
            // The whole users file is read; if that fails nothing is saved and the dialog stays
            // open.
            auto existing = users::ReadUsers(session_.paths.usersFile());
            if (!existing) {
                ShowUsersFileError(Text(TextKey::TextUsersFileError),
                                   QString::fromStdString(existing.error().message));
                return;
            }
            if (users::IsNameTaken(*existing, firstName, lastName)) {
                ShowMessage(this, Text(TextKey::TextAccountTaken), TMessageBoxForm::kWarning);
                return;
            }
        }
    }

    // This corrects a stored day that EditUser showed unclamped before it is written.
    ApplyDayClamp();
    if (!SaveRecord()) return;

    // The user's folder; a folder that cannot be made is reported by the
    // operations that need it. A stored name that fails the rule for typed
    // names (from an edited or foreign users file) never gets one.
    if (const auto folderName = users::UserFolderNameOf(record_)) {
        std::error_code ec;
        // The error_code overload keeps a failure from throwing; it is left for later operations
        // to report.
        std::filesystem::create_directories(session_.dataFolder / *folderName, ec);
    }
    // The dialog closes as accepted only after the record was written.
    accept();
}

bool TfrmUser::SaveRecord() {
    // Starting from record_ keeps every field the dialog does not show; for a new user record_ is
    // default-constructed.
    users::UserRecord updated = record_;
    // Names are taken from the fields only for a new user; an existing user keeps the stored
    // names.
    if (index_ < 0) {
        updated.setFirstName(edtFirstName->text().toStdString());
        updated.setLastName(edtLastName->text().toStdString());
    }
    updated.setFemale(rdoFemale->isChecked());
    // A list without a selection keeps what the record holds.
    auto indexOr = [](const QComboBox* box, int stored) {
        return box->currentIndex() >= 0 ? box->currentIndex() : stored;
    };
    updated.setBirthIndexes(indexOr(cboYear, updated.birthYearIndex()),
                            indexOr(cboMonth, updated.birthMonthIndex()),
                            indexOr(cboDay, updated.birthDayIndex()));
    updated.setHeightIndex(indexOr(heightComboBox, updated.heightIndex()));
    updated.setWeightIndex(indexOr(weightComboBox, updated.weightIndex()));

    const auto& file = session_.paths.usersFile();
    const Status saved =
        index_ < 0 ? users::AppendUser(file, updated) : users::RewriteUser(file, index_, updated);
    if (!saved) {
        ShowUsersFileError(Text(TextKey::TextUsersFileError),
                           QString::fromStdString(saved.error().message));
        return false;
    }
    // record_ and recordValid_ change only after a successful write, so a failed save leaves the
    // previous record in place.
    record_ = updated;
    recordValid_ = true;
    return true;
}

void TfrmUser::ShowUsersFileError(const QString& what, const QString& detail) {
    ShowMessage(this, what + QLatin1Char('\n') + detail, TMessageBoxForm::kWarning);
}

}  // namespace halvaro::app
