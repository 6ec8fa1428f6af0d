// One wording for the two answers of an ECG record wherever the program
// shows them (the status strip, the printed page, the report's cover):
// "Halvaro analysis: 71 bpm, irregular rhythm, abnormal rhythm". The words
// come from the user's language; the order of the findings is the one
// records::EcgFinding fixes.
#pragma once

#include <QString>

#include <array>
#include <optional>

#include "records/ecg_verdicts.h"

namespace halvaro::ecgview {

struct VerdictWords {
    QString recorder = QStringLiteral("Recorder");
    QString analysis = QStringLiteral("Halvaro analysis");
    QString noFindings = QStringLiteral("no findings");
    QString bpm = QStringLiteral("bpm");
    std::array<QString, records::kEcgFindingCount> findings = {
        QStringLiteral("no result"),       QStringLiteral("not analysable"),
        QStringLiteral("unstable signal"), QStringLiteral("weak signal"),
        QStringLiteral("fast heart rate"), QStringLiteral("slow heart rate"),
        QStringLiteral("pause"),           QStringLiteral("irregular rhythm"),
        QStringLiteral("abnormal rhythm"), QStringLiteral("abnormal waveform"),
    };
};

enum class VerdictSource { Recorder, Analysis };

// "72 bpm, abnormal waveform"; "no findings" after the rate when there are
// none; the findings alone when there is no rate.
QString VerdictText(const VerdictWords& words, const records::EcgVerdict& verdict);
// The source's name, a colon, the verdict.
QString VerdictLine(const VerdictWords& words, VerdictSource source,
                    const records::EcgVerdict& verdict);

}  // namespace halvaro::ecgview
