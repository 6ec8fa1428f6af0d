/*
 * Checks the note files kept beside records: how a note path is derived from a record path, how
 * reading treats missing files and files that are not regular files, and how line ends and blanks
 * are normalised when notes are read and written.
 */
#include "records/notes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/temp_dir.h"

namespace halvaro::records {
namespace {

using testing::FileText;
using testing::TempDir;
using testing::WriteText;

// Every "edf" in the path becomes "cmm", in any case and in folder names too, so
// "/x.EDF/101530.Edf" becomes "/x.cmm/101530.cmm".
TEST(Notes, NotePathReplacesEveryEdfInAnyCase) {
    EXPECT_EQ(NotePathOf("/d/101530.edf"), "/d/101530.cmm");
    EXPECT_EQ(NotePathOf("/x.EDF/101530.Edf"), "/x.cmm/101530.cmm");
}

TEST(Notes, ReadingAMissingNoteIsEmptyAndCreatesNothing) {
    TempDir dir;
    auto note = ReadNote(dir / "a.cmm");
    ASSERT_TRUE(note);
    EXPECT_EQ(*note, "");
    EXPECT_FALSE(std::filesystem::exists(dir / "a.cmm"));
}

TEST(Notes, ANoteThatIsNoRegularFileIsAnErrorNotAWait) {
    TempDir dir;
    // Opening a FIFO for reading blocks until a writer appears, so a reader that does not check
    // the kind of file would hang here instead of failing.
    ASSERT_EQ(::mkfifo((dir / "pipe.cmm").c_str(), 0644), 0);
    std::filesystem::create_directory(dir / "folder.cmm");
    WriteText(dir / "real.cmm", "text");
    // A symlink is refused even though it points at a regular file.
    std::filesystem::create_symlink(dir / "real.cmm", dir / "link.cmm");
    for (const char* name : {"pipe.cmm", "folder.cmm", "link.cmm"}) {
        auto note = ReadNote(dir / name);
        ASSERT_FALSE(note) << name;
        EXPECT_NE(note.error().message.find("Not a regular file"), std::string::npos)
            << note.error().message;
    }
}

// Both LF and CRLF come back as CRLF, and a last line without a line end gets one.
TEST(Notes, LinesComeBackEachWithCrLf) {
    TempDir dir;
    WriteText(dir / "a.cmm", "first\r\nsecond\nthird");
    EXPECT_EQ(*ReadNote(dir / "a.cmm"), "first\r\nsecond\r\nthird\r\n");
}

// Blanks around the text and trailing empty lines are dropped, and each stored line, the last
// included, ends with CRLF.
TEST(Notes, WritingTrimsAndEndsWithOneLineEnd) {
    TempDir dir;
    const auto path = dir / "a.cmm";
    const struct {
        const char* text;
        const char* stored;
    } cases[] = {
        {"  after a run \n\n", "after a run\r\n"},
        {"   ", "\r\n"},  // blanks only: one empty line
        {"line one\nline two", "line one\r\nline two\r\n"},
        {"a\r\nb", "a\r\nb\r\n"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(WriteNote(path, c.text));
        EXPECT_EQ(FileText(path), c.stored) << c.text;
    }
}

// An empty text writes nothing at all, while blanks only store one empty line.
TEST(Notes, AnEmptyTextLeavesTheFileAsItWas) {
    TempDir dir;
    WriteText(dir / "a.cmm", "kept\r\n");
    ASSERT_TRUE(WriteNote(dir / "a.cmm", ""));
    EXPECT_EQ(FileText(dir / "a.cmm"), "kept\r\n");
}

}  // namespace
}  // namespace halvaro::records
