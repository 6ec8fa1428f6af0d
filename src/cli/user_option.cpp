/*
 * Registers the two ways a command names a user, and turns the parsed choice into a looked-up
 * user. AddUserOptions binds both options to a UserChoice that CLI11 fills while parsing, so
 * ChosenUser is meant to run after parsing. Errors from the lookup come back with the users file
 * path put in front of the message.
 */
#include "cli/user_option.h"

namespace halvaro::cli {

void AddUserOptions(CLI::App* cmd, UserChoice& choice) {
    auto* index = cmd->add_option("--user-index", choice.index,
                                  "the user by index, from 0: the order of `halvaro-cli users "
                                  "list` and of the login window");
    index->check(CLI::NonNegativeNumber);
    auto* name = cmd->add_option("--user", choice.name, "the user by name, \"FIRST LAST\"");
    // Because the options exclude each other, giving both fails at parse time, so ChosenUser sees
    // at most one of them.
    index->excludes(name);
}

Result<users::FoundUser> ChosenUser(const config::AppPaths& paths, const UserChoice& choice) {
    if (choice.index < 0 && choice.name.empty())
        return MakeError(ErrorCode::InvalidArgument,
                         "Name the user with --user-index N (from 0, as `halvaro-cli users "
                         "list` shows them) or --user \"FIRST LAST\".");
    users::UserRef ref;
    // The index stays -1 unless given; the name is copied as it is, even when empty.
    if (choice.index >= 0) ref.index = choice.index;
    ref.name = choice.name;
    auto found = users::LookUpUser(paths.usersFile(), ref);
    if (!found)
        return MakeError(found.error().code,
                         paths.usersFile().string() + ": " + found.error().message);
    return found;
}

}  // namespace halvaro::cli
