// The record trees of the main window, the selection of ECG and BP records
// (loading, drawing, the status strip, the note) and the deletion of ticked
// records, on a user's folder built by code.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QComboBox>
#include <QLabel>
#include <QMenu>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest/QTest>
#include <fstream>
#include <sstream>

#include "app/data_list_tabs.h"
#include "app/findings_export.h"
#include "app/gui_support.h"
#include "app/login_window.h"
#include "app/main_window.h"
#include "app/message_box.h"
#include "app/painted_texts.h"
#include "app/pictures.h"
#include "app/record_folder_fixture.h"
#include "app/record_tree_view.h"
#include "app/texts.h"
#include "app/welcome.h"
#include "bpview/bp_views.h"
#include "bpview/trend_panel.h"
#include "config/app_config.h"
#include "ecgview/strip_panel.h"
#include "records/record_summary.h"
#include "users/users_file.h"

namespace halvaro::app {
namespace {

namespace fs = std::filesystem;
using testing::FakeDeviceLink;
using testing::FastOptions;
using testing::FileBytes;
using testing::FileText;
using testing::ModalScript;
using testing::TempDir;
using testing::WriteText;

class RecordTrees : public ::testing::Test {
protected:
    RecordTrees() : paths(config::AppPathsFor(docs.path())) {
        WriteText(paths.dataPathFile(), (docs.path() / "store").string() + "/");
        EXPECT_TRUE(testing::SeedAdaLovelace(paths));
        folder = testing::WriteRecordFolder(userFolder());
    }

    fs::path userFolder() const { return docs.path() / "store" / "DATA" / "Ada Lovelace"; }

