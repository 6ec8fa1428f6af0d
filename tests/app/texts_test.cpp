/*
 * Checks the program's texts and the code that feeds them: the key table and its English defaults,
 * the translated tables read per language, the language list, the Key=Text file parser and
 * escaper, and command-line parsing. LoadLanguageTexts switches which table Text reads, so the
 * Texts fixture loads English again after each test. Without that, a test that leaves another
 * language loaded would change what later tests see. EnglishTexts rebuilds the defaults straight
 * from the text macros, so a table can be compared index by index with the key of the same number.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>

#include <set>
#include <string>

#include "app/startup_options.h"
#include "app/texts.h"
#include "util/language_file.h"

namespace halvaro::app {
namespace {

class Texts : public ::testing::Test {
protected:
    void TearDown() override { LoadLanguageTexts(kEnglishLanguageId); }
};

// The English texts the program carries for every key, in key order.
std::vector<QString> EnglishTexts() {
    // Each (key, english) entry of both macro lists becomes one element, language texts first,
    // then program texts. The tests index this vector with the numeric value of TextKey, so they
    // rely on the enum listing its keys in that same order.
    return {
#define HALVARO_TEXT_ENGLISH(key, english) QString::fromUtf8(english),
        HALVARO_LANGUAGE_TEXTS(HALVARO_TEXT_ENGLISH) HALVARO_PROGRAM_TEXTS(HALVARO_TEXT_ENGLISH)
#undef HALVARO_TEXT_ENGLISH
    };
}

// Counts plain spaces only, not tabs; " Key Beep" gives 1 and "  Heart Beat Beep" gives 2.
int LeadingBlanks(const QString& text) {
    int n = 0;
    while (n < text.size() && text[n] == QLatin1Char(' ')) ++n;
    return n;
}

// Collects every %1 to %9 slot and sorts them. A translation may therefore move slots around but
// must keep each one as often as the English does: "%2 of %1" and "%1 of %2" both give [%1, %2],
// while "%1 %1" gives [%1, %1] and differs from a lone "%1".
QStringList Placeholders(const QString& text) {
    QStringList found;
    // Static, so the pattern is built once and shared by every call.
    static const QRegularExpression placeholder(QStringLiteral("%[1-9]"));
    for (const auto& match : placeholder.globalMatch(text)) found << match.captured();
    found.sort();
    return found;
}

TEST_F(Texts, KeysAreUniqueAndCarryTheirEnglishText) {
    std::set<std::string> names;
    // set::insert reports false in .second for a name already present, so each repeated key name
    // fails once.
    for (int i = 0; i < static_cast<int>(TextKey::Count); ++i)
        EXPECT_TRUE(names.insert(std::string(TextKeyName(static_cast<TextKey>(i)))).second);
    // Leading blanks belong to the text.
    EXPECT_EQ(Text(TextKey::TextKeyBeep), QStringLiteral(" Key Beep"));
    EXPECT_EQ(Text(TextKey::TextHeartBeatBeep), QStringLiteral("  Heart Beat Beep"));
    EXPECT_EQ(Text(TextKey::TextWhoNote1),
              QStringLiteral("The World Health Organization (WHO) developed "));
    // An empty English text is allowed; EveryTableIsComplete asks for a non-empty translation only
    // where English has text.
    EXPECT_EQ(Text(TextKey::TextEmptyNote), QString());
    EXPECT_EQ(TextKeyName(TextKey::TextRecordedFrom), "TextRecordedFrom");
}

// Every table has a text for every key the program knows and nothing else;
// no text is empty where the English one is not; blanks at the start, which
// place check box texts, and the %1 slots that the program fills in are kept.
// All problems of all tables are listed at once.
TEST_F(Texts, EveryTableIsComplete) {
    const std::vector<QString> english = EnglishTexts();
    QStringList faults;
    for (const LanguageChoice& language : AvailableLanguages()) {
        const LanguageTable table = ReadLanguageTable(language.languageId);
        const QString name = QString::number(language.languageId);
        // A table that falls back to another one, as unknown ids fall back to English, is reported
        // here instead of quietly passing with English texts.
        if (table.tableLanguageId != language.languageId)
            faults << name + QStringLiteral(": reads another table");
        for (const QString& problem : table.problems)
            faults << name + QStringLiteral(": ") + problem;
        for (std::size_t i = 0; i < english.size(); ++i) {
            const QString key = QString::fromLatin1(TextKeyName(static_cast<TextKey>(i)).data());
            // table.texts is laid out like english, so position i holds the translation of key i.
            const QString& text = table.texts[i];
            // trimmed() makes a text of blanks only count as empty.
            if (!english[i].isEmpty() && text.trimmed().isEmpty())
                faults << name + QStringLiteral(": empty ") + key;
            if (LeadingBlanks(text) != LeadingBlanks(english[i]))
                faults << name + QStringLiteral(": leading blanks of ") + key;
            if (Placeholders(text) != Placeholders(english[i]))
                faults << name + QStringLiteral(": placeholders of ") + key;
        }
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

TEST_F(Texts, TheEnglishTableHoldsTheProgramsEnglishTexts) {
    const LanguageTable table = ReadLanguageTable(kEnglishLanguageId);
    EXPECT_EQ(table.texts, EnglishTexts());
}

TEST_F(Texts, EnglishAndUnknownIdentifiersReadEnglishButStayCurrent) {
    // 4242 and 0 are treated as unknown ids. The id asked for is still reported back as current,
    // while both the texts shown and the table read are English.
    for (const int id : {1033, 4242, 0}) {
        LoadLanguageTexts(id);
        EXPECT_EQ(CurrentLanguage(), id);
        EXPECT_EQ(Text(TextKey::TextDataList), QStringLiteral("Data List"));
        EXPECT_EQ(Text(TextKey::TextCaptionInformation), QStringLiteral("Information"));
        EXPECT_EQ(ReadLanguageTable(id).tableLanguageId, kEnglishLanguageId);
    }
    // Loading a known translation afterwards shows that the earlier loads did not leave English
    // fixed in place.
    LoadLanguageTexts(1031);
    EXPECT_EQ(Text(TextKey::TextDataList), QStringLiteral("Messungen"));
    LoadLanguageTexts(10511);
    EXPECT_EQ(Text(TextKey::TextCancel), QStringLiteral("Prekliči"));
}

TEST_F(Texts, TraditionalChineseHasItsOwnMessageCaptions) {
    LoadLanguageTexts(1028);
    EXPECT_EQ(Text(TextKey::TextCaptionWarning), QStringLiteral("警告"));
    EXPECT_EQ(Text(TextKey::TextCaptionError), QStringLiteral("錯誤"));
    EXPECT_EQ(Text(TextKey::TextCaptionInformation), QStringLiteral("訊息"));
    EXPECT_EQ(Text(TextKey::TextCaptionConfirmation), QStringLiteral("確認"));
}

TEST(Languages, TwentySevenEntriesEachNamedInItsOwnScript) {
    const std::vector<LanguageChoice> languages = AvailableLanguages();
    // ASSERT stops the test here, so the fixed indexes below cannot run past a shorter list.
    ASSERT_EQ(languages.size(), 27u);
    EXPECT_EQ(languages.front().languageId, 1033);
    std::set<int> ids;
    for (const LanguageChoice& l : languages) EXPECT_TRUE(ids.insert(l.languageId).second);
    EXPECT_EQ(languages[21].text, QStringLiteral("SLOVENSKO"));
    EXPECT_EQ(languages[21].languageId, 10511);

    // Letters of the language's own script in logical order: no presentation
    // forms (they would show backwards), no letter of another script.
    const struct {
        int index;
        QChar::Script script;
        QString name;
    } ownScript[] = {{1, QChar::Script_Arabic, QStringLiteral("العربية")},
                     {8, QChar::Script_Greek, QStringLiteral("Ελληνικά")},
                     {25, QChar::Script_Cyrillic, QStringLiteral("Українська")}};
    for (const auto& c : ownScript) {
        const LanguageChoice& l = languages[static_cast<std::size_t>(c.index)];
        EXPECT_EQ(l.text, c.name);
        for (const QChar ch : l.text) {
            // Rejects code points from 0xFB50 to 0xFEFF, the range holding the Arabic presentation
            // forms. Only letters are checked for script, so spaces or punctuation never fail.
            EXPECT_FALSE(ch.unicode() >= 0xFB50 && ch.unicode() <= 0xFEFF) << l.itemName;
            if (ch.isLetter()) {
                EXPECT_EQ(ch.script(), c.script) << l.itemName;
            }
        }
    }
    EXPECT_EQ(languages[1].languageId, 1025);
    EXPECT_EQ(languages[8].languageId, 1032);
    EXPECT_EQ(languages[25].languageId, 1058);
}

TEST(LanguageFile, ReadsTextsAndReportsEveryProblem) {
    const std::string_view keys[] = {"TextA", "TextB", "TextC", "TextD"};
    const LanguageFile table = ParseLanguageFile(
        "\xEF\xBB\xBF# comment\r\n"
        "TextA=\\s\\sTwo blanks, a = sign\\nand a line\\\\\r\n"
        "\n"
        "TextB=\n"
        "TextB=again\n"
        "TextX=unknown\n"
        "no equals sign\n"
        "TextC=odd \\q escape\n"
        "TextD=\xC3\x28\n",
        keys);
    EXPECT_EQ(table.texts.at("TextA"), "  Two blanks, a = sign\nand a line\\");
    // The first TextB wins even though it is empty; the second one is only reported.
    EXPECT_EQ(table.texts.at("TextB"), "");
    // An unknown escape is kept as written and also reported.
    EXPECT_EQ(table.texts.at("TextC"), "odd \\q escape");
    std::vector<std::string> problems;
    for (const LanguageFileProblem& p : table.problems) problems.push_back(DescribeProblem(p));
    // Line problems come in file order, then keys that never got a text. TextD counts as missing
    // because its line was rejected.
    EXPECT_EQ(problems, (std::vector<std::string>{
                            "line 5: second text for TextB", "line 6: unknown key TextX",
                            "line 7: not a Key=Text line", "line 8: unknown escape in TextC",
                            "line 9: not UTF-8", "missing key TextD"}));
    // Only blanks at either end become \s. In "Code : " the inner blank stays and the trailing one
    // is escaped.
    EXPECT_EQ(EscapeLanguageText("  Heart Beat Beep"), "\\s\\sHeart Beat Beep");
    EXPECT_EQ(EscapeLanguageText("Code : "), "Code :\\s");
    EXPECT_EQ(EscapeLanguageText("a\\b\nc"), "a\\\\b\\nc");
}
TEST(StartupOptions, CommandLine) {
    // ok false means parsing must fail with an error text. model is the expected emulated model,
    // empty when none is given. An empty documents means any non-empty default folder is accepted.
    struct Case {
        QStringList args;
        bool ok;
        std::string model;
        std::string documents;
    };
    const Case cases[] = {
        {{"halvaro"}, true, "", ""},
        {{"halvaro", "--emulate", "ECG-02"}, true, "ECG-02", ""},
        {{"halvaro", "--emulate=BPM-01", "--documents", "/tmp/docs"}, true, "BPM-01", "/tmp/docs"},
        {{"halvaro", "--emulate", "BLE:ECG-02"}, true, "BLE:ECG-02", ""},
        // The link judges the model; the program starts and says so.
        {{"halvaro", "--emulate", "ECG-03"}, true, "ECG-03", ""},
        {{"halvaro", "--emulate="}, false, "", ""},
        {{"halvaro", "--emulate"}, false, "", ""},
        {{"halvaro", "--colour", "pink"}, false, "", ""},
        {{"halvaro", "stray"}, false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const ParsedStartupOptions parsed = ParseStartupOptions(c.args);
        // ASSERT leaves the whole test at the first case that disagrees, printing the parser's
        // error.
        ASSERT_EQ(parsed.options.has_value(), c.ok) << parsed.error.toStdString();
        if (!c.ok) {
            EXPECT_FALSE(parsed.error.isEmpty());
            continue;
        }
        // value_or("") lets "no model given" compare equal to an empty expectation.
        EXPECT_EQ(parsed.options->emulatedModel.value_or(""), c.model);
        if (!c.documents.empty())
            EXPECT_EQ(parsed.options->documentsFolder, c.documents);
        else
            EXPECT_FALSE(parsed.options->documentsFolder.empty());
    }
    // --help asks for the usage alone, even beside other options.
    const ParsedStartupOptions help =
        ParseStartupOptions({"halvaro", "--emulate", "ECG-02", "--help"});
    EXPECT_TRUE(help.helpRequested);
    EXPECT_FALSE(help.options.has_value());
    EXPECT_TRUE(help.error.isEmpty());
    EXPECT_TRUE(help.usage.contains(QStringLiteral("--emulate")));
    EXPECT_TRUE(help.usage.startsWith(QStringLiteral("Usage: halvaro ")));
    // --version sets its own flag, apart from helpRequested.
    EXPECT_TRUE(ParseStartupOptions({"halvaro", "--version"}).versionRequested);
}

}  // namespace
}  // namespace halvaro::app
