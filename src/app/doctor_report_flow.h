// "Report for the doctor…": a right click on the print button offers it.
// A small dialog asks for the first and last day (the last 30 days to start
// with), then the print dialog; the report holds the cover, the BP pages
// and the ECG pages of the recordings with a finding.
#pragma once

#include <QDate>
#include <QObject>

#include <functional>

#include "ecgview/ecg_printout.h"

class QMenu;
class QWidget;

namespace halvaro::app {

struct AppSession;
class TMessageBoxForm;

class DoctorReportFlow : public QObject {
public:
    using AskRange = std::function<bool(QDate& from, QDate& to, QWidget* parent)>;

    // The message box and the print dialog are looked up when the report
    // runs: the window makes them after its buttons, and tests replace the
    // dialog.
    using MessageBoxOf = std::function<TMessageBoxForm*()>;
    DoctorReportFlow(QWidget* anchor, const AppSession& session, MessageBoxOf messageBox,
                     const ecgview::PrintDialogRunner* dialog);

    // Tests answer the range dialog themselves.
    void setAskRange(AskRange ask) { askRange_ = std::move(ask); }
    QMenu* buildMenu();
    void run();

private:
    QWidget* anchor_;
    const AppSession& session_;
    MessageBoxOf messageBox_;
    const ecgview::PrintDialogRunner* dialog_;
    AskRange askRange_;
};

// The range dialog: two dates, OK and Cancel.
bool AskReportRange(QDate& from, QDate& to, QWidget* parent);

}  // namespace halvaro::app
