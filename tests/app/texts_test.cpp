#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/startup_options.h"
#include "app/texts.h"

namespace halvaro::app {
namespace {

class Texts : public ::testing::Test {
protected:
    void TearDown() override { LoadLanguageTexts(kEnglishLanguageId); }
};

TEST_F(Texts, KeysAreUniqueAndCarryTheirEnglishText) {
    std::set<std::string> names;
    for (int i = 0; i < static_cast<int>(TextKey::Count); ++i)
        EXPECT_TRUE(names.insert(std::string(TextKeyName(static_cast<TextKey>(i)))).second);
    // Leading blanks belong to the text.
    EXPECT_EQ(Text(TextKey::TextKeyBeep), QStringLiteral(" Key Beep"));
    EXPECT_EQ(Text(TextKey::TextHeartBeatBeep), QStringLiteral("  Heart Beat Beep"));
    EXPECT_EQ(Text(TextKey::TextEmptyNote), QString());
    EXPECT_EQ(Text(TextKey::TextConnectDevice),
              QStringLiteral("Make sure your device is connected."));
    EXPECT_EQ(TextKeyName(TextKey::TextRecordedFrom), "TextRecordedFrom");
}

TEST_F(Texts, LanguagesWithoutATableReadEnglishButStayCurrent) {
    for (const int id : {1033, 1031, 10511, 4242}) {
        LoadLanguageTexts(id);
        EXPECT_EQ(CurrentLanguage(), id);
        EXPECT_EQ(Text(TextKey::TextDataList), QStringLiteral("Data List"));
        EXPECT_EQ(Text(TextKey::TextCaptionInformation), QStringLiteral("Information"));
    }
}

TEST_F(Texts, TraditionalChineseHasItsOwnMessageCaptions) {
    LoadLanguageTexts(1028);
    EXPECT_EQ(Text(TextKey::TextCaptionWarning), QStringLiteral("警告"));
    EXPECT_EQ(Text(TextKey::TextCaptionError), QStringLiteral("錯誤"));
    EXPECT_EQ(Text(TextKey::TextCaptionInformation), QStringLiteral("訊息"));
    EXPECT_EQ(Text(TextKey::TextCaptionConfirmation), QStringLiteral("確認"));
}

TEST(StartupOptions, CommandLine) {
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
        ASSERT_EQ(parsed.options.has_value(), c.ok) << parsed.error.toStdString();
        if (!c.ok) {
            EXPECT_FALSE(parsed.error.isEmpty());
            continue;
        }
        EXPECT_EQ(parsed.options->emulatedModel.value_or(""), c.model);
        if (!c.documents.empty())
            EXPECT_EQ(parsed.options->documentsFolder, c.documents);
        else
            EXPECT_FALSE(parsed.options->documentsFolder.empty());
    }
}

}  // namespace
}  // namespace halvaro::app
