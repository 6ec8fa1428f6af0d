// Where a new record goes when its second is taken: a different record gets
// the next "_N" name, the same record (even once opened and analysed) none.
#include <gtest/gtest.h>

#include "records/record_naming.h"
#include "records/record_placement.h"
#include "support/record_fixtures.h"

namespace halvaro::records {
namespace {

namespace fs = std::filesystem;

TEST(RecordPlacement, ARecordOfATakenSecondGetsTheNextFreeNameAndTheSameRecordNone) {
    testing::TempDir dir;
    const fs::path user = dir / "Ann Lee";
    RecordContent a = testing::EcgRecord(10);
    RecordContent b = a;
    b.samples[5] += 1;
    RecordContent c = a;
    c.samples[6] += 1;
    const fs::path day = (user / RecordPathInUserFolder(a.measurementHeader, false)).parent_path();

    const auto first = PlaceRecordFile(user, a);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->path, day / "101530.edf");
    EXPECT_FALSE(first->alreadyStored);

    // Something that is not a record file holds the second name.
    fs::create_directories(day / "101530_2.edf");
    const auto second = PlaceRecordFile(user, b);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->path, day / "101530_3.edf");
    const auto third = PlaceRecordFile(user, c);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->path, day / "101530_4.edf");

    // The loader's analysis written into the first file changes nothing.
    auto opened = testing::FileBytes(first->path);
    opened[opened.size() - kTrailerSize + trailer::kAnalysisBlock + 3] = 0x5A;
    opened[opened.size() - kTrailerSize + trailer::kAnalysedFlag] = 1;
    testing::WriteBytes(first->path, opened);
    for (const RecordContent* again : {&a, &b, &c}) {
        const auto placed = PlaceRecordFile(user, *again);
        ASSERT_TRUE(placed);
        EXPECT_TRUE(placed->alreadyStored) << placed->path;
        EXPECT_EQ(placed->fingerprint, RecordFingerprint(BuildRecordFile(*again)));
    }
    EXPECT_EQ(testing::FileBytes(first->path), opened);
    EXPECT_EQ(std::distance(fs::directory_iterator(day), fs::directory_iterator()), 4);
}

TEST(RecordPlacement, CopyNamesCountFromTwo) {
    EXPECT_EQ(RecordFileNameForCopy("235959.edf", 1), "235959.edf");
    EXPECT_EQ(RecordFileNameForCopy("235959.edf", 2), "235959_2.edf");
    EXPECT_EQ(RecordFileNameForCopy("000000.edf", 12), "000000_12.edf");
}

}  // namespace
}  // namespace halvaro::records
