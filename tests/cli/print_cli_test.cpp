// halvaro-cli print-ecg, run as a user would: a PDF of one page per record,
// its texts readable by pdftotext, and nothing written when an input fails.
#include <gtest/gtest.h>

#include "cli/cli_support.h"
#include "config/app_config.h"
#include "records/record_file.h"
#include "support/record_fixtures.h"
#include "users/users_file.h"

namespace halvaro::testing {
namespace {

namespace fs = std::filesystem;

// Fixture: a documents folder whose users file holds Grace Hopper at index 0 and Ada Lovelace at
// index 1, plus two record files in the temporary folder; each test then picks the files and the
// user it prints.
class CliPrintEcg : public ::testing::Test {
protected:
    CliPrintEcg() {
        const config::AppPaths paths = config::AppPathsFor(dir / "docs");
        fs::create_directories(paths.applicationFolder);
        // Byte 60 gets 1 for the first user and 2 for the second; the tests expect "Female" for 1
        // and neither gender word for 2.
        for (int gender : {1, 2}) {
            users::UserRecord user;
            user.setFirstName(gender == 1 ? "Grace" : "Ada");
            user.setLastName(gender == 1 ? "Hopper" : "Lovelace");
            user.bytes[60] = static_cast<std::uint8_t>(gender);
            user.setBirthIndexes(115, 11, 9);
            user.setHeightIndex(130);
            user.setWeightIndex(60);
            EXPECT_TRUE(users::AppendUser(paths.usersFile(), user).ok());
        }
        records::RecordContent first = EcgRecord(34, 128);
        // The first page shows this 72 as text, and the second record's page shows "--" because
        // its header byte 30 is set.
        first.measurementHeader[47] = 72;
        WriteRecord(dir / "first.edf", first);
        records::RecordContent second = EcgRecord(40, 256, "ECG-01");
        second.measurementHeader[30] = 1;  // the recorder could not measure
        WriteRecord(dir / "second.edf", second);
    }

    // The output path and the documents folder come from the fixture; more is appended as it is,
    // so it must start with a space, as " --zoom 4" does.
    RunResult Print(const std::string& files, int user, const std::string& more = "") {
        return RunCli("print-ecg " + files + " -o " + ShellQuote(pdf.string()) + " --documents " +
                      ShellQuote((dir / "docs").string()) + " --user-index " +
                      std::to_string(user) + more);
    }
    std::string Files() const {
        return ShellQuote((dir / "first.edf").string()) + " " +
               ShellQuote((dir / "second.edf").string());
    }

    TempDir dir;
    fs::path pdf = dir / "out" / "report.pdf";
};

TEST_F(CliPrintEcg, OnePagePerRecordWithItsTextsAsText) {
    // dir/out does not exist until here; each test creates it before printing.
    fs::create_directories(pdf.parent_path());
    const RunResult r = Print(Files(), 0, " --zoom 4");
    ASSERT_EQ(r.status, 0) << r.err;
    // pdfinfo pads its field names, so the match includes the spaces after "Pages:"; two pages
    // means one per record.
    EXPECT_NE(RunCommand("pdfinfo " + ShellQuote(pdf.string())).out.find("Pages:           2"),
              std::string::npos);
    const std::string text = RunCommand("pdftotext -layout " + ShellQuote(pdf.string()) + " -").out;
    // 24.2 is 70 / 1.70², so the page carries a value worked out from the height and weight it
    // shows.
    for (const char* expected :
         {"Electrocardiograph", "Grace Hopper", "Female", "170(cm)", "70(kg)", "24.2",
          "Recorded from :", "Heart Rate :", "bpm", "1mV", "72", "--"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    // The page of the first file comes first.
    EXPECT_LT(text.find("72"), text.find("--"));
    // Record files are only read.
    EXPECT_EQ(FileBytes(dir / "first.edf"), records::BuildRecordFile([] {
                  // The same content the constructor wrote, built again, so equal bytes show that
                  // print-ecg left the file as it was.
                  records::RecordContent c = EcgRecord(34, 128);
                  c.measurementHeader[47] = 72;
                  return c;
              }()));
}

TEST_F(CliPrintEcg, AGenderCodeOtherThanZeroOrOneShowsTheCaptionAlone) {
    fs::create_directories(pdf.parent_path());
    // User index 1 is Ada Lovelace, whose gender byte is 2.
    ASSERT_EQ(Print(ShellQuote((dir / "first.edf").string()), 1).status, 0);
    const std::string text = RunCommand("pdftotext " + ShellQuote(pdf.string()) + " -").out;
    EXPECT_NE(text.find("Ada Lovelace"), std::string::npos);
    EXPECT_NE(text.find("Gender :"), std::string::npos);
    EXPECT_EQ(text.find("Male"), std::string::npos);
    EXPECT_EQ(text.find("Female"), std::string::npos);
}

TEST_F(CliPrintEcg, BadInputWritesNothingAndSaysWhy) {
    fs::create_directories(pdf.parent_path());
    // A file already at the output path; each failing run below must leave its text unchanged.
    WriteText(pdf, "an older report");
    // Two good files and one that does not exist: the whole run fails and names the missing file,
    // and the two readable records are not printed.
    RunResult r = Print(Files() + " " + ShellQuote((dir / "gone.edf").string()), 0);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("gone.edf"), std::string::npos) << r.err;
    EXPECT_EQ(FileText(pdf), "an older report");

    // Index 5 of a file with two users; the message names both the count and the valid range.
    r = Print(Files(), 5);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("There is no user with index 5: users.dat holds 2 users, index 0 to 1"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(FileText(pdf), "an older report");

    // Zoom 4 prints in the first test; 5 is refused here.
    EXPECT_EQ(Print(Files(), 0, " --zoom 5").status, 2);
    EXPECT_EQ(FileText(pdf), "an older report");
}

}  // namespace
}  // namespace halvaro::testing
