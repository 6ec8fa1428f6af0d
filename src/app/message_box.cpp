/*
 * Builds and runs the program's fixed-size modal message window. The constructor lays out a
 * background band, an icon, a scroll area holding a MessageText, and the two buttons.
 * ShowMessageBox then sets the text, applies the kind's caption and icon, and grows the window to
 * fit the text. It places the buttons, centres the window and runs it modally, returning what the
 * button slots stored. MessageText lays its text out afresh with QTextLayout both when measuring
 * and when painting, so the measured and drawn wrapping use the same font, option and width.
 */
#include "app/message_box.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <optional>

#include "app/pictures.h"
#include "app/texts.h"
#include "app/window_placement.h"

namespace halvaro::app {

namespace {

// Pixel layout at the window's base height. FitText adds the same extra height to the client and
// to the band, and PlaceButtons measures the button top from the bottom, so the buttons move down
// with it.
constexpr int kClientWidth = 410, kClientHeight = 146;
constexpr int kBandHeight = 105;
constexpr QRect kMsgRect(104, 46, 289, 51);
constexpr QRect kIconRect(56, 39, 32, 32);
constexpr int kButtonTop = 115, kButtonWidth = 66, kButtonHeight = 20;
constexpr int kRightButtonLeft = 328, kLeftButtonLeft = 250;
constexpr int kMessagePixelSize = 13;

QTextOption WrapOption() {
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

// Lays the text out in lines of at most `width` pixels; returns its height.
qreal LayoutLines(QTextLayout& layout, int width) {
    layout.setTextOption(WrapOption());
    layout.beginLayout();
    qreal y = 0;
    // Every line takes the full width and sits just below the one before, so the returned y is the
    // sum of all line heights.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

// Turns each line break, CRLF or LF, into QChar::LineSeparator, where QTextLayout starts a new
// line; CRLF is folded first so that no stray CR is left.
QString WithLineSeparators(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return text;
}

}  // namespace

MessageText::MessageText(QWidget* parent) : QWidget(parent) {
    QFont f = font();
    f.setPixelSize(kMessagePixelSize);
    setFont(f);
}

void MessageText::setText(const QString& text) {
    text_ = text;
    updateGeometry();
    update();
}

// Rounds the summed line heights up to whole pixels, e.g. three lines of 15.5 px need 47.
int MessageText::heightForWidth(int width) const {
    QTextLayout layout(WithLineSeparators(text_), font());
    return static_cast<int>(std::ceil(LayoutLines(layout, width)));
}

void MessageText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    QTextLayout layout(WithLineSeparators(text_), font());
    // Wraps at the widget's own width, which FitText fixes to the width it measured with, so the
    // painted lines fill exactly the measured height.
    LayoutLines(layout, width());
    layout.draw(&painter, QPointF(0, 0));
}

TMessageBoxForm::TMessageBoxForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TMessageBoxForm"));
    // A fixed window with a caption and no title-bar buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(kClientWidth, kClientHeight);

    Image1 = new PictureView(Picture::msgbox_bg, this);
    Image1->setObjectName(QStringLiteral("Image1"));
    // The band covers the full width at base height; FitText stretches it by the same amount as
    // the window.
    Image1->setGeometry(0, 0, kClientWidth, kBandHeight);

    MsgImg = new PictureView(Picture::inMain_ic_info, this);
    MsgImg->setObjectName(QStringLiteral("MsgImg"));
    MsgImg->setGeometry(kIconRect);

    MsgArea = new QScrollArea(this);
    MsgArea->setObjectName(QStringLiteral("MsgArea"));
    MsgArea->setFrameShape(QFrame::NoFrame);
    MsgArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MsgArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The area keeps Msg at the size FitText fixes and scrolls when that is taller than the area.
    MsgArea->setWidgetResizable(false);
    MsgArea->viewport()->setObjectName(QStringLiteral("MsgViewport"));
    MsgArea->setGeometry(kMsgRect);

    Msg = new MessageText;
    Msg->setObjectName(QStringLiteral("Msg"));
    // No background is filled on the area, its viewport or the text, so the band shows through
    // behind the message.
    for (QWidget* w :
         {static_cast<QWidget*>(MsgArea), MsgArea->viewport(), static_cast<QWidget*>(Msg)})
        w->setAutoFillBackground(false);
    // Msg was made without a parent; setWidget reparents it into the area, so it goes with the
    // dialog.
    MsgArea->setWidget(Msg);

