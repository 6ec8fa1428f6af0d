/*
 * One table pairs main-window control names with their keys. ShortcutOf and WithShortcut read only
 * its main keys, for tooltips. InstallMainShortcuts makes a shortcut for each non-empty main or
 * alternative key that triggers the named control's clicked. Ctrl+Tab, F11 and Ctrl+Q are not in
 * the table and call their callbacks or the window directly.
 */
#include "app/main_shortcuts.h"

#include <QShortcut>
#include <QWidget>

namespace halvaro::app {

namespace {

struct ControlKeys {
    const char* control;
    QKeySequence keys;
    QKeySequence alternative;  // "=" beside "+": the same key without Shift
};

// Each name must equal a control's objectName in the main window; a name that matches no control
// leaves its key doing nothing.
const ControlKeys kControlKeys[] = {
    {"imgHelp", QKeySequence(Qt::Key_F1), {}},
    {"imgPrint", QKeySequence(Qt::CTRL | Qt::Key_P), {}},
    {"imgDel", QKeySequence(Qt::Key_Delete), {}},
    {"imgDownload", QKeySequence(Qt::CTRL | Qt::Key_D), {}},
    {"ZoomIn", QKeySequence(Qt::Key_Plus), QKeySequence(Qt::Key_Equal)},
    {"ZoomOut", QKeySequence(Qt::Key_Minus), {}},
};

}  // namespace

QKeySequence ShortcutOf(const QString& controlName) {
    for (const ControlKeys& k : kControlKeys)
        if (controlName == QLatin1String(k.control)) return k.keys;
    return {};
}

QString WithShortcut(const QString& words, const QString& controlName) {
    const QKeySequence keys = ShortcutOf(controlName);
    if (keys.isEmpty()) return words;
    // For "Print" and "imgPrint" this gives "Print (Ctrl+P)", the keys written in the platform's
    // native form.
    return words + QStringLiteral(" (") + keys.toString(QKeySequence::NativeText) +
           QLatin1Char(')');
}

void InstallMainShortcuts(QWidget* window, std::function<void()> switchList,
                          std::function<void()> quit) {
    const auto press = [window](const char* name) {
        // The control is looked up by name at each press, not once at install time.
        auto* control = window->findChild<QWidget*>(QString::fromLatin1(name));
        // As a click: only on a control the user could click now.
        if (control && control->isVisible() && control->isEnabled())
            QMetaObject::invokeMethod(control, "clicked");
    };
    for (const ControlKeys& k : kControlKeys)
        for (const QKeySequence& keys : {k.keys, k.alternative}) {
            if (keys.isEmpty()) continue;
            auto* shortcut = new QShortcut(keys, window);
            // Both ZoomIn shortcuts get the same name, "key_ZoomIn".
            shortcut->setObjectName(QStringLiteral("key_") + QLatin1String(k.control));
            QObject::connect(shortcut, &QShortcut::activated, window,
                             [press, name = k.control] { press(name); });
        }
    auto* other = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), window);
    QObject::connect(other, &QShortcut::activated, window, std::move(switchList));
    // Full screen and back, as the desktop's own key does elsewhere.
    auto* fullScreen = new QShortcut(QKeySequence(Qt::Key_F11), window);
    QObject::connect(fullScreen, &QShortcut::activated, window, [window] {
        // XOR flips only the full-screen bit, so a maximized state comes back when full screen is
        // left.
        window->setWindowState(window->windowState() ^ Qt::WindowFullScreen);
    });
    auto* close = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), window);
    QObject::connect(close, &QShortcut::activated, window, std::move(quit));
}

}  // namespace halvaro::app
