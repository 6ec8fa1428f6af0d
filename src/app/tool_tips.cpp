/*
 * Looks up the picture-only controls of a window by object name and gives each a tooltip,
 * accessible name and accessible description from the language table, with the shortcut text added
 * by WithShortcut. The six finding icons get a found or not-found sentence chosen from a table
 * indexed by FindingIcon, or a prompt to select a recording when none is shown. Both tables are
 * fixed, and Text is called again on every call, so calling again after a language change shows
 * the new language.
 */
#include "app/tool_tips.h"

#include <QWidget>

#include "app/main_shortcuts.h"
#include "app/texts.h"

namespace halvaro::app {

namespace {

struct PictureTip {
    const char* objectName;
    TextKey tip;
};

// Every picture control that carries no words of its own.
constexpr PictureTip kPictureTips[] = {
    {"imgUser", TextKey::TextTipUser},         {"imgDownload", TextKey::TextTipDownload},
    {"imgSettings", TextKey::TextTipSettings}, {"imgPrint", TextKey::TextTipPrint},
    {"imgHelp", TextKey::TextTipHelp},         {"imgAbout", TextKey::TextAbout},
    {"imgDel", TextKey::TextTipDelete},        {"ZoomIn", TextKey::TextTipZoomIn},
    {"ZoomOut", TextKey::TextTipZoomOut},      {"Recover", TextKey::TextTipZoomReset},
    {"ECGColor", TextKey::TextTipPaperColour}, {"CtlImg", TextKey::TextTipNotePanel},
    {"languageBtn", TextKey::TextLanguage},    {"imgBLE", TextKey::TextBleLinkCaption},
    {"imgUsb", TextKey::TextConnectionStatus},
};

struct FindingTexts {
    TextKey found;
    TextKey notFound;
};

// Rows must follow the FindingIcon order, because FindingSentence indexes this table by the enum's
// integer value; Pause (3), for example, picks the fourth row.
constexpr FindingTexts kFindingTexts[kFindingIconCount] = {
    {TextKey::TextFoundOk, TextKey::TextNotFoundOk},
    {TextKey::TextFoundSlow, TextKey::TextNotFoundSlow},
    {TextKey::TextFoundFast, TextKey::TextNotFoundFast},
    {TextKey::TextFoundPause, TextKey::TextNotFoundPause},
    {TextKey::TextFoundRhythm, TextKey::TextNotFoundRhythm},
    {TextKey::TextFoundWaveform, TextKey::TextNotFoundWaveform},
};

}  // namespace

void ApplyPictureToolTips(QWidget* window) {
    for (const PictureTip& tip : kPictureTips) {
        // The table holds plain ASCII object names, so a Latin-1 conversion matches them.
        const QString name = QString::fromLatin1(tip.objectName);
        auto* control = window->findChild<QWidget*>(name);
        // A control this window lacks is skipped without a message.
        if (!control) continue;
        // Screen readers say the words and, as the description, the key.
        const QString words = Text(tip.tip);
        // WithShortcut is given the object name alongside the words, and the same result serves as
        // both tooltip and description.
        control->setToolTip(WithShortcut(words, name));
        control->setAccessibleName(words);
        control->setAccessibleDescription(WithShortcut(words, name));
    }
}

QString FindingSentence(FindingIcon icon, bool found) {
    const FindingTexts& texts = kFindingTexts[static_cast<int>(icon)];
    return Text(found ? texts.found : texts.notFound);
}

void ApplyFindingToolTips(const std::array<QWidget*, kFindingIconCount>& icons,
                          const records::ResultPanelView& view, bool recordingShown) {
    // The flags are listed in FindingIcon order, so found[i] belongs to icon i.
    const bool found[kFindingIconCount] = {view.ok,    view.slow,   view.fast,
                                           view.pause, view.rhythm, view.waveform};
    for (int i = 0; i < kFindingIconCount; ++i) {
        // Each entry is used without a null check, so the caller must fill all six slots.
        QWidget* icon = icons[static_cast<std::size_t>(i)];
        const QString sentence = recordingShown
                                     ? FindingSentence(static_cast<FindingIcon>(i), found[i])
                                     : Text(TextKey::TextSelectRecording);
        icon->setToolTip(sentence);
        // A screen reader reads the finding itself, not a picture.
        icon->setAccessibleName(FindingSentence(static_cast<FindingIcon>(i), true));
        icon->setAccessibleDescription(sentence);
    }
}

}  // namespace halvaro::app
