// The main window's controls, built in their design places (the window's
// table at 1022 x 641); main_window_layout.h says how they follow the
// window's size.
#include "app/main_window.h"

#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTreeWidget>

#include "app/data_list_tabs.h"
#include "app/findings_export.h"
#include "app/main_window_state.h"
#include "app/message_box.h"
#include "app/record_tree_view.h"
#include "app/texts.h"
#include "bpview/bp_views.h"
#include "ecgview/strip_panel.h"
#include "records/record_naming.h"

namespace halvaro::app {

namespace {

// The data list's design size within the window. LayoutNotePanel reads the list's current height
// back instead of using kDataListHeight, because the layout grows the list downward with the
// window.
constexpr int kDataListWidth = 246, kDataListHeight = 524;
constexpr int kDataListHeaderHeight = 28;
constexpr int kNoteHeaderHeight = 24;
// With the list at its design height of 524, the note's top falls at 524 - 203 = 321, and the tabs
// get 321 - 30 - 4 = 287 pixels.
constexpr int kNotePanelDesignHeight = 203;

// LayOutMainWindow and SetReadingTabOrder look controls up by the object name set here. A renamed
// control therefore loses its anchoring and its place in the tab order.
QLabel* MakeLabel(QWidget* parent, const char* name, QRect geometry) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(geometry);
    return label;
}

PictureView* MakePicture(QWidget* parent, const char* name, std::optional<Picture> picture,
                         QRect geometry) {
    auto* view = new PictureView(picture, parent);
    view->setObjectName(QString::fromLatin1(name));
    view->setGeometry(geometry);
    return view;
}

PictureButton* MakeButton(QWidget* parent, const char* name, ButtonPictures pictures,
                          QRect geometry) {
    auto* button = new PictureButton(pictures, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(geometry);
    return button;
}

}  // namespace

void TECGMain::BuildLayout() {
    // Its left edge sits 2 pixels and its top 26 pixels outside the client area. Its right and
    // bottom edges meet the 1022 x 641 design size exactly. Because it is created first, it stacks
    // beneath every sibling made after it.
    bgImage = MakePicture(this, "bgImage", Picture::main_bg, {-2, -26, 1024, 667});

    // The ECG strip and the BP views share this rectangle, and which of them shows follows the
    // data list's tab.
    const QRect viewRect(8, 3, 761, 521);
    pnlECG = new ecgview::EcgStripPanel(this);
    pnlECG->setGeometry(viewRect);
    // The three BP panels (pnlBPTrend, pnlBPStatistic, pnlBPWho) and the
    // averages window, hidden until the BP tab shows.
    bpViews_ = new bpview::BpViews(this, viewRect);
    // The suggested name is "bp-" followed by the BP views' current date in yyyy-MM-dd form.
    // ChooseSavePath starts in remembered_.saveFolder and, on a choice, moves it to the chosen
    // file's folder. The next export opens there, and the folder is saved on closing.
    bpViews_->SetCsvPathChooser([this] {
        return ChooseSavePath(
            this, remembered_.saveFolder, Text(TextKey::TextExportCsv),
            QStringLiteral("bp-%1.csv")
                .arg(bpViews_->state().date.toString(QStringLiteral("yyyy-MM-dd"))));
    });
    // Until messageBox_ is set, errors from the BP views are dropped rather than shown.
    bpViews_->SetErrorReporter([this](const QString& text) {
        if (messageBox_)
            messageBox_->ShowMessageBox(text, TMessageBoxForm::kError, TMessageBoxForm::kOkOnly);
    });

    BuildDataList();
    BuildStatusStrip();
    BuildFunctionButtons();

    RecordDataLabel = MakeLabel(this, "RecordDataLabel", {31, 541, 110, 16});
    RecordDate = MakeLabel(this, "RecordDate", {150, 541, 200, 16});
    // "Recorded at" and its date read left to right in every language, the
    // date beside the caption's end.
    for (QLabel* label : {RecordDataLabel, RecordDate})
        label->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
    languageBtn = MakeButton(this, "languageBtn", {Picture::lang1, Picture::lang3, Picture::lang2},
                             {664, 536, 41, 25});
    // These captions hug the picture beside them whatever the direction of
    // their text: right-to-left text would otherwise mirror the alignment.
    Label1 = MakeLabel(this, "Label1", {708, 541, 58, 16});
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
    ConnLabe = MakeLabel(this, "ConnLabe", {768, 541, 179, 16});
    ConnLabe->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    // imgUsb starts on its usb_x picture and imgBLE on ble_off. imgBLE stays hidden here, with a
    // pointing cursor, and its clicked signal goes to imgBLEClick below.
    imgUsb = MakePicture(this, "imgUsb", Picture::usb_x, {953, 542, 22, 15});
    imgBLE = MakePicture(this, "imgBLE", Picture::ble_off, {977, 539, 21, 21});
    imgBLE->hide();
    imgBLE->setCursor(Qt::PointingHandCursor);
    imgBLE->setActivatable(true);
    // The notice spans x 300 to 656, ending just left of the language button at 664, and starts
    // hidden.
    lblDemoNotice = MakeLabel(this, "lblDemoNotice", {300, 541, 356, 16});
    lblDemoNotice->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    lblDemoNotice->hide();

    connect(languageBtn, &PictureButton::clicked, this, &TECGMain::languageBtnClick);
    // The ECG panel's bare background answers like the language button
    // (pressed and left: see eventFilter).
    connect(pnlECG, &ecgview::EcgStripPanel::backgroundClicked, this, &TECGMain::languageBtnClick);
    connect(pnlECG, &ecgview::EcgStripPanel::backgroundMouseMoved, languageBtn,
            &PictureButton::showHoverPicture);
    // Without this filter, eventFilter would receive none of pnlECG's own events.
    pnlECG->installEventFilter(this);
    connect(imgBLE, &PictureView::clicked, this, &TECGMain::imgBLEClick);
}

void TECGMain::BuildDataList() {
    pnlDataList = new QWidget(this);
    pnlDataList->setObjectName(QStringLiteral("pnlDataList"));
    pnlDataList->setGeometry(771, 4, kDataListWidth, kDataListHeight);

    DataListLabel = MakeLabel(pnlDataList, "DataListLabel", {10, 0, 226, kDataListHeaderHeight});

    tabDataList = new DataListTabs(pnlDataList);
    tabDataList->setObjectName(QStringLiteral("tabDataList"));
    tiECG = new QWidget;
    tiECG->setObjectName(QStringLiteral("tiECG"));
    tiBP = new QWidget;
    tiBP->setObjectName(QStringLiteral("tiBP"));
    // The record trees: until the login fills them each holds only its root.
    auto makeTree = [this](QWidget* page, const char* name, void (TECGMain::*select)()) {
        auto* tree = new QTreeWidget(page);
        tree->setObjectName(QString::fromLatin1(name));
        tree->setHeaderHidden(true);
        tree->setIconSize(QSize(16, 16));
        tree->setGeometry(0, 0, kDataListWidth, 400);
        FillRecordTree(tree, Text(TextKey::TextDataRoot), {});
        connect(tree, &QTreeWidget::currentItemChanged, this, select);
        connect(tree, &QTreeWidget::itemChanged, this, &TECGMain::DataListItemChanged);
        return tree;
    };
    DataList = makeTree(tiECG, "DataList", &TECGMain::DataListClick);
    bpDataList = makeTree(tiBP, "bpDataList", &TECGMain::bpDataListClick);
    // Its context menu exports the findings of the user's ECG records.
    auto* findingsExport = new FindingsExport(
        DataList, [this] { return session_.userFolder() / std::string(records::kEcgKindFolder); },
        [this](const QString& text) {
            messageBox_->ShowMessageBox(text, TMessageBoxForm::kWarning, TMessageBoxForm::kOkOnly);
        });
    // Only the file name of the suggestion is kept, so the dialog opens in the remembered save
    // folder or, failing that, the documents folder.
    findingsExport->setChooseFile([this](const QString& suggested) {
        return ChooseSavePath(this, remembered_.saveFolder, Text(TextKey::TextExportFindings),
                              QFileInfo(suggested).fileName());
    });
    tabDataList->addPage(tiECG);
    tabDataList->addPage(tiBP);
    connect(tabDataList, &DataListTabs::currentChanged, this, &TECGMain::tabDataListChange);

    pnlMemo = new QWidget(pnlDataList);
    pnlMemo->setObjectName(QStringLiteral("pnlMemo"));
    FileInfoImage = new QWidget(pnlMemo);
    FileInfoImage->setObjectName(QStringLiteral("FileInfoImage"));
    FileInfoImage->setGeometry(0, 0, kDataListWidth, kNoteHeaderHeight);
    RecordInfoLabel = MakeLabel(pnlMemo, "RecordInfoLabel", {10, 0, 200, kNoteHeaderHeight});
    // The 16-pixel picture sits 26 pixels in from the right edge, at x 220, and (24 - 16) / 2 = 4
    // pixels down, centred in the note header.
    CtlImg = MakePicture(pnlMemo, "CtlImg", Picture::Tree_tit_ic01,
                         {kDataListWidth - 26, (kNoteHeaderHeight - 16) / 2, 16, 16});
    CtlImg->setCursor(Qt::PointingHandCursor);
    CtlImg->setActivatable(true);
    connect(CtlImg, &PictureView::clicked, this, &TECGMain::CtlImgClick);
    Memo1 = new QPlainTextEdit(pnlMemo);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    // Enabled when a record is selected; its note is saved as it is typed.
    Memo1->setEnabled(false);
    // Tab moves on to the next control; the note has no use for tabs.
    Memo1->setTabChangesFocus(true);
    connect(Memo1, &QPlainTextEdit::textChanged, this, &TECGMain::Memo1Change);
    // This must come last: it places tabDataList, both trees and Memo1, all created above.
    LayoutNotePanel(kNotePanelDesignHeight);
}

// At the design sizes (list 524, height 203), the note panel spans y 321 to 524 and Memo1 starts
// 25 pixels into it with 178 pixels. The tabs run from y 30 with 287 pixels, leaving a 4-pixel gap
// above the note. A height of 25 or less gives Memo1 no height and hides it, leaving only the note
// header.
void TECGMain::LayoutNotePanel(int height) {
    // The data list keeps its width and grows down with the window.
    const int listHeight = pnlDataList->height();
    pnlMemo->setGeometry(0, listHeight - height, kDataListWidth, height);
    Memo1->setGeometry(0, kNoteHeaderHeight + 1, kDataListWidth,
                       std::max(0, height - kNoteHeaderHeight - 1));
    Memo1->setVisible(height > kNoteHeaderHeight + 1);
    const int tabTop = kDataListHeaderHeight + 2;
    tabDataList->setGeometry(0, tabTop, kDataListWidth, listHeight - height - tabTop - 4);
    // Both trees are resized, the one on the hidden page too, to the tab area less the tab bar's
    // kTabHeight.
    for (QTreeWidget* tree : {DataList, bpDataList})
        tree->resize(kDataListWidth, tabDataList->height() - DataListTabs::kTabHeight);
}

// pnlHR and pnlBP take the same 329 x 57 rectangle at the strip's left, and pnlBP starts hidden.
// lblRecordProblem covers nearly the same area, and the six finding icons fill the strip to their
// right.
void TECGMain::BuildStatusStrip() {
    pnlStatus = new QWidget(this);
    pnlStatus->setObjectName(QStringLiteral("pnlStatus"));
    pnlStatus->setGeometry(15, 568, 649, 57);

    pnlHR = new QWidget(pnlStatus);
    pnlHR->setObjectName(QStringLiteral("pnlHR"));
    pnlHR->setGeometry(0, 0, 329, 57);
    // Caption, figure and unit keep their places in right-to-left languages
    // too: an Arabic caption would otherwise move right, into the figure.
    HRLabel = MakeLabel(pnlHR, "HRLabel", {20, 2, 140, 16});
    HRLabel->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignTop);
    HeartRate = MakeLabel(pnlHR, "HeartRate", {171, 15, 0, 0});
    HeartRate->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label4 = MakeLabel(pnlHR, "Label4", {203, 38, 60, 16});
    Label4->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignTop);
    UnstableImg = MakeLabel(pnlHR, "UnstableImg", {27, 27, 72, 14});
    UnstableImg->hide();

    pnlBP = new QWidget(pnlStatus);
    pnlBP->setObjectName(QStringLiteral("pnlBP"));
    pnlBP->setGeometry(0, 0, 329, 57);
    pnlBP->hide();
    // The table points at the members themselves, so the loop below both creates each label and
    // stores it in its member.
    struct BpColumn {
        QLabel** caption;
        const char* captionName;
        QLabel** value;
        const char* valueName;
        QLabel** unit;
        const char* unitName;
    };
    const BpColumn columns[] = {
        {&sysLabel, "sysLabel", &lblSys, "lblSys", &mmHgLabel1, "mmHgLabel1"},
        {&diaLabel, "diaLabel", &lblDia, "lblDia", &mmHgLabel2, "mmHgLabel2"},
        {&pulseLabel, "pulseLabel", &lblPulse, "lblPulse", &bpmLabel, "bpmLabel"},
    };
    // Columns start at x 16, 120 and 224, 104 apart. The value takes 52 pixels, and its 50-pixel
    // unit starts at x + 54, ending where the next column begins.
    int x = 16;
    for (const BpColumn& c : columns) {
        *c.caption = MakeLabel(pnlBP, c.captionName, {x, 2, 90, 16});
        // Three digits fill the value; the unit keeps room for the longest
        // unit text of the languages ("мм рт.ст.").
        *c.value = MakeLabel(pnlBP, c.valueName, {x, 18, 52, 34});
        (*c.value)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        (*c.value)->setProperty("bpValue", true);
        *c.unit = MakeLabel(pnlBP, c.unitName, {x + 54, 34, 50, 16});
        x += 104;
    }

    struct Icon {
        PictureView** view;
        const char* name;
        Picture inactive;
    };
    const Icon icons[] = {
        {&OK, "OK", Picture::Wave_ic01},         {&Slow, "Slow", Picture::Wave_ic02},
        {&Fast, "Fast", Picture::Wave_ic03},     {&Pause, "Pause", Picture::Wave_ic04},
        {&Rhythm, "Rhythm", Picture::Wave_ic05}, {&Waveform, "Waveform", Picture::Wave_ic06},
    };
    // The icons stand 51 pixels apart from x 332, just right of the 329-pixel panels, so the sixth
    // spans 587 to 630 inside the 649-pixel strip.
    int left = 332;
    for (const Icon& icon : icons) {
        *icon.view = MakePicture(pnlStatus, icon.name, icon.inactive, {left, 15, 43, 25});
        (*icon.view)->setFit(PictureView::Fit::Centre);
        left += 51;
    }
    // It spans x 268 to 637 just below the icons, which end at y 40. It reaches left into the
    // heart-rate panel's area, with its text right-aligned toward the icons' end.
    lblRhythmStatistics = MakeLabel(pnlStatus, "lblRhythmStatistics", {268, 41, 369, 14});
    lblRhythmStatistics->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // Why the record selected cannot be shown; in place of the heart rate
    // or the BP values while it shows.
    lblRecordProblem = MakeLabel(pnlStatus, "lblRecordProblem", {20, 2, 305, 53});
    lblRecordProblem->setWordWrap(true);
    lblRecordProblem->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lblRecordProblem->hide();
}

