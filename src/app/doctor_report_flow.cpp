/*
 * Offers the doctor report from a context menu on an anchor widget. It asks for a day range, loads
 * the report data, runs the print dialog and prints on A4 portrait. The range question goes
 * through the replaceable askRange_, which is AskReportRange unless a test sets another. Results
 * are reported through the message box: nothing to print, a device failure, or the ECG pages left
 * out with their reasons.
 */
#include "app/doctor_report_flow.h"

#include <QAction>
#include <QPageSize>
#include <QApplication>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QMenu>
#include <QPrinter>
#include <QPushButton>

#include <algorithm>

#include "app/doctor_report.h"
#include "app/message_box.h"
#include "app/session.h"
#include "app/texts.h"
#include "widgets/date_text.h"

namespace halvaro::app {

namespace {
// Length of the range offered at first: from is set 29 days before today, so today counts as the
// 30th day.
constexpr int kDefaultDays = 30;
}  // namespace

// A modal dialog whose date fields start at `from` and `to`; its widgets are owned by the dialog.
// On Cancel it returns false and leaves both dates untouched.
bool AskReportRange(QDate& from, QDate& to, QWidget* parent) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("DoctorReportRange"));
    dialog.setWindowTitle(Text(TextKey::TextDoctorReport));
    auto* layout = new QFormLayout(&dialog);
    auto* first = new QDateEdit(from, &dialog);
    auto* last = new QDateEdit(to, &dialog);
    for (QDateEdit* edit : {first, last}) {
        edit->setCalendarPopup(true);
        // Both fields show dates in the current locale's form.
        edit->setDisplayFormat(widgets::DateTextFormat(CurrentLocale()));
    }
    layout->addRow(Text(TextKey::TextRecordedFrom), first);
    layout->addRow(QStringLiteral("\u2013"), last);
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(Text(TextKey::TextOk), QDialogButtonBox::AcceptRole);
    buttons->addButton(Text(TextKey::TextCancel), QDialogButtonBox::RejectRole);
    layout->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted) return false;
    // Days given the wrong way round are taken as the range they span.
    from = std::min(first->date(), last->date());
    to = std::max(first->date(), last->date());
    return true;
}

DoctorReportFlow::DoctorReportFlow(QWidget* anchor, const AppSession& session,
                                   MessageBoxOf messageBox,
                                   const ecgview::PrintDialogRunner* dialog)
    : QObject(anchor),
      anchor_(anchor),
      session_(session),
      messageBox_(std::move(messageBox)),
      dialog_(dialog),
      askRange_(AskReportRange) {
    // Right clicks then raise customContextMenuRequested instead of a default menu. A fresh menu
    // is built for each click and deleted once it closes.
    anchor_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(anchor_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu* menu = buildMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // The click position is in the anchor's coordinates; popup needs screen coordinates.
        menu->popup(anchor_->mapToGlobal(at));
    });
}

QMenu* DoctorReportFlow::buildMenu() {
    auto* menu = new QMenu(anchor_);
    menu->setObjectName(QStringLiteral("PrintMenu"));
    QAction* report = menu->addAction(Text(TextKey::TextDoctorReportMenu));
    report->setObjectName(QStringLiteral("DoctorReportAction"));
    connect(report, &QAction::triggered, this, &DoctorReportFlow::run);
    return menu;
}

// Without a user folder or a message box the report does nothing, not even ask for the range.
void DoctorReportFlow::run() {
    TMessageBoxForm* messageBox = messageBox_();
    if (session_.userFolder().empty() || messageBox == nullptr) return;
    QDate to = QDate::currentDate();
    QDate from = to.addDays(1 - kDefaultDays);
    if (!askRange_(from, to, anchor_->window())) return;

    DoctorReportRequest request;
    request.userFolder = session_.userFolder();
    request.user = ecgview::EcgPrintUser::Of(session_.loggedInUser);
    request.from = from;
    request.to = to;
    // The wait cursor covers loading, which reads every BP day and opens every ECG file of the
    // range.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const DoctorReportData data = LoadDoctorReport(request);
    QApplication::restoreOverrideCursor();
    // bpReadings is the WHO total, and `recordings` includes unreadable files. The print dialog is
    // skipped only when both are empty.
    if (data.bpReadings == 0 && data.recordings.empty()) {
        messageBox->ShowMessageBox(Text(TextKey::TextNoMeasurementsInPeriod),
                                   TMessageBoxForm::kInformation, TMessageBoxForm::kOkOnly);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    // Cancelling the print dialog ends the report silently.
    if (!(*dialog_)(printer, anchor_->window())) return;
    // These are set after the dialog, so any size, orientation or resolution chosen there does not
    // hold.
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setFullPage(true);
    printer.setResolution(ecgview::ecgpage::kDesignDpi);
    const DoctorReportOutcome outcome =
        PrintDoctorReport(printer, data, DoctorReportTextsFromTable());
    // After a device failure only the warning is shown, not the list of left-out ECG pages.
    if (outcome.deviceFailed) {
        messageBox->ShowMessageBox(Text(TextKey::TextReportPrintFailed), TMessageBoxForm::kWarning,
                                   TMessageBoxForm::kOkOnly);
        return;
    }
    if (outcome.failures.empty()) return;
    // Lists each left-out ECG page by file name with its reason, one per line.
    QString text = Text(TextKey::TextPrintFailed);
    for (const ecgview::EcgPrintFailure& f : outcome.failures)
        text += QLatin1Char('\n') + QString::fromStdString(f.path.filename().string()) +
                QStringLiteral(": ") + QString::fromStdString(f.message);
    messageBox->ShowMessageBox(text, TMessageBoxForm::kWarning, TMessageBoxForm::kOkOnly);
}

}  // namespace halvaro::app
