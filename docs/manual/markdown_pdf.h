// Renders a Markdown text to an A4 PDF with QTextDocument: images named in
// the text come from `images`, scaled as on a screen of 96 dots per inch
// and never wider than the text; page numbers at the foot of each page.
#pragma once

#include <QImage>
#include <QMap>
#include <QString>

namespace halvaro::manual {

// An error text, empty on success.
QString WriteMarkdownPdf(const QString& markdown, const QMap<QString, QImage>& images,
                         const QString& title, const QString& outPath);

}  // namespace halvaro::manual