    void Start() {
        ModalScript script;
        script.waitFor<TWelcome>().expect<TfrmLogin>([](TfrmLogin* login) {
            login->findChild<QPushButton*>(QStringLiteral("btnLogin"))->click();
        });
        main = std::make_unique<TECGMain>(FastOptions(docs.path()),
                                          std::make_unique<FakeDeviceLink>(&link));
        ASSERT_TRUE(main->FormCreate());
        ASSERT_EQ(main->session().userFolder(), userFolder());
        ecgTree = Child<QTreeWidget>("DataList");
        bpTree = Child<QTreeWidget>("bpDataList");
    }
    template <class T>
    T* Child(const char* name) {
        T* child = main->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    QString LabelText(const char* name) { return Child<QLabel>(name)->text(); }
    Picture PictureOf(const char* name) { return *Child<PictureView>(name)->picture(); }

    // The item of a tree by its position: month, day, record (-1: stop above).
    static QTreeWidgetItem* Item(QTreeWidget* tree, int month, int day = -1, int record = -1) {
        QTreeWidgetItem* item = tree->topLevelItem(0)->child(month);
        if (day >= 0) item = item->child(day);
        if (record >= 0) item = item->child(record);
        return item;
    }
    void ShowBpTab() { Child<DataListTabs>("tabDataList")->setCurrentIndex(1); }

    TempDir docs;
    config::AppPaths paths;
    testing::RecordFolder folder;
    FakeDeviceLink::State link;
    std::unique_ptr<TECGMain> main;
    QTreeWidget* ecgTree = nullptr;
    QTreeWidget* bpTree = nullptr;
};

TEST_F(RecordTrees, BothTreesListTheUsersRecordsOldestFirst) {
    Start();
    for (QTreeWidget* tree : {ecgTree, bpTree}) {
        ASSERT_EQ(tree->topLevelItemCount(), 1);
        EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("Ada Lovelace"));
        EXPECT_TRUE(tree->topLevelItem(0)->isExpanded());
        EXPECT_EQ(tree->topLevelItem(0)->childCount(), 2);
        EXPECT_EQ(Item(tree, 0)->text(0), QStringLiteral("March 2017"));
        EXPECT_EQ(Item(tree, 1)->text(0), QStringLiteral("April 2017"));
        EXPECT_EQ(Item(tree, 0)->checkState(0), Qt::Unchecked);
    }
    EXPECT_EQ(Item(ecgTree, 0, 0)->text(0), QStringLiteral("3/9/2017"));
    EXPECT_EQ(Item(ecgTree, 0, 0, 0)->text(0), QStringLiteral("08:05:10"));
    EXPECT_EQ(Item(ecgTree, 0, 0, 1)->text(0), QStringLiteral("12:30:00"));
    EXPECT_EQ(Item(ecgTree, 1, 0, 1)->text(0), QStringLiteral("21:00:05"));
    EXPECT_EQ(Item(bpTree, 0, 1, 1)->text(0), QStringLiteral("18:40:00"));
    EXPECT_FALSE(Item(ecgTree, 0, 0, 0)->icon(0).isNull());
    // No record is shown yet: the empty chart without its buttons.
    EXPECT_FALSE(main->stripPanel().hasRecording());
    EXPECT_FALSE(main->findChild<QWidget*>(QStringLiteral("ZoomIn"))->isVisible());
}

TEST_F(RecordTrees, SelectingAnEcgRecordLoadsStoresAndShowsIt) {
    const fs::path path = folder.ecg[2];  // fast
    const auto before = FileBytes(path);
    ASSERT_EQ(before[before.size() - records::kTrailerSize + records::trailer::kAnalysedFlag], 0);
    Start();
    ecgTree->setCurrentItem(Item(ecgTree, 0, 1, 0));

    // Loaded, analysed and stored again, then drawn.
    const auto after = FileBytes(path);
    EXPECT_EQ(after.size(), before.size());
    EXPECT_EQ(after[after.size() - records::kTrailerSize + records::trailer::kAnalysedFlag], 1);
    ASSERT_TRUE(main->currentRecording());
    EXPECT_TRUE(main->stripPanel().hasRecording());
    EXPECT_TRUE(main->findChild<QWidget*>(QStringLiteral("ZoomIn"))->isVisible());

    EXPECT_TRUE(LabelText("RecordDate").startsWith(QStringLiteral("3/10/2017 7:45:30")))
        << LabelText("RecordDate").toStdString();
    EXPECT_EQ(LabelText("RecordDataLabel"), QStringLiteral("Recorded at"));

    // The recorder's findings in the result panel: fast, nothing else.
    const records::RecordSummary& s = main->recordSummary();
    EXPECT_EQ(LabelText("HeartRate"), QString::fromStdString(s.heartRate));
    EXPECT_GT(std::stoi(s.heartRate), 100);
    EXPECT_EQ(Child<QLabel>("HeartRate")->x(), s.heartRate.size() == 3 ? 130 : 134);
    EXPECT_EQ(PictureOf("Fast"), Picture::Wave_ic03_1);
    EXPECT_EQ(PictureOf("OK"), Picture::Wave_ic01);
    EXPECT_EQ(PictureOf("Slow"), Picture::Wave_ic02);

    // The memo is ready for typing, but opening wrote no note: only what the
    // user types is.
    const fs::path note = fs::path(path).replace_extension(".cmm");
    EXPECT_EQ(main->currentRecordPath(), path);
    EXPECT_FALSE(fs::exists(note));
    EXPECT_TRUE(Child<QPlainTextEdit>("Memo1")->isEnabled());
    Child<QPlainTextEdit>("Memo1")->setPlainText(QStringLiteral("after stairs"));
    EXPECT_EQ(testing::FileText(note), "after stairs\r\n");

    // The root: no record, the chart empty, the panel grey, the memo shut.
    ecgTree->setCurrentItem(ecgTree->topLevelItem(0));
    EXPECT_FALSE(main->stripPanel().hasRecording());
    EXPECT_TRUE(main->currentRecording());  // stays loaded
    EXPECT_EQ(LabelText("RecordDate"), QString());
    EXPECT_EQ(LabelText("HeartRate"), QString());
    EXPECT_EQ(PictureOf("Fast"), Picture::Wave_ic03);
    EXPECT_FALSE(Child<QPlainTextEdit>("Memo1")->isEnabled());
    EXPECT_TRUE(main->currentRecordPath().empty());
}

TEST_F(RecordTrees, ARecordThatCannotBeLoadedIsLeftAloneAndSaysWhy) {
    const fs::path damaged = userFolder() / "ECG" / "201703" / "09" / "230000.edf";
    std::vector<std::uint8_t> bytes(3000, 'x');
    testing::WriteBytes(damaged, bytes);
    Start();
    ecgTree->setCurrentItem(Item(ecgTree, 0, 0, 0));  // a sound one first
    ASSERT_TRUE(main->stripPanel().hasRecording());

    ecgTree->setCurrentItem(Item(ecgTree, 0, 0, 2));
    EXPECT_EQ(FileBytes(damaged), bytes);
    EXPECT_FALSE(fs::exists(fs::path(damaged).replace_extension(".cmm")));
    EXPECT_FALSE(main->stripPanel().hasRecording());
    EXPECT_FALSE(main->findChild<QWidget*>(QStringLiteral("ZoomIn"))->isVisible());
    auto* problem = Child<QLabel>("lblRecordProblem");
    EXPECT_TRUE(problem->isVisible());
    EXPECT_TRUE(problem->text().startsWith(Text(TextKey::TextRecordUnreadable)));
    EXPECT_TRUE(problem->text().contains(QStringLiteral("230000.edf")));
    EXPECT_FALSE(problem->text().contains(QStringLiteral("DATA")));  // no long path
    EXPECT_FALSE(Child<QWidget>("pnlHR")->isVisible());
    EXPECT_EQ(LabelText("RecordDate"), QString());
    EXPECT_FALSE(Child<QPlainTextEdit>("Memo1")->isEnabled());

    // A file gone since the tree was filled.
    fs::remove(folder.ecg[0]);
    fs::remove(fs::path(folder.ecg[0]).replace_extension(".cmm"));
    ecgTree->setCurrentItem(Item(ecgTree, 0, 0, 0));
    EXPECT_TRUE(problem->text().startsWith(Text(TextKey::TextRecordMissing)));
    EXPECT_FALSE(fs::exists(fs::path(folder.ecg[0]).replace_extension(".cmm")));

    // A sound record again: the message goes, the heart rate comes back.
    ecgTree->setCurrentItem(Item(ecgTree, 0, 0, 1));
    EXPECT_FALSE(problem->isVisible());
    EXPECT_TRUE(Child<QWidget>("pnlHR")->isVisible());
    EXPECT_FALSE(LabelText("HeartRate").isEmpty());
}

TEST_F(RecordTrees, ALoaderThatThrowsIsReportedLikeAnyUnreadableRecord) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer reserves more address space than the limit allows";
#endif
    // A record within the size a record may have (a larger file is never
    // listed) but larger than the memory the process may take: reading it
    // throws. The file is sparse, so it takes no room on the disk.
    const fs::path huge = userFolder() / "ECG" / "201703" / "09" / "235959.edf";
    testing::WriteBytes(huge, {});
    const std::uintmax_t size = std::uintmax_t{15} << 27;  // 1.875 GiB
    fs::resize_file(huge, size);
    Start();
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_AS, &before), 0);
    const long pages = std::stol(FileText("/proc/self/statm"));  // size in pages first
    rlimit limited = before;
    limited.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) +
                       (rlim_t{1} << 30);
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &limited), 0);
    ecgTree->setCurrentItem(Item(ecgTree, 0, 0, 2));
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &before), 0);

    EXPECT_EQ(Item(ecgTree, 0, 0, 2)->text(0), QStringLiteral("23:59:59"));
    auto* problem = Child<QLabel>("lblRecordProblem");
    EXPECT_TRUE(problem->isVisible());
    EXPECT_TRUE(problem->text().startsWith(Text(TextKey::TextRecordUnreadable)));
    EXPECT_TRUE(
        problem->text().contains(QStringLiteral("235959.edf: the record could not be loaded")))
        << problem->text().toStdString();
    EXPECT_FALSE(main->stripPanel().hasRecording());
    EXPECT_EQ(fs::file_size(huge), size);
}

