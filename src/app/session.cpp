/*
 * Joins the data folder with the logged-in user's folder name, or returns empty when there is
 * none.
 */
#include "app/session.h"

#include "users/user_lookup.h"

namespace halvaro::app {

std::filesystem::path AppSession::userFolder() const {
    const auto folderName = users::UserFolderNameOf(loggedInUser);
    if (!folderName) return {};
    return dataFolder / *folderName;
}

}  // namespace halvaro::app
