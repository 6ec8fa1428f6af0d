// The language window: a list of languages, OK and Cancel. OK applies the
// chosen language to the main window, stores it in "setinfo.ini" and makes it
// the current language; Cancel changes nothing. The list offers the 27
// languages, each named in its own script, the current one selected.
#pragma once

#include <QDialog>

#include <functional>

#include "config/app_config.h"

class QListWidget;
class QPushButton;

namespace halvaro::app {

class TfrmMultiLanguage : public QDialog {
    Q_OBJECT
public:
    // `applyLanguage` rewrites the main window's texts for a language id.
    TfrmMultiLanguage(config::AppPaths paths, std::function<void(int)> applyLanguage,
                      QWidget* parent = nullptr);

    // The language id chosen with OK, or 0.
    int chosenLanguage() const { return chosen_; }

public slots:
    void Button1Click();
    void btnCancelClick();

private:
    void FormCreate();
    void SaveLanguage(int languageId);

    QListWidget* lbLang;
    QPushButton* Button1;
    QPushButton* btnCancel;
    config::AppPaths paths_;
    std::function<void(int)> applyLanguage_;
    int chosen_ = 0;
};

}  // namespace halvaro::app
