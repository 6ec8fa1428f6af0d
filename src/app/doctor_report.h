// The report a patient brings to an appointment: one PDF (or print job) of
//   - a cover: the user, the range, the guideline home average and the WHO
//     distribution of the blood pressure, the number of ECG recordings and
//     how many had a finding, and the findings of each recording with its
//     source named (continued on further cover pages when long);
//   - the BP report page(s) of the range: one week or month page, or a year
//     page for each year the range spans;
//   - one ECG page for each recording with a finding (of the recorder or of
//     the program's analysis), or for every recording on request.
// Every page carries "page n of m" and the print date. The store is only
// read.
#pragma once

#include <QDate>
#include <QString>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bp/guideline_average.h"
#include "bp/who_distribution.h"
#include "bpview/bp_report_page.h"
#include "ecgview/ecg_printout.h"
#include "records/ecg_verdicts.h"

class QPagedPaintDevice;

namespace halvaro::app {

struct DoctorReportRequest {
    std::filesystem::path userFolder;  // holds "ECG" and "BPM"
    ecgview::EcgPrintUser user;
    QDate from, to;  // both included
    bool allEcg = false;
    int zoom = 2;
    QDate printedOn = QDate::currentDate();
};

// One ECG recording of the range, as the cover's table lists it.
struct DoctorReportRecording {
    std::filesystem::path path;
    QDate date;
    QString time;  // "10:15:30"
    std::optional<records::EcgVerdict> recorder;
    std::optional<records::EcgVerdict> analysis;  // nothing when the file cannot be read
    QString problem;                              // why it cannot be read
    bool hasFinding = false;
};

struct DoctorReportData {
    DoctorReportRequest request;
    int bpReadings = 0;
    int bpFailed = 0;
    bp::WhoDistribution who;  // every day period of the range
    bp::GuidelineAverage guideline;
    std::vector<bpview::BpReportData> bpPages;  // those with readings
    std::vector<DoctorReportRecording> recordings;
    int recordingsWithFindings = 0;

    // The recordings that get a page of their own.
    std::vector<std::filesystem::path> EcgPagePaths() const;
};

DoctorReportData LoadDoctorReport(const DoctorReportRequest& request);

struct DoctorReportTexts {
    QString title = QStringLiteral("Report for the doctor");
    QString ecgCount = QStringLiteral("ECG recordings: %1, with findings: %2");
    QString noEcg = QStringLiteral("No ECG recording in this period.");
    QString date = QStringLiteral("Date");
    QString time = QStringLiteral("Time");
    QString total = QStringLiteral("Total");
    bpview::BpReportTexts bp;
    ecgview::EcgPageTexts ecg;
};
DoctorReportTexts DoctorReportTextsFromTable();

struct DoctorReportOutcome {
    int pages = 0;
    std::vector<ecgview::EcgPrintFailure> failures;  // ECG pages left out, with the reason
    bool deviceFailed = false;                       // the device could not be painted on
};

// All pages on `device`, at the resolution it reports.
DoctorReportOutcome PrintDoctorReport(QPagedPaintDevice& device, const DoctorReportData& data,
                                      const DoctorReportTexts& texts);

}  // namespace halvaro::app