// Each entry gives the member to fill, its object name, its three pictures, its left edge and the
// click handler connected to it. The 40 x 40 buttons stand at y 11 from x 12 to 323 within the
// 329-pixel panel.
void TECGMain::BuildFunctionButtons() {
    pnlFunc = new QWidget(this);
    pnlFunc->setObjectName(QStringLiteral("pnlFunc"));
    pnlFunc->setGeometry(679, 565, 329, 57);

    struct Button {
        PictureButton** button;
        const char* name;
        ButtonPictures pictures;
        int left;
        void (TECGMain::*click)();
    };
    const Button buttons[] = {
        {&imgUser,
         "imgUser",
         {Picture::account, Picture::account_2, Picture::account_3},
         12,
         &TECGMain::imgUserClick},
        {&imgDownload,
         "imgDownload",
         {Picture::download, Picture::download_2, Picture::download_3},
         60,
         &TECGMain::imgDownloadClick},
        {&imgSettings,
         "imgSettings",
         {Picture::setting, Picture::setting_2, Picture::setting_3},
         106,
         &TECGMain::imgSettingsClick},
        {&imgPrint,
         "imgPrint",
         {Picture::printer, Picture::printer_2, Picture::printer_3},
         154,
         &TECGMain::imgPrintClick},
        {&imgHelp,
         "imgHelp",
         {Picture::help, Picture::help_2, Picture::help_3},
         201,
         &TECGMain::imgHelpClick},
        {&imgAbout,
         "imgAbout",
         {Picture::about, Picture::about_2, Picture::about_3},
         242,
         &TECGMain::imgAboutClick},
        {&imgDel,
         "imgDel",
         {Picture::delete_, Picture::delete_2, Picture::delete_3},
         283,
         &TECGMain::imgDelClick},
    };
    for (const Button& b : buttons) {
        *b.button = MakeButton(pnlFunc, b.name, b.pictures, {b.left, 11, 40, 40});
        connect(*b.button, &PictureButton::clicked, this, b.click);
    }
}

}  // namespace halvaro::app
