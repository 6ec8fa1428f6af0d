// The ECG printout: one page per record file, drawn by EcgPagePainter on a
// printer or a PDF writer by the same routine. The desktop program asks the
// print dialog for the printer; halvaro-cli print-ecg hands in a PDF writer.
#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ecgview/ecg_page_painter.h"
#include "records/record_summary.h"
#include "records/recording_loader.h"
#include "util/result.h"

class QPagedPaintDevice;
class QPrinter;
class QWidget;

namespace halvaro::ecgview {

// What every page of one print job shares.
struct EcgPrintJob {
    EcgPageTexts texts;
    EcgPrintUser user;
    int zoom = 2;
    // The desktop program opens each record as it does for the strip (the
    // analysis runs and its results are stored); halvaro-cli only reads.
    records::LoaderOptions loader;
    // The day the footer names; none leaves it out.
    QDate printedOn = QDate::currentDate();
};

// "Recorded from": the locale's short date, two spaces, its time with
// seconds. A date that is no calendar day shows its parts as stored.
QString RecordedFromText(const records::RecordedAt& at, const QLocale& locale = QLocale());
// The heart rate of a trailer: byte 47 as a number, "--" when it is 0 or
// the status byte 30 is 1.
QString HeartRateText(const records::RecordTrailer& trailer);

// One record file opened and made into a page.
Result<EcgPage> LoadEcgPage(const std::filesystem::path& path, const EcgPrintJob& job);

struct EcgPrintFailure {
    std::filesystem::path path;
    std::string message;
};
struct EcgPrintReport {
    int pagesPrinted = 0;
    std::vector<EcgPrintFailure> failures;  // records left out, with the reason
};

// Prints the records in the order given, one page each, on `device` at the
// resolution it reports. A record that cannot be opened is left out and
// reported; the others print, numbered "page n of m" among themselves. The
// device is painted on only once every page is ready, so a job of
// unreadable records prints nothing.
EcgPrintReport PrintEcgPages(QPagedPaintDevice& device,
                             std::span<const std::filesystem::path> paths, const EcgPrintJob& job);

// Shows a print dialog for `printer`; true when the user chose to print.
using PrintDialogRunner = std::function<bool(QPrinter& printer, QWidget* parent)>;
bool RunPrintDialog(QPrinter& printer, QWidget* parent);

// The desktop program's job: the print dialog, then 600 x 600 dpi asked of
// the printer chosen (or saved as PDF from the dialog) and the pages printed
// at the resolution it takes. Nothing when the dialog was cancelled.
std::optional<EcgPrintReport> PrintEcgRecords(std::span<const std::filesystem::path> paths,
                                              const EcgPrintJob& job, QWidget* parent,
                                              const PrintDialogRunner& dialog = RunPrintDialog);

}  // namespace halvaro::ecgview
