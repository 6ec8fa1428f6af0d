// halvaro-cli texts: the text table the program would load for a language,
// key by key, so that a translator can review a language without starting
// the program. Plain output is the table form itself ("Key=Text", blanks at
// either end written "\s"); --json gives the texts as they are.
#include <nlohmann/json.hpp>

#include <iostream>
#include <memory>

#include "app/texts.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "util/language_file.h"

namespace halvaro::cli {

namespace {

struct TextsOptions {
    int language = app::kEnglishLanguageId;
    bool json = false;
};

int RunTexts(const TextsOptions& options) {
    const app::LanguageTable table = app::ReadLanguageTable(options.language);
    for (const QString& problem : table.problems)
        PrintError(table.resourcePath.toStdString() + ": " + problem.toStdString());
    if (options.json) {
        nlohmann::ordered_json texts = nlohmann::ordered_json::object();
        for (std::size_t i = 0; i < table.texts.size(); ++i)
            texts[std::string(app::TextKeyName(static_cast<app::TextKey>(i)))] =
                table.texts[i].toStdString();
        nlohmann::ordered_json problems = nlohmann::ordered_json::array();
        for (const QString& problem : table.problems) problems.push_back(problem.toStdString());
        const nlohmann::ordered_json out = {
            {"language", options.language},
            {"table_language", table.tableLanguageId},
            {"own_table", table.tableLanguageId == options.language},
            {"texts", texts},
            {"problems", problems},
        };
        PrintResult(std::cout, out, true);
    } else {
        if (table.tableLanguageId != options.language)
            PrintLine(std::cout, "# " + std::to_string(options.language) +
                                     " has no table of its own: English");
        for (std::size_t i = 0; i < table.texts.size(); ++i)
            PrintLine(std::cout, std::string(app::TextKeyName(static_cast<app::TextKey>(i))) + "=" +
                                     EscapeLanguageText(table.texts[i].toStdString()));
    }
    return table.problems.isEmpty() ? 0 : 1;
}

}  // namespace

void RegisterTextsCommand(CLI::App& app, int& exitCode) {
    auto options = std::make_shared<TextsOptions>();
    CLI::App* cmd = app.add_subcommand(
        "texts", "Print the text table the program loads for a language (key and text).");
    cmd->add_option("--language", options->language,
                    "Language identifier (LCID), e.g. 1031; 1033 (English) when left out");
    cmd->add_flag("--json", options->json, "Print JSON");
    cmd->callback([options, &exitCode] { exitCode = RunTexts(*options); });
}

}  // namespace halvaro::cli
