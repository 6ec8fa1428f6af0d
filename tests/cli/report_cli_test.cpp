// halvaro-cli report, run as a user would: a store of one week's blood
// pressure and a few ECG recordings gives the cover, the BP page and one
// page per recording with a finding, in that order, every page numbered;
// each ECG answer is named by its source.
#include <gtest/gtest.h>

#include <chrono>

#include "analysis/synthetic_ecg.h"
#include "cli/cli_support.h"
#include "config/app_config.h"
#include "support/bp_fixtures.h"
#include "support/record_fixtures.h"
#include "users/users_file.h"

namespace halvaro::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

// Fixture: a documents folder whose data path file points at dir/store/, one user Ada Lovelace,
// and under store/DATA/Ada Lovelace a blood pressure log starting 1 March 2016, one failed reading
// and four ECG recordings.
class CliReport : public ::testing::Test {
protected:
    CliReport() {
        const config::AppPaths paths = config::AppPathsFor(dir / "docs");
        fs::create_directories(paths.applicationFolder);
        // The data folder is this path with DATA appended directly, hence the trailing slash; the
        // CRLF at the end is trimmed on reading.
        WriteText(paths.dataPathFile(), (dir / "store").string() + "/\r\n");
        users::UserRecord user;
        user.setFirstName("Ada");
        user.setLastName("Lovelace");
        user.bytes[60] = 1;
        EXPECT_TRUE(users::AppendUser(paths.usersFile(), user).ok());
        const fs::path folder = dir / "store" / "DATA" / "Ada Lovelace";
        ImportRealisticBpLog(folder, 2016y / March / 1d, 10);
        // A reading marked as an error on 2 March; the cover counts it as left out.
        ImportBp(folder, {.year = 2016, .month = 3, .day = 2, .hour = 9, .error = true});

        // Writes one ECG record under ECG/<where>: the synthetic samples of the given rhythm give
        // the program's own finding, while header bytes 47 and 53 carry the recorder's rate and
        // waveform flag.
        const auto ecg = [&](const std::string& where, analysis::SyntheticRhythm rhythm,
                             int recorderRate, int recorderWaveform) {
            auto c = EcgRecord();
            c.samples = analysis::GenerateSyntheticEcg(analysis::SyntheticStrip(rhythm, 256, 2));
            c.measurementHeader[47] = static_cast<std::uint8_t>(recorderRate);
            c.measurementHeader[53] = static_cast<std::uint8_t>(recorderWaveform);
            fs::create_directories((folder / "ECG" / where).parent_path());
            WriteRecord(folder / "ECG" / where, c);
        };
        // Both sources agree on nothing to report.
        ecg("201603/02/080000.edf", analysis::SyntheticRhythm::Normal, 71, 0);
        // The recorder flags the waveform; the program finds nothing.
        ecg("201603/03/081500.edf", analysis::SyntheticRhythm::Normal, 72, 1);
        // The program finds a slow heart rate.
        ecg("201603/05/200000.edf", analysis::SyntheticRhythm::Slow, 50, 0);
        // Outside the range.
        ecg("201603/20/080000.edf", analysis::SyntheticRhythm::Slow, 50, 0);
    }

    // more follows --user-index 0 after a space and carries the range options.
    RunResult Report(const std::string& more) {
        return RunCli("report -o " + ShellQuote(pdf.string()) + " --documents " +
                      ShellQuote((dir / "docs").string()) + " --user-index 0 " + more);
    }
    // Text of page n alone, by giving pdftotext the same first and last page.
    std::string Page(int n) {
        return RunCommand("pdftotext -f " + std::to_string(n) + " -l " + std::to_string(n) + " " +
                          ShellQuote(pdf.string()) + " -")
            .out;
    }
    // Page count from pdfinfo, or -1 when there is no "Pages:" line; stoi skips the blanks after
    // the field name.
    int Pages() {
        const std::string info = RunCommand("pdfinfo " + ShellQuote(pdf.string())).out;
        const auto at = info.find("Pages:");
        return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
    }

    TempDir dir;
    fs::path pdf = dir / "report.pdf";
};

TEST_F(CliReport, CoverThenBpThenTheEcgPagesWithAFinding) {
    const RunResult r = Report("--from 2016-03-01 --to 2016-03-07");
    ASSERT_EQ(r.status, 0) << r.err;
    // Cover, BP page and one page each for the 3 and 5 March recordings; the 2 March one has no
    // finding from either source and gets no page.
    ASSERT_EQ(Pages(), 4);

    const std::string cover = Page(1);
    // Of the three recordings in range, two have a finding: the recorder's abnormal waveform on 3
    // March and the program's slow heart rate on 5 March.
    for (const char* expected :
         {"Report for the doctor", "Ada Lovelace", "Home average (guideline)",
          "Classification of measurements", "1 failed reading(s) left out",
          "ECG recordings: 3, with findings: 2", "abnormal waveform", "slow heart rate",
          "Page 1 of 4"})
        EXPECT_NE(cover.find(expected), std::string::npos) << expected << "\n" << cover;

    const std::string bp = Page(2);
    EXPECT_NE(bp.find("Blood Pressure Report"), std::string::npos) << bp;
    EXPECT_NE(bp.find("(Week)"), std::string::npos) << bp;
    EXPECT_NE(bp.find("Page 2 of 4"), std::string::npos) << bp;

    // The recorder's waveform finding first, then the slow strip.
    const std::string first = Page(3);
    // The recorder's rate from header byte 47 (72) and the program's own rate from the samples
    // (71) appear separately, each named by its source.
    EXPECT_NE(first.find("Recorder: 72 bpm, abnormal waveform"), std::string::npos) << first;
    EXPECT_NE(first.find("Halvaro analysis: 71 bpm, no findings"), std::string::npos) << first;
    EXPECT_NE(first.find("25 mm/s"), std::string::npos) << first;
    EXPECT_NE(first.find("Page 3 of 4"), std::string::npos) << first;
    const std::string second = Page(4);
    EXPECT_NE(second.find("slow heart rate"), std::string::npos) << second;
    EXPECT_NE(second.find("Page 4 of 4"), std::string::npos) << second;

    // --all-ecg adds the 2 March recording without findings, making five pages; the 20 March one
    // stays outside the range.
    ASSERT_EQ(Report("--from 2016-03-01 --to 2016-03-07 --all-ecg").status, 0);
    EXPECT_EQ(Pages(), 5);
}

TEST_F(CliReport, BadRangesWriteNothing) {
    // An older file at the output path, which every refused range must leave as it is.
    WriteText(pdf, "an older report");
    // A range that ends before it starts, a 30 February, and a --from without --to.
    for (const char* range : {"--from 2016-03-07 --to 2016-03-01",
                              "--from 2016-02-30 --to 2016-03-01", "--from 2016-03-01"}) {
        const RunResult r = Report(range);
        EXPECT_EQ(r.status, 2) << range;
        EXPECT_FALSE(r.err.empty()) << range;
        EXPECT_EQ(FileText(pdf), "an older report") << range;
    }
}

}  // namespace
}  // namespace halvaro::testing
