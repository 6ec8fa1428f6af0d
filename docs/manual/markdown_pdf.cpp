/*
 * Turns Markdown text into an A4 PDF. WriteMarkdownPdf parses the text into a QTextDocument,
 * registers each given image as a resource under its key, and refuses the job if the text names an
 * image that is not among them. It then works out the text width at screen density.
 * ArrangeDocument sizes and centres the pictures, StyleTables puts rules on the tables, and the
 * document is printed to a QPdfWriter at 300 dots per inch.
 */
#include "markdown_pdf.h"

#include <QColor>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <vector>

namespace halvaro::manual {

namespace {

constexpr int kDotsPerInch = 300;
constexpr qreal kMarginMillimetres = 20;  // QTextDocument::print keeps 2 cm around the text
constexpr qreal kMillimetresPerInch = 25.4;
constexpr qreal kScreenDotsPerInch = 96;  // image sizes are counted at this density
constexpr qreal kPictureScale = 0.6;      // screen pictures at 60 %: the main window fits

// One image fragment's position in the document, with a copy of its format that ArrangeDocument
// resizes and writes back.
struct ImageAt {
    int position;
    QTextImageFormat format;
};

// Sizes every picture and centres the paragraphs that hold one.
void ArrangeDocument(QTextDocument& document, const QMap<QString, QImage>& images,
                     qreal textWidthPixels) {
    // Positions are gathered first and the formats changed afterwards, so the block and fragment
    // iteration never runs over text that is being edited.
    std::vector<ImageAt> found;
    std::vector<QTextBlock> pictureBlocks;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat()) continue;
            found.push_back({fragment.position(), fragment.charFormat().toImageFormat()});
            // A block holding two pictures is pushed twice, which only sets its format twice.
            pictureBlocks.push_back(block);
        }
    }
    QTextCursor cursor(&document);
    for (ImageAt& at : found) {
        const QImage image = images.value(at.format.name());
        // A name missing from images is skipped; WriteMarkdownPdf has already turned such texts
        // down.
        if (image.isNull()) continue;
        qreal width = image.width() * kPictureScale;
        qreal height = image.height() * kPictureScale;
        // With the 642.5-pixel text width, a 1280 by 800 picture scales to 768 by 480, too wide,
        // so it becomes 642.5 by about 401.6.
        if (width > textWidthPixels) {
            height *= textWidthPixels / width;
            width = textWidthPixels;
        }
        at.format.setWidth(width);
        at.format.setHeight(height);
        // An image is a single object character in the document, so this one-character selection
        // covers exactly that picture.
        cursor.setPosition(at.position);
        cursor.setPosition(at.position + 1, QTextCursor::KeepAnchor);
        cursor.setCharFormat(at.format);
    }
    for (const QTextBlock& block : pictureBlocks) {
        QTextBlockFormat format = block.blockFormat();
        format.setAlignment(Qt::AlignHCenter);
        format.setTopMargin(6);
        format.setBottomMargin(2);
        cursor.setPosition(block.position());
        cursor.setBlockFormat(format);
    }
}

// Tables with thin grey rules and some room in the cells.
void StyleTables(QTextDocument& document) {
    // Only the root frame's direct children are checked, so a table nested in another frame keeps
    // its own format.
    for (QTextFrame* frame : document.rootFrame()->childFrames()) {
        auto* table = qobject_cast<QTextTable*>(frame);
        if (!table) continue;
        QTextTableFormat format = table->format();
        // Collapsed borders with no cell spacing draw one 0.5 rule between neighbouring cells
        // instead of two.
        format.setBorderCollapse(true);
        format.setBorder(0.5);
        format.setBorderBrush(QColor(0xA0, 0xA0, 0xA0));
        format.setCellPadding(3);
        format.setCellSpacing(0);
        table->setFormat(format);
    }
}

}  // namespace

QString WriteMarkdownPdf(const QString& markdown, const QMap<QString, QImage>& images,
                         const QString& title, const QString& outPath) {
    QTextDocument document;
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSizeF(10.5);
    document.setDefaultFont(font);
    // The GitHub dialect parses pipe tables, which StyleTables then styles.
    document.setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
    // Each key becomes the resource URL, so an image name in the Markdown resolves to the given
    // QImage rather than to a file.
    for (auto it = images.begin(); it != images.end(); ++it)
        document.addResource(QTextDocument::ImageResource, QUrl(it.key()), it.value());

    // Every image name the text uses that has no entry in images; a name used twice is listed
    // twice.
    const QList<QString> missing = [&] {
        QList<QString> names;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().isImageFormat()) {
                    const QString name = it.fragment().charFormat().toImageFormat().name();
                    if (!images.contains(name)) names << name;
                }
        return names;
    }();
    if (!missing.isEmpty())
        return QStringLiteral("pictures the text names but nobody took: %1")
            .arg(missing.join(QStringLiteral(", ")));

    // A4 is 210 mm wide, so the text is 170 mm, about 6.69 inches, or 642.5 pixels at 96 per inch.
    const qreal textWidthInches =
        (QPageSize(QPageSize::A4).size(QPageSize::Millimeter).width() - 2 * kMarginMillimetres) /
        kMillimetresPerInch;
    ArrangeDocument(document, images, textWidthInches * kScreenDotsPerInch);
    StyleTables(document);

    QPdfWriter writer(outPath);
    writer.setResolution(kDotsPerInch);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("halvaro-manual"));
    // The writer's margins are zero, so the only margin is the one print lays out, which the width
    // above assumes.
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(),
                                     QPageLayout::Millimeter));
    // print lays the document out again on the writer's pages and paginates it.
    document.print(&writer);
    return {};
}

}  // namespace halvaro::manual
