#include "app/session.h"

#include "records/record_naming.h"

namespace halvaro::app {

std::filesystem::path AppSession::userFolder() const {
    return dataFolder / records::UserFolderName(loggedInUser.firstName(), loggedInUser.lastName());
}

}  // namespace halvaro::app
