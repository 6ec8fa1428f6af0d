/*
 * Sets up the application object, which shows an exception from any event handler in an error box
 * instead of letting it escape. It also builds the style sheet and font the whole program uses,
 * with BP-value colours made per WHO class.
 */
#include "app/application.h"

#include <QColor>
#include <QFont>

#include <exception>

#include "app/message_box.h"
#include "app/texts.h"
#include "records/record_trailer.h"
#include "util/contrast.h"

namespace halvaro::app {

HalvaroApplication::HalvaroApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Halvaro"));
    setApplicationVersion(QStringLiteral("2.20.35"));
}

// Catches exceptions thrown while an event is delivered. The message is shown and the event counts
// as not handled, so the program keeps running.
bool HalvaroApplication::notify(QObject* receiver, QEvent* event) {
    QString message;
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        // The exception text is read in the local 8-bit encoding.
        message = QString::fromLocal8Bit(e.what());
    } catch (...) {
        // A non-standard exception has no text, so the box is shown with an empty message.
        message = QString();
    }
    // The box has no parent window, so it can appear even when no window is open.
    ShowMessage(nullptr, message, TMessageBoxForm::kError);
    return false;
}

namespace {

// The background the status strip's values stand on.
constexpr std::uint32_t kStatusBackground = 0xFFFFFF;

// The BP values take the colour of their WHO class: styles "WHOstyle1" to
// "WHOstyle6". The lighter class colours keep their hue but are darkened
// until the figures read.
QString WhoStyles() {
    // One rule per WHO class from 1 to kWhoClassCount. Each selects BP labels whose whoStyle
    // property equals the class's style name.
    QString rules;
    for (int whoClass = 1; whoClass <= records::kWhoClassCount; ++whoClass) {
        const records::WhoClassStyle* style = records::WhoClassStyleOf(whoClass);
        // The class colour is darkened only as far as needed to read against the white strip
        // background.
        const QColor text = QColor::fromRgb(DarkenedForText(style->argb, kStatusBackground));
        rules += QStringLiteral("QLabel[bpValue=\"true\"][whoStyle=\"%1\"] { color: %2; }\n")
                     .arg(QString::fromLatin1(style->styleName), text.name());
    }
    return rules;
}

}  // namespace

QString StyleBook() {
    // The WHO rules are appended at the end. With two attribute selectors they outrank the plain
    // bpValue rule, so its grey applies only to labels without a known class.
    return QStringLiteral(R"(
QWidget { color: #2F3B43; }
QDialog, #TECGMain { background: #F4F7F8; }
#TMessageBoxForm { background: #FFFFFF; }
#MsgArea, #MsgViewport, #Msg { background: transparent; border: none; }
QListWidget::item { padding: 4px 6px; }
QListWidget::item:selected { background: #1F6F8B; color: #FFFFFF; }
QTreeWidget::item { padding: 2px 0px; }
QTreeView { selection-background-color: #D3E6ED; selection-color: #123F4F; }
QTreeView::item:selected, QTreeView::branch:selected { background: #D3E6ED; color: #123F4F; }
QTreeView::item:selected { border-left: 3px solid #1F6F8B; }
QComboBox { combobox-popup: 0; }
QComboBox QAbstractItemView::item { padding: 2px 4px; }
#DataListLabel, #lblUserName { font-weight: bold; font-size: 13px; color: #1F6F8B; }
#RecordInfoLabel { font-weight: bold; color: #1F6F8B; }
#FileInfoImage { background: #EEF2F4; border-top: 1px solid #D8E0E5; border-bottom: 1px solid #D8E0E5; }
#HRLabel, #sysLabel, #diaLabel, #pulseLabel { font-weight: bold; color: #1F6F8B; }
QLabel[styleLookup="Label4Style1"] { font-size: 30pt; font-weight: bold; color: #6B6B6B; }
QLabel[bpValue="true"] { font-size: 22px; font-weight: bold; color: #6B6B6B; }
#Label4, #mmHgLabel1, #mmHgLabel2, #bpmLabel, #ConnLabe, #Label1, #RecordDataLabel { color: #4A5862; }
#lblDemoNotice, #lblRecordProblem { color: #9C5306; }
#lblEmptyChart { font-size: 14px; color: #2F3B43; background: rgba(255, 255, 255, 235);
                 border: 1px solid #D8E0E5; border-radius: 4px; padding: 8px 16px; }
#lblRhythmStatistics { font-size: 11px; color: #55656F; }
QLabel[tabText="true"] { color: #566570; }
QLabel[tabText="true"][current="true"] { color: #1F6F8B; font-weight: bold; }
QTreeWidget, QPlainTextEdit, QListWidget { background: #FFFFFF; border: 1px solid #D8E0E5; }
QPlainTextEdit:disabled { background: #F7F9FA; }
QLabel[splashText="true"] { color: #2F3B43; }
#lblCopyright, #lblLicence { font-size: 11px; color: #3F4D56; }
#DatePicker { border: 1px solid #8FA3AE; background: #FFFFFF; }
)") + WhoStyles();
}

void ApplyStyleBook(QApplication& app) {
    // Arial where the fonts allow (its metric twin otherwise).
    QFont font(QStringLiteral("Arial"));
    // A pixel size does not scale with the screen's DPI, unlike a point size.
    font.setPixelSize(12);
    app.setFont(font);
    // Font sizes in the style sheet override the application font for the widgets they select.
    app.setStyleSheet(StyleBook());
}

}  // namespace halvaro::app
