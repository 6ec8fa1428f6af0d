/*
 * Tests the record tree built from a kind folder on disk, with months of day folders, each holding
 * record files. The tests cover which names the scan accepts and in what order, and which picture
 * each record gets from its trailer bytes. They also check pruning of empty folders bounded by a
 * data folder, removal of stale temporary files by the scan, and deletion of records together with
 * their notes. Names flattens a scanned tree so one vector comparison checks both content and
 * order; deletion returns a list of failures.
 */
#include "records/record_tree.h"

#include <gtest/gtest.h>

#include <chrono>

#include "support/record_fixtures.h"

namespace halvaro::records {
namespace {

namespace fs = std::filesystem;
using testing::EcgRecord;
using testing::TempDir;
using testing::WriteBpRecord;
using testing::WriteRecord;
using testing::WriteText;

// A trailer of a record of the given model and record type.
RecordTrailer TrailerOf(const char* model, std::uint8_t recordType) {
    // Only the model text, the record type and heart rate 72 with limits 60 and 100 are set. A
    // trailer made here therefore reads as within limits until a case changes a byte.
    RecordTrailer t;
    std::copy_n(model, 6, t.bytes.begin() + header::kModel);
    t.bytes[header::kRecordType] = recordType;
    t.bytes[48] = 100;  // heart-rate limits
    t.bytes[49] = 60;
    t.bytes[47] = 72;
    return t;
}

// An ECG record whose recorder found a heart rate of 72 and nothing else.
records::RecordContent NormalEcg() {
    records::RecordContent c = EcgRecord();
    c.measurementHeader[47] = 72;
    return c;
}

// Each line carries its month text and day folder name, so a record line also shows where it sits.
std::vector<std::string> Names(const RecordTree& tree) {
    std::vector<std::string> out;
    for (const MonthItem& m : tree.months) {
        out.push_back(m.text);
        for (const DayItem& d : m.days) {
            out.push_back(m.text + " " + d.folderName);
            for (const RecordItem& r : d.records)
                out.push_back(m.text + " " + d.folderName + " " + r.text + " " +
                              std::string(r.picture));
        }
    }
    return out;
}

TEST(RecordTree, ScanListsOnlyMonthDayAndRecordNamesOldestFirst) {
    TempDir dir;
    const fs::path kind = dir / "ECG";
    // Created newest first: the listing must not follow creation order.
    WriteRecord(kind / "201704" / "01" / "080000.edf", NormalEcg());
    WriteRecord(kind / "201703" / "09" / "101530.edf", NormalEcg());
    WriteRecord(kind / "201703" / "09" / "090000.edf", NormalEcg());
    WriteRecord(kind / "201703" / "09" / "101530.EDF", NormalEcg());   // upper-case extension
    WriteRecord(kind / "201703" / "09" / "1015300.edf", NormalEcg());  // 11 characters
    WriteText(kind / "201703" / "09" / "notes.txt", "x");
    WriteText(kind / "201703" / "09" / "101530.cmm", "a note");
    WriteRecord(kind / "misc" / "01" / "101530.edf", NormalEcg());     // not a month
    WriteRecord(kind / ".trash" / "01" / "101530.edf", NormalEcg());   // hidden
    WriteRecord(kind / "201703" / "123" / "101530.edf", NormalEcg());  // not a day
    WriteRecord(kind / "201703" / "101530.edf", NormalEcg());          // record at day level
    fs::create_directories(kind / "201703" / "09" / "111111.edf");     // a folder, not a file
    fs::create_directory_symlink(kind / "201704", kind / "201705");    // a link
    fs::create_directories(kind / "201702");                           // an empty month

    const RecordTree tree = ScanRecordFolder(kind);
    // Only six-digit month folders, two-digit day folders and regular files with ten-character
    // names ending in lower-case ".edf" are listed. Hidden folders, a month reached through a
    // symlink, records at day level and notes are left out. An empty month still shows, with no
    // days. "201703" reads as "2017 / 03" and "101530.edf" as "10:15:30".
    EXPECT_EQ(Names(tree), (std::vector<std::string>{
                               "2017 / 02",
                               "2017 / 03",
                               "2017 / 03 09",
                               "2017 / 03 09 09:00:00 docGrey",
                               "2017 / 03 09 10:15:30 docGrey",
                               "2017 / 04",
                               "2017 / 04 01",
                               "2017 / 04 01 08:00:00 docGrey",
                           }));
    // The empty month adds no record to the count.
    EXPECT_EQ(tree.recordCount(), 3u);
    EXPECT_EQ(tree.months[1].folderName, "201703");
    EXPECT_EQ(tree.months[1].days[0].records[1].fileName, "101530.edf");

    // A missing kind folder gives an empty tree, not an error.
    EXPECT_TRUE(ScanRecordFolder(dir / "missing").months.empty());
}

TEST(RecordTree, AFileTooShortForATrailerIsListedPlain) {
    TempDir dir;
    // This is far shorter than a trailer, so the file is still listed, with trailerRead false and
    // the plain picture.
    WriteText(dir / "ECG" / "201703" / "09" / "101530.edf", "0       short");
    const RecordTree tree = ScanRecordFolder(dir / "ECG");
    ASSERT_EQ(tree.recordCount(), 1u);
    const RecordItem& r = tree.months[0].days[0].records[0];
    EXPECT_FALSE(r.trailerRead);
    EXPECT_EQ(r.picture, kRecordPicture);
}

TEST(RecordTree, PictureFollowsTheTrailer) {
    struct Case {
        const char* what;
        RecordTrailer trailer;
        std::string_view picture;
    };
    const auto bp = [](int who) {
        RecordTrailer t = TrailerOf("BPM-01", kRecordTypeBp);
        t.bytes[header::kWhoClass] = static_cast<std::uint8_t>(who);
        return t;
    };
    const auto ecg = [](std::size_t byte, std::uint8_t value, std::uint8_t status = 0) {
        RecordTrailer t = TrailerOf("ECG-02", kRecordTypeEcg);
        t.bytes[byte] = value;
        t.bytes[header::kEcgStatus] = status;
        return t;
    };
    // Blood-pressure class 0 shows as class 1, classes 1 to 6 get their own pictures, 7 and 8 give
    // the document pictures, and 9 or more give none. The error flag wins over the class. An ECG
    // turns active when a rhythm, waveform, pause, fast or slow byte is exactly 1, or when the
    // rate is outside the limits (101 above 100, 59 below 60). A nonzero status byte hides all of
    // that.
    const Case cases[] = {
        {"BP class 0 counts as 1", bp(0), "bpOptimal"},
        {"BP class 1", bp(1), "bpOptimal"},
        {"BP class 2", bp(2), "bpNormal"},
        {"BP class 3", bp(3), "bpHighNormal"},
        {"BP class 4", bp(4), "bpGrade1"},
        {"BP class 5", bp(5), "bpGrade2"},
        {"BP class 6", bp(6), "bpGrade3"},
        {"BP class 7", bp(7), "docGrey"},
        {"BP class 8", bp(8), "docActive"},
        {"BP class 9", bp(9), ""},
        {"BP class 255", bp(255), ""},
        {"BP flagged as failed", [&] {
             RecordTrailer t = bp(1);
             t.bytes[header::kBpErrorFlag] = 1;
             return t;
         }(), "bpError"},
        {"ECG without finding", ecg(47, 72), "docGrey"},
        {"ECG rhythm finding", ecg(52, 1), "docActive"},
        {"ECG waveform finding", ecg(53, 1), "docActive"},
        {"ECG pause", ecg(50, 1), "docActive"},
        {"ECG fast reported", ecg(56, 1), "docActive"},
        {"ECG slow reported", ecg(57, 1), "docActive"},
        {"ECG finding code 2 is not 1", ecg(52, 2), "docGrey"},
        {"ECG above the upper limit", ecg(47, 101), "docActive"},
        {"ECG at the upper limit", ecg(47, 100), "docGrey"},
        {"ECG below the lower limit", ecg(47, 59), "docActive"},
        {"ECG status set hides findings", ecg(52, 1, /*status=*/1), "docGrey"},
        {"ECG model with BP record type", TrailerOf("ECG-01", kRecordTypeBp), "docGrey"},
        {"all zero", RecordTrailer{}, "docGrey"},
    };
    // A model and record type that do not belong together give docGrey, as does an all-zero
    // trailer.
    for (const Case& c : cases) EXPECT_EQ(RecordPictureOf(c.trailer), c.picture) << c.what;
}

TEST(RecordTree, PruningRemovesEmptyFoldersButKeepsTheKindFolder) {
    TempDir dir;
    const fs::path kind = dir / "BPM";
    fs::create_directories(kind / "201703" / "09");
    fs::create_directories(kind / "201704" / "01" / "deeper");
    WriteBpRecord(kind / "201705" / "02", "080000", 120, 80, 60);
    fs::create_directories(kind / "201705" / "03");

    // The second argument bounds the pruning. Empty day and month folders go, including ones that
    // hold only empty folders such as "deeper". The day holding a record stays, and so does the
    // kind folder.
    PruneEmptyFolders(kind, dir.path());
    EXPECT_TRUE(fs::exists(kind));
    EXPECT_FALSE(fs::exists(kind / "201703"));
    EXPECT_FALSE(fs::exists(kind / "201704"));
    EXPECT_FALSE(fs::exists(kind / "201705" / "03"));
    EXPECT_TRUE(fs::exists(kind / "201705" / "02" / "080000.edf"));
}

// Four ways lead to a folder outside the data folder: directly, through "..", through a symlink
// inside the data folder, and the data folder itself given as the kind. None of them may remove
// the empty outside folder.
TEST(RecordTree, PruningNeverTouchesAFolderOutsideTheDataFolder) {
    // The folders a user called "/..." or "../..." would lead to.
    TempDir dir;
    const fs::path data = dir / "DATA";
    const fs::path outside = dir / "elsewhere";
    fs::create_directories(data / "Ada Lovelace" / "ECG" / "201703");
    fs::create_directories(outside / "ECG" / "empty");
    fs::create_directories(data / "link");
    fs::create_directory_symlink(outside / "ECG", data / "link" / "ECG");
    for (const fs::path& kind :
         {outside / "ECG", data / ".." / "elsewhere" / "ECG", data / "link" / "ECG", data}) {
        PruneEmptyFolders(kind, data);
        EXPECT_TRUE(fs::exists(outside / "ECG" / "empty")) << kind;
    }
    EXPECT_TRUE(fs::exists(data / "Ada Lovelace" / "ECG" / "201703"));
    // Only with a real kind folder below the data folder does the empty month go.
    PruneEmptyFolders(data / "Ada Lovelace" / "ECG", data);
    EXPECT_FALSE(fs::exists(data / "Ada Lovelace" / "ECG" / "201703"));
}

TEST(RecordTree, ScanningRemovesStaleTemporaryFilesOfInterruptedRewrites) {
    TempDir dir;
    const fs::path day = dir / "ECG" / "201703" / "09";
    WriteRecord(day / "101530.edf", NormalEcg());
    const auto twoMinutesAgo = fs::file_time_type::clock::now() - std::chrono::minutes(2);
    // Names of interrupted rewrites are a dot, the record or note file name, a dot, and six
    // letters or digits.
    const char* stale[] = {".101530.edf.Ab12Cd", ".101530.cmm.xYz789"};
    const char* kept[] = {
        ".101530.edf.Zz9Zz9",  // young: a rewrite may still be running
        ".notes.txt",          // not of our naming
        ".101530.edf.ab-cd1",  // not of our naming
    };
    for (const char* name : stale) WriteText(day / name, "half");
    for (const char* name : kept) WriteText(day / name, "x");
    // Backdating by two minutes makes these old enough to be removed; the young one keeps its
    // fresh time.
    for (const char* name : stale) fs::last_write_time(day / name, twoMinutesAgo);
    // These two are backdated as well, which shows that age alone does not remove a file whose
    // name does not fit.
    for (const char* name : {".notes.txt", ".101530.edf.ab-cd1"})
        fs::last_write_time(day / name, twoMinutesAgo);

    const RecordTree tree = ScanRecordFolder(dir / "ECG");
    EXPECT_EQ(tree.recordCount(), 1u);
    for (const char* name : stale) EXPECT_FALSE(fs::exists(day / name)) << name;
    for (const char* name : kept) EXPECT_TRUE(fs::exists(day / name)) << name;
    EXPECT_TRUE(fs::exists(day / "101530.edf"));
}

TEST(RecordTree, DeletingRemovesExactlyTheRecordsAndTheirNotes) {
    TempDir dir;
    const fs::path kind = dir / "ECG";
    const fs::path day = kind / "201703" / "09";
    WriteRecord(day / "090000.edf", EcgRecord());
    WriteRecord(day / "101530.edf", EcgRecord());
    WriteRecord(day / "101530.EDF", EcgRecord());  // another file, never listed
    WriteText(day / "101530.cmm", "note");
    WriteText(day / "090000.cmm", "kept");
    WriteRecord(kind / "201704" / "01" / "080000.edf", EcgRecord());

    // Each reference gives the month folder, the day folder and the file name below the kind
    // folder.
    const RecordRef refs[] = {
        {"201703", "09", "101530.edf"},
        {"201703", "09", "120000.edf"},  // already gone: no error
        {"201704", "01", "080000.edf"},
    };
    // An empty result means no failures, even for the reference whose file is already gone.
    EXPECT_TRUE(DeleteRecords(kind, refs).empty());
    EXPECT_FALSE(fs::exists(day / "101530.edf"));
    EXPECT_FALSE(fs::exists(day / "101530.cmm"));
    EXPECT_TRUE(fs::exists(day / "101530.EDF"));
    EXPECT_TRUE(fs::exists(day / "090000.edf"));
    EXPECT_TRUE(fs::exists(day / "090000.cmm"));
    // The only record of its month: day and month folders go with it.
    EXPECT_FALSE(fs::exists(kind / "201704"));
}

TEST(RecordTree, ADeletionThatFailsIsReportedAndTheRestGoesOn) {
    TempDir dir;
    const fs::path kind = dir / "ECG";
    const fs::path day = kind / "201703" / "09";
    // A folder with a file inside, named like the record, cannot be removed as a file and produces
    // the one failure.
    WriteText(day / "101530.edf" / "inside", "x");  // cannot be removed as a file
    WriteRecord(day / "120000.edf", EcgRecord());
    const RecordRef refs[] = {{"201703", "09", "101530.edf"}, {"201703", "09", "120000.edf"}};
    const auto failures = DeleteRecords(kind, refs);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].path, day / "101530.edf");
    EXPECT_FALSE(failures[0].message.empty());
    // The second record is still deleted after the first one fails.
    EXPECT_FALSE(fs::exists(day / "120000.edf"));
    EXPECT_TRUE(fs::exists(day));  // not empty
}

