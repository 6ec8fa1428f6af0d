// The data list's tab control: a strip picture with the two tab texts over
// it ("ECG" and "BP"), and the page of the current tab below.
#pragma once

#include <QWidget>

#include "app/pictures.h"

class QLabel;
class QStackedWidget;

namespace halvaro::app {

class DataListTabs : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTabHeight = 22;

    explicit DataListTabs(QWidget* parent = nullptr);

    // Adds a page; the first page is tab 0.
    void addPage(QWidget* page);
    int currentIndex() const { return current_; }
    void setCurrentIndex(int index);
    void setTabTexts(const QString& first, const QString& second);
    void setStripPicture(Picture picture);

signals:
    void currentChanged(int index);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void ShowFocus();
    PictureView* strip_;
    QLabel* firstText_;
    QLabel* secondText_;
    QStackedWidget* pages_;
    int current_ = 0;
};

}  // namespace halvaro::app
