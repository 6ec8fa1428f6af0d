// The main window: the measurement views on the left, the data list with the
// record trees and the note on the right, the status strip and the function
// buttons at the bottom. It owns the program's run-time state (the session)
// and the device link, runs the start-up sequence (`FormCreate`), polls the
// link every 100 ms and shuts the link down when it closes.
//
// The ECG strip is the view library's panel; the record trees, the record
// summary and the result panel are built here from the plain data of
// records/record_tree.h and records/record_summary.h. The device windows
// (download/, settings/, ble/) are only opened here; the BP views (src/bpview) draw
// and keep their own state, and this window creates them and shows them with
// the BP tab. Views built elsewhere (the printouts) hold
// their places here as marked empty panels or empty steps ("LATER:" below).
#pragma once

#include <QWidget>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/rhythm_statistics.h"
#include "app/app_folder_check.h"
#include "app/device_link.h"
#include "app/instance_lock.h"
#include "app/main_window_state.h"
#include "app/pictures.h"
#include "app/record_removal.h"
#include "app/session.h"
#include "app/startup_options.h"
#include "app/tool_tips.h"
#include "ecgview/ecg_printout.h"
#include "records/record_summary.h"
#include "records/record_trailer.h"
#include "records/record_tree.h"
#include "records/recording_loader.h"

class QLabel;
class QPlainTextEdit;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace halvaro::ecgview {
class EcgStripPanel;
}
namespace halvaro::bpview {
class BpViews;
}

namespace halvaro::app {

class DataListTabs;
class PlaceholderPanel;
class TMessageBoxForm;
class TSnifferForm;

// The device settings window for a model code: the blood-pressure monitors
// (codes 0 and 1) have their own.
enum class SettingsWindow { TSettingKamo, TSetting };
SettingsWindow SettingsWindowFor(int modelCode);

class TECGMain : public QWidget {
    Q_OBJECT
public:
    TECGMain(StartupOptions options, std::unique_ptr<DeviceLink> link, QWidget* parent = nullptr);
    ~TECGMain() override;

    // The start-up sequence: folders and configuration, language, single
    // instance, worker, splash, first-run language choice, login. False when
    // the program is to end; `exitCode()` tells with which status.
    bool FormCreate();
    int exitCode() const { return exitCode_; }

    AppSession& session() { return session_; }
    DeviceLink& link() { return *link_; }
    TMessageBoxForm& messageBox() { return *messageBox_; }

    // Loads the texts of `languageId` and writes them into this window.
    void ApplyLanguage(int languageId);

    bool downloadBusy() const { return downloadBusy_; }
    bool settingsBusy() const { return settingsBusy_; }
    int currentTab() const { return currentTab_; }

    // The record trees: both rebuilt from the user's folders.
    void FillRecordTrees();
    // Selects the record of a download: its time ("101530"), month folder
    // ("201703"), day folder ("09") and record type (39 for the BP list).
    void SelectRecord(const std::string& time, const std::string& month, const std::string& day,
                      int recordType);
    // Removes the ticked records of a tree with their notes (to the trash
    // where there is one); kind "ECG" or "BPM". Returns what could not be
    // removed.
    std::vector<records::DeletionFailure> DeleteCheckedRecords(QTreeWidget* tree,
                                                               std::string_view kind);

    // What the window shows of the record selected last.
    const records::RecordSummary& recordSummary() const { return summary_; }
    const std::filesystem::path& currentRecordPath() const { return currentRecordPath_; }
    // The recording loaded last (the printout's), kept when the selection
    // moves to an item that is no record.
    const std::optional<records::LoadedRecording>& currentRecording() const {
        return currentRecording_;
    }
    ecgview::EcgStripPanel& stripPanel() { return *pnlECG; }
    bpview::BpViews& bpViews() { return *bpViews_; }
    // The print dialog the printouts show (tests hand in their own).
    void setPrintDialog(ecgview::PrintDialogRunner dialog) { printDialog_ = std::move(dialog); }
    // The folder dialog that offers another application folder (tests hand
    // in their own); set before FormCreate.
    void setFolderChooser(FolderChooser chooser) { folderChooser_ = std::move(chooser); }
    // Where removed records go: the trash given, or none (deleted for good).
    // The desktop's trash by default.
    void setTrash(MoveToTrash moveToTrash) { removal_.setTrash(std::move(moveToTrash)); }

public slots:
    void imgUserClick();
    void imgDownloadClick();
    void imgSettingsClick();
    void imgPrintClick();
    void imgHelpClick();
    void imgAboutClick();
    void imgDelClick();
    void languageBtnClick();
    void CtlImgClick();
    void imgBLEClick();
    void Memo1MouseMove() {}
    void Memo1MouseLeave() {}
    void Timer1Timer();
    void tabDataListChange();
    void DataListClick();
    void bpDataListClick();
    void Memo1Change();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildLayout();
    void BuildDataList();
    void BuildStatusStrip();
    void BuildFunctionButtons();
    void UpdateCaption();
    void FormClose();

    // Start-up steps that can end the program.
    bool SetUpFolders();
    bool CheckSingleInstance();
    void ReadDataFolder();

    // What is remembered between runs: applied after the login, saved on
    // closing.
    void RestoreRememberedViews();
    void SaveRememberedState();

    void ApplyNotePanelToggle();
    void LayoutNotePanel(int height);
    // One pass of a wait for the worker: events, then about a millisecond of
    // rest. False once the window is closing.
    bool PumpOnce();
    void PumpEvents();
    void ShowConnectDeviceMessage();

