/*
 * Tests the users.dat file of fixed-size user records: appending, rewriting and deleting by index,
 * and reading back. The other tests cover name comparison, how names are stored and decoded, which
 * names are refused, and the day clamp and BMI helpers. The file tests work inside a TempDir, so
 * each starts with no file and leaves nothing behind.
 */
#include "users/users_file.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace halvaro::users {
namespace {

using testing::FileBytes;
using testing::TempDir;
using testing::WriteBytes;

// Height index 130 and weight index 55 stand for 170 cm and 65 kg, as the BMI test notes.
UserRecord Make(const std::string& first, const std::string& last) {
    UserRecord u;
    u.setFirstName(first);
    u.setLastName(last);
    u.setHeightIndex(130);
    u.setWeightIndex(55);
    return u;
}

TEST(UsersFile, AppendRewriteAndReadBack) {
    TempDir dir;
    const auto file = dir / "users.dat";
    // A missing file reads as success with an empty list, and AppendUser then creates the file.
    ASSERT_TRUE(ReadUsers(file));
    EXPECT_TRUE(ReadUsers(file)->empty());  // no file yet: no users
    ASSERT_TRUE(AppendUser(file, Make("Anna", "Berg")));
    ASSERT_TRUE(AppendUser(file, Make("Olaf", "Berg")));
    // Two records give 240 bytes, so each record takes 120 bytes on disk.
    EXPECT_EQ(FileBytes(file).size(), 240u);

    UserRecord edited = *ReadUser(file, 1);
    edited.bytes[100] = 0x5A;  // a reserved byte must survive an edit
    edited.setFemale(true);
    edited.setBirthIndexes(80, 2, 30);
    ASSERT_TRUE(RewriteUser(file, 1, edited));
    const auto users = *ReadUsers(file);
    ASSERT_EQ(users.size(), 2u);
    EXPECT_EQ(users[0].displayName(), "Anna Berg");
    EXPECT_TRUE(users[1].female());
    EXPECT_EQ(users[1].birthDayIndex(), 30);
    EXPECT_EQ(users[1].bytes[100], 0x5A);
    // With two users the only valid indexes are 0 and 1, so index 2 fails rather than appending.
    EXPECT_FALSE(RewriteUser(file, 2, edited));
}

TEST(UsersFile, DeletingTheSecondOfThreeKeepsOrderAndLeavesTmpDat) {
    TempDir dir;
    const auto file = dir / "users.dat";
    for (const char* first : {"Anna", "Bert", "Cleo"})
        ASSERT_TRUE(AppendUser(file, Make(first, "Berg")));
    // DeleteUser is given the tmp.dat path; afterwards tmp.dat is left in place, byte for byte
    // equal to the new users.dat. Index 5 of two users fails.
    ASSERT_TRUE(DeleteUser(file, dir / "tmp.dat", 1));
    const auto users = *ReadUsers(file);
    ASSERT_EQ(users.size(), 2u);
    EXPECT_EQ(users[0].firstName(), "Anna");
    EXPECT_EQ(users[1].firstName(), "Cleo");
    EXPECT_EQ(FileBytes(dir / "tmp.dat"), FileBytes(file));
    EXPECT_FALSE(DeleteUser(file, dir / "tmp.dat", 5));
}

// One full record followed by 50 filler bytes still reads as one user, and the next append reads
// back at index 1.
TEST(UsersFile, APartialRecordAtTheEndIsIgnored) {
    TempDir dir;
    const auto file = dir / "users.dat";
    const UserRecord anna = Make("Anna", "Berg");
    std::vector<std::uint8_t> bytes(anna.bytes.begin(), anna.bytes.end());
    bytes.resize(bytes.size() + 50, 7);
    WriteBytes(file, bytes);
    EXPECT_EQ(ReadUsers(file)->size(), 1u);
    ASSERT_TRUE(AppendUser(file, Make("Bert", "Berg")));
    EXPECT_EQ(ReadUsers(file)->at(1).firstName(), "Bert");
}

// Only A to Z fold: "éVA" matches "éva" through the ASCII v and a, but É (C3 89) and é (C3 A9)
// differ.
TEST(UsersFile, DuplicateNamesIgnoreTheCaseOfAToZOnly) {
    const std::vector<UserRecord> users = {Make("Anna", "Berg"), Make("\xC3\xA9va", "Lind")};
    EXPECT_TRUE(IsNameTaken(users, "ANNA", "berg"));
    EXPECT_FALSE(IsNameTaken(users, "Anna", "Bergen"));
    EXPECT_TRUE(IsNameTaken(users, "\xC3\xA9VA", "LIND"));
    EXPECT_FALSE(IsNameTaken(users, "\xC3\x89va", "Lind"));  // É is not folded
}

// A 30-byte name does not fit. The cut backs off to 28 bytes rather than keep half of the last
// two-byte é, and the leftover bytes are zeroed.
TEST(UsersFile, NamesAreCutAtACharacterBoundaryAndOldBytesReadAsLatin1) {
    UserRecord u;
    std::string name = "ab";
    for (int i = 0; i < 14; ++i) name += "\xC3\xA9";  // 30 bytes
    u.setFirstName(name);
    EXPECT_EQ(u.firstName().size(), 28u);
    EXPECT_EQ(u.bytes[28], 0);
    EXPECT_EQ(u.bytes[29], 0);

    // A byte that is not valid UTF-8 is read as Latin-1, so 0xF6 comes back as UTF-8 C3 B6.
    UserRecord old;
    old.bytes[0] = 'J';
    old.bytes[1] = 0xF6;  // ö in the old 8-bit code page
    old.bytes[2] = 'n';
    EXPECT_EQ(old.firstName(), "J\xC3\xB6n");
}

TEST(UsersFile, NamesThatCannotNameAFolderAreRefused) {
    const struct {
        const char* first;
        const char* last;
        bool ok;
    } cases[] = {
        {"Anna", "Berg", true},    {"Zo\xC3\xAB", "O'Neil", true}, {"Mary Ann", "Berg", true},
        {"", "Berg", false},       {"   ", "Berg", false},         {"Anna", "", false},
        {"..", "Berg", false},     {".", "Berg", false},           {"An/na", "Berg", false},
        {"Anna", "Be\\rg", false}, {"An:na", "Berg", false},       {"Anna", "B*", false},
        {"A?", "Berg", false},     {"A\"", "Berg", false},         {"A<", "Berg", false},
        {"A>", "Berg", false},     {"A|", "Berg", false},          {"A\tB", "Berg", false},
    };
    for (const auto& c : cases) {
        const Status s = ValidateUserName(c.first, c.last);
        EXPECT_EQ(s.ok(), c.ok) << c.first << " " << c.last;
        if (!s.ok()) {
            EXPECT_EQ(s.error().code, ErrorCode::InvalidName);
            EXPECT_FALSE(s.error().message.empty());
        }
    }
}

// ClampDay caps the day at the month's length, with February capped at 29 since no year is given.
TEST(UserDetails, DayClampAndBmi) {
    const struct {
        int month, day, clamped;
    } cases[] = {{4, 31, 30}, {6, 31, 30}, {9, 31, 30}, {11, 31, 30}, {2, 30, 29},
                 {2, 31, 29}, {2, 29, 29}, {1, 31, 31}, {12, 31, 31}, {4, 30, 30}};
    for (const auto& c : cases)
        EXPECT_EQ(ClampDay(c.month, c.day), c.clamped) << c.month << "/" << c.day;
    // Height entry 130 is 170 cm, weight entry 55 is 65 kg.
    EXPECT_EQ(FormatBmi(Bmi(kMinHeightCm + 130, kMinWeightKg + 55)), "22.5");
    EXPECT_EQ(FormatBmi(Bmi(0, 65)), "0.0");
}

}  // namespace
}  // namespace halvaro::users
