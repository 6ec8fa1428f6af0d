/*
 * Tests drive the real TDownload window against a DeviceLinkState it shares with a ScriptedWorker.
 * The worker's 2 ms timer answers whatever command the window posts to the mailbox, and it gets to
 * run because the window pumps the event loop while it waits. That is why a click on OK returns
 * only after the whole download and its closing message are over. DownloadOf publishes each record
 * only once the window's row shows the one before, so no result depends on timing. ModalScript is
 * given the boxes each test expects, and done() then checks that they were shown. The last test
 * calls RecordSavedLast directly, without any window.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest/QTest>

#include "app/device_window_support.h"
#include "app/download/download_form.h"
#include "app/download/saved_record.h"
#include "app/gui_support.h"
#include "support/temp_dir.h"

namespace halvaro::app {
namespace {

using testing::DownloadOf;
using testing::FileText;
using testing::ModalScript;
using testing::ScriptedWorker;

// The state and target outlive every window. Each Open builds a fresh window over them, which lets
// one test cancel and then download again.
class DownloadWindow : public ::testing::Test {
protected:
    // This runs before the test body with the default fields: an ECG-02 holding 3 records. A test
    // that changes fields must call SetInformation again before Open.
    DownloadWindow() {
        testing::SetInformation(state, fields);
        target.dataFolder = "/data/DATA";
        target.userFolderName = "Ada Lovelace";
    }
    // Resetting the unique_ptr destroys any earlier window. rows is fetched again because it
    // belongs to the new window.
    void Open() {
        window = std::make_unique<TDownload>(state, target);
        window->show();
        rows = Child<QListWidget>("DataList");
    }
    // This uses EXPECT and not ASSERT because gtest's ASSERT macros only work in functions that
    // return void. The failure message names the missing child.
    template <class T>
    T* Child(const char* name) {
        T* child = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    // A real mouse click goes through the button's own signal, the same way a user's click would.
    void Click(const char* name) { QTest::mouseClick(Child<QWidget>(name), Qt::LeftButton); }

    testing::InfoFields fields;
    device::DeviceLinkState state;
    device::DownloadTarget target;
    std::unique_ptr<TDownload> window;
    QListWidget* rows = nullptr;
};

// 200 + 100 gives 300 files, and 1000 + 24 gives 1024 bytes. The area-1 count is above 255, so the
// total shows whether the count is read as 16 bits. The progress value 77 and the text "old" are
// set first to show that opening the window resets them to 0 and empty.
TEST_F(DownloadWindow, ShowsWhatTheMonitorHoldsWithOneRowPerRecord) {
    fields.area0Count = 200;
    fields.area1Count = 100;  // more than a byte holds
    fields.area0Bytes = 1000;
    fields.area1Bytes = 24;
    testing::SetInformation(state, fields);
    state.ProgressPercent.store(77);
    state.SetProgressText("old");
    Open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Download"));
    EXPECT_EQ(Child<QLabel>("DeviceIDLabel")->text(), QStringLiteral("ID Number : 0012ABCD"));
    EXPECT_EQ(Child<QLabel>("TotalFileLabel")->text(), QStringLiteral("Total File(s) : 300"));
    EXPECT_EQ(Child<QLabel>("TotalSizeLabel")->text(), QStringLiteral("Total Size : 1024 Byte(s)"));
    EXPECT_EQ(Child<QCheckBox>("AutoDel")->text(),
              QStringLiteral(" Delete data after download complete."));
    EXPECT_EQ(rows->count(), 300);
    // The list stays hidden until a download runs. The next test checks that it is visible while
    // records arrive.
    EXPECT_FALSE(rows->isVisible());
    // The static_cast relies on the window filling the list with TListBoxImageItem rows.
    auto* first = static_cast<TListBoxImageItem*>(rows->item(0));
    EXPECT_TRUE(first->checkVisible());
    EXPECT_FALSE(first->imageVisible());
    EXPECT_TRUE(Child<QPushButton>("OK")->isEnabled());
    EXPECT_EQ(state.ProgressPercent.load(), 0);
    EXPECT_EQ(state.ProgressText(), "");
}

// OKClick is called directly because the disabled button would ignore a click. A mailbox still at
// 0 shows that no command was posted.
TEST_F(DownloadWindow, NoRecordsKeepsDownloadOff) {
    fields.area0Count = 0;
    testing::SetInformation(state, fields);
    Open();
    EXPECT_EQ(Child<QLabel>("TotalFileLabel")->text(), QStringLiteral("Total File(s) : 0"));
    EXPECT_FALSE(Child<QPushButton>("OK")->isEnabled());
    window->Timer2Timer();  // the progress timer leaves the message
    EXPECT_EQ(Child<QLabel>("FileLabel")->text(), QStringLiteral("The monitor holds no records."));
    window->OKClick();
    EXPECT_EQ(state.CommandMailbox(), 0);
}

// The Done result left over from the earlier information read must survive Cancel. The second
// download then completes, which shows that Cancel raised no abort or cancel flag.
TEST_F(DownloadWindow, CancelWhileNothingRunsClosesAndLeavesTheNextDownloadAlone) {
    state.SetCommandResult(device::kResultDone);  // the information read before
    Open();
    Click("Cancel");
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(state.AbortRequest.load());
    EXPECT_FALSE(state.CancelRequest.load());
    EXPECT_EQ(state.CommandResult(), device::kResultDone);

    Open();
    ScriptedWorker worker(state);
    worker.on(device::kCommandDownload, DownloadOf(3, rows));
    ModalScript script;
    script.message(QStringLiteral("Download completed."));
    Click("OK");
    EXPECT_TRUE(script.done());
}

// onShown runs inside the worker's tick each time a record's row appears, so it sees the list
// while the download is still running.
TEST_F(DownloadWindow, RowsFillAsRecordsArriveAndTheEndSaysCompleted) {
    Open();
    ScriptedWorker worker(state);
    std::vector<bool> shownWhileRunning;
    worker.on(device::kCommandDownload,
              DownloadOf(3, rows, 0, [&](int) { shownWhileRunning.push_back(rows->isVisible()); }));
    ModalScript script;
    script.message(QStringLiteral("Download completed."));
    Click("OK");
    EXPECT_TRUE(script.done());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->result(), QDialog::Accepted);
    // The handler runs on many ticks, but running_ keeps the code from being recorded more than
    // once per post.
    EXPECT_EQ(worker.taken(), std::vector<std::uint8_t>{device::kCommandDownload});
    EXPECT_EQ(shownWhileRunning, std::vector<bool>(3, true));
    EXPECT_EQ(state.Target().userFolderName, "Ada Lovelace");
    for (int row = 0; row < 3; ++row) {
        auto* item = static_cast<TListBoxImageItem*>(rows->item(row));
        EXPECT_EQ(item->text(), FileText(row + 1));
        EXPECT_TRUE(item->imageVisible());
        EXPECT_FALSE(item->checkVisible());
    }
    // The last row becomes current. The gauge and FileLabel echo the 100 percent and the progress
    // text that the worker set for record 3.
    EXPECT_EQ(rows->currentRow(), 2);
    EXPECT_EQ(Child<QProgressBar>("CGauge1")->value(), 100);
    EXPECT_EQ(Child<QLabel>("FileLabel")->text(),
              QStringLiteral("File: 3 / 3     Size: 15360 Byte(s)"));
}

// With AutoDel ticked, erase is posted only when every record was saved, and the erase result
// picks the message. In the third case one record fails, so the Done answer scripted for erase is
// never taken. Each iteration opens a new window and a new worker, and the worker's timer ends
// with the iteration.
TEST_F(DownloadWindow, EraseOnlyAfterEveryRecordWasSaved) {
    struct Case {
        int notSaved;
        std::uint8_t eraseResult;
        QString message;
        std::vector<std::uint8_t> taken;
    };
    const Case cases[] = {
        {0,
         device::kResultDone,
         QStringLiteral("All the data in your device is erased."),
         {device::kCommandDownload, device::kCommandErase}},
        {0,
         device::kResultFailed,
         QStringLiteral("Erase failed."),
         {device::kCommandDownload, device::kCommandErase}},
        {1,
         device::kResultDone,
         QStringLiteral("1 of 3 record(s) could not be saved in the data folder.\n"
                        "the disk is full\nNothing was erased from your device."),
         {device::kCommandDownload}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        Open();
        Child<QCheckBox>("AutoDel")->setChecked(true);
        ScriptedWorker worker(state);
        worker.on(device::kCommandDownload, DownloadOf(3, rows, c.notSaved))
            .answer(device::kCommandErase, c.eraseResult);
        ModalScript script;
        script.message(c.message);
        Click("OK");
        EXPECT_TRUE(script.done());
        EXPECT_EQ(worker.taken(), c.taken);
        EXPECT_EQ(state.CommandMailbox(), 0);
    }
}

// AutoDel is left unticked, so the message has no line about erasing. DownloadOf ends this
// download with kResultFailed.
TEST_F(DownloadWindow, RecordsNotSavedAreNeverReportedAsCompleted) {
    Open();
    ScriptedWorker worker(state);
    worker.on(device::kCommandDownload, DownloadOf(3, rows, 2));
    ModalScript script;
    script.message(QStringLiteral(
        "2 of 3 record(s) could not be saved in the data folder.\nthe disk is full"));
    Click("OK");
    EXPECT_TRUE(script.done());
}

// Cancel is clicked from inside the worker's tick when record 2's row shows. DownloadOf then sees
// kResultCancelled and keeps returning nothing, so record 3 is never published.
TEST_F(DownloadWindow, CancelInTheMiddleStopsTheWorkerAndSaysSo) {
    Open();
    ScriptedWorker worker(state);
    worker.on(device::kCommandDownload, DownloadOf(3, rows, 0, [&](int shown) {
                  if (shown == 2) Click("Cancel");
              }));
    ModalScript script;
    script.expect<TMessageBoxForm>([&](TMessageBoxForm* box) {
        EXPECT_EQ(box->findChild<MessageText*>(QStringLiteral("Msg"))->text(),
                  QStringLiteral("The download has been canceled."));
        EXPECT_TRUE(state.CancelRequest.load());
        EXPECT_TRUE(state.AbortRequest.load());
        EXPECT_EQ(state.CommandMailbox(), 0);
        // The worker ends a cancelled download: 3 becomes 2.
        state.ReplaceCommandResult(device::kResultCancelled, device::kResultFailed);
        box->accept();
    });
    Click("OK");
    EXPECT_TRUE(script.done());
    EXPECT_FALSE(window->isVisible());
    // A cancelled download rejects the dialog. It also hides the list again and turns OK back on,
    // ready for another try.
    EXPECT_EQ(window->result(), QDialog::Rejected);
    EXPECT_FALSE(rows->isVisible());
    EXPECT_TRUE(Child<QPushButton>("OK")->isEnabled());
    // The third row was made from the 3-record information block but never got its text.
    EXPECT_EQ(rows->item(2)->text(), QString());  // the third never came
}

// In BLE mode the headers command must come first. The script is declared outside the block so it
// serves both halves.
TEST_F(DownloadWindow, DongleRouteReadsTheHeadersFirst) {
    state.BleMode.store(true);
    ModalScript script;
    {
        Open();
        // This worker is scoped to the block, so its timer is gone before `failing` starts, and
        // only one worker answers the mailbox at a time.
        ScriptedWorker worker(state);
        worker.answer(device::kCommandRecordHeaders, device::kResultDone)
            .on(device::kCommandDownload, DownloadOf(3, rows));
        script.message(QStringLiteral("Download completed."));
        Click("OK");
        EXPECT_TRUE(script.done());
        EXPECT_EQ(worker.taken(), (std::vector<std::uint8_t>{device::kCommandRecordHeaders,
                                                             device::kCommandDownload}));
    }
    // Headers that cannot be read end it before any record is asked for.
    Open();
    ScriptedWorker failing(state);
    failing.answer(device::kCommandRecordHeaders, device::kResultFailed)
        .on(device::kCommandDownload, DownloadOf(3, rows));
    // The headers answer sets no report, so the test stores it beforehand. The message reads
    // recordCount 3 with 0 saved as "3 of 3 not received".
    device::DownloadReport lost;
    lost.recordCount = 3;
    lost.problem = device::DownloadProblem::BleLinkLost;
    lost.reason = "the BLE link dropped while the header of record 2 was read";
    state.SetDownloadReport(lost);
    script.message(
        QStringLiteral("The BLE link to the monitor dropped: 3 of 3 record(s) were not received.\n"
                       "the BLE link dropped while the header of record 2 was read"));
    Click("OK");
    EXPECT_TRUE(script.done());
    EXPECT_EQ(failing.taken(), std::vector<std::uint8_t>{device::kCommandRecordHeaders});
}

// A named record that exists on disk is returned with the month, day, time and type taken from
// `named`. If the named file is missing, the last entry in savedFiles is used instead. With
// neither one, the result is empty.
TEST(SavedRecord, TheNamedRecordWhenWrittenElseTheLastFileWritten) {
    testing::TempDir dir;
    const std::filesystem::path user = dir.path() / "Ada Lovelace";
    const std::filesystem::path written = user / "BPM" / "201703" / "09" / "101530.edf";
    std::filesystem::create_directories(written.parent_path());
    testing::WriteText(written, "record");

    device::LastSavedRecordInfo named{"0012ABCD", "201703", "09", "101530", 39};
    device::DownloadReport report;
    auto found = RecordSavedLast(named, report, user);
    ASSERT_TRUE(found);
    EXPECT_EQ(std::tie(found->time, found->month, found->day, found->recordType),
              std::make_tuple("101530", "201703", "09", 39));

    // The named record failed: the last file written is selected instead.
    named.timeText = "111111";
    report.savedFiles = {written};
    found = RecordSavedLast(named, report, user);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->time, "101530");
    EXPECT_EQ(found->recordType, 39);

    report.savedFiles.clear();
    EXPECT_FALSE(RecordSavedLast(named, report, user));
    EXPECT_FALSE(RecordSavedLast({}, report, user));
}

}  // namespace
}  // namespace halvaro::app