TEST_F(RecordTrees, BpSelectionShowsValuesInTheirWhoColour) {
    Start();
    ShowBpTab();
    auto* sys = Child<QLabel>("lblSys");
    bpTree->setCurrentItem(Item(bpTree, 1, 0, 0));  // 171/104/81, class 5
    EXPECT_EQ(sys->text(), QStringLiteral("171"));
    EXPECT_EQ(LabelText("lblDia"), QStringLiteral("104"));
    EXPECT_EQ(LabelText("lblPulse"), QStringLiteral("81"));
    EXPECT_EQ(sys->property("whoStyle").toString(), QStringLiteral("WHOstyle5"));
    // Class 5's orange, darkened to read on white: the same hue.
    const QColor shown = sys->palette().color(QPalette::WindowText);
    EXPECT_EQ(shown, QColor(0xBE, 0x59, 0x16));
    EXPECT_NEAR(shown.hue(), QColor(0xDF, 0x69, 0x1A).hue(), 1);
    // The same style as the ECG list's.
    EXPECT_TRUE(LabelText("RecordDate").startsWith(QStringLiteral("4/1/2017 9:15:00")))
        << LabelText("RecordDate").toStdString();
    EXPECT_EQ(LabelText("RecordDataLabel"), QStringLiteral("Recorded at"));

    bpTree->setCurrentItem(Item(bpTree, 0, 1, 1));  // error flag, class 5
    EXPECT_EQ(LabelText("lblPulse"), QStringLiteral("EE"));
    EXPECT_EQ(sys->text(), QStringLiteral("--"));
    EXPECT_EQ(LabelText("lblDia"), QStringLiteral("--"));
    EXPECT_EQ(Child<QLabel>("lblDia")->property("whoStyle").toString(),
              QStringLiteral("WHOstyle5"));

    // A day item: only the date line and the memo change.
    bpTree->setCurrentItem(Item(bpTree, 0, 1));
    EXPECT_EQ(LabelText("RecordDate"), QString());
    EXPECT_EQ(LabelText("lblPulse"), QStringLiteral("EE"));
    EXPECT_FALSE(Child<QPlainTextEdit>("Memo1")->isEnabled());

    // The root empties the values.
    bpTree->setCurrentItem(bpTree->topLevelItem(0));
    EXPECT_EQ(sys->text(), QString());
    EXPECT_EQ(LabelText("lblPulse"), QString());
}

