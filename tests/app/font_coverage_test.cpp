// Every character of every language table, and every language's own name in
// the language list, has a glyph in some installed font: the windows fall
// back from the program's font to any font that has one, so a character no
// font holds shows as a box. The installed fonts are the package's Depends
// (and what `make run` and `make test` install).
#include <gtest/gtest.h>

#include <QFont>
#include <QFontDatabase>
#include <QRawFont>

#include <ostream>
#include <set>
#include <vector>

#include "app/texts.h"

namespace halvaro::app {

// The language's item name in the test's messages, not its bytes.
void PrintTo(const LanguageChoice& language, std::ostream* out) {
    *out << language.itemName;
}

namespace {

// The fonts fontconfig lists, each resolved to itself (no merging), so a
// family that is only an alias does not count.
const std::vector<QRawFont>& InstalledFonts() {
    static const std::vector<QRawFont> fonts = [] {
        std::vector<QRawFont> found;
        for (const QString& family : QFontDatabase::families()) {
            QFont font(family);
            font.setStyleStrategy(QFont::NoFontMerging);
            QRawFont raw = QRawFont::fromFont(font);
            if (raw.isValid() && raw.familyName() == family) found.push_back(raw);
        }
        return found;
    }();
    return fonts;
}

bool AnyFontHas(char32_t c) {
    for (const QRawFont& font : InstalledFonts())
        if (font.supportsCharacter(c)) return true;
    return false;
}

// Characters a window draws without a glyph: line ends, tabs and the
// direction marks bidirectional text may carry.
bool NeedsNoGlyph(char32_t c) {
    return c < 0x20 || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

QString Hex(char32_t c) {
    return QStringLiteral("U+%1").arg(static_cast<uint>(c), 4, 16, QLatin1Char('0')).toUpper();
}

class FontCoverage : public ::testing::TestWithParam<LanguageChoice> {};

TEST_P(FontCoverage, InstalledFontsDrawEveryCharacterOfTheTable) {
    ASSERT_FALSE(InstalledFonts().empty()) << "fontconfig lists no font at all";
    const LanguageChoice& language = GetParam();
    const LanguageTable table = ReadLanguageTable(language.languageId);
    ASSERT_TRUE(table.problems.isEmpty()) << table.problems.join(u'\n').toStdString();

    std::set<char32_t> characters;
    auto collect = [&](const QString& text) {
        for (const char32_t c : text.toUcs4())
            if (!NeedsNoGlyph(c)) characters.insert(c);
    };
    collect(language.text);
    for (const QString& text : table.texts) collect(text);

    QString missing;
    for (const char32_t c : characters)
        if (!AnyFontHas(c))
            missing += QStringLiteral(" %1 (%2)").arg(QString::fromUcs4(&c, 1), Hex(c));
    EXPECT_TRUE(missing.isEmpty())
        << language.text.toStdString() << " (" << language.itemName << ", "
        << table.resourcePath.toStdString() << "): no installed font has" << missing.toStdString()
        << "\nInstall the fonts the package depends on.";
}

INSTANTIATE_TEST_SUITE_P(EveryLanguage, FontCoverage, ::testing::ValuesIn(AvailableLanguages()),
                         [](const ::testing::TestParamInfo<LanguageChoice>& info) {
                             return std::string(info.param.itemName);
                         });

}  // namespace
}  // namespace halvaro::app
