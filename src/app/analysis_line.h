// The status strip's line for the program's own answer. The heart rate and
// the finding icons show the recorder's verdict; where the program's
// analysis of the same strip comes to another answer, this line says so in
// the words every view uses ("Halvaro analysis: 71 bpm, irregular rhythm"),
// so that two figures for one thing never stand unexplained. It stays empty
// when both agree or the record carries no verdict of the recorder.
#pragma once

#include <QLabel>

#include <optional>

#include "records/ecg_verdicts.h"

namespace halvaro::app {

class AnalysisLine : public QLabel {
public:
    explicit AnalysisLine(QWidget* parent);

    // The two answers of the record shown; nothing clears the line.
    void Show(const std::optional<records::EcgVerdict>& recorder,
              const std::optional<records::EcgVerdict>& analysis);
};

}  // namespace halvaro::app
