// "users.dat": the users of one installation, one 120-byte record each, no
// header; record i starts at byte 120 * i and the list order is the file
// order.
//
//   offset  size  content
//   0       30    first name, zero-terminated, at most 29 bytes used
//   30      30    last name, same rules
//   60      1     gender: 0 male, 1 female
//   61      1     birth year - 1900
//   62      1     birth month - 1 (0..11)
//   63      1     birth day - 1 (0..30)
//   64      1     height in cm - 40 (0..180)
//   65      5     reserved
//   70      1     weight in kg - 10 (0..210)
//   71      49    reserved
//
// Names are stored as UTF-8 cut at a character boundary; stored bytes that
// are not valid UTF-8 (older files) are read as Latin-1. Bytes not listed
// are 0 in a new record and kept as they are when a record is edited.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"

namespace halvaro::users {

inline constexpr std::size_t kUserRecordSize = 120;
inline constexpr std::size_t kNameFieldSize = 30;
inline constexpr int kFirstBirthYear = 1900;
inline constexpr int kMinHeightCm = 40, kMaxHeightCm = 220;
inline constexpr int kMinWeightKg = 10, kMaxWeightKg = 220;
inline constexpr int kMaxNameCharacters = 10;  // what the user window lets one type

struct UserRecord {
    std::array<std::uint8_t, kUserRecordSize> bytes{};

    std::string firstName() const;  // UTF-8
    std::string lastName() const;
    void setFirstName(std::string_view utf8);  // cut to 29 bytes at a character boundary
    void setLastName(std::string_view utf8);

    bool female() const { return bytes[60] == 1; }
    void setFemale(bool female) { bytes[60] = female ? 1 : 0; }
    // The stored list indexes: year - 1900, month - 1, day - 1, height - 40,
    // weight - 10.
    int birthYearIndex() const { return bytes[61]; }
    int birthMonthIndex() const { return bytes[62]; }
    int birthDayIndex() const { return bytes[63]; }
    int heightIndex() const { return bytes[64]; }
    int weightIndex() const { return bytes[70]; }
    void setBirthIndexes(int year, int month, int day);
    void setHeightIndex(int index) { bytes[64] = static_cast<std::uint8_t>(index); }
    void setWeightIndex(int index) { bytes[70] = static_cast<std::uint8_t>(index); }

    // first name + " " + last name: the user's folder and the trees' root.
    std::string displayName() const;
};

// Refuses names that cannot safely name the user's folder: empty after
// trimming, "." or "..", or holding a path separator, a control character or
// one of : * ? " < > |.
Status ValidateUserName(std::string_view firstName, std::string_view lastName);
// The same rule for one name; `which` names it in the message ("first name").
Status ValidateNamePart(std::string_view name, std::string_view which);

// Every whole record of the file; a missing file has none. A trailing partial
// record is ignored.
Result<std::vector<UserRecord>> ReadUsers(const std::filesystem::path& usersFile);
Result<UserRecord> ReadUser(const std::filesystem::path& usersFile, int index);

// Both names equal an existing user's, comparing the letters A to Z without
// regard to case.
bool IsNameTaken(const std::vector<UserRecord>& users, std::string_view firstName,
                 std::string_view lastName);

Status AppendUser(const std::filesystem::path& usersFile, const UserRecord& user);
Status RewriteUser(const std::filesystem::path& usersFile, int index, const UserRecord& user);
// Copies every record but `index` into `tempFile` ("tmp.dat", left in place),
// then replaces `usersFile` with that content through a temporary file and a
// rename, so "users.dat" is never half-written.
Status DeleteUser(const std::filesystem::path& usersFile, const std::filesystem::path& tempFile,
                  int index);

// A 31st in April, June, September or November becomes the 30th; in
// February any day after the 29th becomes the 29th (leap years are not
// considered). Month and day are 1-based.
int ClampDay(int month, int day);

// Body-mass index, kg / m^2.
double Bmi(int heightCm, int weightKg);
std::string FormatBmi(double bmi);  // "0.0"

}  // namespace halvaro::users
