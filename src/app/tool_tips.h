// Words for the controls that show only a picture: the function buttons,
// the zoom and paper-colour buttons, the note panel's switch and the six
// finding icons of the result panel. The texts come from the language table,
// so they are applied again whenever the language changes.
#pragma once

#include <QString>

#include <array>

#include "records/record_summary.h"

class QWidget;

namespace halvaro::app {

// Gives every picture control of `window` that the table below names its
// tooltip in the current language; controls the window lacks are skipped.
void ApplyPictureToolTips(QWidget* window);

// The finding icons in the order the result panel shows them.
enum class FindingIcon { Ok, Slow, Fast, Pause, Rhythm, Waveform };
inline constexpr int kFindingIconCount = 6;

// The plain sentence an icon's tooltip says: what was found when the icon is
// active, that it was not found otherwise.
QString FindingSentence(FindingIcon icon, bool found);

// Tooltips of the six icons (in FindingIcon order) for the panel shown: with
// no recording shown they point to the data list instead.
void ApplyFindingToolTips(const std::array<QWidget*, kFindingIconCount>& icons,
                          const records::ResultPanelView& view, bool recordingShown);

}  // namespace halvaro::app
