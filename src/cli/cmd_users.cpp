// halvaro-cli users list|show|add|remove: the users of an installation
// without the desktop program, with the user window's rules. Removing a
// user keeps their measurements: only the record in users.dat goes.
#include <fmt/format.h>

#include <cmath>
#include <ctime>
#include <iostream>
#include <memory>

#include "cli/commands.h"
#include "cli/output.h"
#include "cli/user_option.h"
#include "config/app_config.h"
#include "users/user_lookup.h"
#include "util/files.h"
#include "util/text.h"
#include "util/text_table.h"

namespace halvaro::cli {

namespace {

using nlohmann::ordered_json;

// Each users subcommand fills its own instance from its options. The name, gender, birth date,
// height and weight fields are read only by add, and the initial values are the defaults its help
// text names.
struct UsersOptions {
    std::string documents;
    bool json = false;
    UserChoice user;
    std::string firstName, lastName, gender = "male", birthDate = "1970-01-01";
    int heightCm = 170, weightKg = 65;
};

// The record stores the year as an offset from kFirstBirthYear and the month and day as 0-based
// indexes. Month index 0 and day index 4 print as "-01-05", and the year is zero-padded to four
// digits.
std::string BirthDateText(const users::UserRecord& u) {
    return fmt::format("{:04}-{:02}-{:02}", users::kFirstBirthYear + u.birthYearIndex(),
                       u.birthMonthIndex() + 1, u.birthDayIndex() + 1);
}

// list, show, add and remove all print this one value, and list builds its table from it too.
// Height and weight are stored as offsets above kMinHeightCm and kMinWeightKg. BMI is rounded to
// one decimal: 22.857 becomes 228.57, rounds to 229 and gives 22.9. When the stored name gives no
// folder name, "problem" carries the reason instead of "folder".
ordered_json UserJson(const config::AppPaths& paths, int index, const users::UserRecord& u) {
    const int height = u.heightIndex() + users::kMinHeightCm;
    const int weight = u.weightIndex() + users::kMinWeightKg;
    ordered_json j;
    j["index"] = index;
    j["firstName"] = u.firstName();
    j["lastName"] = u.lastName();
    j["gender"] = u.female() ? "female" : "male";
    j["birthDate"] = BirthDateText(u);
    j["heightCm"] = height;
    j["weightKg"] = weight;
    j["bmi"] = std::round(users::Bmi(height, weight) * 10.0) / 10.0;
    const auto folderName = users::UserFolderNameOf(u);
    j["usable"] = folderName.ok();
    if (folderName)
        j["folder"] = (config::ReadDataFolder(paths).folder / *folderName).string();
    else
        j["problem"] = folderName.error().message;
    return j;
}

// Prints the message and returns the input-error status, so callers can end with `return
// Refuse(...)`.
int Refuse(const std::string& message) {
    PrintError(message);
    return kExitBadInput;
}

// On failure the users file's path and the reason are printed here, so callers only return
// kExitBadInput.
std::optional<std::vector<users::UserRecord>> ReadAll(const config::AppPaths& paths) {
    auto all = users::ReadUsers(paths.usersFile());
    if (!all) {
        PrintError(paths.usersFile().string() + ": " + all.error().message);
        return std::nullopt;
    }
    return std::move(*all);
}

// The index is the record's position in the users file, counted from 0. With --json and no users
// the output is "[]" rather than the hint.
int RunList(const UsersOptions& o) {
    const config::AppPaths paths = config::AppPathsFor(o.documents);
    const auto all = ReadAll(paths);
    if (!all) return kExitBadInput;
    ordered_json list = ordered_json::array();
    for (std::size_t i = 0; i < all->size(); ++i)
        list.push_back(UserJson(paths, static_cast<int>(i), (*all)[i]));
    if (o.json) {
        PrintResult(std::cout, list, true);
        return 0;
    }
    if (list.empty()) {
        std::cout << "No users yet: add one with `halvaro-cli users add`.\n";
        return 0;
    }
    TextTable table{{"index", "name", "gender", "birth date", "height", "weight", "BMI"}, {}};
    for (const ordered_json& u : list) {
        std::string name = TerminalText(u["firstName"].get<std::string>() + " " +
                                        u["lastName"].get<std::string>());
        // Such a record is still listed so that it can be removed by index.
        if (!u["usable"].get<bool>()) name += "  (name cannot name a folder)";
        table.rows.push_back({std::to_string(u["index"].get<int>()), name,
                              u["gender"].get<std::string>(), u["birthDate"].get<std::string>(),
                              std::to_string(u["heightCm"].get<int>()) + " cm",
                              std::to_string(u["weightKg"].get<int>()) + " kg",
                              fmt::format("{:.1f}", u["bmi"].get<double>())});
    }
    PrintTable(std::cout, table, false);
    return 0;
}

// ChosenUser resolves the user options to an index and a record, or to an error that is printed.
int RunShow(const UsersOptions& o) {
    const config::AppPaths paths = config::AppPathsFor(o.documents);
    const auto found = ChosenUser(paths, o.user);
    if (!found) return Refuse(found.error().message);
    PrintResult(std::cout, UserJson(paths, found->index, found->record), o.json);
    return 0;
}

// Only the shape is checked here, plus month and day not negative; "2001-2-03" fails on its
// length. Ranges are not checked, so "1985-13-40" passes on to MakeNewUser.
std::optional<std::array<int, 3>> ParseDate(const std::string& text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    const auto number = [&](std::size_t at, std::size_t n) {
        return ParseInteger(std::string_view(text).substr(at, n));
    };
    const auto y = number(0, 4), m = number(5, 2), d = number(8, 2);
    if (!y || !m || !d || *m < 0 || *d < 0) return std::nullopt;
    return std::array{static_cast<int>(*y), static_cast<int>(*m), static_cast<int>(*d)};
}

// tm_year counts from 1900, so 125 gives 2025. The local calendar year is passed to MakeNewUser.
int ThisYear() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_year + 1900;
}

int RunAdd(const UsersOptions& o) {
    const config::AppPaths paths = config::AppPathsFor(o.documents);
    const auto date = ParseDate(o.birthDate);
    if (!date) return Refuse("--birth-date " + o.birthDate + ": not a date YYYY-MM-DD");
    users::NewUser wanted;
    // Blanks around a name would end up in the folder name; the window's
    // fields rarely get them, a shell often does.
    wanted.firstName = std::string(Trim(o.firstName));
    wanted.lastName = std::string(Trim(o.lastName));
    // The option check admits only male or female in any case, so anything not equal to "female"
    // ignoring case means male.
    wanted.female = EqualsIgnoringAsciiCase(o.gender, "female");
    wanted.birthYear = (*date)[0];
    wanted.birthMonth = (*date)[1];
    wanted.birthDay = (*date)[2];
    wanted.heightCm = o.heightCm;
    wanted.weightKg = o.weightKg;

    // The application folder is made before the users file is read or appended.
    if (auto made = config::EnsureApplicationFolder(paths); !made)
        return Refuse(made.error().message);
    const auto all = ReadAll(paths);
    if (!all) return kExitBadInput;
    // MakeNewUser gets every existing record together with the wanted values and the current year.
    const auto record = users::MakeNewUser(*all, wanted, ThisYear());
    if (!record) return Refuse("No user added: " + record.error().message);
    if (auto saved = users::AppendUser(paths.usersFile(), *record); !saved)
        return Refuse("No user added: " + paths.usersFile().string() + ": " +
                      saved.error().message);

    // The user's folder, as the user window makes it; one that cannot be
    // made now is made by the first download.
    const config::DataFolder data = config::ReadDataFolder(paths);
    // The folder is made when the data-folder setting was read or is merely missing; with any
    // other read error none is made. Its name is the trimmed first and last name joined by one
    // space, so "Ana" and "Lopez" give "Ana Lopez".
    if (!data.readError || data.readError->code == ErrorCode::FileMissing) {
        std::error_code ignored;
        std::filesystem::create_directories(
            data.folder / (wanted.firstName + " " + wanted.lastName), ignored);
    }
    // AppendUser puts the record last, so its index is the old count.
    PrintResult(std::cout, UserJson(paths, static_cast<int>(all->size()), *record), o.json);
    return 0;
}

int RunRemove(const UsersOptions& o) {
    const config::AppPaths paths = config::AppPathsFor(o.documents);
    const auto all = ReadAll(paths);
    if (!all) return kExitBadInput;
    // By index a user whose stored name cannot name a folder can be removed
    // too: that is how such a record is mended.
    int index = o.user.index;
    // An index within 0..size-1 is used directly. Any other value falls back to ChosenUser, which
    // resolves the user options or refuses, so with 3 users "--index 5" goes through ChosenUser.
    if (index < 0 || static_cast<std::size_t>(index) >= all->size()) {
        const auto found = ChosenUser(paths, o.user);
        if (!found) return Refuse("No user removed: " + found.error().message);
        index = found->index;
    }
    // The removed user's JSON is built before deleting, because afterwards that index names the
    // next user.
    const ordered_json removed = UserJson(paths, index, (*all)[static_cast<std::size_t>(index)]);
    if (auto deleted = users::DeleteUser(paths.usersFile(), paths.usersTempFile(), index); !deleted)
        return Refuse("No user removed: " + paths.usersFile().string() + ": " +
                      deleted.error().message);
    // Their measurements stay in their folder; the users after them move up
    // one index.
    PrintResult(std::cout, removed, o.json);
    return 0;
}

// These options are shared by every users subcommand, and --documents must be given.
void AddDocuments(CLI::App* cmd, UsersOptions& o) {
    cmd->add_option("--documents", o.documents,
                    "the documents folder of the installation (as halvaro --documents)")
        ->required();
    cmd->add_flag("--json", o.json, "print JSON");
}

}  // namespace

