/*
 * Decodes the fixed record trailer: it recognises the tag, works out the record's kind from its
 * model and record type, loads a file's last bytes as the trailer, and maps a WHO class to its
 * display style.
 */
#include "records/record_trailer.h"

namespace halvaro::records {

std::string_view RecordKindName(RecordKind kind) {
    switch (kind) {
        case RecordKind::Ecg:
            return "ECG";
        case RecordKind::Bp:
            return "BP";
        case RecordKind::Other:
            // Other breaks out of the switch, so Other and any value outside the enum both reach
            // the final return.
            break;
    }
    return "other";
}

bool HasRecordTag(ByteSpan bytes) {
    // The tag takes bytes 1 to 3, so a span needs at least four bytes; anything shorter is never a
    // tag.
    if (bytes.size() < header::kTag + 3) return false;
    const std::string_view tag(reinterpret_cast<const char*>(bytes.data()) + header::kTag, 3);
    return tag == "SHR" || tag == "BPM" || tag == "FHR" || tag == "ECG";
}

std::string RecordTrailer::tag() const {
    return std::string(reinterpret_cast<const char*>(bytes.data()) + header::kTag, 3);
}

std::string RecordTrailer::model() const {
    return ReadFixedText(bytes, header::kModel, header::kModelSize);
}

RecordKind RecordTrailer::kind() const {
    const bool ecgModel = isEcgModel();
    // An ECG model decides first: a model starting with "ECG" is Ecg even with record type 39, and
    // a non-ECG model with any type other than 38 or 39 is Other.
    if (!ecgModel && recordType() == kRecordTypeBp) return RecordKind::Bp;
    if (ecgModel || recordType() == kRecordTypeEcg) return RecordKind::Ecg;
    return RecordKind::Other;
}

Result<RecordTrailer> ReadRecordTrailer(const std::filesystem::path& path,
                                        const ReadLimits& limits) {
    RecordTrailer trailer;
    auto size = ReadFileTail(path, trailer.bytes, limits);
    // Only the error matters here; the size that was read is dropped because the trailer has a
    // fixed length.
    if (!size) return size.error();
    return trailer;
}

const WhoClassStyle* WhoClassStyleOf(int whoClass) {
    static constexpr WhoClassStyle kStyles[kWhoClassCount] = {
        {"Optimal", "WHOstyle1", 0xFF7FAE42},     {"Normal", "WHOstyle2", 0xFF42A131},
        {"High Normal", "WHOstyle3", 0xFF39862E}, {"Stage1", "WHOstyle4", 0xFFE4A91D},
        {"Stage2", "WHOstyle5", 0xFFDF691A},      {"Stage3", "WHOstyle6", 0xFFA61B18},
    };
    // Class 1 sits at index 0, and codes 0 or above 6 give nullptr, so a stored 0 must first be
    // mapped to 1, as whoClass() does.
    if (whoClass < 1 || whoClass > kWhoClassCount) return nullptr;
    return &kStyles[whoClass - 1];
}

}  // namespace halvaro::records
