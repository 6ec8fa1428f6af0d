// The main window: the measurement views on the left, the data list with the
// record trees and the note on the right, the status strip and the function
// buttons at the bottom. It owns the program's run-time state (the session)
// and the device link, runs the start-up sequence (`FormCreate`), polls the
// link every 100 ms and shuts the link down when it closes.
//
// Views built elsewhere (the ECG strip, the BP charts, the record trees, the
// result panel, the printouts and the device dialogs) hold their places here
// as marked empty panels or empty steps ("LATER:" below).
#pragma once

#include <QWidget>

#include <memory>

#include "app/device_link.h"
#include "app/instance_lock.h"
#include "app/session.h"
#include "app/startup_options.h"

class QLabel;
class QPlainTextEdit;
class QTimer;
class QTreeWidget;

namespace halvaro::app {

class DataListTabs;
class PictureButton;
class PictureView;
class PlaceholderPanel;
class TMessageBoxForm;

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

protected:
    void closeEvent(QCloseEvent* event) override;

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

    void ApplyNotePanelToggle();
    void LayoutNotePanel(int height);
    // One pass of a wait for the worker: events, then about a millisecond of
    // rest. False once the window is closing.
    bool PumpOnce();
    void PumpEvents();
    void ShowConnectDeviceMessage();

    // LATER: the views and dialogs that other work fills in.
    void FillRecordTrees();
    void DataListClick();
    void DrawEmptyChart();
    void PlaceUnitLabel(int languageId);
    void UpdateResultPanel();
    void ShowDownloadWindow();
    void SelectLastSavedRecord();
    void ShowSettingsWindow(int modelCode);
    void PauseBleWindowTimers();
    void ResumeBleWindowTimers();
    void PrintBpReport();
    void PrintEcgRecordings();
    void ShowBleWindow();
    void ApplyAveragesWindowLanguage();

    StartupOptions options_;
    std::unique_ptr<DeviceLink> link_;
    AppSession session_;
    InstanceLock instanceLock_;
    TMessageBoxForm* messageBox_ = nullptr;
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

    // Controls, named as the layout names them.
    PictureView* bgImage;
    PlaceholderPanel* pnlECG;
    PlaceholderPanel* pnlBPTrend;
    PlaceholderPanel* pnlBPStatistic;
    PlaceholderPanel* pnlBPWho;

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
    PictureView* UnstableImg;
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
