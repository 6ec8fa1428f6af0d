/*
 * A dialog that shows a monitor's record count, total size and identifier from the shared
 * DeviceLinkState, runs the download through commands posted to a worker, and follows its
 * progress. A 50 ms timer polls the percentage, progress text, record number and file text. On
 * every second tick it updates the record rows, ticking those whose record appears in the last
 * download report. OK posts the commands and waits while pumping events, so Cancel can act during
 * the wait. Cancel raises the abort request and turns a running download's result into
 * "cancelled". After a download the device is erased only when the report is complete and the box
 * is ticked.
 */
#include "app/download/download_form.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <set>

#include "app/busy_cursor.h"
#include "app/download/download_outcome.h"
#include "app/message_box.h"
#include "app/pictures.h"
#include "app/texts.h"
#include "app/window_placement.h"
#include "device/device_info.h"
#include "device/download.h"

namespace halvaro::app {

namespace {

// Full window size, with the record list shown.
constexpr int kWidth = 460, kHeight = 414;
// The record list's height: the window is this much shorter while the list
// is hidden (before the download starts).
constexpr int kListHeight = 190, kListTop = 94, kListGap = 12;
// The inner width is 460 - 40 = 420.
constexpr int kMargin = 20, kInnerWidth = kWidth - 2 * kMargin;
// The timer's polling interval.
constexpr int kTimerMilliseconds = 50;
// Pass counts handed to the wait helpers.
constexpr int kEraseWaitPasses = 10000;
constexpr int kCancelWaitPasses = 10000;
// A download has no time limit of its own: Cancel ends the wait.
constexpr int kDownloadWaitPasses = std::numeric_limits<int>::max();

// Converts UTF-8 bytes using their explicit length.
QString Std(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Passed to the wait helpers, so the window keeps handling events, Cancel clicks included, while a
// command waits.
void PumpEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace

// --- rows ----------------------------------------------------------------

TListBoxImageItem::TListBoxImageItem(QListWidget* list) : QListWidgetItem(list) {
    // Each row starts with an unticked check box, which stays while its record is not yet on disk.
    setFlags(flags() | Qt::ItemIsUserCheckable);
    setCheckState(Qt::Unchecked);
}

void TListBoxImageItem::setImageVisible(bool visible) {
    // The icon is rebuilt only when visibility changes.
    if (visible == imageVisible_) return;
    imageVisible_ = visible;
    setIcon(visible ? QIcon(LoadPicture(Picture::image1, {16, 16}, 2.0)) : QIcon());
}

bool TListBoxImageItem::checkVisible() const {
    // The check box shows as long as the item holds a check-state value; hideCheck removes it.
    return data(Qt::CheckStateRole).isValid();
}

void TListBoxImageItem::hideCheck() {
    // Removing both the flag and the stored state takes the check box away entirely.
    setFlags(flags() & ~Qt::ItemIsUserCheckable);
    setData(Qt::CheckStateRole, QVariant());
}

// --- window ----------------------------------------------------------------

TDownload::TDownload(device::DeviceLinkState& state, device::DownloadTarget target, QWidget* parent)
    : QDialog(parent),
      state_(state),
      target_(std::move(target)),
      messageBox_(new TMessageBoxForm(this)) {
    // Every widget gets a fixed geometry; ShowRows places those below the list.
    setObjectName(QStringLiteral("TDownload"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    const auto label = [this](const char* name, QRect geometry) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(geometry);
        return l;
    };
    DeviceIDLabel = label("DeviceIDLabel", {kMargin, 16, kInnerWidth, 20});
    TotalFileLabel = label("TotalFileLabel", {kMargin, 40, kInnerWidth, 20});
    TotalSizeLabel = label("TotalSizeLabel", {kMargin, 64, kInnerWidth, 20});

    DataList = new QListWidget(this);
    DataList->setObjectName(QStringLiteral("DataList"));
    DataList->setGeometry(kMargin, kListTop, kInnerWidth, kListHeight);
    DataList->setIconSize({16, 16});

    AutoDel = new QCheckBox(this);
    AutoDel->setObjectName(QStringLiteral("AutoDel"));
    // FileLabel and the widgets after it get their geometry from ShowRows.
    FileLabel = label("FileLabel", {});
    CGauge1 = new QProgressBar(this);
    CGauge1->setObjectName(QStringLiteral("CGauge1"));
    CGauge1->setRange(0, 100);
    CGauge1->setValue(0);

    OK = new QPushButton(this);
    OK->setObjectName(QStringLiteral("OK"));
    OK->setDefault(true);
    Cancel = new QPushButton(this);
    Cancel->setObjectName(QStringLiteral("Cancel"));
    connect(OK, &QPushButton::clicked, this, &TDownload::OKClick);
    connect(Cancel, &QPushButton::clicked, this, &TDownload::CancelClick);

    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(kTimerMilliseconds);
    connect(Timer2, &QTimer::timeout, this, &TDownload::Timer2Timer);

    // FormCreate fills the texts and rows from the shared state, ShowRows(false) gives the compact
    // size, and the window is centred before the timer starts polling.
    FormCreate();
    ShowRows(false);
    CentreOnScreen(this);
    Timer2->start();
}

void TDownload::ShowRows(bool shown) {
    DataList->setVisible(shown);
    // With the list shown, the controls start at 94 + 190 + 12 = 296; hidden, they start at 94,
    // and the window is 202 shorter (212 instead of 414).
    const int top = shown ? kListTop + kListHeight + kListGap : kListTop;
    AutoDel->setGeometry(kMargin, top, kInnerWidth, 20);
    FileLabel->setGeometry(kMargin, top + 26, kInnerWidth, 20);
    CGauge1->setGeometry(kMargin, top + 50, kInnerWidth, 18);
    // OK sits at x = 270 and Cancel at x = 360, both on the same row.
    OK->setGeometry(kWidth - kMargin - 170, top + 80, 80, 26);
    Cancel->setGeometry(kWidth - kMargin - 80, top + 80, 80, 26);
    setFixedSize(kWidth, shown ? kHeight : kHeight - kListHeight - kListGap);
}

TDownload::~TDownload() = default;

void TDownload::FormCreate() {
    // Clears the shared progress, so the first ticks do not show the last download's values.
    state_.ProgressPercent.store(0);
    state_.CurrentRecordNumber.store(0);
    state_.SetProgressText({});
    // A file text left from an earlier download must not name a new row.
    state_.SetCurrentFileText({});
    FileLabel->clear();

    const int modelCode = state_.ModelCode.load();
    const device::InfoBlock block = state_.DeviceInfoBlock();
    const device::DeviceInfo info = device::DecodeDeviceInfo(block, modelCode);
    // Counted as the download counts them: the real count (a monitor with
    // more than 255 records gets a row each), bounded.
    recordCount_ = device::DownloadRecordCount(block, modelCode);
    // "ECG-01": total recorded bytes; the others: both areas' bytes.
    const std::uint64_t size = info.totalBytes;

    TotalFileLabel->setText(Text(TextKey::TextTotalFiles) + QStringLiteral(" : ") +
                            QString::number(recordCount_));
    TotalSizeLabel->setText(Text(TextKey::TextTotalSize) + QStringLiteral(" : ") +
                            QString::number(size) + QLatin1Char(' ') + Text(TextKey::TextBytes));
    DeviceIDLabel->setText(Text(TextKey::TextIdNumber) + QStringLiteral(" : ") +
                           Std(info.identifierText()));

    DataList->clear();
    // One row per record; the list owns the items.
    for (int row = 0; row < recordCount_; ++row) new TListBoxImageItem(DataList);

    AutoDel->setText(Text(TextKey::TextDeleteAfterDownload));
    OK->setText(Text(TextKey::TextDownload));
    setWindowTitle(Text(TextKey::TextDownload));
    Cancel->setText(Text(TextKey::TextCancel));
    // OK is enabled only when there is something to download.
    OK->setEnabled(recordCount_ > 0);
    // A monitor with nothing to download says so.
    if (recordCount_ == 0) FileLabel->setText(Text(TextKey::TextNoRecordsOnDevice));
}

// --- progress ------------------------------------------------------------

void TDownload::Timer2Timer() {
    // The worker's percentage is clamped to 0–100 before it reaches the bar.
    const int percent = std::clamp(state_.ProgressPercent.load(), 0, 100);
    if (CGauge1->value() != percent) CGauge1->setValue(percent);
    // With no records, the label keeps the "no records" text instead of the worker's progress
    // text.
    if (recordCount_ > 0) FileLabel->setText(Std(state_.ProgressText()));
    RememberCurrentFileText();
    // Rows are updated on every second tick, about every 100 ms.
    if (++ticks_ % 2 == 0) UpdateRows();
}

void TDownload::RememberCurrentFileText() {
    // The worker sets the record number before it publishes that record's
    // file text: a text is taken only when it is new and the number did not
    // move while it was read, so no row is named after another record.
    const int number = state_.CurrentRecordNumber.load();
    std::string text = state_.CurrentFileText();
    if (number != state_.CurrentRecordNumber.load()) return;
    // A number below 1 means no record has started yet. A text equal to the last one kept is not
    // given to a later record.
    if (number < 1 || text.empty() || text == lastFileText_) return;
    fileTexts_[number] = Std(text);
    lastFileText_ = std::move(text);
}

QString TDownload::RowText(int row) const {
    // Rows count from 0 and records from 1. Without a file text, row 2 of 12 reads "File: 3 / 12".
    if (const auto found = fileTexts_.find(row + 1); found != fileTexts_.end())
        return found->second;
    return Text(TextKey::TextFile) + QStringLiteral(": ") + QString::number(row + 1) +
           QStringLiteral(" / ") + QString::number(recordCount_);
}

void TDownload::UpdateRows() {
    // The current record is capped at the row count, so item() stays in range.
    const int current = std::min(state_.CurrentRecordNumber.load(), DataList->count());
    // A row gets its tick only once its record is on disk; rows before the
    // first one still without it are done.
    std::set<int> onDisk;
    // The record numbers that the report's checks list are taken as on disk.
    for (const auto& check : state_.LastDownloadReport().checks) onDisk.insert(check.recordNumber);
    int firstOpen = -1;
    // Starts at lastUpdatedRow_, so rows already finished are not visited again; rows up to
    // `current` are revisited until their record is on disk.
    for (int row = lastUpdatedRow_; row < current; ++row) {
        auto* item = static_cast<TListBoxImageItem*>(DataList->item(row));
        DataList->setCurrentItem(item);
        item->setText(RowText(row));
        if (onDisk.count(row + 1) > 0) {
            item->setImageVisible(true);
            item->hideCheck();
        } else if (firstOpen < 0) {
            firstOpen = row;
        }
    }
    if (current > 0) {
        DataList->scrollToItem(DataList->item(current - 1));
        // The next pass resumes at the first row still without its record, or at the last row
        // reached. With current 5, rows 0–4 are visited; if row 2 is not on disk the next pass
        // starts at 2, and if all are on disk it starts at 4.
        lastUpdatedRow_ = firstOpen >= 0 ? firstOpen : current - 1;
    }
}

// --- buttons ---------------------------------------------------------------

std::uint8_t TDownload::PostAndWait(std::uint8_t code) {
    // The busy cursor stays for the whole post and wait.
    const BusyCursor busy;
    // A command that cannot be posted counts as failed without waiting.
    if (!device::PostDeviceCommand(state_, code, PumpEvents)) return device::kResultFailed;
    const std::uint8_t result =
        device::WaitForCommandResult(state_, kDownloadWaitPasses, PumpEvents, true);
    // When the command did not finish, the mailbox is cleared only if it still holds this code, so
    // no later wait picks up the stale command.
    if (result != device::kResultDone) state_.ClearCommandMailboxIf(code);
    return result;
}

void TDownload::OKClick() {
    // Ignores clicks while a download runs or when there are no records.
    if (running_ || recordCount_ <= 0) return;
    OK->setEnabled(false);
    AutoDel->setEnabled(false);
    ShowRows(true);
    // Requests left by an earlier window (a cancel while nothing ran) must
    // not end this download.
    state_.AbortRequest.store(false);
    state_.CancelRequest.store(false);
    state_.SetTarget(target_);
    running_ = true;
    cancelled_ = false;

    std::uint8_t result = device::kResultDone;
    // In BLE mode the record headers are fetched first, and the download is posted only when that
    // finished.
    if (state_.BleMode.load()) result = PostAndWait(device::kCommandRecordHeaders);
    if (result == device::kResultDone) result = PostAndWait(device::kCommandDownload);
    running_ = false;
    // A last poll and row update show the final state before the message appears.
    Timer2Timer();
    UpdateRows();
    if (result == device::kResultDone)
        EndWithSuccess();
    else
        EndWithFailure();
}

void TDownload::EndWithSuccess() {
    const device::DownloadReport report = state_.LastDownloadReport();
    QString message;
    // An incomplete report gets the failure text even though the command finished, and the device
    // is not erased even when the box is ticked.
    if (!report.complete()) {
        // Never "completed" with records missing, and never erase them.
        message = DownloadFailureText(report, recordCount_, AutoDel->isChecked());
    } else if (AutoDel->isChecked()) {
        const BusyCursor busy;
        // The erase waits at most kEraseWaitPasses passes.
        const std::uint8_t erased =
            device::RunDeviceCommand(state_, device::kCommandErase, kEraseWaitPasses, PumpEvents);
        message = Text(erased == device::kResultDone ? TextKey::TextDeviceErased
                                                     : TextKey::TextEraseFailed);
        // The worker refused the erase: a file did not read back.
        const device::DownloadReport after = state_.LastDownloadReport();
        // Only a failed read-back adds the reason and the note that the device's records were
        // kept.
        if (erased != device::kResultDone && after.problem == device::DownloadProblem::VerifyFailed)
            message += QLatin1Char('\n') + Text(TextKey::TextDownloadNotVerified) +
                       QLatin1Char('\n') + Std(after.reason) + QLatin1Char('\n') +
                       Text(TextKey::TextDeviceKept);
    } else {
        message = Text(TextKey::TextDownloadCompleted);
    }
    messageBox_->ShowMessageBox(message, TMessageBoxForm::kInformation, TMessageBoxForm::kOkOnly);
    // Closes the dialog as accepted.
    done(Accepted);
}

void TDownload::EndWithFailure() {
    // A cancel by the user gets its own text; any other failure is explained from the last report.
    const QString message = cancelled_ ? Text(TextKey::TextDownloadCanceled)
                                       : DownloadFailureText(state_.LastDownloadReport(),
                                                             recordCount_, AutoDel->isChecked());
    messageBox_->ShowMessageBox(message, TMessageBoxForm::kInformation, TMessageBoxForm::kOkOnly);
    OK->setEnabled(true);
    AutoDel->setEnabled(true);
    // A cancelled download ends in the worker, which turns 3 into 2.
    for (int pass = 0;
         pass < kCancelWaitPasses && state_.CommandResult() == device::kResultCancelled; ++pass) {
        PumpEvents();
        state_.WaitForChange(std::chrono::milliseconds(1));
    }
    // Returns to the compact size before closing.
    ShowRows(false);
    done(Rejected);
}

void TDownload::CancelClick() {
    // Marked only while a download runs, so EndWithFailure then shows the cancelled text.
    if (running_) cancelled_ = true;
    state_.AbortRequest.store(true);
    {
        const BusyCursor busy;
        // Waits for the current command, if any, to produce a result before deciding what to do.
        device::WaitForCommandResult(state_, kCancelWaitPasses, PumpEvents);
    }
    // Only a download still in progress is switched to "cancelled". Its worker is then told to
    // stop, and its command is taken out of the mailbox.
    if (state_.ReplaceCommandResult(device::kResultDownloading, device::kResultCancelled)) {
        state_.CancelRequest.store(true);
        state_.ClearCommandMailboxIf(device::kCommandDownload);
    }
    // Nothing of this window runs: nothing to abort, and the next download
    // must not find the request.
    if (!running_) state_.AbortRequest.store(false);
    // Calls the base reject directly, since the override below calls back into this method.
    QDialog::reject();
}

void TDownload::reject() {
    // Escape and the close button go through CancelClick, so they abort a running download the
    // same way.
    CancelClick();
}

}  // namespace halvaro::app
