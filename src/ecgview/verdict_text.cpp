/*
 * Builds the one-line verdict text from the language's words: an optional rate with its unit, the
 * finding words looked up by each finding's enum value, and the source's name in front.
 */
#include "ecgview/verdict_text.h"

#include <QStringList>

namespace halvaro::ecgview {

QString VerdictText(const VerdictWords& words, const records::EcgVerdict& verdict) {
    QStringList parts;
    // With no rate and no findings the text is just the no-findings word.
    if (verdict.heartRate)
        parts << QString::number(*verdict.heartRate) + QLatin1Char(' ') + words.bpm;
    for (const records::EcgFinding f : verdict.findings)
        parts << words.findings[static_cast<std::size_t>(f)];
    if (verdict.findings.empty()) parts << words.noFindings;
    return parts.join(QStringLiteral(", "));
}

QString VerdictLine(const VerdictWords& words, VerdictSource source,
                    const records::EcgVerdict& verdict) {
    const QString& name = source == VerdictSource::Recorder ? words.recorder : words.analysis;
    return name + QStringLiteral(": ") + VerdictText(words, verdict);
}

}  // namespace halvaro::ecgview
