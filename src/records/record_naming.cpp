#include "records/record_naming.h"

#include "records/record_trailer.h"
#include "util/text.h"

namespace halvaro::records {

std::string DatePart(std::uint8_t value, bool bcd) {
    if (!bcd) return TwoDigits(value);
    // A nibble above 9 cannot come from a sound recorder; it is shown as a
    // hexadecimal digit so that the name stays two plain characters.
    static constexpr char kDigits[] = "0123456789ABCDEF";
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
    return std::filesystem::path(std::string(KindFolderOf(h))) / t.monthFolder() / t.day /
           t.fileName();
}

std::string UserFolderName(std::string_view firstName, std::string_view lastName) {
    std::string name(firstName);
    name += ' ';
    name += lastName;
    return name;
}

int HourOfRecordName(std::string_view name) {
    if (name.size() < 2 || name[0] < '0' || name[0] > '9' || name[1] < '0' || name[1] > '9')
        return -1;
    return (name[0] - '0') * 10 + (name[1] - '0');
}

}  // namespace halvaro::records
