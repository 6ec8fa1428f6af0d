/*
 * Fills a plain-text label with the program's verdict only when it differs from the recorder's,
 * and puts both verdicts in the tool tip.
 */
#include "app/analysis_line.h"

#include "app/ecg_print_flow.h"
#include "ecgview/verdict_text.h"

namespace halvaro::app {

AnalysisLine::AnalysisLine(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("lblAnalysis"));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setTextFormat(Qt::PlainText);
}

void AnalysisLine::Show(const std::optional<records::EcgVerdict>& recorder,
                        const std::optional<records::EcgVerdict>& analysis) {
    // The tool tip is cleared together with the text, so no earlier record's answers remain.
    if (!analysis || !records::VerdictsDiffer(recorder, *analysis)) {
        clear();
        setToolTip({});
        return;
    }
    const ecgview::VerdictWords words = VerdictWordsFromTable();
    const QString line = ecgview::VerdictLine(words, ecgview::VerdictSource::Analysis, *analysis);
    // The line may be cut to the strip's width; the tool tip holds both
    // answers whole.
    setText(fontMetrics().elidedText(line, Qt::ElideRight, width()));
    setToolTip(ecgview::VerdictLine(words, ecgview::VerdictSource::Recorder, *recorder) +
               QLatin1Char('\n') + line);
}

}  // namespace halvaro::app
