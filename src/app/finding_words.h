// The words on the six finding icons of the result panel (OK, SLOW, FAST,
// PAUSE, RHYTHM, WAVE in English). The icons' pictures carry only their
// symbols; the word is drawn over each picture from the language table, in
// the colour that reads on the picture shown (grey on the inactive icon,
// white on the active one), and shrunk to the icon's width where a language
// needs more letters.
#pragma once

#include <QString>

#include <array>

#include "app/tool_tips.h"

class QWidget;

namespace halvaro::app {

// The word of an icon in the current language.
QString FindingWord(FindingIcon icon);

// Puts the current language's word on each icon (FindingIcon order); called
// again after every change of language.
void ApplyFindingWords(const std::array<QWidget*, kFindingIconCount>& icons);

}  // namespace halvaro::app