TEST_F(RecordTrees, TheMemoKeepsTheNoteOfTheRecordSelected) {
    const fs::path note = fs::path(folder.ecg[1]).replace_extension(".cmm");
    WriteText(note, "after lunch\r\nfelt fine\r\n");
    Start();
    auto* memo = Child<QPlainTextEdit>("Memo1");
    ecgTree->setCurrentItem(Item(ecgTree, 0, 0, 1));
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("after lunch\nfelt fine"));
    EXPECT_EQ(FileText(note), "after lunch\r\nfelt fine\r\n");  // showing it changes nothing

    memo->moveCursor(QTextCursor::End);
    QTest::keyClicks(memo, QStringLiteral(", slept well "));
    EXPECT_EQ(FileText(note), "after lunch\r\nfelt fine, slept well\r\n");

    // Another record: its own note; the first one stays as saved.
    ecgTree->setCurrentItem(Item(ecgTree, 0, 0, 0));
    EXPECT_EQ(memo->toPlainText(), QString());
    QTest::keyClicks(memo, QStringLiteral("ok"));
    EXPECT_EQ(FileText(fs::path(folder.ecg[0]).replace_extension(".cmm")), "ok\r\n");
    // Emptied by the user: the note is emptied, not left at its last letter.
    QTest::keyClick(memo, Qt::Key_Backspace);
    QTest::keyClick(memo, Qt::Key_Backspace);
    EXPECT_EQ(FileText(fs::path(folder.ecg[0]).replace_extension(".cmm")), "");
    EXPECT_EQ(FileText(note), "after lunch\r\nfelt fine, slept well\r\n");

    // The BP tab: the memo follows the BP selection, not the ECG record.
    ShowBpTab();
    EXPECT_FALSE(memo->isEnabled());
    bpTree->setCurrentItem(Item(bpTree, 0, 0, 0));
    QTest::keyClicks(memo, QStringLiteral("cuff loose"));
    EXPECT_EQ(FileText(fs::path(folder.bp[0]).replace_extension(".cmm")), "cuff loose\r\n");
}

TEST_F(RecordTrees, TickingAnItemTicksEverythingBelowIt) {
    Start();
    QTreeWidgetItem* month = Item(ecgTree, 0);
    month->setCheckState(0, Qt::Checked);
    EXPECT_TRUE(month->isExpanded());
    for (int d = 0; d < month->childCount(); ++d) {
        EXPECT_EQ(month->child(d)->checkState(0), Qt::Checked);
        EXPECT_TRUE(month->child(d)->isExpanded());
        for (int r = 0; r < month->child(d)->childCount(); ++r)
            EXPECT_EQ(month->child(d)->child(r)->checkState(0), Qt::Checked);
    }
    EXPECT_EQ(CheckedRecords(ecgTree).size(), 3u);
    EXPECT_EQ(Item(ecgTree, 1, 0, 0)->checkState(0), Qt::Unchecked);
    // From the last backwards.
    EXPECT_EQ(CheckedRecords(ecgTree).front().fileName, "194530.edf");

    month->setCheckState(0, Qt::Unchecked);
    EXPECT_TRUE(CheckedRecords(ecgTree).empty());
    EXPECT_EQ(Item(ecgTree, 0, 0, 1)->checkState(0), Qt::Unchecked);

    // The root ticks the whole tree.
    ecgTree->topLevelItem(0)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(CheckedRecords(ecgTree).size(), 5u);
}

