// How every command that works on one user's records is told the user:
// --user-index N (from 0: the order of `halvaro-cli users list` and of the
// program's login window) or --user "FIRST LAST". Both go through the one
// user lookup (users/user_lookup.h), which refuses stored names that cannot
// name a folder inside the data folder.
#pragma once

#include <CLI/CLI.hpp>

#include <string>

#include "config/app_config.h"
#include "users/user_lookup.h"
#include "util/result.h"

namespace halvaro::cli {

struct UserChoice {
    int index = -1;  // -1: not given
    std::string name;
};

// Adds --user-index and --user to `cmd`; one of them is needed when the
// command runs (ChosenUser says so otherwise).
void AddUserOptions(CLI::App* cmd, UserChoice& choice);

// The user the options name, in the users.dat of `paths`; the message to
// print otherwise.
Result<users::FoundUser> ChosenUser(const config::AppPaths& paths, const UserChoice& choice);

}  // namespace halvaro::cli
