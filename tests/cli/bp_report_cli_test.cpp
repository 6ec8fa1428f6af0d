// halvaro-cli bp-report, run as a user would: one PDF page whose texts
// pdftotext reads back, with the readings of the user named by the index;
// nothing written for a range without readings or a bad option.
#include <gtest/gtest.h>

#include <chrono>

#include "cli/cli_support.h"
#include "config/app_config.h"
#include "support/bp_fixtures.h"
#include "users/users_file.h"

namespace halvaro::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

class CliBpReport : public ::testing::Test {
protected:
    CliBpReport() {
        const config::AppPaths paths = config::AppPathsFor(dir / "docs");
        fs::create_directories(paths.applicationFolder);
        // The data folder stands elsewhere, as "SetDataPath.ini" says.
        WriteText(paths.dataPathFile(), (dir / "store").string() + "/\r\n");
        for (const char* first : {"Grace", "Ada"}) {
            users::UserRecord user;
            user.setFirstName(first);
            user.setLastName(first == std::string("Grace") ? "Hopper" : "Lovelace");
            user.bytes[60] = 1;
            user.setHeightIndex(130);
            user.setWeightIndex(60);
            EXPECT_TRUE(users::AppendUser(paths.usersFile(), user).ok());
        }
        ImportRealisticBpLog(dir / "store" / "DATA" / "Ada Lovelace", 2016y / March / 1d, 40);
    }

    RunResult Report(int user, const std::string& more) {
        return RunCli("bp-report -o " + ShellQuote(pdf.string()) + " --documents " +
                      ShellQuote((dir / "docs").string()) + " --user-index " +
                      std::to_string(user) + " " + more);
    }

    TempDir dir;
    fs::path pdf = dir / "report.pdf";
};

TEST_F(CliBpReport, OnePageWithTheUsersDetailsAndTheSectionsAsText) {
    const RunResult r = Report(1, "--from 2016-03-05 --range month --periods M");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(RunCommand("pdfinfo " + ShellQuote(pdf.string())).out.find("Pages:           1"),
              std::string::npos);
    const std::string text = RunCommand("pdftotext -layout " + ShellQuote(pdf.string()) + " -").out;
    for (const char* expected :
         {"Blood Pressure Report", "Ada Lovelace", "Female", "170(cm)", "70(kg)", "24.2",
          "Recorded from :", "(Month)", "Trend Analysis", "Distribution Analysis",
          "Statistic Analysis", "Morning-Evening Comparison", "Total:100% of 60", "(Date)",
          // What a doctor looks for first: both ends of the range, the
          // colours of the periods drawn, the guideline figure, the page.
          "(Month)", "Day periods:", "Morning", "Home average (guideline)", "Page 1 of 1",
          "Printed "})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    // The first and the last day, both with their year.
    EXPECT_NE(text.find("2016 \u2013 "), std::string::npos) << text;
    EXPECT_NE(text.find("2016 (Month)"), std::string::npos) << text;
}

TEST_F(CliBpReport, NothingIsWrittenWithoutReadingsOrWithABadOption) {
    WriteText(pdf, "an older report");
    const struct {
        int user;
        const char* options;
        const char* said;
    } cases[] = {
        {0, "--from 2016-03-05 --range week", "no blood pressure readings"},  // Grace has none
        {1, "--from 2017-03-05 --range year", "no blood pressure readings"},
        {1, "--from 2016-02-30 --range week", "YYYY-MM-DD"},
        {1, "--from 2016-03-05 --range day", "week, month, year"},
        {1, "--from 2016-03-05 --range week --periods MX", "--periods"},
        {7, "--from 2016-03-05 --range week", "users.dat"},
    };
    for (const auto& c : cases) {
        const RunResult r = Report(c.user, c.options);
        EXPECT_EQ(r.status, 2) << c.options;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << c.options << ": " << r.err;
        EXPECT_EQ(FileText(pdf), "an older report") << c.options;
    }
}

}  // namespace
}  // namespace halvaro::testing