TEST_F(RecordTrees, DeletingTakesExactlyTheTickedRecordsAndTheirNotes) {
    WriteText(fs::path(folder.ecg[2]).replace_extension(".cmm"), "fast one");
    Start();
    main->setTrash(nullptr);  // no trash: deleted for good, and the question says so
    const auto forGood = [](int n) {
        return QStringLiteral(
                   "Delete %1 selected record(s) with their notes?\nThere is no trash "
                   "for this folder: they cannot be restored.")
            .arg(n);
    };
    ModalScript script;
    script.message(QStringLiteral("Please select the file(s) for deletion."));
    main->imgDelClick();
    EXPECT_TRUE(script.done());

    // The only record of 2017-03-10, and one of two on 2017-03-09.
    Item(ecgTree, 0, 1, 0)->setCheckState(0, Qt::Checked);
    Item(ecgTree, 0, 0, 0)->setCheckState(0, Qt::Checked);
    script.message(forGood(2), /*ok=*/false);
    main->imgDelClick();
    EXPECT_TRUE(fs::exists(folder.ecg[2]));

    Item(ecgTree, 0, 1, 0)->setCheckState(0, Qt::Checked);
    Item(ecgTree, 0, 0, 0)->setCheckState(0, Qt::Checked);
    script.message(forGood(2));
    main->imgDelClick();
    EXPECT_TRUE(script.done());
    EXPECT_FALSE(fs::exists(folder.ecg[0]));
    EXPECT_FALSE(fs::exists(folder.ecg[2]));
    EXPECT_FALSE(fs::exists(fs::path(folder.ecg[2]).replace_extension(".cmm")));
    EXPECT_FALSE(fs::exists(folder.ecg[2].parent_path()));  // the emptied day
    for (const fs::path& kept : {folder.ecg[1], folder.ecg[3], folder.ecg[4]})
        EXPECT_TRUE(fs::exists(kept)) << kept;
    for (const fs::path& bp : folder.bp) EXPECT_TRUE(fs::exists(bp)) << bp;

    // The tree is rebuilt, expanded, with nothing ticked or selected.
    ASSERT_EQ(Item(ecgTree, 0)->childCount(), 1);
    EXPECT_EQ(Item(ecgTree, 0, 0, 0)->text(0), QStringLiteral("12:30:00"));
    EXPECT_TRUE(Item(ecgTree, 1, 0)->isExpanded());
    EXPECT_TRUE(CheckedRecords(ecgTree).empty());
    EXPECT_FALSE(main->stripPanel().hasRecording());

    // The only month of the BP tree's April readings, from the BP tab.
    ShowBpTab();
    Item(bpTree, 1)->setCheckState(0, Qt::Checked);
    script.message(forGood(static_cast<int>(CheckedRecords(bpTree).size())));
    main->imgDelClick();
    EXPECT_FALSE(fs::exists(folder.bp[4].parent_path().parent_path()));
    EXPECT_EQ(bpTree->topLevelItem(0)->childCount(), 1);
    EXPECT_TRUE(fs::exists(folder.ecg[3]));
}

TEST_F(RecordTrees, RemovedRecordsGoToTheTrashAfterAWarningThatDefaultsToCancel) {
    WriteText(fs::path(folder.ecg[2]).replace_extension(".cmm"), "fast one");
    Start();
    std::vector<fs::path> trashed;
    const TempDir trash;
    main->setTrash([&](const fs::path& path, std::string*) {
        trashed.push_back(path);
        fs::rename(path, trash.path() / path.filename());
        return true;
    });
    Item(ecgTree, 0, 1, 0)->setCheckState(0, Qt::Checked);
    ModalScript script;
    script.expect<TMessageBoxForm>([](TMessageBoxForm* box) {
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Warning"));
        EXPECT_EQ(box->findChild<PictureView*>(QStringLiteral("MsgImg"))->picture(),
                  Picture::inMain_ic_warry);
        EXPECT_TRUE(box->findChild<MessageText*>(QStringLiteral("Msg"))
                        ->text()
                        .startsWith(QStringLiteral("Delete 1 selected record(s)")));
        EXPECT_TRUE(box->findChild<QPushButton*>(QStringLiteral("btnCancel"))->isDefault());
        EXPECT_FALSE(box->findChild<QPushButton*>(QStringLiteral("btnOK"))->isDefault());
        // Enter answers Cancel.
        QTest::keyClick(box, Qt::Key_Return);
    });
    main->imgDelClick();
    EXPECT_TRUE(script.done());
    EXPECT_TRUE(fs::exists(folder.ecg[2]));
    EXPECT_TRUE(trashed.empty());

    Item(ecgTree, 0, 1, 0)->setCheckState(0, Qt::Checked);
    script.messageContaining(QStringLiteral("moved to the trash"));
    main->imgDelClick();
    EXPECT_EQ(trashed, (std::vector<fs::path>{folder.ecg[2],
                                              fs::path(folder.ecg[2]).replace_extension(".cmm")}));
    EXPECT_TRUE(fs::exists(trash.path() / folder.ecg[2].filename()));
    EXPECT_FALSE(fs::exists(folder.ecg[2].parent_path()));  // the emptied day goes at the rebuild

    // A record the trash refuses stays where it is and is listed.
    main->setTrash([](const fs::path&, std::string* reason) {
        *reason = "no room";
        return false;
    });
    Item(ecgTree, 0, 0, 0)->setCheckState(0, Qt::Checked);
    script.messageContaining(QStringLiteral("moved to the trash"))
        .messageContaining(QStringLiteral("no room"));
    main->imgDelClick();
    EXPECT_TRUE(script.done());
    EXPECT_TRUE(fs::exists(folder.ecg[0]));
}

