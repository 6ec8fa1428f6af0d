// The download window: what the monitor holds (identifier, number of records,
// their size), and, once "Download" is pressed, one row per record that
// fills as the worker saves them, the current record's progress and the
// closing message. The worker does the transfer; this window only posts the
// mailbox codes, waits for them while staying responsive, and reads the
// progress the worker publishes in DeviceLinkState every 50 ms.
//
// The closing message tells how the download ended: "Download completed."
// only when every record was saved; when some could not be saved it says how
// many and why, and the monitor is not erased even when that was asked for.
#pragma once

#include <QDialog>
#include <QListWidgetItem>

#include <map>

#include "device/link_state.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTimer;

namespace halvaro::app {

class TMessageBoxForm;

// A row of the record list: an image, hidden until the record has arrived,
// and a check element that goes away at the same time. Ticking the check
// element changes nothing: every record is transferred.
class TListBoxImageItem : public QListWidgetItem {
public:
    explicit TListBoxImageItem(QListWidget* list);
    bool imageVisible() const { return imageVisible_; }
    void setImageVisible(bool visible);
    bool checkVisible() const;
    void hideCheck();

private:
    bool imageVisible_ = false;
};

class TDownload : public QDialog {
    Q_OBJECT
public:
    // `target` says where the record files go; the window hands it to the
    // worker when the download starts.
    TDownload(device::DeviceLinkState& state, device::DownloadTarget target,
              QWidget* parent = nullptr);
    ~TDownload() override;

    int recordCount() const { return recordCount_; }
    bool downloadRunning() const { return running_; }

public slots:
    void OKClick();
    void CancelClick();
    void Timer2Timer();
    // Escape and the close button cancel like the Cancel button.
    void reject() override;

private:
    void FormCreate();
    // The record list shown (the window grows to hold it) or hidden.
    void ShowRows(bool shown);
    // Posts `code` and waits while the result is 56 or 5; the result then.
    std::uint8_t PostAndWait(std::uint8_t code);
    void EndWithSuccess();
    void EndWithFailure();
    void RememberCurrentFileText();
    void UpdateRows();
    QString RowText(int row) const;

    device::DeviceLinkState& state_;
    device::DownloadTarget target_;
    TMessageBoxForm* messageBox_;
    int recordCount_ = 0;
    bool running_ = false;
    bool cancelled_ = false;  // the user cancelled the download now running
    int ticks_ = 0;
    int lastUpdatedRow_ = 0;
    // The file text the worker published for each record number, taken when
    // it was seen with that number (rows may be filled a little later).
    std::map<int, QString> fileTexts_;
    std::string lastFileText_;

    // Controls, named as the layout names them.
    QLabel* DeviceIDLabel;
    QLabel* TotalFileLabel;
    QLabel* TotalSizeLabel;
    QListWidget* DataList;
    QCheckBox* AutoDel;
    QLabel* FileLabel;
    QProgressBar* CGauge1;
    QPushButton* OK;
    QPushButton* Cancel;
    QTimer* Timer2;
};

}  // namespace halvaro::app
