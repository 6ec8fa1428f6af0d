// The state the program keeps for its whole run: where its files are, who
// is logged in, and the values read once at start-up. The main window owns
// it; the windows it opens work on it.
#pragma once

#include <QDate>

#include <filesystem>
#include <string>

#include "config/app_config.h"
#include "users/users_file.h"

namespace halvaro::app {

struct AppSession {
    config::AppPaths paths;
    std::filesystem::path dataFolder;

    users::UserRecord loggedInUser;
    int loggedInUserIndex = -1;

    // The start date of the BP views.
    QDate bpStartDate;

    // data folder / "<first name> <last name>"; empty when the logged-in
    // user's names fail the rule for typed names, so that no such name is
    // ever joined to a path.
    std::filesystem::path userFolder() const;
};

}  // namespace halvaro::app
