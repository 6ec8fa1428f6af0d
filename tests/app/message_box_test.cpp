/*
 * Drives the message box through a modal script that waits for it to open, looks at its widgets by
 * object name and presses OK or Cancel from inside, then checks what ShowMessageBox returns. The
 * cases cover the caption and icon each kind gives, the one- and two-button layouts, the result
 * codes, the wrapping of the text label, and how the window grows with a long text and shrinks
 * back afterwards. ShowAndAnswer is the common path: the answer has to come from inside the open
 * window, so the script is armed before ShowMessageBox is called.
 */
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QPushButton>

#include "app/gui_support.h"
#include "app/message_box.h"
#include "app/pictures.h"
#include "app/texts.h"

namespace halvaro::app {
namespace {

using testing::ModalScript;

// Widgets of an open box, found by object name; a pointer is null when the box has no child of
// that name.
struct Parts {
    MessageText* msg;
    PictureView* icon;
    QPushButton* ok;
    QPushButton* cancel;
};
Parts PartsOf(TMessageBoxForm& box) {
    return {box.findChild<MessageText*>(QStringLiteral("Msg")),
            box.findChild<PictureView*>(QStringLiteral("MsgImg")),
            box.findChild<QPushButton*>(QStringLiteral("btnOK")),
            box.findChild<QPushButton*>(QStringLiteral("btnCancel"))};
}

// Shows one message and answers it from inside, after `inspect` has looked
// at the open window.
int ShowAndAnswer(TMessageBoxForm& box, const QString& text, int kind, int buttons, bool ok,
                  const std::function<void(TMessageBoxForm*)>& inspect = {}) {
    // Armed before ShowMessageBox so the expectation is in place when the box opens; it stays in
    // scope until the box has been answered.
    ModalScript script;
    script.expect<TMessageBoxForm>([&](TMessageBoxForm* open) {
        if (inspect) inspect(open);
        // The inspection runs first, while the box is still open; the click then answers it and
        // ShowMessageBox returns.
        const Parts parts = PartsOf(*open);
        (ok ? parts.ok : parts.cancel)->click();
    });
    return box.ShowMessageBox(text, kind, buttons);
}

class MessageBox : public ::testing::Test {
protected:
    // Some tests load another language's texts; restoring English here keeps later tests' captions
    // and button texts, such as Warning and OK, from depending on the order the tests run in.
    void TearDown() override { LoadLanguageTexts(kEnglishLanguageId); }
};

TEST_F(MessageBox, KindsSetCaptionAndIcon) {
    struct Case {
        int kind;
        QString caption;
        std::optional<Picture> icon;
        bool iconShown;
    };
    // Kind 1 shows the same icon as a fresh box, and kind 4 takes the program's name as its
    // caption and hides the icon.
    const Case cases[] = {
        {0, "Warning", Picture::inMain_ic_warry, true},
        {1, "Error", Picture::inMain_ic_info, true},  // icon unchanged
        {2, "Information", Picture::inMain_ic_info, true},
        {3, "Confirmation", Picture::inMain_ic_info, true},
        {4, "Halvaro", Picture::inMain_ic_info, false},  // never an empty title bar
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // A fresh box for each case, so no caption or icon carries over from the previous kind, as
        // AReusedWindowKeepsItsFirstCaption shows it would.
        TMessageBoxForm box;
        ShowAndAnswer(box, QStringLiteral("Text"), c.kind, 1, true, [&](TMessageBoxForm* open) {
            EXPECT_EQ(open->windowTitle(), c.caption);
            EXPECT_EQ(PartsOf(*open).icon->picture(), c.icon);
            // The text's panel, two levels above the label, starts at 104 with the icon and at 72
            // without it, so the icon takes 32 pixels.
            EXPECT_EQ(PartsOf(*open).icon->isVisible(), c.iconShown);
            // Without the icon the text moves left by the icon's width.
            EXPECT_EQ(PartsOf(*open).msg->parentWidget()->parentWidget()->x(),
                      c.iconShown ? 104 : 72);
        });
    }
}

TEST_F(MessageBox, TraditionalChineseCaptions) {
    // Loads another language's texts for this test only; TearDown restores English.
    LoadLanguageTexts(1028);
    TMessageBoxForm box;
    ShowAndAnswer(
        box, QStringLiteral("x"), TMessageBoxForm::kInformation, 1, true,
        [](TMessageBoxForm* open) { EXPECT_EQ(open->windowTitle(), QStringLiteral("訊息")); });
}

TEST_F(MessageBox, AReusedWindowKeepsItsFirstCaption) {
    TMessageBoxForm box;
    ShowAndAnswer(box, QStringLiteral("a"), TMessageBoxForm::kWarning, 1, true);
    // The second show is of another kind, yet the caption stays the Warning set by the first.
    ShowAndAnswer(box, QStringLiteral("b"), TMessageBoxForm::kInformation, 1, true,
                  [](TMessageBoxForm* open) {
                      EXPECT_EQ(open->windowTitle(), QStringLiteral("Warning"));
                      EXPECT_EQ(PartsOf(*open).icon->picture(), Picture::inMain_ic_info);
                  });
}

TEST_F(MessageBox, ResultIsOneOnlyForOk) {
    TMessageBoxForm box;
    // OK gives 1 and Cancel gives 2, and messageResult keeps the last answer.
    EXPECT_EQ(ShowAndAnswer(box, QStringLiteral("Sure?"), 2, TMessageBoxForm::kOkCancel, true), 1);
    EXPECT_EQ(ShowAndAnswer(box, QStringLiteral("Sure?"), 2, TMessageBoxForm::kOkCancel, false), 2);
    EXPECT_EQ(box.messageResult(), 2);
    // Escape (or closing the window) is no OK either.
    ModalScript script;
    // reject() closes the box the way Escape does, without either button being clicked.
    script.expect<TMessageBoxForm>([](TMessageBoxForm* open) { open->reject(); });
    EXPECT_EQ(box.ShowMessageBox(QStringLiteral("Sure?"), 2, TMessageBoxForm::kOkCancel), 2);
}

TEST_F(MessageBox, ButtonSets) {
    TMessageBoxForm box;
    ShowAndAnswer(box, QStringLiteral("x"), 2, TMessageBoxForm::kOkCancel, true,
                  [](TMessageBoxForm* open) {
                      const Parts p = PartsOf(*open);
                      // OK at x 250 and Cancel at 328, each 66 wide, so the gap between them is
                      // 328 − 316 = 12 pixels.
                      EXPECT_EQ(p.ok->geometry(), QRect(250, 115, 66, 20));
                      EXPECT_EQ(p.cancel->geometry(), QRect(328, 115, 66, 20));
                      EXPECT_TRUE(p.cancel->isVisible());
                      EXPECT_EQ(p.ok->text(), QStringLiteral("OK"));
                      EXPECT_EQ(p.cancel->text(), QStringLiteral("Cancel"));
                  });
    // A button set of 0 shows OK alone, moved into Cancel's slot, and the window keeps its design
    // size of 410 by 146.
    ShowAndAnswer(box, QStringLiteral("x"), 2, 0, true, [](TMessageBoxForm* open) {
        const Parts p = PartsOf(*open);
        EXPECT_EQ(p.ok->geometry(), QRect(328, 115, 66, 20));
        EXPECT_FALSE(p.cancel->isVisible());
        EXPECT_EQ(open->size(), QSize(410, 146));
    });
}

TEST_F(MessageBox, LineBreaksAndWrappingStayInsideTheLabel) {
    MessageText text;
    text.setText(QStringLiteral("one\ntwo\nthree"));
    // The line spacing of the label's own font, so the expectation follows the font the platform
    // gives; 3 pixels of slack allow for rounding.
    const int line = QFontMetrics(text.font()).lineSpacing();
    EXPECT_NEAR(text.heightForWidth(289), 3 * line, 3);
    // A long line wraps inside 289 pixels, a word wider than that too.
    text.setText(QString(40, QLatin1Char('w')) + QStringLiteral(" ") +
                 QString(12, QLatin1Char('x')));
    // At least rather than exactly two lines, since how many lines the unbroken run of w's takes
    // depends on the font's width.
    EXPECT_GE(text.heightForWidth(289), 2 * line);
}

TEST_F(MessageBox, ALongTextMakesTheWindowGrowSoAllOfItShows) {
    TMessageBoxForm box;
    QString longText;
    for (int i = 0; i < 12; ++i)
        longText += QStringLiteral("This sentence is part of a long message. ");
    ShowAndAnswer(box, longText, 2, TMessageBoxForm::kOkCancel, true, [](TMessageBoxForm* open) {
        const Parts p = PartsOf(*open);
        // grown is the height above the design height of 146; the text panel (51 by design) and
        // the buttons' top (115) move by the same amount, so a window 200 high gives grown 54, a
        // panel of 105 and buttons at 169.
        const int grown = open->height() - 146;
        EXPECT_GT(grown, 0);
        // The label is exactly as tall as its text needs at its width, so no line is cut off.
        EXPECT_EQ(p.msg->height(), p.msg->heightForWidth(p.msg->width()));
        EXPECT_EQ(p.msg->parentWidget()->parentWidget()->height(), 51 + grown);
        // The buttons move down with the text.
        EXPECT_EQ(p.ok->y(), 115 + grown);
        EXPECT_EQ(p.cancel->y(), 115 + grown);
    });
    // A short text afterwards gives the window its own size back.
    ShowAndAnswer(box, QStringLiteral("Short."), 2, 1, true,
                  [](TMessageBoxForm* open) { EXPECT_EQ(open->size(), QSize(410, 146)); });
}

}  // namespace
}  // namespace halvaro::app
