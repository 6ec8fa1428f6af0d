#include "app/texts.h"

#include <QFile>
#include <QtGlobal>

#include <array>

#include "util/language_file.h"

// The tables live in a static library: its resources are registered by hand.
static void RegisterLanguageResources() {
    Q_INIT_RESOURCE(lang);
}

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

struct Language {
    const char* itemName;
    const char* text;  // UTF-8
    int languageId;
    const char* table;  // resource name without ".txt"
};

// The language window's list, in order. 10511 is the program's own
// identifier for Slovenian; "setinfo.ini" files hold these numbers.
// One language a line:
// clang-format off
constexpr Language kLanguages[] = {
    {"GBItem", "English", 1033, "en"},
    {"ARItem", "العربية", 1025, "ar"},
    {"BGItem", "Български", 1026, "bg"},
    {"CZItem", "ČESKY", 1029, "cs"},
    {"CNItem", "中文（简体）", 2052, "zh_CN"},
    {"TWItem", "中文（繁體）", 1028, "zh_TW"},
    {"DEItem", "Deutsch", 1031, "de"},
    {"DKItem", "DANSK", 1030, "da"},
    {"ELItem", "Ελληνικά", 1032, "el"},
    {"EItem", "ESPAÑOL", 1034, "es"},
    {"FIItem", "SUOMI", 1035, "fi"},
    {"FRItem", "FRANÇAIS", 1036, "fr"},
    {"HRItem", "Hrvatski", 1050, "hr"},
    {"HUItem", "MAGYAR", 1038, "hu"},
    {"IItem", "ITALIANO", 1040, "it"},
    {"NLItem", "NEDERLANDS", 1043, "nl"},
    {"NOItem", "NORSK", 1044, "nb"},
    {"PLItem", "POLSKI ", 1045, "pl"},
    {"PTItem", "PORTUGUES", 2070, "pt"},
    {"ROItem", "Română", 1048, "ro"},
    {"SKItem", "SLOVENSKY", 1051, "sk"},
    {"SLItem", "SLOVENSKO", 10511, "sl"},
    {"SRBItem", "Srpski", 3098, "sr_Latn"},
    {"SVItem", "SVENSKA", 1053, "sv"},
    {"TRItem", "TÜRKÇE", 1055, "tr"},
    {"UAItem", "Українська", 1058, "uk"},
    {"RUSItem", "РУССКИЙ", 1049, "ru"},
};
// clang-format on

const Language& LanguageFor(int languageId) {
    for (const Language& language : kLanguages)
        if (language.languageId == languageId) return language;
    return kLanguages[0];
}

const std::vector<std::string_view>& KeyNames() {
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> v;
        for (const TextDefinition& d : kDefinitions) v.push_back(d.name);
        return v;
    }();
    return names;
}

struct CurrentTable {
    int languageId = kEnglishLanguageId;
    std::vector<QString> texts;
    CurrentTable() { Fill(kEnglishLanguageId); }

    void Fill(int id) {
        LanguageTable table = ReadLanguageTable(id);
        for (const QString& problem : table.problems)
            qWarning("%s: %s", qUtf8Printable(table.resourcePath), qUtf8Printable(problem));
        languageId = id;
        texts = std::move(table.texts);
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

LanguageTable ReadLanguageTable(int languageId) {
    static const bool registered = (RegisterLanguageResources(), true);
    (void)registered;
    const Language& language = LanguageFor(languageId);
    LanguageTable result;
    result.tableLanguageId = language.languageId;
    result.resourcePath = QStringLiteral(":/lang/%1.txt").arg(QLatin1String(language.table));
    result.texts.reserve(kDefinitions.size());
    for (const TextDefinition& d : kDefinitions)
        result.texts.push_back(QString::fromUtf8(d.english));

    QFile file(result.resourcePath);
    if (!file.open(QIODevice::ReadOnly)) {
        result.problems << QStringLiteral("cannot be read: ") + file.errorString();
        return result;
    }
    const QByteArray content = file.readAll();
    const LanguageFile table = ParseLanguageFile(
        std::string_view(content.constData(), static_cast<std::size_t>(content.size())),
        KeyNames());
    for (const LanguageFileProblem& problem : table.problems)
        result.problems << QString::fromStdString(DescribeProblem(problem));
    for (std::size_t i = 0; i < kDefinitions.size(); ++i) {
        const auto found = table.texts.find(std::string(kDefinitions[i].name));
        if (found != table.texts.end()) result.texts[i] = QString::fromStdString(found->second);
    }
    return result;
}

void LoadLanguageTexts(int languageId) {
    Current().Fill(languageId);
}

int CurrentLanguage() {
    return Current().languageId;
}

std::vector<LanguageChoice> AvailableLanguages() {
    std::vector<LanguageChoice> choices;
    for (const Language& language : kLanguages)
        choices.push_back(
            {language.itemName, QString::fromUtf8(language.text), language.languageId});
    return choices;
}

}  // namespace halvaro::app
