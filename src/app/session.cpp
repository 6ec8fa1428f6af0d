#include "app/session.h"

#include "records/record_naming.h"

namespace halvaro::app {

std::filesystem::path AppSession::userFolder() const {
    const std::string first = loggedInUser.firstName(), last = loggedInUser.lastName();
    if (!users::ValidateUserName(first, last)) return {};
    return dataFolder / records::UserFolderName(first, last);
}

}  // namespace halvaro::app
