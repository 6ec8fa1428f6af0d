// The print button on the ECG tab: the ticked records of the ECG tree, one
// page each, through the print dialog, with the logged-in user's details and
// the strip's zoom level.
#pragma once

#include <filesystem>
#include <vector>

#include "ecgview/ecg_page_painter.h"
#include "ecgview/ecg_printout.h"
#include "ecgview/verdict_text.h"

class QTreeWidget;
class QWidget;

namespace halvaro::app {

struct AppSession;
class TMessageBoxForm;

// The page's words from the current language's text table.
ecgview::EcgPageTexts EcgPageTextsFromTable();
// The names of the two sources and the findings, as every view words them.
ecgview::VerdictWords VerdictWordsFromTable();

// The files of the ticked record items, from the last month, day and time
// backwards; every ticked record, however many. Empty without a usable
// user folder.
std::vector<std::filesystem::path> EcgPrintList(const QTreeWidget* tree,
                                                const std::filesystem::path& userFolder);

// The whole job: "Please select the file(s) to print." when nothing is
// ticked, otherwise the dialog and the pages; records that could not be
// printed are named afterwards.
void PrintTickedEcgRecords(const QTreeWidget* tree, const AppSession& session, int zoom,
                           TMessageBoxForm& messageBox, QWidget* parent,
                           const ecgview::PrintDialogRunner& dialog = ecgview::RunPrintDialog);

}  // namespace halvaro::app
