// Finding one user of users.dat, for every caller that works on a user's
// records: the desktop program, the command line and the printouts. A user
// is named by index or by name:
//
//   index  the record's place in users.dat, from 0: the order of the login
//          window's list and of `halvaro-cli users list`
//   name   "FIRST LAST", the user's folder name; letters A to Z match
//          without regard to case, as duplicates are judged
//
// A user is only ever found together with a folder name that stays inside
// the data folder: a stored name that fails the rule for typed names (a file
// written elsewhere, or damaged) is refused with a message, so no path is
// ever built from it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "users/users_file.h"
#include "util/result.h"

namespace halvaro::users {

struct UserRef {
    std::optional<int> index;  // from 0
    std::string name;          // "FIRST LAST", used when there is no index
};

struct FoundUser {
    int index = -1;  // from 0
    UserRecord record;
    std::string folderName;  // "FIRST LAST", safe to join to the data folder
};

// "FIRST LAST" when both stored names pass ValidateUserName; otherwise the
// reason the names cannot name a folder.
Result<std::string> UserFolderNameOf(const UserRecord& user);

// A folder name typed as "FIRST LAST": refused when it is empty, "." or "..",
// or holds a path separator, a control character or one of : * ? " < > |.
Status ValidateUserFolderName(std::string_view folderName);

Result<FoundUser> FindUser(const std::vector<UserRecord>& users, const UserRef& ref);
// FindUser over the users of `usersFile`; a missing file holds no users.
Result<FoundUser> LookUpUser(const std::filesystem::path& usersFile, const UserRef& ref);

// --- New users, with the user window's rules ---------------------------

struct NewUser {
    std::string firstName, lastName;  // UTF-8
    bool female = false;
    int birthYear = 1970, birthMonth = 1, birthDay = 1;
    int heightCm = 170, weightKg = 65;
};

// The record of a new user; refused with a message naming the value when a
// name fails ValidateUserName or is longer than kMaxNameCharacters
// characters, both names equal an existing user's (IsNameTaken), the birth
// date is not a day of a year from 1900 to `thisYear` (29 February counts
// in every year, as the user window allows it), or height or weight lie
// outside the user window's lists.
Result<UserRecord> MakeNewUser(const std::vector<UserRecord>& existing, const NewUser& user,
                               int thisYear);

}  // namespace halvaro::users
