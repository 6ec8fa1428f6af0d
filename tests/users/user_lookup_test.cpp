/*
 * Tests picking a user out of the users list, checking typed folder names and checking new-user
 * entries. FindUser takes an index or a name, matched case-blind with outer spaces trimmed, and
 * returns the index with a folder name equal to the record's displayName, or an error with a code
 * and a message. MakeNewUser checks an entry against the existing users and a given current year.
 * Each test lists its cases as struct rows and loops over them under SCOPED_TRACE, so a failure
 * names its row.
 */
#include "users/user_lookup.h"

#include <gtest/gtest.h>

namespace halvaro::users {
namespace {

// Named goes through the record's setters, while Stored copies raw bytes into the record, the
// first name at offset 0 and the last name at offset 30, bypassing the setters.
UserRecord Named(const std::string& first, const std::string& last) {
    UserRecord u;
    u.setFirstName(first);
    u.setLastName(last);
    return u;
}

// A users.dat written elsewhere may hold any bytes in the name fields.
UserRecord Stored(const std::string& firstBytes, const std::string& lastBytes) {
    UserRecord u;
    std::copy(firstBytes.begin(), firstBytes.end(), u.bytes.begin());
    std::copy(lastBytes.begin(), lastBytes.end(), u.bytes.begin() + 30);
    return u;
}

TEST(UserLookup, FindsByIndexOrCaseBlindNameAndRefusesWhatCannotNameAFolder) {
    // Index 1 and 2 hold path-like stored names; index 3 and 4 split "Ann a Lee" differently, so
    // both give one folder name.
    const std::vector<UserRecord> users = {
        Named("Anna", "Berg"), Stored("/etc", "cron.d"), Stored("..", ".."),
        Named("Ann a", "Lee"), Named("Ann", "a Lee"),    Named("Olaf", "Berg"),
    };
    const struct {
        std::optional<int> index;
        std::string name;
        // A negative value means the lookup must fail with this code and a message containing
        // inMessage.
        int found;  // -1: refused
        ErrorCode code;
        const char* inMessage;
    } cases[] = {
        {0, "", 0, {}, ""},
        {5, "", 5, {}, ""},
        {std::nullopt, "anna BERG", 0, {}, ""},
        {std::nullopt, "  Olaf Berg ", 5, {}, ""},
        {6, "", -1, ErrorCode::OutOfRange, "index 6: users.dat holds 6 users, index 0 to 5"},
        {-1, "", -1, ErrorCode::OutOfRange, "index -1"},
        {std::nullopt, "Nobody Here", -1, ErrorCode::OutOfRange, "no user \"Nobody Here\""},
        // Two pairs of names that make one folder name: ask for the index.
        {std::nullopt, "Ann a Lee", -1, ErrorCode::DuplicateName, "index 3, 4"},
        // Stored names a path could be built from are never handed out.
        {1, "", -1, ErrorCode::InvalidName, "index 1"},
        {std::nullopt, "/etc cron.d", -1, ErrorCode::InvalidName, "cannot name a folder"},
        {2, "", -1, ErrorCode::InvalidName, "cannot be \".\" or \"..\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index ? std::to_string(*c.index) : c.name);
        const auto found = FindUser(users, {c.index, c.name});
        if (c.found >= 0) {
            ASSERT_TRUE(found) << found.error().message;
            EXPECT_EQ(found->index, c.found);
            // A found user's folder name must be exactly its display name.
            EXPECT_EQ(found->folderName, users[static_cast<std::size_t>(c.found)].displayName());
            continue;
        }
        ASSERT_FALSE(found);
        EXPECT_EQ(found.error().code, c.code);
        EXPECT_NE(found.error().message.find(c.inMessage), std::string::npos)
            << found.error().message;
    }
    // An empty list is reported as such even for index 0, not as a plain out-of-range index.
    const auto none = FindUser({}, {0, ""});
    ASSERT_FALSE(none);
    EXPECT_NE(none.error().message.find("holds no users yet"), std::string::npos);
}

// Empty and dot-dot names are refused, as are slashes, backslashes and newlines anywhere in the
// name.
TEST(UserLookup, TypedFolderNamesFollowTheNameRule) {
    EXPECT_TRUE(ValidateUserFolderName("Anna Berg"));
    for (const char* bad : {"", "..", "../Anna Berg", "/home/anna", "Anna\\Berg", "A\nB"})
        EXPECT_FALSE(ValidateUserFolderName(bad)) << bad;
}

// The current year is passed as 2026, so a 2026 birth year passes and 2027 fails. Rows that give
// only names rely on NewUser's defaults. The cases fix the bounds: 1900 onward, 29 February in a
// leap year, height 40 to 220 cm, weight 10 to 220 kg, a first name of 10 characters but not 11,
// and a case-blind duplicate check.
TEST(NewUsers, TheUserWindowsRules) {
    const std::vector<UserRecord> existing = {Named("Anna", "Berg")};
    const struct {
        NewUser user;
        const char* inMessage;  // empty: accepted
    } cases[] = {
        {{"Olaf", "Berg", true, 1980, 2, 29, 180, 80}, ""},
        {{"Ålesund", "Øre", false, 1900, 12, 31, 40, 10}, ""},
        {{"Märta", "Lundqvist", false, 2026, 1, 1, 220, 220}, ""},
        {{"ANNA", "berg"}, "exists already"},
        {{"An/na", "Berg"}, "cannot contain the character /"},
        {{"..", "Berg"}, "cannot be"},
        {{"Anna-Maria", "Bergström"}, ""},
        {{"Anna-Marias", "Berg"}, "more than 10 characters"},
        {{"Olaf", "Berg", false, 1899, 1, 1}, "birth date 1899-01-01"},
        {{"Olaf", "Berg", false, 2027, 1, 1}, "birth date 2027-01-01"},
        {{"Olaf", "Berg", false, 1970, 4, 31}, "birth date 1970-04-31"},
        {{"Olaf", "Berg", false, 1970, 2, 30}, "birth date"},
        {{"Olaf", "Berg", false, 1970, 13, 1}, "birth date"},
        {{"Olaf", "Berg", false, 1970, 1, 1, 39, 65}, "height 39 cm"},
        {{"Olaf", "Berg", false, 1970, 1, 1, 170, 221}, "weight 221 kg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user.firstName + " " + c.user.lastName);
        const auto made = MakeNewUser(existing, c.user, 2026);
        // An empty inMessage marks a row that must be accepted.
        if (std::string(c.inMessage).empty()) {
            ASSERT_TRUE(made) << made.error().message;
            EXPECT_EQ(made->firstName(), c.user.firstName);
            EXPECT_EQ(made->female(), c.user.female);
            // The record stores offsets, not values: the year less kFirstBirthYear, month and day
            // less 1, height less kMinHeightCm, weight less kMinWeightKg.
            EXPECT_EQ(made->birthYearIndex() + kFirstBirthYear, c.user.birthYear);
            EXPECT_EQ(made->birthMonthIndex() + 1, c.user.birthMonth);
            EXPECT_EQ(made->birthDayIndex() + 1, c.user.birthDay);
            EXPECT_EQ(made->heightIndex() + kMinHeightCm, c.user.heightCm);
            EXPECT_EQ(made->weightIndex() + kMinWeightKg, c.user.weightKg);
        } else {
            ASSERT_FALSE(made);
            EXPECT_NE(made.error().message.find(c.inMessage), std::string::npos)
                << made.error().message;
        }
    }
}

}  // namespace
}  // namespace halvaro::users
