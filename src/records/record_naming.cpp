/*
 * Turns measurement-header bytes into the kind folder, month and day folders and file name of a
 * record. It also parses record file names back into their time and copy sequence.
 * RecordPathInUserFolder joins the kind folder with the six two-character date parts from
 * RecordTimePartsOf. RecordFileNameText writes a parsed name back in the "hhmmss" or "hhmmss_N"
 * form with a lower-case extension.
 */
#include "records/record_naming.h"

#include "records/record_trailer.h"
#include "util/text.h"

namespace halvaro::records {

std::string DatePart(std::uint8_t value, bool bcd) {
    if (!bcd) return TwoDigits(value);
    // A nibble above 9 cannot come from a sound recorder; it is shown as a
    // hexadecimal digit so that the name stays two plain characters.
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // Each nibble becomes one character: 0x17 gives "17", 0x3A gives "3A".
    return {kDigits[value >> 4], kDigits[value & 0x0F]};
}

RecordTimeParts RecordTimePartsOf(ByteSpan h, bool bcd) {
    return {DatePart(h[header::kYear], bcd),   DatePart(h[header::kMonth], bcd),
            DatePart(h[header::kDay], bcd),    DatePart(h[header::kHour], bcd),
            DatePart(h[header::kMinute], bcd), DatePart(h[header::kSecond], bcd)};
}

std::string_view KindFolderOf(ByteSpan h) {
    return h[header::kRecordType] == kRecordTypeBp ? kBpKindFolder : kEcgKindFolder;
}

std::filesystem::path RecordPathInUserFolder(ByteSpan h, bool bcdDate) {
    const RecordTimeParts t = RecordTimePartsOf(h, bcdDate);
    // For example, an ECG header with coded bytes 0x17, 0x03, 0x09, 0x10, 0x15, 0x30 gives
    // ECG/201703/09/101530.edf; monthFolder always prefixes "20".
    return std::filesystem::path(std::string(KindFolderOf(h))) / t.monthFolder() / t.day /
           t.fileName();
}

std::string UserFolderName(std::string_view firstName, std::string_view lastName) {
    // The names are joined exactly as given, with no trimming.
    std::string name(firstName);
    name += ' ';
    name += lastName;
    return name;
}

int HourOfRecordName(std::string_view name) {
    // Only the two digits are checked, not the hour's range: "101530.edf" gives 10, "99x" gives
    // 99.
    if (name.size() < 2 || name[0] < '0' || name[0] > '9' || name[1] < '0' || name[1] > '9')
        return -1;
    return (name[0] - '0') * 10 + (name[1] - '0');
}

bool HasRecordExtension(std::string_view name) {
    return name.size() >= kRecordExtension.size() &&
           EqualsIgnoringAsciiCase(name.substr(name.size() - kRecordExtension.size()),
                                   kRecordExtension);
}

std::optional<RecordFileName> ParseRecordFileName(std::string_view name) {
    // Unlike HasRecordExtension, this match is case-sensitive, so "101530.EDF" is refused here.
    if (!name.ends_with(kRecordExtension)) return std::nullopt;
    const std::string_view stem = name.substr(0, name.size() - kRecordExtension.size());
    if (stem.size() < 6) return std::nullopt;
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    for (std::size_t i = 0; i < 6; ++i)
        if (!digit(stem[i])) return std::nullopt;
    const auto two = [&](std::size_t at) { return (stem[at] - '0') * 10 + (stem[at + 1] - '0'); };
    RecordFileName parsed{two(0), two(2), two(4), 1};
    // The time is checked before the tail, so "246000.edf" is refused on its hour.
    if (parsed.hour > 23 || parsed.minute > 59 || parsed.second > 59) return std::nullopt;
    if (stem.size() == 6) return parsed;
    const std::string_view tail = stem.substr(6);
    // "_N": at most five digits, no leading zero, from 2 ("_1" would be a
    // second name for the first record).
    if (tail.size() < 2 || tail.size() > 6 || tail[0] != '_' || tail[1] == '0') return std::nullopt;
    int sequence = 0;
    for (const char c : tail.substr(1)) {
        if (!digit(c)) return std::nullopt;
        sequence = sequence * 10 + (c - '0');
    }
    if (sequence < 2) return std::nullopt;
    parsed.sequence = sequence;
    return parsed;
}

std::string RecordFileNameText(const RecordFileName& n) {
    std::string name = TwoDigits(n.hour) + TwoDigits(n.minute) + TwoDigits(n.second);
    if (n.sequence > 1) name += "_" + std::to_string(n.sequence);
    return name + std::string(kRecordExtension);
}

}  // namespace halvaro::records