TEST_F(RecordTrees, SelectRecordFindsTheRecordOfADownload) {
    Start();
    main->SelectRecord("091500", "201704", "01", 39);
    EXPECT_EQ(main->currentTab(), 1);
    EXPECT_EQ(bpTree->currentItem(), Item(bpTree, 1, 0, 0));
    EXPECT_EQ(LabelText("lblSys"), QStringLiteral("171"));

    main->SelectRecord("123000", "201703", "09", 38);
    EXPECT_EQ(main->currentTab(), 0);
    EXPECT_EQ(ecgTree->currentItem(), Item(ecgTree, 0, 0, 1));
    EXPECT_TRUE(main->stripPanel().hasRecording());

    main->SelectRecord("000000", "201703", "09", 38);  // not there: nothing changes
    EXPECT_EQ(ecgTree->currentItem(), Item(ecgTree, 0, 0, 1));
}

TEST_F(RecordTrees, TheStripButtonsRedrawTheRecording) {
    Start();
    auto& strip = main->stripPanel();
    ecgTree->setCurrentItem(Item(ecgTree, 0, 0, 0));
    const QImage atZoom2 = strip.images().chart;
    QTest::mouseClick(main->findChild<QWidget*>(QStringLiteral("ZoomIn")), Qt::LeftButton);
    EXPECT_EQ(strip.viewSettings().zoomLevel(), 3);
    EXPECT_NE(strip.images().chart, atZoom2);
    QTest::mouseClick(main->findChild<QWidget*>(QStringLiteral("Recover")), Qt::LeftButton);
    EXPECT_EQ(strip.images().chart, atZoom2);
    QTest::mouseClick(main->findChild<QWidget*>(QStringLiteral("ECGColor")), Qt::LeftButton);
    EXPECT_EQ(strip.viewSettings().paperColourValue(), "0");
    EXPECT_NE(strip.images().chart, atZoom2);
    // The zoom level and paper stay for the next record.
    ecgTree->setCurrentItem(Item(ecgTree, 1, 0, 0));
    EXPECT_EQ(strip.viewSettings().paperColourValue(), "0");
}

TEST(RecordedAt, DatesFollowTheLanguageWithTheFullYearAndTheSeconds) {
    const records::RecordedAt at = *records::RecordedAtOf("17.3.9", "14.5.7");
    const QLocale german = LocaleOfLanguage(1031);
    EXPECT_EQ(RecordDateText(at, german), QStringLiteral("09.03.2017 14:05:07"));
    EXPECT_EQ(RecordDateText(at, LocaleOfLanguage(2052)), QStringLiteral("2017/3/9 14:05:07"));
    const QString american = RecordDateText(at, LocaleOfLanguage(kEnglishLanguageId));
    EXPECT_TRUE(american.startsWith(QStringLiteral("3/9/2017 2:05:07"))) << american.toStdString();
    EXPECT_TRUE(TimeFormatWithSeconds(QLocale::c()).contains(QLatin1Char('s')));
    // A date that is no calendar day still shows what the file says.
    EXPECT_EQ(RecordDateText(*records::RecordedAtOf("17.2.30", "14.5.7"), german),
              QStringLiteral("2017-02-30 14:05:07"));
}

}  // namespace
}  // namespace halvaro::app

