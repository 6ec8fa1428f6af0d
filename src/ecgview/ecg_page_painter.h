// One printed ECG page drawn on any QPainter: a printer, a PDF writer or an
// image. The painter's device tells the resolution; everything else comes
// from the page's content.
//
//   logo                                          top right, 160 mm / 10 mm
//   "Electrocardiograph"                          16 pt bold, 16 mm / 26 mm
//   ---------------------------------------------- rule at 33 mm
//   User Name :  Gender :  Birth Date :           12 pt bold, 35 to 60 mm
//   Height :  Weight :  BMI :                     (values at 56 mm)
//   Recorded from :  Heart Rate : 72 bpm          right half, 106 / 146 mm
//   paper speed and gain, filter                  right half, 8 pt, 58 / 61.8 mm
//   - - - - - - - - - - - - - - - - - - - - - - - dashed rule at 66 mm
//   Recorder: ...   Halvaro analysis: ...         8.5 pt, 66.6 / 69.9 mm
//   grid, calibration pulse, five rows of trace   74 to 274 mm
//   rhythm statistics                             8 pt, 274.8 mm
//   ---------------------------------------------- rule at 280 mm
//   the note; page n of m, printed on             8 pt, 281.5 / 285.5 mm
//
// Everything added around the header's fixed places keeps clear of the
// grid, so the trace is the same with or without it.
#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "analysis/rhythm_statistics.h"
#include "ecgview/ecg_page_layout.h"
#include "ecgview/verdict_text.h"
#include "records/ecg_verdicts.h"
#include "records/recording_loader.h"
#include "users/users_file.h"

class QPainter;

namespace halvaro::ecgview {

// The words of the page in the user's language. The printout adds " :" to
// the captions itself.
struct EcgPageTexts {
    QString title = QStringLiteral("Electrocardiograph");
    QString userName = QStringLiteral("User Name");
    QString gender = QStringLiteral("Gender");
    QString male = QStringLiteral("Male");
    QString female = QStringLiteral("Female");
    QString birthDate = QStringLiteral("Birth Date");
    QString height = QStringLiteral("Height");
    QString weight = QStringLiteral("Weight");
    QString bmi = QStringLiteral("BMI");
    QString recordedFrom = QStringLiteral("Recorded from");
    QString heartRate = QStringLiteral("Heart Rate");
    QString bpm = QStringLiteral("bpm");
    QString cm = QStringLiteral("cm");
    QString kg = QStringLiteral("kg");
    VerdictWords verdicts;
    QString paperSpeedGain = QStringLiteral("%1 mm/s \u00b7 %2 mm/mV");
    QString zoomFactor = QStringLiteral("zoom \u00d7%1");
    QString filterZeroPhase =
        QStringLiteral("Filter: zero-phase low-cut, low-pass, 50 and 60 Hz notch");
    QString filterStandard = QStringLiteral("Filter: low-cut, low-pass, 50 and 60 Hz notch");
    QString filterLowCut = QStringLiteral("Filter: low-cut");
    QString statisticsLine = QStringLiteral("RR %1 ms  SDNN %2 ms  RMSSD %3 ms  pNN50 %4 %");
    QString statisticsDetail =
        QStringLiteral("Heart rate %1 to %3 bpm, mean %2 bpm, from %4 normal intervals");
    QString note = QStringLiteral("Measurement Note");
    QString pageOfPages = QStringLiteral("Page %1 of %2");
    QString printedOn = QStringLiteral("Printed %1");
    // Dates on the page are written the way this language writes them.
    QLocale locale;
};

// The footer every printed page shares, under the bottom rule: "Page n of
// m" on the left, the print date on the right. Nothing for a page count
// of 0.
struct PageFooter {
    int pageNumber = 0;
    int pageCount = 0;
    QDate printedOn;
};

// The logged-in user as the page shows them.
struct EcgPrintUser {
    QString name;                    // first name + " " + last name
    int genderCode = 0;              // 0 male, 1 female; anything else shows no value
    std::optional<QDate> birthDate;  // nothing when the stored day is no calendar day
    int birthYear = 1900, birthMonth = 1, birthDay = 1;
    int heightCm = 170;
    int weightKg = 65;

    static EcgPrintUser Of(const users::UserRecord& record);
};

// One page: the user, the recording's time and heart rate, and the
// recording filtered by its display chain (all of its samples).
struct EcgPage {
    EcgPrintUser user;
    QString recordedFrom;  // date, two spaces, time
    QString heartRate;     // "72", or "--" when the recording has none
    std::vector<std::int16_t> filtered;
    int samplesPerSecond = 0;
    int gain = 109;  // sample units per millivolt
    int zoom = 2;    // 1 to 4; 2 prints 10 mm per millivolt
    records::DisplayChain chain = records::DisplayChain::Standard;

    // What a doctor reads beside the trace; each is left out when missing.
    std::optional<records::EcgVerdict> recorder;
    std::optional<records::EcgVerdict> analysis;
    std::optional<analysis::RhythmStatistics> statistics;
    QString note;
    PageFooter footer;
};

// Page colours (ARGB).
namespace ecgpage {
inline constexpr std::uint32_t kInkColour = 0xFF000000;
inline constexpr std::uint32_t kMillimetreColour = 0xFFFAD2F0;
inline constexpr std::uint32_t kFiveMillimetreColour = 0xFFFAAADC;
inline constexpr std::uint32_t kTwentyFiveMillimetreColour = 0xFFFA82C8;
inline constexpr std::uint32_t kCalibrationColour = 0xFFFA0000;
}  // namespace ecgpage

class EcgPagePainter {
public:
    explicit EcgPagePainter(EcgPageTexts texts = {});

    // Draws the page with its top-left at the painter's origin, in the
    // pixels of `scale` (the painter's device's resolution).
    void Paint(QPainter& painter, const EcgPage& page, const PrintScale& scale) const;
    // The same, with the resolution read from the painter's device.
    void Paint(QPainter& painter, const EcgPage& page) const;

    const EcgPageTexts& texts() const { return texts_; }

private:
    void PaintHeader(QPainter& p, const EcgPage& page, const PrintScale& scale) const;
    void PaintGrid(QPainter& p, const PrintScale& scale) const;
    void PaintTrace(QPainter& p, const EcgPage& page, const PrintScale& scale) const;
    void PaintDetails(QPainter& p, const EcgPage& page, const PrintScale& scale) const;

    EcgPageTexts texts_;
};

// The user's lines of a printed page's header, 12 pt bold: captions at
// 16 mm, values at 56 mm, from 35 mm down one line per 5 mm (name, gender,
// birth date, height, weight, BMI). The BP report prints the same block.
void PaintUserDetails(QPainter& painter, const PrintScale& scale, const EcgPageTexts& texts,
                      const EcgPrintUser& user);

// The footer of a page (see PageFooter), 8 pt, between 16 and 191 mm.
void PaintPageFooter(QPainter& painter, const PrintScale& scale, const EcgPageTexts& texts,
                     const PageFooter& footer);

// The scale of a painter's device: its logical resolution.
PrintScale PrintScaleOf(const QPainter& painter);

}  // namespace halvaro::ecgview
