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
//   - - - - - - - - - - - - - - - - - - - - - - - dashed rule at 66 mm
//   grid, calibration pulse, five rows of trace   74 to 274 mm
//   ---------------------------------------------- rule at 280 mm
#pragma once

#include <QDate>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "ecgview/ecg_page_layout.h"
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

    EcgPageTexts texts_;
};

// The user's lines of a printed page's header, 12 pt bold: captions at
// 16 mm, values at 56 mm, from 35 mm down one line per 5 mm (name, gender,
// birth date, height, weight, BMI). The BP report prints the same block.
void PaintUserDetails(QPainter& painter, const PrintScale& scale, const EcgPageTexts& texts,
                      const EcgPrintUser& user);

// The scale of a painter's device: its logical resolution.
PrintScale PrintScaleOf(const QPainter& painter);

}  // namespace halvaro::ecgview
