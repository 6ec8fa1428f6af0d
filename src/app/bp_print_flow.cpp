#include "app/bp_print_flow.h"

#include "app/message_box.h"
#include "app/session.h"
#include "bpview/bp_report.h"
#include "bpview/bp_views.h"

namespace halvaro::app {

void OpenBpReport(bpview::BpViews& views, const AppSession& session, TMessageBoxForm& messageBox,
                  QWidget* parent, const ecgview::PrintDialogRunner& dialog) {
    // The three BP views share one start date, range and set of period
    // boxes, so whichever view is shown presets the same values.
    const bpview::BpViewState& state = views.state();
    bpview::TBPReport report(parent);
    report.SetSource(views.cache(), ecgview::EcgPrintUser::Of(session.loggedInUser));
    report.SetPrintDialog(dialog);
    report.SetMessageShower([&messageBox](const QString& text) {
        messageBox.ShowMessageBox(text, TMessageBoxForm::kInformation, TMessageBoxForm::kOkOnly);
    });
    report.FormCreate(state.date);
    report.PresetBpReport(state.date, static_cast<int>(state.mode), state.periods);
    report.exec();
}

}  // namespace halvaro::app
