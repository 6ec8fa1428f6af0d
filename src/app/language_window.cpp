/*
 * Builds the language dialog by hand at fixed pixel places and fills its list from
 * AvailableLanguages, each item carrying its language id under Qt::UserRole and its item name
 * under Qt::UserRole + 1. OK or a double click hands the selected id to the caller's callback,
 * stores it, loads its texts and accepts; Cancel only rejects.
 */
#include "app/language_window.h"

#include <QListWidget>
#include <QPushButton>

#include "app/message_box.h"
#include "app/texts.h"
#include "app/window_placement.h"

namespace halvaro::app {

TfrmMultiLanguage::TfrmMultiLanguage(config::AppPaths paths, std::function<void(int)> applyLanguage,
                                     QWidget* parent)
    : QDialog(parent), paths_(std::move(paths)), applyLanguage_(std::move(applyLanguage)) {
    setObjectName(QStringLiteral("TfrmMultiLanguage"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(314, 219);

    lbLang = new QListWidget(this);
    lbLang->setObjectName(QStringLiteral("lbLang"));
    lbLang->setGeometry(12, 12, 290, 160);

    Button1 = new QPushButton(this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(150, 184, 72, 24);
    Button1->setDefault(true);
    btnCancel = new QPushButton(this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(230, 184, 72, 24);
    connect(Button1, &QPushButton::clicked, this, &TfrmMultiLanguage::Button1Click);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmMultiLanguage::btnCancelClick);
    connect(lbLang, &QListWidget::itemDoubleClicked, this, &TfrmMultiLanguage::Button1Click);

    FormCreate();
    CentreOnScreen(this);
}

void TfrmMultiLanguage::FormCreate() {
    setWindowTitle(Text(TextKey::TextSelectLanguage));
    Button1->setText(Text(TextKey::TextOk));
    btnCancel->setText(Text(TextKey::TextCancel));
    for (const LanguageChoice& choice : AvailableLanguages()) {
        auto* item = new QListWidgetItem(choice.text, lbLang);
        item->setData(Qt::UserRole, choice.languageId);
        item->setData(Qt::UserRole + 1, QString::fromLatin1(choice.itemName));
        // Only the item whose id equals CurrentLanguage() is selected; when none matches there is
        // no current item and OK just rejects.
        if (choice.languageId == CurrentLanguage()) lbLang->setCurrentItem(item);
    }
}

void TfrmMultiLanguage::Button1Click() {
    const QListWidgetItem* item = lbLang->currentItem();
    if (!item) {
        reject();
        return;
    }
    const int languageId = item->data(Qt::UserRole).toInt();
    // The callback runs before the id is stored, so a failed write still leaves the new language
    // in use; chosen_ is set only on this path, so Cancel keeps 0.
    if (applyLanguage_) applyLanguage_(languageId);
    SaveLanguage(languageId);
    LoadLanguageTexts(languageId);
    chosen_ = languageId;
    accept();
}

void TfrmMultiLanguage::btnCancelClick() {
    reject();
}

void TfrmMultiLanguage::SaveLanguage(int languageId) {
    if (auto saved = config::WriteLanguageSetting(paths_, languageId); !saved) {
        // The language still changes for this run.
        ShowMessage(this, Text(TextKey::TextSaveLanguageFailed), TMessageBoxForm::kWarning);
    }
}

}  // namespace halvaro::app
