// The main window's keys: F1 help, Ctrl+P print, Delete the ticked records,
// Ctrl+D download, + and - zoom, Ctrl+Q quit, Ctrl+Tab the other list, F11
// full screen. A key does what a click on its control does, and only while
// that control could be clicked (shown and enabled); typing in the note
// keeps its own keys.
#pragma once

#include <QKeySequence>
#include <QString>

#include <functional>

class QWidget;

namespace halvaro::app {

// The keys of a control of the main window; empty for a control without.
QKeySequence ShortcutOf(const QString& controlName);
// "Print (Ctrl+P)": a control's words with its key, as tooltips show it.
QString WithShortcut(const QString& words, const QString& controlName);

// Installs the keys on `window`. `switchList` shows the other data list,
// `quit` closes the window.
void InstallMainShortcuts(QWidget* window, std::function<void()> switchList,
                          std::function<void()> quit);

}  // namespace halvaro::app
