#include "app/texts.h"

#include <array>

namespace halvaro::app {

namespace {

constexpr int kTextCount = static_cast<int>(TextKey::Count);

struct TextDefinition {
    std::string_view name;
    const char* english;
};

constexpr std::array<TextDefinition, kTextCount> kDefinitions{{
#define HALVARO_TEXT_DEFINITION(key, english) {#key, english},
    HALVARO_LANGUAGE_TEXTS(HALVARO_TEXT_DEFINITION) HALVARO_PROGRAM_TEXTS(HALVARO_TEXT_DEFINITION)
#undef HALVARO_TEXT_DEFINITION
}};

// One language's own texts; keys it does not list keep the English text.
struct LanguageTable {
    int languageId;
    std::vector<std::pair<TextKey, const char*>> texts;
};

// The message box captions are the only texts that differ from English
// before the language tables are filled in.
const std::vector<LanguageTable>& LanguageTables() {
    static const std::vector<LanguageTable> tables = {
        {kTraditionalChineseLanguageId,
         {{TextKey::TextCaptionWarning, "警告"},
          {TextKey::TextCaptionError, "錯誤"},
          {TextKey::TextCaptionInformation, "訊息"},
          {TextKey::TextCaptionConfirmation, "確認"}}},
    };
    return tables;
}

struct CurrentTable {
    int languageId = kEnglishLanguageId;
    std::array<QString, kTextCount> texts;
    CurrentTable() { Fill(kEnglishLanguageId); }

    void Fill(int id) {
        languageId = id;
        for (int i = 0; i < kTextCount; ++i)
            texts[static_cast<std::size_t>(i)] =
                QString::fromUtf8(kDefinitions[static_cast<std::size_t>(i)].english);
        for (const auto& table : LanguageTables()) {
            if (table.languageId != id) continue;
            for (const auto& [key, text] : table.texts)
                texts[static_cast<std::size_t>(key)] = QString::fromUtf8(text);
        }
    }
};

CurrentTable& Current() {
    static CurrentTable table;
    return table;
}

}  // namespace

const QString& Text(TextKey key) {
    static const QString empty;
    const auto index = static_cast<std::size_t>(key);
    if (index >= Current().texts.size()) return empty;
    return Current().texts[index];
}

std::string_view TextKeyName(TextKey key) {
    const auto index = static_cast<std::size_t>(key);
    return index < kDefinitions.size() ? kDefinitions[index].name : std::string_view();
}

void LoadLanguageTexts(int languageId) {
    Current().Fill(languageId);
}

int CurrentLanguage() {
    return Current().languageId;
}

std::vector<LanguageChoice> AvailableLanguages() {
    // Only English until the language tables are in place.
    return {{"GBItem", QStringLiteral("English"), kEnglishLanguageId}};
}

}  // namespace halvaro::app