    // The ECG strip.
    void DrawEmptyChart();
    // The line the empty chart shows, for the tree and selection as they are.
    void UpdateEmptyChartText();
    void PlaceUnitLabel(int languageId);

    // The file of a record item of the "ECG" or "BPM" tree; empty for
    // any other item.
    std::filesystem::path RecordPathOfItem(const QTreeWidgetItem* item,
                                           std::string_view kind) const;
    // Loads the record into the current recording and trailer; false (and
    // a message in the status strip) when it is missing or cannot be read.
    bool LoadRecord(const std::filesystem::path& path);
    void ShowRecordDate(const QString& text);
    void ShowRecordProblem(const QString& text, const QString& detail);
    void ClearRecordProblem();
    // Makes `path` the current record path and shows its note; an empty
    // path (no record) leaves the memo empty and disabled.
    void PrepareNoteMemo(const std::filesystem::path& path, const QString& emptyNoteText = {});
    // The check box of an item changed: tick or untick everything below.
    void DataListItemChanged(QTreeWidgetItem* item);
    void ShowRhythmStatistics(const std::optional<analysis::RhythmStatistics>& statistics);
    // The selection handler of the tab shown.
    void RefreshCurrentTab();

    // The record summary and the status strip.
    void FillRecordSummary();
    void ClearRecordSummary();
    void ShowBpSummary();
    void ApplyWhoStyle(int whoClass);
    void UpdateResultPanel();
    void DrawQualityNote(records::ResultPanelView::Note note);
    std::array<QWidget*, kFindingIconCount> FindingIcons() const;
    void AlignHeartRateBaseline();

    // The device windows, and the selection of the record a download saved
    // last.
    void ShowDownloadWindow();
    void SelectLastSavedRecord();
    void ShowSettingsWindow(int modelCode);

    // The BLE link window: shown on the BLE picture's click; its timers
    // pause while a settings dialog is open.
    void ShowBleWindow();
    void PauseBleWindowTimers();
    void ResumeBleWindowTimers();

    // LATER: the views and dialogs that other work fills in.
    void PrintBpReport();
    void PrintEcgRecordings();
    void ApplyAveragesWindowLanguage();

    StartupOptions options_;
    std::unique_ptr<DeviceLink> link_;
    AppSession session_;
    InstanceLock instanceLock_;
    TMessageBoxForm* messageBox_ = nullptr;
    TSnifferForm* bleWindow_ = nullptr;
    int exitCode_ = 0;
    int languageId_ = 1033;

    bool downloadBusy_ = false;
    bool settingsBusy_ = false;
    bool closing_ = false;
    bool linkShutDown_ = false;
    int currentTab_ = 0;
    int pollTicks_ = 0;
    bool seenUsbLinked_ = false;
    bool seenBleLinked_ = false;

    // The record selected last: its path (the note belongs to it), its
    // recording and trailer, and the summary texts.
    std::filesystem::path currentRecordPath_;
    std::optional<records::LoadedRecording> currentRecording_;
    records::RecordTrailer currentTrailer_;
    records::RecordSummary summary_;
    bool noteSaveFailureShown_ = false;
    ecgview::PrintDialogRunner printDialog_ = ecgview::RunPrintDialog;
    FolderChooser folderChooser_;
    RecordRemoval removal_;
    // What this window remembers between runs; loaded at start-up, saved
    // when it closes.
    MainWindowState remembered_;

    // Controls, named as the layout names them.
    PictureView* bgImage;
    ecgview::EcgStripPanel* pnlECG;
    bpview::BpViews* bpViews_;

    QWidget* pnlDataList;
    QLabel* DataListLabel;
    DataListTabs* tabDataList;
    QWidget* tiECG;
    QWidget* tiBP;
    QTreeWidget* DataList;
    QTreeWidget* bpDataList;
    QWidget* pnlMemo;
    QWidget* FileInfoImage;
    QLabel* RecordInfoLabel;
    PictureView* CtlImg;
    QPlainTextEdit* Memo1;

    QWidget* pnlStatus;
    QWidget* pnlHR;
    QLabel* HRLabel;
    QLabel* HeartRate;
    QLabel* Label4;
    QLabel* UnstableImg;
    QLabel* lblRhythmStatistics;  // under the finding icons
    QLabel* lblRecordProblem;
    QWidget* pnlBP;
    QLabel *sysLabel, *diaLabel, *pulseLabel, *lblSys, *lblDia, *lblPulse, *mmHgLabel1, *mmHgLabel2,
        *bpmLabel;
    PictureView* OK;
    PictureView* Slow;
    PictureView* Fast;
    PictureView* Pause;
    PictureView* Rhythm;
    PictureView* Waveform;

    QWidget* pnlFunc;
    PictureButton* imgUser;
    PictureButton* imgDownload;
    PictureButton* imgSettings;
    PictureButton* imgPrint;
    PictureButton* imgHelp;
    PictureButton* imgAbout;
    PictureButton* imgDel;

    QLabel* RecordDataLabel;
    QLabel* RecordDate;
    PictureButton* languageBtn;
    QLabel* Label1;
    QLabel* ConnLabe;
    PictureView* imgUsb;
    PictureView* imgBLE;
    QLabel* lblDemoNotice;
    QTimer* Timer1;
};

}  // namespace halvaro::app
