/*
 * Reads and edits the users file as 120-byte records whose name fields start at bytes 0 and 30; a
 * name is read up to the first zero byte and written as UTF-8 cut to 29 bytes. Every change reads
 * the whole file, edits it in memory and replaces the file through WriteFileAtomically. ReadUsers
 * and DeleteUser see whole records only. AppendUser drops a trailing partial record before adding
 * its own. RewriteUser writes such a tail back unchanged.
 */
#include "users/users_file.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

#include "util/bytes.h"
#include "util/files.h"
#include "util/text.h"

namespace halvaro::users {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kFirstName = 0, kLastName = 30;

std::string ReadName(const UserRecord& r, std::size_t at) {
    return Utf8FromStoredBytes(ReadFixedText(r.bytes, at, kNameFieldSize));
}

void WriteName(UserRecord& r, std::size_t at, std::string_view utf8) {
    // At most 29 bytes, so the 30-byte field always keeps at least one zero byte after the name.
    const std::string cut = CutUtf8(utf8, kNameFieldSize - 1);
    // Clearing the whole field first removes the tail of a longer earlier name: writing "Al" over
    // "Albert" without it would read back as "Albert".
    std::fill_n(r.bytes.begin() + static_cast<std::ptrdiff_t>(at), kNameFieldSize, 0);
    std::memcpy(r.bytes.data() + at, cut.data(), cut.size());
}

}  // namespace

Status ValidateNamePart(std::string_view name, std::string_view which) {
    const std::string_view trimmed = Trim(name);
    const auto refuse = [&](const std::string& why) {
        return MakeError(ErrorCode::InvalidName, fmt::format("The {} {}.", which, why));
    };
    if (trimmed.empty()) return refuse("is empty");
    if (trimmed == "." || trimmed == "..") return refuse("cannot be \".\" or \"..\"");
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes below 0x20 and the byte 0x7F are the ASCII control characters; bytes from 0x80 up,
        // which UTF-8 uses for non-ASCII letters, pass.
        if (u < 0x20 || u == 0x7F) return refuse("contains a control character");
        // The check is per byte; UTF-8 continuation bytes never equal these ASCII characters, so a
        // multi-byte letter is never refused here.
        if (std::strchr("/\\:*?\"<>|", c) != nullptr)
            return refuse(fmt::format("cannot contain the character {}", c));
    }
    return Ok();
}

std::string UserRecord::firstName() const {
    return ReadName(*this, kFirstName);
}
std::string UserRecord::lastName() const {
    return ReadName(*this, kLastName);
}
void UserRecord::setFirstName(std::string_view utf8) {
    WriteName(*this, kFirstName, utf8);
}
void UserRecord::setLastName(std::string_view utf8) {
    WriteName(*this, kLastName, utf8);
}

void UserRecord::setBirthIndexes(int year, int month, int day) {
    bytes[61] = static_cast<std::uint8_t>(year);
    bytes[62] = static_cast<std::uint8_t>(month);
    bytes[63] = static_cast<std::uint8_t>(day);
}

std::string UserRecord::displayName() const {
    return firstName() + " " + lastName();
}

Status ValidateUserName(std::string_view firstName, std::string_view lastName) {
    // The first name is checked first, so when both fail only its message is returned.
    if (auto s = ValidateNamePart(firstName, "first name"); !s) return s;
    return ValidateNamePart(lastName, "last name");
}

Result<std::vector<UserRecord>> ReadUsers(const fs::path& usersFile) {
    auto bytes = ReadWholeFile(usersFile);
    if (!bytes) {
        if (bytes.error().code == ErrorCode::FileMissing) return std::vector<UserRecord>{};
        return bytes.error();
    }
    // Integer division drops a trailing partial record: a 250-byte file gives two users, and its
    // last 10 bytes are ignored.
    std::vector<UserRecord> users(bytes->size() / kUserRecordSize);
    for (std::size_t i = 0; i < users.size(); ++i)
        std::memcpy(users[i].bytes.data(), bytes->data() + i * kUserRecordSize, kUserRecordSize);
    return users;
}

Result<UserRecord> ReadUser(const fs::path& usersFile, int index) {
    auto users = ReadUsers(usersFile);
    if (!users) return users.error();
    if (index < 0 || static_cast<std::size_t>(index) >= users->size())
        return MakeError(ErrorCode::OutOfRange,
                         fmt::format("There is no user with index {}.", index));
    return (*users)[static_cast<std::size_t>(index)];
}

