/*
 * Holds every text the user sees, by key, and switches the table those texts come from. The
 * X-macro lists in texts.h expand into kDefinitions, whose positions match the TextKey values and
 * give each key its table name and its English fallback. ReadLanguageTable maps a language
 * identifier through kLanguages to a compiled-in resource. It starts from the English texts and
 * replaces each text the parsed file supplies. A single CurrentTable, created on first use with
 * English, holds the loaded texts. LoadLanguageTexts refills it, and Text and CurrentLanguage read
 * from it.
 */
#include "app/texts.h"

#include <QFile>
#include <QtGlobal>

#include <array>

#include "util/language_file.h"

// The tables live in a static library: its resources are registered by hand.
static void RegisterLanguageResources() {
    // Q_INIT_RESOURCE declares the resource initializer where it is expanded, so it is called from
    // this function outside the namespace.
    Q_INIT_RESOURCE(lang);
}

namespace halvaro::app {

namespace {

constexpr int kTextCount = static_cast<int>(TextKey::Count);

struct TextDefinition {
    std::string_view name;
    const char* english;
};

// #key spells the enumerator's name, so entry i holds the name and the English text for TextKey
// value i. This holds because the enum expands the same two lists in the same order.
constexpr std::array<TextDefinition, kTextCount> kDefinitions{{
#define HALVARO_TEXT_DEFINITION(key, english) {#key, english},
    HALVARO_LANGUAGE_TEXTS(HALVARO_TEXT_DEFINITION) HALVARO_PROGRAM_TEXTS(HALVARO_TEXT_DEFINITION)
#undef HALVARO_TEXT_DEFINITION
}};

struct Language {
    const char* itemName;
    const char* text;  // UTF-8
    int languageId;
    const char* table;   // resource name without ".txt"
    const char* locale;  // dates, month names and numbers
};

// The language window's list, in order. 10511 is the program's own
// identifier for Slovenian; "setinfo.ini" files hold these numbers.
// Arabic dates and numbers take Western digits (the Emirates' customs): every
// figure the monitors show and the charts draw is written with them, and a
// date beside them reads the same way.
// One language a line:
// clang-format off
constexpr Language kLanguages[] = {
    {"GBItem", "English", 1033, "en", "en_US"},
    {"ARItem", "العربية", 1025, "ar", "ar_AE"},
    {"BGItem", "Български", 1026, "bg", "bg_BG"},
    {"CZItem", "ČESKY", 1029, "cs", "cs_CZ"},
    {"CNItem", "中文（简体）", 2052, "zh_CN", "zh_CN"},
    {"TWItem", "中文（繁體）", 1028, "zh_TW", "zh_TW"},
    {"DEItem", "Deutsch", 1031, "de", "de_DE"},
    {"DKItem", "DANSK", 1030, "da", "da_DK"},
    {"ELItem", "Ελληνικά", 1032, "el", "el_GR"},
    {"EItem", "ESPAÑOL", 1034, "es", "es_ES"},
    {"FIItem", "SUOMI", 1035, "fi", "fi_FI"},
    {"FRItem", "FRANÇAIS", 1036, "fr", "fr_FR"},
    {"HRItem", "Hrvatski", 1050, "hr", "hr_HR"},
    {"HUItem", "MAGYAR", 1038, "hu", "hu_HU"},
    {"IItem", "ITALIANO", 1040, "it", "it_IT"},
    {"NLItem", "NEDERLANDS", 1043, "nl", "nl_NL"},
    {"NOItem", "NORSK", 1044, "nb", "nb_NO"},
    {"PLItem", "POLSKI ", 1045, "pl", "pl_PL"},
    {"PTItem", "PORTUGUES", 2070, "pt", "pt_PT"},
    {"ROItem", "Română", 1048, "ro", "ro_RO"},
    {"SKItem", "SLOVENSKY", 1051, "sk", "sk_SK"},
    {"SLItem", "SLOVENSKO", 10511, "sl", "sl_SI"},
    {"SRBItem", "Srpski", 3098, "sr_Latn", "sr_Latn_RS"},
    {"SVItem", "SVENSKA", 1053, "sv", "sv_SE"},
    {"TRItem", "TÜRKÇE", 1055, "tr", "tr_TR"},
    {"UAItem", "Українська", 1058, "uk", "uk_UA"},
    {"RUSItem", "РУССКИЙ", 1049, "ru", "ru_RU"},
};
// clang-format on

const Language& LanguageFor(int languageId) {
    // A linear search. An unknown identifier falls through to the English entry, so its table tag,
    // its locale and its reported identifier are all English.
    for (const Language& language : kLanguages)
        if (language.languageId == languageId) return language;
    return kLanguages[0];
}

const std::vector<std::string_view>& KeyNames() {
    // Built once. The views point into string literals, so they stay valid for the program's whole
    // run.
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
    // Loaded with English on first use, so Text works before any language has been chosen.
    CurrentTable() { Fill(kEnglishLanguageId); }

    void Fill(int id) {
        LanguageTable table = ReadLanguageTable(id);
        for (const QString& problem : table.problems)
            qWarning("%s: %s", qUtf8Printable(table.resourcePath), qUtf8Printable(problem));
        // Stores the requested identifier, not the identifier of the table that was read. After
        // Fill(9999), 9999 stays current while English is shown.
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
    // TextKey::Count, or any larger cast value, yields the empty text. The returned reference
    // points into the current table, which LoadLanguageTexts replaces.
    if (index >= Current().texts.size()) return empty;
    return Current().texts[index];
}

std::string_view TextKeyName(TextKey key) {
    const auto index = static_cast<std::size_t>(key);
    return index < kDefinitions.size() ? kDefinitions[index].name : std::string_view();
}

LanguageTable ReadLanguageTable(int languageId) {
    // The comma expression runs the registration once, before the first resource is opened.
    static const bool registered = (RegisterLanguageResources(), true);
    (void)registered;
    const Language& language = LanguageFor(languageId);
    LanguageTable result;
    result.tableLanguageId = language.languageId;
    result.resourcePath = QStringLiteral(":/lang/%1.txt").arg(QLatin1String(language.table));
    result.texts.reserve(kDefinitions.size());
    // English fills every slot first, so an unreadable or partial table still yields one text per
    // key.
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
        // Keys are matched by name, so the order of lines in a table does not matter. For example,
        // a ':/lang/de.txt' without TextOk keeps 'OK'.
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

QLocale LocaleOfLanguage(int languageId) {
    // An identifier that is not in the list gives the en_US locale.
    return QLocale(QString::fromLatin1(LanguageFor(languageId).locale));
}

QLocale CurrentLocale() {
    return LocaleOfLanguage(CurrentLanguage());
}

std::vector<LanguageChoice> AvailableLanguages() {
    std::vector<LanguageChoice> choices;
    for (const Language& language : kLanguages)
        choices.push_back(
            {language.itemName, QString::fromUtf8(language.text), language.languageId});
    return choices;
}

}  // namespace halvaro::app