    btnCancel = new QPushButton(this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnOK = new QPushButton(this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &TMessageBoxForm::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TMessageBoxForm::btnCancelClick);

    FormCreate();
    // OK alone in Cancel's place until ShowMessageBox places the buttons for its set.
    PlaceButtons(kOkOnly);
}

void TMessageBoxForm::FormCreate() {
    btnOK->setText(Text(TextKey::TextOk));
    btnCancel->setText(Text(TextKey::TextCancel));
}

void TMessageBoxForm::btnOKClick() {
    result_ = kResultOk;
    accept();
}

void TMessageBoxForm::btnCancelClick() {
    result_ = kResultNotConfirmed;
    reject();
}

int TMessageBoxForm::ShowMessageBox(const QString& text, int kind, int buttonSet) {
    // Reset before each showing, so a window closed by Escape, which rejects without calling
    // btnCancelClick, reports 2.
    result_ = kResultNotConfirmed;
    Msg->setText(text);
    ApplyKind(kind);
    FitText();
    PlaceButtons(buttonSet);
    CentreOnScreen(this);
    exec();
    return result_;
}

void TMessageBoxForm::ApplyKind(int kind) {
    struct KindLook {
        TextKey caption;
        std::optional<Picture> icon;  // none: the icon stays as it is
    };
    // Indexed by kind 0 to 3. An error or confirmation keeps whatever icon MsgImg last showed,
    // which in a new window is the info picture from the constructor.
    static const KindLook kLooks[] = {
        {TextKey::TextCaptionWarning, Picture::inMain_ic_warry},
        {TextKey::TextCaptionError, std::nullopt},
        {TextKey::TextCaptionInformation, Picture::inMain_ic_info},
        {TextKey::TextCaptionConfirmation, std::nullopt},
    };
    QRect msgRect = kMsgRect;
    if (kind >= 0 && kind < 4) {
        const KindLook& look = kLooks[kind];
        if (windowTitle().isEmpty()) setWindowTitle(Text(look.caption));
        if (look.icon) MsgImg->setPicture(*look.icon);
        MsgImg->show();
    } else if (kind == kPlain) {
        // No caption of its own: the program's name, so that the title bar
        // is never an empty band.
        if (windowTitle().isEmpty()) setWindowTitle(Text(TextKey::TextCaption));
        MsgImg->hide();
        // Without the icon the text starts 32 px further left, at x 72 instead of 104, and keeps
        // its width of 289.
        msgRect.moveLeft(kMsgRect.left() - kIconRect.width());
    }
    MsgArea->move(msgRect.topLeft());
}

void TMessageBoxForm::PlaceButtons(int buttonSet) {
    btnOK->resize(kButtonWidth, kButtonHeight);
    btnCancel->resize(kButtonWidth, kButtonHeight);
    // The top is kButtonTop plus what FitText added: 115 at the base height of 146, and 175 after
    // growing by 60 px.
    const int top = height() - kClientHeight + kButtonTop;
    btnCancel->move(kRightButtonLeft, top);
    // Cancel is the default only when it is shown; with OK alone, OK is the default whatever
    // setCancelIsDefault said.
    const bool cancelDefault = buttonSet == kOkCancel && cancelIsDefault_;
    btnOK->setDefault(!cancelDefault);
    btnCancel->setDefault(cancelDefault);
    if (buttonSet == kOkCancel) {
        btnOK->move(kLeftButtonLeft, top);
        btnCancel->show();
        (cancelDefault ? btnCancel : btnOK)->setFocus();
    } else {
        // OK alone, in Cancel's place.
        btnOK->move(kRightButtonLeft, top);
        btnCancel->hide();
    }
}

// The window grows by the text's excess over the 51 px area, capped at the screen's free height
// less 146 and a margin of 80; 768 is assumed with no screen. For a 120 px text on a 1040 px
// screen: extra 69, window 215, area 120, no scrolling.
void TMessageBoxForm::FitText() {
    const int width = kMsgRect.width();
    int needed = Msg->heightForWidth(width);
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const int screenHeight = screen ? screen->availableGeometry().height() : 768;
    const int maxExtra = std::max(0, screenHeight - kClientHeight - 80);
    const int extra = std::clamp(needed - kMsgRect.height(), 0, maxExtra);
    const int areaHeight = kMsgRect.height() + extra;

    setFixedSize(kClientWidth, kClientHeight + extra);
    Image1->resize(kClientWidth, kBandHeight + extra);
    // Text still taller than the area is measured again at the width left beside the scrollbar,
    // since narrower lines may wrap into more lines.
    const bool scrolls = needed > areaHeight;
    const int textWidth =
        scrolls ? width - MsgArea->verticalScrollBar()->sizeHint().width() : width;
    if (scrolls) needed = Msg->heightForWidth(textWidth);
    MsgArea->resize(width, areaHeight);
    // At least 1 px high, even for an empty text.
    Msg->setFixedSize(textWidth, std::max(needed, 1));
}

void ShowMessage(QWidget* parent, const QString& text, int kind) {
    // A window of its own per call, gone on return, so its caption always comes from `kind`.
    TMessageBoxForm box(parent);
    box.ShowMessageBox(text, kind, TMessageBoxForm::kOkOnly);
}

}  // namespace halvaro::app
