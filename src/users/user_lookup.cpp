#include "users/user_lookup.h"

#include <fmt/format.h>

#include "util/text.h"

namespace halvaro::users {

namespace {

// The message names the valid index range: for example, a count of 3 gives "3 users, index 0 to
// 2", and zero users get a hint on adding one.
std::string NoSuchIndex(int index, std::size_t count) {
    if (count == 0)
        return fmt::format(
            "There is no user with index {}: users.dat holds no users yet. Add one with "
            "`halvaro-cli users add` or in the program's user window.",
            index);
    const std::string indexes =
        count == 1 ? "1 user, index 0" : fmt::format("{} users, index 0 to {}", count, count - 1);
    return fmt::format(
        "There is no user with index {}: users.dat holds {} (`halvaro-cli users list` shows "
        "them).",
        index, indexes);
}

std::size_t Utf8Characters(std::string_view text) {
    std::size_t n = 0;
    // Every byte that is not a UTF-8 continuation byte (10xxxxxx) is counted, so "Zoë" counts 3
    // characters although it takes 4 bytes.
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

bool IsCalendarDay(int month, int day) {
    // The range checks run before ClampDay, and a day is accepted only when ClampDay leaves it
    // unchanged for that month.
    return month >= 1 && month <= 12 && day >= 1 && day <= 31 && ClampDay(month, day) == day;
}

}  // namespace

Result<std::string> UserFolderNameOf(const UserRecord& user) {
    const std::string first = user.firstName(), last = user.lastName();
    // The stored name must pass the same check as a new user's name; the folder name is the first
    // and last name joined by one space.
    if (auto valid = ValidateUserName(first, last); !valid) return valid.error();
    return first + " " + last;
}

Status ValidateUserFolderName(std::string_view folderName) {
    return ValidateNamePart(folderName, "user name");
}

Result<FoundUser> FindUser(const std::vector<UserRecord>& users, const UserRef& ref) {
    FoundUser found;
    if (ref.index) {
        // A negative index and an index past the end fail the same way, with the range in the
        // message.
        if (*ref.index < 0 || static_cast<std::size_t>(*ref.index) >= users.size())
            return MakeError(ErrorCode::OutOfRange, NoSuchIndex(*ref.index, users.size()));
        found.index = *ref.index;
    } else {
        // Only the wanted name is trimmed; display names are compared as stored, ignoring ASCII
        // case.
        const std::string_view wanted = Trim(ref.name);
        std::vector<int> matches;
        for (std::size_t i = 0; i < users.size(); ++i)
            if (EqualsIgnoringAsciiCase(users[i].displayName(), wanted))
                matches.push_back(static_cast<int>(i));
        if (matches.empty())
            return MakeError(ErrorCode::OutOfRange,
                             fmt::format("There is no user \"{}\" in users.dat "
                                         "(`halvaro-cli users list` shows the users).",
                                         PrintableText(wanted)));
        // Two users with the same display name, for example indexes 2 and 5, are refused with "2,
        // 5" listed rather than one being picked.
        if (matches.size() > 1)
            return MakeError(ErrorCode::DuplicateName,
                             fmt::format("\"{}\" names the users with index {}: choose one "
                                         "with --user-index.",
                                         PrintableText(wanted), fmt::join(matches, ", ")));
        found.index = matches.front();
    }
    found.record = users[static_cast<std::size_t>(found.index)];
    auto folder = UserFolderNameOf(found.record);
    // A user whose stored name cannot name a folder is never returned, so every FoundUser has a
    // usable folderName.
    if (!folder)
        return MakeError(ErrorCode::InvalidName,
                         fmt::format("The user with index {} (\"{}\") has a stored name that "
                                     "cannot name a folder: {} Nothing was read or written "
                                     "for this user.",
                                     found.index, PrintableText(found.record.displayName()),
                                     folder.error().message));
    found.folderName = std::move(*folder);
    return found;
}

Result<FoundUser> LookUpUser(const std::filesystem::path& usersFile, const UserRef& ref) {
    auto users = ReadUsers(usersFile);
    if (!users) return users.error();
    return FindUser(*users, ref);
}

Result<UserRecord> MakeNewUser(const std::vector<UserRecord>& existing, const NewUser& user,
                               int thisYear) {
    const auto refuse = [](ErrorCode code, std::string message) {
        return MakeError(code, std::move(message));
    };
    if (auto valid = ValidateUserName(user.firstName, user.lastName); !valid) return valid.error();
    // Both name parts share one length check, and the first part over kMaxNameCharacters
    // characters ends the call.
    for (const auto& [name, which] :
         {std::pair{&user.firstName, "first name"}, {&user.lastName, "last name"}})
        if (Utf8Characters(*name) > static_cast<std::size_t>(kMaxNameCharacters))
            return refuse(ErrorCode::InvalidName, fmt::format("The {} has more than {} characters.",
                                                              which, kMaxNameCharacters));
    if (IsNameTaken(existing, user.firstName, user.lastName))
        return refuse(ErrorCode::DuplicateName,
                      fmt::format("A user named \"{} {}\" exists already.",
                                  PrintableText(user.firstName), PrintableText(user.lastName)));
    // The upper bound comes from the caller's thisYear; nothing here reads a clock.
    if (user.birthYear < kFirstBirthYear || user.birthYear > thisYear ||
        !IsCalendarDay(user.birthMonth, user.birthDay))
        return refuse(
            ErrorCode::InvalidArgument,
            fmt::format("The birth date {:04}-{:02}-{:02} is not a day from {} to {}.",
                        user.birthYear, user.birthMonth, user.birthDay, kFirstBirthYear, thisYear));
    if (user.heightCm < kMinHeightCm || user.heightCm > kMaxHeightCm)
        return refuse(ErrorCode::InvalidArgument,
                      fmt::format("The height {} cm is outside {} to {} cm.", user.heightCm,
                                  kMinHeightCm, kMaxHeightCm));
    if (user.weightKg < kMinWeightKg || user.weightKg > kMaxWeightKg)
        return refuse(ErrorCode::InvalidArgument,
                      fmt::format("The weight {} kg is outside {} to {} kg.", user.weightKg,
                                  kMinWeightKg, kMaxWeightKg));
    UserRecord record;
    record.setFirstName(user.firstName);
    record.setLastName(user.lastName);
    record.setFemale(user.female);
    // Values are stored as zero-based offsets: year kFirstBirthYear + 40, month 3 and day 9 give
    // 40, 2 and 8; height and weight subtract their minimums the same way.
    record.setBirthIndexes(user.birthYear - kFirstBirthYear, user.birthMonth - 1,
                           user.birthDay - 1);
    record.setHeightIndex(user.heightCm - kMinHeightCm);
    record.setWeightIndex(user.weightKg - kMinWeightKg);
    return record;
}

}  // namespace halvaro::users
