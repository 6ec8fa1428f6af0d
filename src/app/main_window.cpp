#include "app/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include <exception>

#include "app/about.h"
#include "app/analysis_line.h"
#include "app/app_folder_check.h"
#include "app/ble/sniffer_form.h"
#include "app/bp_print_flow.h"
#include "app/busy_cursor.h"
#include "app/data_list_tabs.h"
#include "app/device_notices.h"
#include "app/download/download_form.h"
#include "app/download/saved_record.h"
#include "app/ecg_print_flow.h"
#include "app/empty_chart.h"
#include "app/finding_words.h"
#include "app/findings_export.h"
#include "app/help_document.h"
#include "app/language_window.h"
#include "app/login_window.h"
#include "app/main_shortcuts.h"
#include "app/main_window_layout.h"
#include "app/message_box.h"
#include "app/pictures.h"
#include "app/placeholder_panel.h"
#include "app/record_removal.h"
#include "app/record_tree_view.h"
#include "app/rhythm_statistics_text.h"
#include "app/settings/settings_form.h"
#include "app/texts.h"
#include "app/tool_tips.h"
#include "app/user_window.h"
#include "app/welcome.h"
#include "app/window_placement.h"
#include "bpview/averages_window.h"
#include "bpview/bp_views.h"
#include "config/app_config.h"
#include "ecgview/strip_panel.h"
#include "records/notes.h"
#include "records/record_naming.h"
#include "users/user_lookup.h"
#include "util/contrast.h"
#include "util/files.h"
#include "util/text.h"
#include "widgets/anchor_layout.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStandardPaths>

