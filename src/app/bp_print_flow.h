// The print button on the BP tab: the BP report dialog, preset from the BP
// views (their start date, range and period boxes) and showing the
// logged-in user's details; OK in the dialog prints the report.
#pragma once

#include "ecgview/ecg_printout.h"

class QWidget;

namespace halvaro::bpview {
class BpViews;
}

namespace halvaro::app {

struct AppSession;
class TMessageBoxForm;

void OpenBpReport(bpview::BpViews& views, const AppSession& session, TMessageBoxForm& messageBox,
                  QWidget* parent,
                  const ecgview::PrintDialogRunner& dialog = ecgview::RunPrintDialog);

}  // namespace halvaro::app