TEST(RecordTree, TheNoteStaysBesideItsRecordWhateverTheFoldersAreCalled) {
    // Only the extension of the last name changes, and "Jo.edf Smith" keeps its name. NotePathOf,
    // by contrast, rewrites every "edf" in the path.
    EXPECT_EQ(NoteBesideRecord("/data/Jo.edf Smith/ECG/201703/09/101530.edf"),
              fs::path("/data/Jo.edf Smith/ECG/201703/09/101530.cmm"));
    TempDir dir;
    const fs::path kind = dir / "Jo.EDF Smith" / "ECG";
    WriteRecord(kind / "201703" / "09" / "101530.edf", EcgRecord());
    // This is the path NotePathOf would give for the record, since "Jo.EDF" becomes "Jo.cmm".
    // Deleting the record must leave this note alone.
    WriteText(dir / "Jo.cmm Smith" / "ECG" / "201703" / "09" / "101530.cmm", "someone else's");
    const RecordRef ref{"201703", "09", "101530.edf"};
    EXPECT_TRUE(DeleteRecords(kind, {&ref, 1}).empty());
    EXPECT_TRUE(fs::exists(dir / "Jo.cmm Smith" / "ECG" / "201703" / "09" / "101530.cmm"));
}

}  // namespace
}  // namespace halvaro::records