namespace halvaro::app {
namespace {

// The icons and the heart rate show the recorder's verdict; the program's
// own answer stands above them, named, only where it differs.
TEST_F(RecordTrees, TheAnalysisLineNamesTheProgramsAnswerWhereItDiffers) {
    {
        // The recorder measured 90 bpm and flagged the waveform of the
        // sinus strip the program reads as 72 bpm without findings.
        std::vector<std::uint8_t> bytes = FileBytes(folder.ecg[0]);
        const std::size_t header = bytes.size() - records::kTrailerSize;
        bytes[header + 47] = 90;
        bytes[header + 53] = 1;
        std::ofstream(folder.ecg[0], std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    Start();
    auto* line = Child<QLabel>("lblAnalysis");
    ecgTree->setCurrentItem(Item(ecgTree, 0, 0, 0));
    EXPECT_EQ(Child<QLabel>("HeartRate")->text(), QStringLiteral("90"));
    EXPECT_TRUE(line->text().startsWith(QStringLiteral("Halvaro analysis: 7")))
        << line->text().toStdString();
    EXPECT_TRUE(line->text().contains(QStringLiteral("bpm, no findings")))
        << line->text().toStdString();
    EXPECT_TRUE(line->toolTip().startsWith(QStringLiteral("Recorder: 90 bpm, abnormal waveform")))
        << line->toolTip().toStdString();
    ecgTree->setCurrentItem(Item(ecgTree, 0, 0, 1));  // both agree: nothing more to say
    EXPECT_TRUE(line->text().isEmpty()) << line->text().toStdString();
    ecgTree->setCurrentItem(Item(ecgTree, 0));
    EXPECT_TRUE(line->text().isEmpty());
}

// "Export findings as CSV…": the ticked records, or all when none is
// ticked, in time order; the records themselves stay as they were.
TEST_F(RecordTrees, TheSelectedStripShowsItsRhythmStatistics) {
    Start();
    auto* line = Child<QLabel>("lblRhythmStatistics");
    ecgTree->setCurrentItem(Item(ecgTree, 0, 0, 0));  // sinus rhythm at 72
    EXPECT_TRUE(line->text().startsWith(QStringLiteral("RR 83"))) << line->text().toStdString();
    EXPECT_TRUE(line->toolTip().startsWith(QStringLiteral("Heart rate 7")))
        << line->toolTip().toStdString();
    ecgTree->setCurrentItem(Item(ecgTree, 0));  // a month: nothing selected
    EXPECT_TRUE(line->text().isEmpty());
    ShowBpTab();
    EXPECT_TRUE(line->isHidden());
}

TEST_F(RecordTrees, TheContextMenuExportsTheFindingsAsCsv) {
    Start();
    FindingsExport* exporter = nullptr;
    for (QObject* child : ecgTree->children())
        if (auto* e = dynamic_cast<FindingsExport*>(child)) exporter = e;
    ASSERT_NE(exporter, nullptr);
    EXPECT_EQ(ecgTree->contextMenuPolicy(), Qt::CustomContextMenu);
    const fs::path out = docs.path() / "findings.csv";
    exporter->setChooseFile([&](const QString&) { return QString::fromStdString(out.string()); });
    std::vector<std::vector<std::uint8_t>> before;
    for (const auto& p : folder.ecg) before.push_back(FileBytes(p));

    const auto exportNow = [&] {
        std::unique_ptr<QMenu> menu(exporter->buildMenu());
        ASSERT_EQ(menu->actions().size(), 1);
        EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Export findings as CSV\u2026"));
        menu->actions()[0]->trigger();
    };
    exportNow();
    std::string csv = FileText(out);
    EXPECT_EQ(csv.rfind("Date,Time,Model,Recorder heart rate (bpm),Recorder findings,"
                        "Halvaro analysis heart rate (bpm),Halvaro analysis findings,",
                        0),
              0u);
    const auto lines = [](const std::string& text) {
        std::vector<std::string> v;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) v.push_back(line);
        return v;
    };
    auto all = lines(csv);
    ASSERT_EQ(all.size(), 6u) << csv;
    EXPECT_EQ(all[1].rfind("2017-03-09,08:05:10,ECG-02,", 0), 0u);
    EXPECT_EQ(all[5].rfind("2017-04-02,21:00:05,ECG-02,", 0), 0u);
    EXPECT_NE(all[2].find("slow heart rate"), std::string::npos) << all[2];

    // Ticked: only those, still oldest first.
    Item(ecgTree, 1)->setCheckState(0, Qt::Checked);  // April: two records
    Item(ecgTree, 0, 1, 0)->setCheckState(0, Qt::Checked);
    exportNow();
    auto ticked = lines(FileText(out));
    ASSERT_EQ(ticked.size(), 4u);
    EXPECT_EQ(ticked[1].rfind("2017-03-10,19:45:30,", 0), 0u);
    EXPECT_EQ(ticked[2].rfind("2017-04-02,07:15:00,", 0), 0u);
    for (std::size_t i = 0; i < folder.ecg.size(); ++i)
        EXPECT_EQ(FileBytes(folder.ecg[i]), before[i]) << i;

    // A file that cannot be written: the message box says why.
    exporter->setChooseFile([&](const QString&) {
        return QString::fromStdString((docs.path() / "missing" / "x.csv").string());
    });
    ModalScript script;
    QString shown;
    script.expect<TMessageBoxForm>([&](TMessageBoxForm* box) {
        shown = box->findChild<MessageText*>(QStringLiteral("Msg"))->text();
        box->reject();
    });
    exportNow();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("The findings could not be exported:")))
        << shown.toStdString();
}

}  // namespace
}  // namespace halvaro::app

