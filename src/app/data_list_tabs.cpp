/*
 * Draws two tabs as a picture strip across the top kTabHeight pixels, with a centred label over
 * each half, and a stack of pages below. The strip and the labels let mouse presses through to
 * this widget, which picks a tab by the half that was clicked. The current tab carries a "current"
 * property that the style is made to read again. The focused tab's text is underlined. Mouse and
 * keys only reach tabs 0 and 1.
 */
#include "app/data_list_tabs.h"

#include <QKeyEvent>

#include <QLabel>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QStyle>

#include <algorithm>

#include "app/pictures.h"

namespace halvaro::app {

DataListTabs::DataListTabs(QWidget* parent) : QWidget(parent) {
    strip_ = new PictureView(Picture::ecg_tree_view, this);
    strip_->setObjectName(QStringLiteral("tabStrip"));
    // Presses pass through to this widget's mousePressEvent.
    strip_->setAttribute(Qt::WA_TransparentForMouseEvents);
    firstText_ = new QLabel(this);
    secondText_ = new QLabel(this);
    for (QLabel* text : {firstText_, secondText_}) {
        text->setAlignment(Qt::AlignCenter);
        text->setAttribute(Qt::WA_TransparentForMouseEvents);
        text->setProperty("tabText", true);
    }
    pages_ = new QStackedWidget(this);
    setCursor(Qt::ArrowCursor);
    // The tabs are reached with Tab; the arrow keys and Space switch them.
    setFocusPolicy(Qt::TabFocus);
}

void DataListTabs::addPage(QWidget* page) {
    pages_->addWidget(page);
}

void DataListTabs::setCurrentIndex(int index) {
    // Only a real change emits currentChanged. Until a page is added, every index is refused, and
    // current_ starts at 0, so setCurrentIndex(0) emits nothing at first.
    if (index < 0 || index >= pages_->count() || index == current_) return;
    current_ = index;
    pages_->setCurrentIndex(index);
    firstText_->setProperty("current", index == 0);
    secondText_->setProperty("current", index == 1);
    // Qt does not restyle a widget when a dynamic property changes, so each label is unpolished
    // and polished again.
    for (QLabel* text : {firstText_, secondText_}) {
        text->style()->unpolish(text);
        text->style()->polish(text);
    }
    ShowFocus();
    emit currentChanged(index);
}

void DataListTabs::setTabTexts(const QString& first, const QString& second) {
    firstText_->setText(first);
    secondText_->setText(second);
    firstText_->setProperty("current", current_ == 0);
    secondText_->setProperty("current", current_ == 1);
}

void DataListTabs::setStripPicture(Picture picture) {
    strip_->setPicture(picture);
}

void DataListTabs::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton && at.y() < kTabHeight) {
        // The left half is tab 0 and the right half is tab 1: at width 301, half is 150, so x =
        // 150 picks tab 1.
        setCurrentIndex(at.x() < width() / 2 ? 0 : 1);
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void DataListTabs::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Space:
            // 1 - current_ swaps 0 and 1; both arrows and Space do the same.
            setCurrentIndex(1 - current_);
            event->accept();
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

void DataListTabs::focusInEvent(QFocusEvent* event) {
    ShowFocus();
    QWidget::focusInEvent(event);
}

void DataListTabs::focusOutEvent(QFocusEvent* event) {
    ShowFocus();
    QWidget::focusOutEvent(event);
}

void DataListTabs::ShowFocus() {
    // The keyboard's place: the current tab's text underlined.
    const QLabel* current = current_ == 0 ? firstText_ : secondText_;
    for (QLabel* text : {firstText_, secondText_}) {
        QFont f = text->font();
        f.setUnderline(hasFocus() && text == current);
        text->setFont(f);
    }
}

void DataListTabs::resizeEvent(QResizeEvent* event) {
    const int half = width() / 2;
    strip_->setGeometry(0, 0, width(), kTabHeight);
    firstText_->setGeometry(0, 0, half, kTabHeight);
    // The second label takes width - half, so an odd width is covered fully: 301 gives 150 and
    // 151.
    secondText_->setGeometry(half, 0, width() - half, kTabHeight);
    // max keeps the page height at 0 when the widget is shorter than the strip.
    pages_->setGeometry(0, kTabHeight, width(), std::max(0, height() - kTabHeight));
    QWidget::resizeEvent(event);
}

}  // namespace halvaro::app
