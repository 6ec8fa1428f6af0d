/*
 * Turns the worker's DownloadReport into the closing message of a download that did not complete.
 * A table maps each problem to its text key and says whether that text takes counts. The report's
 * reason and a note that the monitor was kept are added after it, but not on a cancel.
 */
#include "app/download/download_outcome.h"

#include <algorithm>

#include "app/texts.h"

namespace halvaro::app {

namespace {

using device::DownloadProblem;

// One row of the table: a problem, its words, and whether those words are filled with the missing
// and total counts.
struct ProblemText {
    DownloadProblem problem;
    TextKey key;
    bool counts;  // the text takes the missing and the announced count
};

// Closing uses the same words as MonitorLost. Cancelled and VerifyFailed take no counts. Each
// problem appears in only one row.
constexpr ProblemText kProblemTexts[] = {
    {DownloadProblem::Cancelled, TextKey::TextDownloadCanceled, false},
    {DownloadProblem::SaveFailed, TextKey::TextDownloadSaveFailed, true},
    {DownloadProblem::MonitorLost, TextKey::TextDownloadMonitorLost, true},
    {DownloadProblem::Closing, TextKey::TextDownloadMonitorLost, true},
    {DownloadProblem::BleLinkLost, TextKey::TextDownloadBleLost, true},
    {DownloadProblem::ChecksumFailed, TextKey::TextDownloadChecksumFailed, true},
    {DownloadProblem::NotReceived, TextKey::TextDownloadNotReceived, true},
    {DownloadProblem::VerifyFailed, TextKey::TextDownloadNotVerified, false},
};

}  // namespace

QString DownloadFailureText(const device::DownloadReport& report, int shownCount, bool eraseAsked) {
    // Takes the larger count, so a report that announces none still gives a total: report 0 and
    // shown 12 give 12.
    const int total = std::max(report.recordCount, shownCount);
    // The shortfall against the total, or the report's own not-saved count if that is larger:
    // total 12, saved 9 and not saved 2 give 3.
    const int missing = std::max(total - report.recordsSaved, report.recordsNotSaved);
    // A failure with no report of its own (the worker never took the
    // download) reads as the monitor gone.
    ProblemText chosen{DownloadProblem::MonitorLost, TextKey::TextDownloadMonitorLost, true};
    // If the report's problem matches no row, the MonitorLost default above is kept.
    for (const ProblemText& t : kProblemTexts)
        if (t.problem == report.problem) chosen = t;
    QString message = Text(chosen.key);
    // QString::arg fills the lowest-numbered marker first, so the missing count takes the first
    // marker and the total the next.
    if (chosen.counts) message = message.arg(missing).arg(total);
    if (!report.reason.empty() && report.problem != DownloadProblem::Cancelled)
        message += QLatin1Char('\n') + QString::fromStdString(report.reason);
    if (eraseAsked && report.problem != DownloadProblem::Cancelled)
        message += QLatin1Char('\n') + Text(TextKey::TextDeviceKept);
    return message;
}

}  // namespace halvaro::app
