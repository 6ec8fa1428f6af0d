// The program's application object and its look: an exception that escapes
// an event handler is shown in a message and the handler ends, instead of
// ending the program.
#pragma once

#include <QApplication>

namespace halvaro::app {

class HalvaroApplication : public QApplication {
    Q_OBJECT
public:
    HalvaroApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Fonts and the styles of the program's windows and labels.
void ApplyStyleBook(QApplication& app);
QString StyleBook();

}  // namespace halvaro::app