bool IsNameTaken(const std::vector<UserRecord>& users, std::string_view firstName,
                 std::string_view lastName) {
    // Compare what would be stored, so a name cut to its field matches too.
    UserRecord probe;
    // The setters apply the same 29-byte cut as storage, so a typed 40-byte name is compared as
    // the 29 bytes it would be stored as.
    probe.setFirstName(firstName);
    probe.setLastName(lastName);
    return std::any_of(users.begin(), users.end(), [&](const UserRecord& u) {
        return EqualsIgnoringAsciiCase(u.firstName(), probe.firstName()) &&
               EqualsIgnoringAsciiCase(u.lastName(), probe.lastName());
    });
}

namespace {
Bytes Serialise(const std::vector<UserRecord>& users) {
    Bytes out;
    out.reserve(users.size() * kUserRecordSize);
    for (const auto& u : users) out.insert(out.end(), u.bytes.begin(), u.bytes.end());
    return out;
}

// The whole file as it is, including a trailing partial record, so that
// rewriting one record never drops bytes we do not understand.
Result<Bytes> ReadRaw(const fs::path& usersFile) {
    auto bytes = ReadWholeFile(usersFile);
    // A missing file reads as empty, so AppendUser can create the file with its first record,
    // while RewriteUser then finds no record and refuses.
    if (!bytes && bytes.error().code == ErrorCode::FileMissing) return Bytes{};
    return bytes;
}
}  // namespace

Status AppendUser(const fs::path& usersFile, const UserRecord& user) {
    auto raw = ReadRaw(usersFile);
    if (!raw) return raw.error();
    // A partial record at the end would shift every later record: drop it.
    raw->resize(raw->size() / kUserRecordSize * kUserRecordSize);
    raw->insert(raw->end(), user.bytes.begin(), user.bytes.end());
    return WriteFileAtomically(usersFile, *raw);
}

Status RewriteUser(const fs::path& usersFile, int index, const UserRecord& user) {
    auto raw = ReadRaw(usersFile);
    if (!raw) return raw.error();
    // Index 1 starts at byte 120 and needs a file of at least 240 bytes; any partial record after
    // it is written back as it was.
    const std::size_t at = static_cast<std::size_t>(index) * kUserRecordSize;
    if (index < 0 || at + kUserRecordSize > raw->size())
        return MakeError(ErrorCode::OutOfRange,
                         fmt::format("There is no user with index {}.", index));
    std::copy(user.bytes.begin(), user.bytes.end(), raw->begin() + static_cast<std::ptrdiff_t>(at));
    return WriteFileAtomically(usersFile, *raw);
}

Status DeleteUser(const fs::path& usersFile, const fs::path& tempFile, int index) {
    auto users = ReadUsers(usersFile);
    if (!users) return users.error();
    if (index < 0 || static_cast<std::size_t>(index) >= users->size())
        return MakeError(ErrorCode::OutOfRange,
                         fmt::format("There is no user with index {}.", index));
    users->erase(users->begin() + index);
    const Bytes remaining = Serialise(*users);
    // The remaining users go to the temporary file first; if that write fails, the users file is
    // not touched.
    if (auto s = WriteFileAtomically(tempFile, remaining); !s) return s;
    return WriteFileAtomically(usersFile, remaining);
}

int ClampDay(int month, int day) {
    // ClampDay(4, 31) gives 30 and ClampDay(2, 30) gives 29, while ClampDay(2, 29) stays 29 in any
    // year.
    if (day > 30 && (month == 4 || month == 6 || month == 9 || month == 11)) return 30;
    if (month == 2 && day > 29) return 29;
    return day;
}

double Bmi(int heightCm, int weightKg) {
    if (heightCm <= 0) return 0;
    // Dividing by the centimetres twice equals kg / m² times 10000: 81 kg at 180 cm gives 810000 /
    // 180 / 180 = 25.0.
    return static_cast<double>(weightKg) * 10000.0 / heightCm / heightCm;
}

std::string FormatBmi(double bmi) {
    return fmt::format("{:.1f}", bmi);
}

}  // namespace halvaro::users