namespace halvaro::app {

namespace {

constexpr int kNotePanelOpenHeight = 200;
constexpr int kStatusPollEvery = 5;  // ticks of 100 ms
constexpr int kWorkerPollMilliseconds = 700;
// The status strip's background, against which its texts are made to read.
constexpr std::uint32_t kStatusBackground = 0xFFFFFF;

QString Path(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

QString FromStd(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A note as the memo shows it: stored bytes read as text, line ends as the
// memo keeps them, without the line end after the last line.
QString NoteForMemo(const std::string& stored) {
    QString text = FromStd(Utf8FromStoredBytes(stored));
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
    return text;
}

// A message from the core names the whole path; the status strip has room
// for the file's name only.
QString ShortMessage(const std::string& message, const std::filesystem::path& path) {
    QString text = FromStd(message);
    text.replace(Path(path), Path(path.filename()));
    return text;
}

}  // namespace

SettingsWindow SettingsWindowFor(int modelCode) {
    // The blood-pressure monitors have their own settings window.
    return modelCode == kModelBpm01 || modelCode == kModelBpm02 ? SettingsWindow::TSettingKamo
                                                                : SettingsWindow::TSetting;
}

TECGMain::TECGMain(StartupOptions options, std::unique_ptr<DeviceLink> link, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), link_(std::move(link)) {
    setObjectName(QStringLiteral("TECGMain"));
    resize(kMainWindowDesignSize);
    setWindowTitle(Text(TextKey::TextCaption));
    BuildLayout();
    // From the design places the controls follow the window's size.
    LayOutMainWindow(this)->setPlaced([this] { LayoutNotePanel(pnlMemo->height()); });
    InstallMainShortcuts(
        this, [this] { tabDataList->setCurrentIndex(1 - tabDataList->currentIndex()); },
        [this] { close(); });
    SetReadingTabOrder(this);
    CentreOnScreen(this);

    // Device arrival and removal reach the worker through the link's own
    // hot-plug watcher; this window only polls the link's flags.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &TECGMain::Timer1Timer);
    Timer1->start();

    // The BLE link window lives hidden from here on; its timers link a
    // dongle whenever the worker finds one.
    bleWindow_ = new TSnifferForm(link_->SharedState(), link_->DongleBridge(), this);
}

TECGMain::~TECGMain() {
    FormClose();
    // The children go after this window's own members: none of them may
    // call back into it while they are taken down.
    for (QObject* sender : {static_cast<QObject*>(DataList), static_cast<QObject*>(bpDataList),
                            static_cast<QObject*>(Memo1)})
        sender->disconnect(this);
}

void TECGMain::UpdateCaption() {
    QString caption = Text(TextKey::TextCaption);
    const std::string model = link_->EmulatedModel();
    if (!model.empty())
        caption += QStringLiteral(" \u2014 ") +
                   Text(TextKey::TextDemoCaption).arg(QString::fromStdString(model));
    setWindowTitle(caption);
    const bool unavailable = !link_->UnavailableReason().empty();
    // The status area says so too: in demo mode, or when no monitor can be
    // used.
    lblDemoNotice->setText(unavailable
                               ? Text(model.empty() ? TextKey::TextMonitorUnavailable
                                                    : TextKey::TextEmulatorUnavailable)
                               : Text(TextKey::TextDemoStatus).arg(QString::fromStdString(model)));
    lblDemoNotice->setToolTip(QString::fromStdString(link_->UnavailableReason()));
    lblDemoNotice->setVisible(unavailable || !model.empty());
}

// --- language ----------------------------------------------------------

void TECGMain::ApplyLanguage(int languageId) {
    LoadLanguageTexts(languageId);
    languageId_ = languageId;

    DataListLabel->setText(Text(TextKey::TextDataList));
    bpViews_->ApplyTexts();
    RecordInfoLabel->setText(Text(TextKey::TextMeasurementNote));
    HRLabel->setText(Text(TextKey::TextHeartRate));
    ConnLabe->setText(Text(TextKey::TextConnectionStatus));
    sysLabel->setText(Text(TextKey::TextSys));
    diaLabel->setText(Text(TextKey::TextDia));
    pulseLabel->setText(Text(TextKey::TextPulse));
    bpmLabel->setText(Text(TextKey::TextBpm));
    mmHgLabel1->setText(Text(TextKey::TextMmHg));
    mmHgLabel2->setText(Text(TextKey::TextMmHg));
    Label1->setText(Text(TextKey::TextLanguage));
    Label4->setText(Text(TextKey::TextBpmInParentheses));
    tabDataList->setTabTexts(Text(TextKey::TextEcgTab), Text(TextKey::TextBpTab));
    for (QTreeWidget* tree : {DataList, bpDataList}) LabelFolderItems(tree, CurrentLocale());
    pnlECG->SetUnitText(Text(TextKey::TextUnitSec));
    UpdateCaption();
    ApplyPictureToolTips(this);
    ApplyFindingWords(FindingIcons());
    UpdateEmptyChartText();
    // Names for screen readers where a control shows no words of its own.
    DataList->setAccessibleName(Text(TextKey::TextDataList) + QLatin1Char(' ') +
                                Text(TextKey::TextEcgTab));
    bpDataList->setAccessibleName(Text(TextKey::TextDataList) + QLatin1Char(' ') +
                                  Text(TextKey::TextBpTab));
    tabDataList->setAccessibleName(Text(TextKey::TextDataList));
    Memo1->setAccessibleName(Text(TextKey::TextMeasurementNote));
    if (bleWindow_) bleWindow_->ApplyTexts();

    // Everything shown in the old language is written again in the new one.
    ShowRecordDate(recordedAt_);
    ShowRhythmStatistics(rhythmStatistics_);
    // The result panel belongs to the ECG tab; the BP tab shows its icons
    // grey until the ECG tab is shown again.
    if (currentTab_ == 0) UpdateResultPanel();
}

void TECGMain::ShowRecordDate(const std::optional<records::RecordedAt>& at) {
    recordedAt_ = at;
    const QString text = at ? RecordDateText(*at, CurrentLocale()) : QString();
    // "Recorded at" shows only beside a record's date; the date sits 7
    // pixels right of it.
    RecordDate->setText(text);
    RecordDataLabel->setText(text.isEmpty() ? QString() : Text(TextKey::TextRecordedAt));
    const int captionWidth =
        RecordDataLabel->fontMetrics().horizontalAdvance(Text(TextKey::TextRecordedAt));
    RecordDataLabel->resize(captionWidth, RecordDataLabel->height());
    RecordDate->move(RecordDataLabel->x() + captionWidth + 7, RecordDate->y());
}

// --- start-up ----------------------------------------------------------

bool TECGMain::FormCreate() {
    // 1. The BP views start on the user's newest reading when first shown
    // (BpViews).
    // 2. The first device-change values.
    link_->PrepareStart();
    // 3. Caption (the ECG chart is 0.6 times as high as it is wide by
    // construction).
    UpdateCaption();
    // 4. The application folder and its files.
    session_.paths = config::AppPathsFor(options_.documentsFolder);
    if (auto made = config::EnsureApplicationFolder(session_.paths); !made)
        qWarning("%s", made.error().message.c_str());
    // 5. Language; a file that does not hold a number gives English and is
    // left as it is until a language is chosen.
    config::LanguageSetting language = config::ReadLanguageSetting(session_.paths);
    ApplyLanguage(language.languageId);
    // 6. One copy at a time.
    const std::filesystem::path firstFolder = session_.paths.applicationFolder;
    if (!CheckSingleInstance()) return false;
    // Another folder chosen for this run: its language is the one to use.
    if (session_.paths.applicationFolder != firstFolder) {
        language = config::ReadLanguageSetting(session_.paths);
        ApplyLanguage(language.languageId);
    }
    // 7, 8. Configuration defaults, the data folder.
    if (auto made = config::EnsureSettingsFile(session_.paths); !made)
        qWarning("%s", made.error().message.c_str());
    ReadDataFolder();
    // 9. Paper colour of the ECG strip, for this run; the colour button
    // shows the colour a click switches to. The strip panel keeps the value
    // (and its changes) for the rest of the run. The colour, zoom and the
    // window's place the user left last time win over the defaults.
    remembered_ = MainWindowState::Load(session_.paths);
    pnlECG->SetPaperColourValue(remembered_.paperColour.empty()
                                    ? config::ReadPaperColourValue(session_.paths)
                                    : remembered_.paperColour);
    if (remembered_.zoom) pnlECG->SetZoomLevel(*remembered_.zoom);
    if (!remembered_.geometry.isEmpty()) restoreGeometry(remembered_.geometry);
    // 10. The data folder; a folder that cannot be made is reported by the
    // operations that need it.
    if (auto made = config::EnsureDataFolder(session_.dataFolder); !made)
        qWarning("%s", made.error().message.c_str());
    // 11. The device worker; a copy that may not drive the monitor says so.
    link_->StartWorker();
    UpdateCaption();
    // 12. The window's message box, kept for its whole life.
    messageBox_ = new TMessageBoxForm(this);
    // 13. Splash; its last tick shows this window.
    {
        TWelcome splash([this] { show(); }, options_.splashTickMilliseconds);
        splash.exec();
    }
    // 14. First run: choose the language.
    if (!language.fileExists) {
        TfrmMultiLanguage chooser(
            session_.paths, [this](int id) { ApplyLanguage(id); }, this);
        chooser.exec();
    }
    // 15. Empty record date, the note panel as left last time, the empty
    // ECG chart with its time ruler and second labels (LATER: the BP trend
    // bitmap).
    ShowRecordDate(std::nullopt);
    ApplyNotePanelToggle();
    DrawEmptyChart();
    // The worker looks for posted commands at its usual pace.
    link_->SetWorkerPollInterval(kWorkerPollMilliseconds);
    // 17. The period boxes of the BP trend and WHO views start ticked (the
    // views' own state).
    // 18. Heart rate and the six result icons, all inactive.
    HeartRate->clear();
    HeartRate->setProperty("styleLookup", QStringLiteral("Label4Style1"));
    HeartRate->style()->unpolish(HeartRate);
    HeartRate->style()->polish(HeartRate);
    AlignHeartRateBaseline();
    OK->setPicture(Picture::Wave_ic01);
    Slow->setPicture(Picture::Wave_ic02);
    Fast->setPicture(Picture::Wave_ic03);
    Pause->setPicture(Picture::Wave_ic04);
    Rhythm->setPicture(Picture::Wave_ic05);
    Waveform->setPicture(Picture::Wave_ic06);
    // 19. Login; leaving it without logging in ends the program.
    {
        TfrmLogin login(
            session_, [this] { show(); }, this);
        if (!login.FormCreate() || login.exec() != QDialog::Accepted) {
            exitCode_ = 0;
            return false;
        }
    }
    // 20. The record trees, their roots named after the user.
    FillRecordTrees();
    const QString userName = QString::fromStdString(session_.loggedInUser.displayName());
    for (QTreeWidget* tree : {DataList, bpDataList}) {
        const QSignalBlocker blocker(tree);
        if (QTreeWidgetItem* root = tree->topLevelItem(0)) root->setText(0, userName);
    }
    // The heart-rate unit sits where the language's caption leaves room.
    PlaceUnitLabel(languageId_);
    RestoreRememberedViews();
    return true;
}

void TECGMain::RestoreRememberedViews() {
    RestoreUserViews(remembered_, session_.userFolder().filename().string(), DataList, bpDataList,
                     *bpViews_);
}

void TECGMain::SaveRememberedState() {
    if (session_.paths.applicationFolder.empty() || !instanceLock_.held()) return;
    remembered_.geometry = saveGeometry();
    remembered_.zoom = pnlECG->viewSettings().zoomLevel();
    remembered_.paperColour = pnlECG->viewSettings().paperColourValue();
    CaptureUserViews(remembered_, session_.userFolder().filename().string(), DataList, bpDataList,
                     *bpViews_);
    if (auto saved = remembered_.Save(session_.paths); !saved)
        qWarning("%s", saved.error().message.c_str());
}

bool TECGMain::CheckSingleInstance() {
    if (TakeApplicationFolder(session_.paths, instanceLock_, folderChooser_)) return true;
    exitCode_ = 1;
    return false;
}

void TECGMain::ReadDataFolder() {
    if (auto made = config::EnsureDataPathFile(session_.paths); !made)
        qWarning("%s", made.error().message.c_str());
    config::DataFolder data = config::ReadDataFolder(session_.paths);
    // A path that is not absolute (an empty file, say) would put the data
    // wherever the program happens to be started: use the fallback.
    if (!data.readError && !data.folder.is_absolute())
        data = {session_.paths.applicationFolder / "DATA",
                Error{ErrorCode::BadLayout, "The data folder is not an absolute path."}};
    session_.dataFolder = data.folder;
    if (data.readError)
        ShowMessage(nullptr,
                    Path(session_.paths.dataPathFile()) + QLatin1Char('\n') +
                        Text(TextKey::TextDataPathUnreadable) + QLatin1Char(' ') +
                        QString::fromStdString(data.readError->message) + QLatin1Char('\n') +
                        Text(TextKey::TextDataPathFallback).arg(Path(data.folder)),
                    TMessageBoxForm::kWarning);
}

// --- status poll and shut-down -----------------------------------------

void TECGMain::Timer1Timer() {
    update();
    if (++pollTicks_ % kStatusPollEvery != 0) return;
    const bool usb = link_->UsbLinked();
    if (usb != seenUsbLinked_) {
        seenUsbLinked_ = usb;
        imgUsb->setPicture(usb ? Picture::usb_o : Picture::usb_x);
    }
    // The BLE picture (the way to the BLE link window) shows on the dongle
    // route only.
    if (imgBLE->isVisibleTo(this) != link_->BleMode()) imgBLE->setVisible(link_->BleMode());
    const bool ble = link_->BleLinked();
    if (ble != seenBleLinked_) {
        seenBleLinked_ = ble;
        imgBLE->setPicture(ble ? Picture::ble_on : Picture::ble_off);
    }
    // On the dongle route nothing can be read until the dongle has a link.
    const bool usable = !(link_->BleMode() && !ble);
    if (imgDownload->isEnabled() != usable) imgDownload->setEnabled(usable);
    if (imgSettings->isEnabled() != usable) imgSettings->setEnabled(usable);
}

void TECGMain::closeEvent(QCloseEvent* event) {
    if (!closing_) SaveRememberedState();
    closing_ = true;
    FormClose();
    event->accept();
}

void TECGMain::FormClose() {
    if (linkShutDown_) return;
    linkShutDown_ = true;
    if (Timer1) Timer1->stop();
    if (bleWindow_) bleWindow_->StopTimers();
    link_->ShutDown();
}

// --- waiting for the worker --------------------------------------------

void TECGMain::PumpEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool TECGMain::PumpOnce() {
    PumpEvents();
    if (closing_) return false;
    QThread::msleep(1);
    return !closing_;
}

void TECGMain::ShowConnectDeviceMessage() {
    messageBox_->ShowMessageBox(Text(TextKey::TextConnectDevice), TMessageBoxForm::kInformation,
                                TMessageBoxForm::kOkOnly);
}

// --- function buttons --------------------------------------------------

void TECGMain::imgUserClick() {
    TfrmUser window(session_, this);
    window.EditUser(session_.loggedInUserIndex);
    window.exec();
    // Whichever button closed it, the window holds the user as stored.
    if (window.recordValid()) session_.loggedInUser = window.record();
}

void TECGMain::imgDownloadClick() {
    if (!imgDownload->isEnabled() || downloadBusy_ || closing_) return;
    downloadBusy_ = true;
    link_->ClearDeviceInfo();
    const auto pump = [this] { PumpEvents(); };
    std::optional<BusyCursor> busy(std::in_place);
    link_->PostDeviceCommand(kCommandInformationRead, pump);
    if (!closing_)
        link_->PostDeviceCommand(link_->BleMode() ? kCommandRecordCounts : kCommandInformationRead,
                                 pump);
    const std::uint8_t result =
        closing_ ? kResultCancelled : WaitForCommandResult(*link_, [this] { return PumpOnce(); });
    busy.reset();
    if (closing_) {
        // The window closed while waiting: nothing more to show.
        link_->ClearCommandMailbox();
        downloadBusy_ = false;
        return;
    }
    if (result == kResultDone) {
        // Whatever happens in the download window, the trees show what is
        // on disk afterwards.
        try {
            ShowDownloadWindow();
        } catch (const std::exception& e) {
            messageBox_->ShowMessageBox(QString::fromLocal8Bit(e.what()), TMessageBoxForm::kError,
                                        TMessageBoxForm::kOkOnly);
        }
        FillRecordTrees();
        SelectLastSavedRecord();
        DataListClick();
    } else {
        link_->ClearCommandMailbox();
        ShowConnectDeviceMessage();
    }
    downloadBusy_ = false;
    tabDataListChange();
}

void TECGMain::imgSettingsClick() {
    if (!imgSettings->isEnabled() || settingsBusy_ || closing_) return;
    settingsBusy_ = true;
    std::optional<BusyCursor> busy(std::in_place);
    link_->PostDeviceCommand(kCommandInformationRead, [this] { PumpEvents(); });
    const std::uint8_t result =
        closing_ ? kResultCancelled : WaitForCommandResult(*link_, [this] { return PumpOnce(); });
    busy.reset();
    if (closing_) {
        link_->ClearCommandMailbox();
        settingsBusy_ = false;
        return;
    }
    if (result == kResultDone) {
        Timer1->stop();
        PauseBleWindowTimers();
        ShowSettingsWindow(link_->ModelCode());
        ResumeBleWindowTimers();
        if (!closing_) Timer1->start();
    } else {
        link_->ClearCommandMailbox();
        ShowConnectDeviceMessage();
    }
    settingsBusy_ = false;
}

void TECGMain::imgPrintClick() {
    if (currentTab_ == 1)
        PrintBpReport();
    else
        PrintEcgRecordings();
}

void TECGMain::PrintBpReport() {
    OpenBpReport(*bpViews_, session_, *messageBox_, this, printDialog_);
}

void TECGMain::PrintEcgRecordings() {
    PrintTickedEcgRecords(DataList, session_, pnlECG->viewSettings().zoomLevel(), *messageBox_,
                          this, printDialog_);
}

void TECGMain::imgHelpClick() {
    const HelpOutcome outcome = OpenHelpDocument(options_.help);
    if (outcome != HelpOutcome::Opened)
        messageBox_->ShowMessageBox(HelpOutcomeMessage(outcome), TMessageBoxForm::kInformation,
                                    TMessageBoxForm::kOkOnly);
}

void TECGMain::imgAboutClick() {
    TAbout about(this);
    about.exec();
}

void TECGMain::languageBtnClick() {
    {
        TfrmMultiLanguage chooser(
            session_.paths, [this](int id) { ApplyLanguage(id); }, this);
        chooser.exec();
    }
    // The unit label moves with the language and shows its new text.
    PlaceUnitLabel(languageId_);
    pnlECG->DrawScaleLabels();
    ApplyAveragesWindowLanguage();
}

void TECGMain::CtlImgClick() {
    ApplyNotePanelToggle();
}

void TECGMain::ApplyNotePanelToggle() {
    const std::string state = config::ReadNotePanelState(session_.paths);
    std::string next;
    if (state == "1") {
        LayoutNotePanel(kNotePanelOpenHeight);
        CtlImg->setPicture(Picture::Tree_tit_ic02);
        next = "2";
    } else {
        // Only the header shows.
        LayoutNotePanel(FileInfoImage->height() + 1);
        CtlImg->setPicture(Picture::Tree_tit_ic01);
        next = "1";
    }
    if (auto saved = config::WriteNotePanelState(session_.paths, next); !saved)
        qWarning("%s", saved.error().message.c_str());
}

void TECGMain::imgBLEClick() {
    ShowBleWindow();
}

void TECGMain::ShowBleWindow() {
    // Beside the main window, not over it.
    if (!bleWindow_->isVisible()) PlaceBeside(bleWindow_, this);
    bleWindow_->show();
    bleWindow_->raise();
    bleWindow_->activateWindow();
}

void TECGMain::PauseBleWindowTimers() {
    bleWindow_->PauseTimers();
}

void TECGMain::ResumeBleWindowTimers() {
    bleWindow_->ResumeTimers();
}

void TECGMain::tabDataListChange() {
    currentTab_ = tabDataList->currentIndex();
    const bool ecg = currentTab_ == 0;
    ClearRecordProblem();
    pnlECG->setVisible(ecg);
    pnlHR->setVisible(ecg);
    pnlBP->setVisible(!ecg);
    lblRhythmStatistics->setVisible(ecg);
    lblAnalysis->setVisible(ecg);
    // The finding icons belong to the ECG tab only.
    for (QWidget* icon : FindingIcons()) icon->setVisible(ecg);
    if (!ecg) UnstableImg->hide();
    tabDataList->setStripPicture(ecg ? Picture::ecg_tree_view : Picture::bp_tree_view);
    if (ecg) {
        bpViews_->HideAll();
        DataListClick();
        return;
    }
    Pause->setPicture(Picture::Wave_ic04);
    Rhythm->setPicture(Picture::Wave_ic05);
    Waveform->setPicture(Picture::Wave_ic06);
    Fast->setPicture(Picture::Wave_ic03);
    Slow->setPicture(Picture::Wave_ic02);
    OK->setPicture(Picture::Wave_ic01);
    bpViews_->SetBpFolder(session_.userFolder() / records::kBpKindFolder);
    bpViews_->ShowActive();
    // The memo and the BP block belong to the BP item selected, not to the
    // ECG record shown before.
    bpDataListClick();
}

bool TECGMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == pnlECG) {
        if (event->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            languageBtn->showPressedPicture();
        else if (event->type() == QEvent::Leave)
            languageBtn->showNormalPicture();
    }
    return QWidget::eventFilter(watched, event);
}

// --- ECG strip -----------------------------------------------------------

void TECGMain::DrawEmptyChart() {
    UpdateEmptyChartText();
    pnlECG->DrawEmptyChart();
}

void TECGMain::UpdateEmptyChartText() {
    const bool recordSelected =
        !RecordPathOfItem(DataList->currentItem(), records::kEcgKindFolder).empty();
    pnlECG->SetEmptyText(EmptyChartText(DataList, recordSelected));
}

void TECGMain::PlaceUnitLabel(int languageId) {
    pnlECG->PlaceUnitLabel(languageId);
}

// --- record trees --------------------------------------------------------

void TECGMain::FillRecordTrees() {
    const QString userName = FromStd(session_.loggedInUser.displayName());
    const std::filesystem::path userFolder = session_.userFolder();
    const struct {
        std::string_view kind;
        QTreeWidget* tree;
    } trees[] = {{records::kEcgKindFolder, DataList}, {records::kBpKindFolder, bpDataList}};
    for (const auto& t : trees) {
        // The branches the user had open stay open.
        const QStringList open = ExpandedBranches(t.tree);
        const auto reopen = qScopeGuard([&] { ExpandBranches(t.tree, open); });
        // A user without a usable folder has an empty tree.
        if (userFolder.empty()) {
            FillRecordTree(t.tree, userName, {});
            continue;
        }
        const std::filesystem::path folder = userFolder / std::string(t.kind);
        records::PruneEmptyFolders(folder, session_.dataFolder);
        FillRecordTree(t.tree, userName, records::ScanRecordFolder(folder));
    }
    UpdateEmptyChartText();
}

std::filesystem::path TECGMain::RecordPathOfItem(const QTreeWidgetItem* item,
                                                 std::string_view kind) const {
    const auto ref = RecordRefOf(item);
    const std::filesystem::path userFolder = session_.userFolder();
    if (!ref || userFolder.empty()) return {};
    return records::RecordPathOf(userFolder / std::string(kind), *ref);
}

void TECGMain::DataListItemChanged(QTreeWidgetItem* item) {
    if (!TakeCheckChange(item)) return;
    QTreeWidget* tree = item->treeWidget();
    {
        const QSignalBlocker blocker(tree);
        CheckSubtree(item);
    }
    tree->viewport()->update();
}

void TECGMain::DataListClick() {
    ClearRecordProblem();
    ShowRecordDate(std::nullopt);
    QTreeWidgetItem* item = DataList->currentItem();
    const std::filesystem::path path = RecordPathOfItem(item, records::kEcgKindFolder);
    if (path.empty()) {
        // No record: the root, a month or a day, or nothing. The recording
        // stays loaded; the chart, the summary and the panel are cleared.
        ClearRecordSummary();
        DrawEmptyChart();
        UpdateResultPanel();
        ShowRhythmStatistics(std::nullopt);
        PrepareNoteMemo({});
        return;
    }
    pnlECG->HideImageButtons();
    ClearRecordSummary();
    DrawEmptyChart();
    const bool loaded = LoadRecord(path);
    if (loaded) {
        const auto at = records::RecordedAtOf(currentRecording_->recording.startDate,
                                              currentRecording_->recording.startTime);
        ShowRecordDate(at);
        FillRecordSummary();
        pnlECG->DrawRecording(ecgview::StripRecordingOf(*currentRecording_));
    }
    UpdateResultPanel();
    ShowRhythmStatistics(loaded ? analysis::RhythmStatisticsOf(currentRecording_->analysis)
                                : std::nullopt);
    PrepareNoteMemo(loaded ? path : std::filesystem::path());
}

void TECGMain::ShowRhythmStatistics(const std::optional<analysis::RhythmStatistics>& statistics) {
    rhythmStatistics_ = statistics;
    lblRhythmStatistics->setText(RhythmStatisticsLine(statistics));
    lblRhythmStatistics->setToolTip(RhythmStatisticsDetail(statistics));
}

void TECGMain::bpDataListClick() {
    ClearRecordProblem();
    ShowRecordDate(std::nullopt);
    QTreeWidgetItem* item = bpDataList->currentItem();
    if (item == nullptr || LevelOf(item) == TreeLevel::Root) {
        ClearRecordSummary();
        ShowBpSummary();
        PrepareNoteMemo({});
        return;
    }
    const std::filesystem::path path = RecordPathOfItem(item, records::kBpKindFolder);
    // A month or day item leaves the values of the measurement shown last.
    const bool loaded = !path.empty() && LoadRecord(path);
    if (loaded) {
        const auto at = records::RecordedAtOf(currentRecording_->recording.startDate,
                                              currentRecording_->recording.startTime);
        ShowRecordDate(at);
        FillRecordSummary();
    }
    ShowBpSummary();
    PrepareNoteMemo(loaded ? path : std::filesystem::path(), Text(TextKey::TextEmptyNote));
}

bool TECGMain::LoadRecord(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        ShowRecordProblem(
            Text(TextKey::TextRecordMissing) + QLatin1Char(' ') + Path(path.filename()),
            Path(path));
        return false;
    }
    // The loader reports failures as values; anything it throws all the
    // same (memory running out on a huge file) is shown like them.
    auto loaded = [&path]() -> Result<records::LoadedRecording> {
        try {
            return records::OpenRecording(path);
        } catch (const std::exception& e) {
            return MakeError(ErrorCode::FileUnreadable,
                             path.string() + ": the record could not be loaded (" + e.what() + ")");
        }
    }();
    if (!loaded) {
        // Nothing is shown and the file stays as it is.
        ShowRecordProblem(Text(TextKey::TextRecordUnreadable) + QLatin1Char(' ') +
                              ShortMessage(loaded.error().message, path),
                          FromStd(loaded.error().message));
        return false;
    }
    currentRecording_ = std::move(loaded).value();
    currentTrailer_ = currentRecording_->trailer;
    if (currentRecording_->saveError) {
        // Shown all the same; the file keeps its earlier results.
        const QString reason = FromStd(currentRecording_->saveError->message);
        qWarning("%s", qPrintable(reason));
        RecordDate->setToolTip(Text(TextKey::TextRecordNotStored) + QLatin1Char(' ') + reason);
    } else {
        RecordDate->setToolTip({});
    }
    return true;
}

void TECGMain::ShowRecordProblem(const QString& text, const QString& detail) {
    lblRecordProblem->setText(text);
    lblRecordProblem->setToolTip(detail);
    pnlHR->hide();
    pnlBP->hide();
    lblRecordProblem->show();
}

void TECGMain::ClearRecordProblem() {
    if (lblRecordProblem->isHidden()) return;
    lblRecordProblem->hide();
    lblRecordProblem->clear();
    pnlHR->setVisible(currentTab_ == 0);
    pnlBP->setVisible(currentTab_ == 1);
}

void TECGMain::PrepareNoteMemo(const std::filesystem::path& path, const QString& emptyNoteText) {
    const QSignalBlocker blocker(Memo1);
    currentRecordPath_ = path;
    noteSaveFailureShown_ = false;
    Memo1->clear();
    Memo1->setEnabled(false);
    Memo1->setPlaceholderText({});
    Memo1->setToolTip({});
    if (path.empty()) return;
    const std::filesystem::path notePath = records::NoteBesideRecord(path);
    auto note = records::ReadNote(notePath);  // a missing note reads as empty
    if (!note) {
        currentRecordPath_.clear();
        Memo1->setPlaceholderText(Text(TextKey::TextNoteUnreadable));
        Memo1->setToolTip(FromStd(note.error().message));
        return;
    }
    Memo1->setEnabled(true);
    Memo1->setPlaceholderText(emptyNoteText);
    Memo1->setPlainText(NoteForMemo(*note));
}

void TECGMain::Memo1Change() {
    if (currentRecordPath_.empty()) return;
    const std::filesystem::path notePath = records::NoteBesideRecord(currentRecordPath_);
    const QByteArray text = Memo1->toPlainText().toUtf8();
    // Every change is stored at once; a memo emptied by the user empties
    // the note rather than leaving its last character behind.
    const Status saved =
        text.isEmpty()
            ? WriteFileAtomically(notePath, std::string_view())
            : records::WriteNote(notePath, std::string_view(text.constData(), text.size()));
    if (saved || noteSaveFailureShown_) return;
    // Said once per record, not at every key.
    noteSaveFailureShown_ = true;
    messageBox_->ShowMessageBox(
        Text(TextKey::TextNoteNotSaved) + QLatin1Char('\n') + FromStd(saved.error().message),
        TMessageBoxForm::kWarning, TMessageBoxForm::kOkOnly);
}

void TECGMain::RefreshCurrentTab() {
    if (currentTab_ == 1)
        bpDataListClick();
    else
        DataListClick();
}

void TECGMain::imgDelClick() {
    QTreeWidget* tree = currentTab_ == 1 ? bpDataList : DataList;
    const std::string_view kind =
        currentTab_ == 1 ? records::kBpKindFolder : records::kEcgKindFolder;
    if (QTreeWidgetItem* root = tree->topLevelItem(0)) root->setExpanded(true);
    const auto ticked = static_cast<int>(CheckedRecords(tree).size());
    const std::filesystem::path userFolder = session_.userFolder();
    if (ticked == 0) {
        messageBox_->ShowMessageBox(Text(TextKey::TextSelectForDeletion),
                                    TMessageBoxForm::kInformation, TMessageBoxForm::kOkOnly);
    } else if (!userFolder.empty() &&
               removal_.Confirm(this, ticked, userFolder / std::string(kind))) {
        const auto failures = DeleteCheckedRecords(tree, kind);
        FillRecordTrees();
        RefreshCurrentTab();
        tree->expandAll();
        if (!failures.empty())
            messageBox_->ShowMessageBox(RecordRemoval::FailureText(failures),
                                        TMessageBoxForm::kWarning, TMessageBoxForm::kOkOnly);
    }
    // The selection handler of the tab shown, whatever happened.
    RefreshCurrentTab();
}

std::vector<records::DeletionFailure> TECGMain::DeleteCheckedRecords(QTreeWidget* tree,
                                                                     std::string_view kind) {
    const std::filesystem::path userFolder = session_.userFolder();
    if (userFolder.empty()) return {};
    return removal_.Remove(userFolder / std::string(kind), CheckedRecords(tree));
}

void TECGMain::SelectRecord(const std::string& time, const std::string& month,
                            const std::string& day, int recordType) {
    const bool bp = recordType == records::kRecordTypeBp;
    tabDataList->setCurrentIndex(bp ? 1 : 0);
    QTreeWidget* tree = bp ? bpDataList : DataList;
    if (QTreeWidgetItem* item =
            FindRecordItem(tree, month, day, FromStd(records::RecordItemText(time)))) {
        tree->scrollToItem(item);
        tree->setCurrentItem(item);
    }
}

// --- record summary and status strip -----------------------------------

void TECGMain::ClearRecordSummary() {
    records::ClearRecordSummary(summary_);
}

void TECGMain::FillRecordSummary() {
    if (const auto whoClass = records::FillRecordSummary(summary_, currentTrailer_))
        ApplyWhoStyle(*whoClass);
}

void TECGMain::ApplyWhoStyle(int whoClass) {
    const records::WhoClassStyle* style = records::WhoClassStyleOf(whoClass);
    if (style == nullptr) return;
    for (QLabel* label : {lblSys, lblDia}) {
        label->setProperty("whoStyle", QString::fromLatin1(style->styleName));
        label->style()->unpolish(label);
        label->style()->polish(label);
    }
}

void TECGMain::ShowBpSummary() {
    lblSys->setText(FromStd(summary_.sys));
    lblDia->setText(FromStd(summary_.dia));
    lblPulse->setText(FromStd(summary_.pulse));
    // Each value read with its caption and unit: "SYS 120 mmHg".
    const struct {
        QLabel* value;
        TextKey caption, unit;
    } values[] = {{lblSys, TextKey::TextSys, TextKey::TextMmHg},
                  {lblDia, TextKey::TextDia, TextKey::TextMmHg},
                  {lblPulse, TextKey::TextPulse, TextKey::TextBpm}};
    for (const auto& v : values)
        v.value->setAccessibleName(Text(v.caption) + QLatin1Char(' ') + v.value->text() +
                                   QLatin1Char(' ') + Text(v.unit));
}

void TECGMain::UpdateResultPanel() {
    const auto& t = currentTrailer_.bytes;
    const records::ResultPanelView v =
        records::DecideResultPanel(summary_, t[records::header::kEcgStatus], t[56], t[57]);
    OK->setPicture(v.ok ? Picture::Wave_ic01_1 : Picture::Wave_ic01);
    Slow->setPicture(v.slow ? Picture::Wave_ic02_1 : Picture::Wave_ic02);
    Fast->setPicture(v.fast ? Picture::Wave_ic03_1 : Picture::Wave_ic03);
    Pause->setPicture(v.pause ? Picture::Wave_ic04_1 : Picture::Wave_ic04);
    Rhythm->setPicture(v.rhythm ? Picture::Wave_ic05_1 : Picture::Wave_ic05);
    Waveform->setPicture(v.waveform ? Picture::Wave_ic06_1 : Picture::Wave_ic06);
    if (v.pulseShowsZero) lblPulse->setText(QStringLiteral("0"));
    HeartRate->setText(FromStd(v.heartRate));
    // Read as one phrase: "Heart Rate 72 (bpm)".
    HeartRate->setAccessibleName(v.heartRate.empty()
                                     ? Text(TextKey::TextHeartRate)
                                     : Text(TextKey::TextHeartRate) + QLatin1Char(' ') +
                                           FromStd(v.heartRate) + QLatin1Char(' ') +
                                           Text(TextKey::TextBpmInParentheses));
    HeartRate->adjustSize();
    if (v.heartRateX) HeartRate->move(*v.heartRateX, HeartRate->y());
    AlignHeartRateBaseline();
    ApplyFindingToolTips(FindingIcons(), v, !summary_.heartRate.empty());
    DrawQualityNote(v.note);
    if (currentRecording_ && !summary_.heartRate.empty())
        lblAnalysis->Show(records::RecorderVerdictOf(currentTrailer_),
                          records::AnalysisVerdictOf(currentRecording_->analysis, currentTrailer_));
    else
        lblAnalysis->Show(std::nullopt, std::nullopt);
}

std::array<QWidget*, kFindingIconCount> TECGMain::FindingIcons() const {
    return {OK, Slow, Fast, Pause, Rhythm, Waveform};
}

void TECGMain::AlignHeartRateBaseline() {
    // Caption, figure and unit stand on the figure's baseline.
    const int baseline = HeartRate->y() + HeartRate->fontMetrics().ascent();
    for (QLabel* label : {HRLabel, Label4})
        label->move(label->x(), baseline - label->fontMetrics().ascent());
    // The caption ends before the figure begins; a caption too long for the
    // room keeps its full text in the tooltip.
    const int room = (HeartRate->text().isEmpty() ? 171 : HeartRate->x()) - 6 - HRLabel->x();
    HRLabel->resize(std::max(0, room), HRLabel->height());
    const QString caption = Text(TextKey::TextHeartRate);
    HRLabel->setText(HRLabel->fontMetrics().elidedText(caption, Qt::ElideRight, HRLabel->width()));
    HRLabel->setToolTip(HRLabel->text() == caption ? QString() : caption);
}

void TECGMain::DrawQualityNote(records::ResultPanelView::Note note) {
    using Note = records::ResultPanelView::Note;
    if (note == Note::Hidden) {
        UnstableImg->hide();
        return;
    }
    const qreal ratio = devicePixelRatioF();
    QPixmap picture(UnstableImg->size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    if (note != Note::Blank) {
        const records::QualityNotePlacement place = records::QualityNotePlacementFor(languageId_);
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(place.fontPixelSize);
        QPainter p(&picture);
        p.setFont(font);
        // The note's orange, darkened until it reads on the status strip.
        p.setPen(QColor::fromRgb(DarkenedForText(0xC16707, kStatusBackground)));
        const QFontMetrics metrics(font);
        const QString unstable = Text(TextKey::TextUnstableSignals);
        const bool isUnstable = note == Note::UnstableSignals;
        const QRect box(isUnstable ? place.unstableLeft : place.weakLeft, 1,
                        metrics.horizontalAdvance(unstable), metrics.height() + 1);
        p.drawText(box, Qt::AlignLeft | Qt::AlignTop,
                   isUnstable ? unstable : Text(TextKey::TextWeakSignals));
    }
    UnstableImg->setPixmap(picture);
    if (note != Note::Blank) UnstableImg->show();
}

// --- device windows ----------------------------------------------------

void TECGMain::ShowDownloadWindow() {
    device::DeviceLinkState* state = link_->SharedState();
    if (state == nullptr) return;
    // The login lets no user in whose stored name cannot name a folder.
    const auto folderName = users::UserFolderNameOf(session_.loggedInUser);
    if (!folderName) return;
    device::DownloadTarget target;
    target.dataFolder = session_.dataFolder;
    target.userFolderName = *folderName;
    target.wordFile = Text(TextKey::TextFile).toStdString();
    target.wordName = Text(TextKey::TextName).toStdString();
    target.wordSize = Text(TextKey::TextSize).toStdString();
    target.wordBytes = Text(TextKey::TextBytes).toStdString();
    TDownload window(*state, std::move(target), this);
    window.exec();
}

void TECGMain::SelectLastSavedRecord() {
    const device::DeviceLinkState* state = link_->SharedState();
    if (state == nullptr) return;
    if (const auto record = RecordSavedLast(state->LastSavedRecord(), state->LastDownloadReport(),
                                            session_.userFolder()))
        SelectRecord(record->time, record->month, record->day, record->recordType);
}

void TECGMain::ShowSettingsWindow(int modelCode) {
    device::DeviceLinkState* state = link_->SharedState();
    if (state == nullptr) return;
    if (SettingsWindowFor(modelCode) == SettingsWindow::TSettingKamo) {
        TSettingKamo window(*state, {}, this);
        window.exec();
    } else {
        TSetting window(*state, {}, this);
        window.exec();
    }
}

// --- LATER: views and dialogs that other work fills in -----------------

void TECGMain::ApplyAveragesWindowLanguage() {
    bpViews_->averagesWindow().FormCreate();
}

}  // namespace halvaro::app
