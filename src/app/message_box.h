// The program's own modal message window. A window that shows messages
// creates one and keeps it; `ShowMessageBox` returns 1 when OK was pressed
// and 2 otherwise.
//
// The caption is set only while the window has none, so a reused window keeps
// the caption of the first kind it showed. A text longer than the message
// area makes the window taller, up to what the screen holds; beyond that the
// text scrolls.
#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>

#include "app/pictures.h"

class QPushButton;
class QScrollArea;

namespace halvaro::app {

// The message text: wraps at word boundaries, and inside words that are
// wider than the area.
class MessageText : public QWidget {
    Q_OBJECT
public:
    explicit MessageText(QWidget* parent = nullptr);
    QString text() const { return text_; }
    void setText(const QString& text);
    // The height the text needs at the given width.
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

class TMessageBoxForm : public QDialog {
    Q_OBJECT
public:
    enum Kind { kWarning = 0, kError = 1, kInformation = 2, kConfirmation = 3, kPlain = 4 };
    // Button sets: 2 shows OK and Cancel, any other value OK alone.
    static constexpr int kOkCancel = 2;
    static constexpr int kOkOnly = 1;
    static constexpr std::uint8_t kResultOk = 1;
    static constexpr std::uint8_t kResultNotConfirmed = 2;

    explicit TMessageBoxForm(QWidget* parent = nullptr);

    int ShowMessageBox(const QString& text, int kind, int buttonSet);
    // For questions whose OK cannot be undone lightly: Enter and Escape
    // both answer Cancel, and Cancel has the focus.
    void setCancelIsDefault(bool cancelIsDefault) { cancelIsDefault_ = cancelIsDefault; }
    std::uint8_t messageResult() const { return result_; }

public slots:
    void btnOKClick();
    void btnCancelClick();

private:
    void FormCreate();
    void ApplyKind(int kind);
    void PlaceButtons(int buttonSet);
    void FitText();

    PictureView* Image1;
    QScrollArea* MsgArea;
    MessageText* Msg;
    PictureView* MsgImg;
    QPushButton* btnCancel;
    QPushButton* btnOK;
    std::uint8_t result_ = kResultNotConfirmed;
    bool cancelIsDefault_ = false;
};

// A message in a box of its own with OK alone, for the windows that keep
// none and for what start-up says before the main window's box exists.
void ShowMessage(QWidget* parent, const QString& text, int kind);

}  // namespace halvaro::app
