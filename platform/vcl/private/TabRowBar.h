#pragma once
// The row of tabs of a tab or page control. The control itself takes the
// focus and the keys (one stop in the Tab order); the row shows that it has
// the focus with a dotted frame inside the current tab, as a tab row with
// the focus does. Only the window layer's sources include this.
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QTabBar>

class TabRowBar : public QTabBar
{
public:
    explicit TabRowBar(QWidget *Parent) : QTabBar(Parent) { setFocusPolicy(Qt::NoFocus); }

protected:
    void paintEvent(QPaintEvent *Event) override
    {
        QTabBar::paintEvent(Event);
        if (!parentWidget() || !parentWidget()->hasFocus() || currentIndex() < 0)
            return;
        QPainter Painter(this);
        QStyleOptionFocusRect Option;
        Option.initFrom(this);
        Option.rect = tabRect(currentIndex()).adjusted(3, 3, -3, -3);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &Option, &Painter, this);
    }
};
