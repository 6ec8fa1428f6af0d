/*
 * Checks how record folders are told apart from everything else in them. ParseRecordFileName
 * accepts only clock-time names with an optional sequence. ListDayFolder keeps regular record
 * files and gives a named reason for each other entry. ReadBpDay and ScanRecordFolder build on the
 * same listing and must report the same problems. RemoveStaleTemporaries deletes only old hidden
 * temporaries named after records, and the folder walks call it as they go.
 */
#include "records/day_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>

#include "records/bp_store.h"
#include "records/record_naming.h"
#include "records/record_tree.h"
#include "support/record_fixtures.h"
#include "support/temp_dir.h"

namespace halvaro::records {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::WriteBpRecord;
using testing::WriteText;

TEST(RecordFileNames, OnlyClockTimesWithAnOptionalSequenceAreRecords) {
    const struct {
        const char* name;
        bool record;
        int hour, sequence;
    } cases[] = {
        {"000000.edf", true, 0, 1},         {"235959.edf", true, 23, 1},
        {"101530.EDF", false, 0, 0},        {"101530_2.edf", true, 10, 2},
        {"101530_17.edf", true, 10, 17},    {"101530_99999.edf", true, 10, 99999},
        {"991234.edf", false, 0, 0},        {"246000.edf", false, 0, 0},
        {"236000.edf", false, 0, 0},        {"235960.edf", false, 0, 0},
        {"101530_1.edf", false, 0, 0},      {"101530_02.edf", false, 0, 0},
        {"101530_.edf", false, 0, 0},       {"101530_x.edf", false, 0, 0},
        {"101530_123456.edf", false, 0, 0}, {"10153.edf", false, 0, 0},
        {"1015301.edf", false, 0, 0},       {"101530.cmm", false, 0, 0},
        {"10:530.edf", false, 0, 0},        {".edf", false, 0, 0},
    };
    // The table pins the rules: only lowercase .edf, a valid hour, minute and second, and a
    // sequence from 2 to 99999 without a leading zero. A name without a sequence is sequence 1.
    for (const auto& c : cases) {
        const auto parsed = ParseRecordFileName(c.name);
        ASSERT_EQ(parsed.has_value(), c.record) << c.name;
        if (!parsed) continue;
        EXPECT_EQ(parsed->hour, c.hour) << c.name;
        EXPECT_EQ(parsed->sequence, c.sequence) << c.name;
        // Each accepted name is rebuilt byte for byte from its parsed fields.
        EXPECT_EQ(RecordFileNameText(*parsed), c.name);
    }
    EXPECT_EQ(RecordItemText("101530_2.edf"), "10:15:30 (2)");
    EXPECT_EQ(RecordItemText("101530.edf"), "10:15:30");
}

// A day folder holding two readings and everything else that can be named
// like a record.
struct HostileDay {
    TempDir dir;
    // The day folder sits two levels under BPM, so ScanRecordFolder below sees it as month 202612,
    // day 05.
    fs::path day = dir / "BPM/202612/05";
    HostileDay() {
        fs::create_directories(day);
        WriteBpRecord(day, "070000", 130, 80, 60);
        WriteBpRecord(day, "070000_2", 140, 90, 70);
        WriteBpRecord(day, "991234", 200, 100, 90);  // no clock time: never a Night reading
        fs::create_directory(day / "100000.edf");
        fs::create_symlink(day / "070000.edf", day / "100001.edf");
        // A constructor cannot use gtest's ASSERT, so a failed mkfifo stops the test run outright.
        if (::mkfifo((day / "100002.edf").c_str(), 0644) != 0) std::abort();
        WriteText(day / "100003.edf", "");
        // 3 << 30 is 3221225472 bytes. The file is sparse, so it reaches that size without writing
        // the data, which is enough to pass the size limit.
        fs::resize_file(day / "100003.edf", std::uint64_t{3} << 30);  // sparse
        WriteText(day / "100004.edf", "short");
        WriteText(day / "070000.cmm", "a note");
    }
};

TEST(DayFolder, TakesRegularRecordFilesAndNamesEverythingElse) {
    HostileDay h;
    const DayFolderListing listing = ListDayFolder(h.day, RecordKind::Bp);
    EXPECT_FALSE(listing.error);
    // The five-byte file passes the listing, which checks type and size against the maximum but
    // not content.
    EXPECT_EQ(listing.records,
              (std::vector<std::string>{"070000.edf", "070000_2.edf", "100004.edf"}));
    std::vector<std::string> problems;
    for (const auto& p : listing.problems) problems.push_back(p.name + ": " + p.reason);
    // Problems come sorted by name, and the .cmm note is neither a record nor a problem.
    EXPECT_EQ(problems, (std::vector<std::string>{
                            "100000.edf: not a record file: a folder",
                            "100001.edf: not a record file: a symbolic link",
                            "100002.edf: not a record file: a named pipe",
                            "100003.edf: too large for a record: 3221225472 bytes, at most " +
                                std::to_string(kMaxBpRecordFileBytes),
                            "991234.edf: not a record name (hhmmss.edf or hhmmss_N.edf)",
                        }));

    // The BP reader reads the two readings and says why the short file is none.
    const BpDay bp = ReadBpDay(h.day);
    ASSERT_EQ(bp.readings.size(), 2u);
    EXPECT_EQ(bp.readings[0].systolic, 130);
    EXPECT_EQ(bp.readings[1].systolic, 140);
    EXPECT_EQ(bp.readings[1].hour, 7);
    // Six problems: the five from the listing plus the short file, which is found only on reading.
    ASSERT_EQ(bp.problems.size(), 6u);
    EXPECT_EQ(bp.problems.back().name, "100004.edf");
    EXPECT_NE(bp.problems.back().reason.find("shorter than a record trailer"), std::string::npos);

    // The tree lists the same records and the same problems, by their place.
    const RecordTree tree = ScanRecordFolder(h.dir / "BPM", RecordKind::Bp);
    // The tree counts all three listed records, including the one whose trailer could not be read.
    ASSERT_EQ(tree.recordCount(), 3u);
    EXPECT_EQ(tree.months[0].days[0].records[1].text, "07:00:00 (2)");
    EXPECT_FALSE(tree.months[0].days[0].records[2].trailerRead);
    ASSERT_EQ(tree.problems.size(), 5u);
    // Problem paths in the tree are relative to the BPM root it was given.
    EXPECT_EQ(tree.problems[0].path, fs::path("202612/05/100000.edf"));
}

TEST(DayFolder, AFolderThatCannotBeReadIsAnErrorNotAnEmptyDay) {
    TempDir dir;
    fs::create_directories(dir / "202612");
    // A regular file takes the place of the day folder, so opening it as a folder fails.
    WriteText(dir / "202612/05", "a file where the day folder belongs");
    const BpDay bp = ReadBpDay(dir / "202612/05");
    ASSERT_TRUE(bp.folderError);
    EXPECT_NE(bp.folderError->find("Cannot open"), std::string::npos) << *bp.folderError;
    // A day folder that does not exist reads as an empty day with no error.
    EXPECT_FALSE(ReadBpDay(dir / "202612/06").folderError);  // missing: simply empty
}

TEST(DayFolder, StaleTemporariesOfOurOwnWritesGoAndNothingElse) {
    TempDir dir;
    const fs::path day = dir.path();
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    const struct {
        const char* name;
        bool old, removed;
    } cases[] = {
        {".101530.edf.Ab12Cd", true, true},   {".101530_2.edf.Ab12Cd", true, true},
        {".101530.cmm.Ab12Cd", true, true},   {".101530.edf.Ab12Cd2", true, false},
        {".101530.edf.Ab12Cd", false, false}, {".users.dat.Ab12Cd", true, false},
        {".991234.edf.Ab12Cd", true, false},  {"101530.edf", true, false},
    };
    // Each case gets its own folder, so a deletion can only come from that case's file. Only an
    // hour-old hidden file named after a record, with a .edf or .cmm ending and a six-character
    // suffix, is removed. A fresh file, a seven-character suffix, a name that is not a record and
    // a plain record all stay.
    for (const auto& c : cases) {
        TempDir one;
        WriteText(one / c.name, "content");
        if (c.old) fs::last_write_time(one / c.name, old);
        RemoveStaleTemporaries(one.path());
        EXPECT_EQ(!fs::exists(one / c.name), c.removed) << c.name;
    }
    // The walks clean as they go.
    fs::create_directories(day / "BPM/202612/05");
    WriteText(day / "BPM/202612/05/.070000.edf.Zz99zz", "half a record");
    fs::last_write_time(day / "BPM/202612/05/.070000.edf.Zz99zz", old);
    // Reading the day is enough to delete the stale temporary of an earlier write.
    ReadBpDay(day / "BPM/202612/05");
    EXPECT_FALSE(fs::exists(day / "BPM/202612/05/.070000.edf.Zz99zz"));
}

}  // namespace
}  // namespace halvaro::records