// users takes exactly one of list, show, add or remove. Each subcommand gets its own options
// object, held alive by the shared_ptr its callback captures. exitCode is held by reference, so it
// must outlive parsing.
void RegisterUsersCommand(CLI::App& app, int& exitCode) {
    auto* users = app.add_subcommand(
        "users", "List, show, add and remove the users, as the program's user window does.");
    users->require_subcommand(1);

    auto l = std::make_shared<UsersOptions>();
    auto* list = users->add_subcommand(
        "list", "Every user with their index (from 0), the number other commands take.");
    AddDocuments(list, *l);
    list->callback([l, &exitCode] { exitCode = RunList(*l); });

    auto s = std::make_shared<UsersOptions>();
    auto* show = users->add_subcommand("show", "One user's details.");
    AddDocuments(show, *s);
    AddUserOptions(show, s->user);
    show->callback([s, &exitCode] { exitCode = RunShow(*s); });

    auto a = std::make_shared<UsersOptions>();
    auto* add = users->add_subcommand(
        "add",
        "Add a user. Names as in the user window: at most 10 characters each, no / \\ "
        ": * ? \" < > |, and no second user of the same names in any case.");
    AddDocuments(add, *a);
    add->add_option("--first-name", a->firstName, "the first name")->required();
    add->add_option("--last-name", a->lastName, "the last name")->required();
    // The check ignores case, so "Female" passes and is stored as typed, which is why RunAdd
    // compares without case.
    add->add_option("--gender", a->gender, "male or female (default male)")
        ->check(CLI::IsMember({"male", "female"}, CLI::ignore_case));
    add->add_option("--birth-date", a->birthDate, "YYYY-MM-DD from 1900 (default 1970-01-01)");
    // The help text gives a range, but no check is attached here; the value goes to MakeNewUser as
    // given.
    add->add_option("--height", a->heightCm, "height in cm, 40 to 220 (default 170)");
    add->add_option("--weight", a->weightKg, "weight in kg, 10 to 220 (default 65)");
    add->callback([a, &exitCode] { exitCode = RunAdd(*a); });

    auto r = std::make_shared<UsersOptions>();
    auto* remove = users->add_subcommand(
        "remove", "Remove a user from the list; their measurements stay in their folder.");
    AddDocuments(remove, *r);
    AddUserOptions(remove, r->user);
    remove->callback([r, &exitCode] { exitCode = RunRemove(*r); });
}

}  // namespace halvaro::cli