namespace halvaro::app {
namespace {

// Each language writes dates its own way, on the lists, the trees and the
// trend's month marker, and a change of language rewrites them at once.
TEST_F(RecordTrees, DatesAndMonthNamesAreThoseOfTheChosenLanguage) {
    const struct {
        int languageId;
        QString month;       // the tree's March 2017
        QString day;         // the tree's 9 March 2017
        QString recordedAt;  // the list's 10 March 2017, before the time
        QString marker;      // the trend's April separator
        QString dateBox;     // the BP views' start, 5 March 2017
    } cases[] = {
        {1031, QStringLiteral("März 2017"), QStringLiteral("09.03.2017"),
         QStringLiteral("10.03.2017 19:45:30"), QStringLiteral("April"),
         QStringLiteral("05.03.2017")},
        {1025, QStringLiteral("مارس 2017"), QStringLiteral("9/3/2017"),
         QStringLiteral("10/3/2017 7:45:30"), QStringLiteral("أبريل"), QStringLiteral("5/3/2017")},
        {2052, QStringLiteral("2017年3月"), QStringLiteral("2017/3/9"),
         QStringLiteral("2017/3/10 19:45:30"), QStringLiteral("四月"), QStringLiteral("2017/3/5")},
    };
    Start();
    ecgTree->setCurrentItem(Item(ecgTree, 0, 1, 0));  // 10 March 2017, 19:45:30
    for (const auto& c : cases) {
        SCOPED_TRACE(c.languageId);
        main->ApplyLanguage(c.languageId);
        EXPECT_EQ(Item(ecgTree, 0)->text(0), c.month);
        EXPECT_EQ(Item(bpTree, 0)->text(0), c.month);
        EXPECT_EQ(Item(ecgTree, 0, 0)->text(0), c.day);
        EXPECT_TRUE(LabelText("RecordDate").startsWith(c.recordedAt))
            << LabelText("RecordDate").toStdString();

        // The month view ending on the newest reading (3 April) crosses
        // into April.
        ShowBpTab();
        auto& chart = main->bpViews().trendPanel().chart();
        testing::PaintedTexts painted(chart.width(), chart.height());
        chart.render(&painted);
        EXPECT_TRUE(painted.Contains(c.marker));
        EXPECT_EQ(Child<QComboBox>("calTrendStBox")->currentText(), c.dateBox);
        Child<DataListTabs>("tabDataList")->setCurrentIndex(0);
    }
    // Back to English: every text at once, the units of the statistics
    // line included.
    main->ApplyLanguage(1049);
    EXPECT_TRUE(LabelText("lblRhythmStatistics").contains(QStringLiteral("мс")));
    main->ApplyLanguage(kEnglishLanguageId);
    EXPECT_EQ(Item(ecgTree, 0)->text(0), QStringLiteral("March 2017"));
    EXPECT_FALSE(LabelText("lblRhythmStatistics").contains(QStringLiteral("мс")));
    EXPECT_TRUE(LabelText("lblRhythmStatistics").contains(QStringLiteral(" ms")));
    EXPECT_TRUE(LabelText("RecordDate").startsWith(QStringLiteral("3/10/2017")));
}

}  // namespace
}  // namespace halvaro::app
