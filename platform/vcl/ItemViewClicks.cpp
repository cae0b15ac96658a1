/*
 * Keeps mouse clicks that begin beside the items of a Qt item view from reaching it. The press
 * decides, and the moves and release follow that decision even when the pointer has since come
 * over an item.
 */
#include "platform/vcl/private/ItemViewClicks.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QMouseEvent>

namespace {

class OffItemClicks : public QObject
{
public:
    explicit OffItemClicks(QAbstractItemView *AView) : QObject(AView), View(AView) {}

protected:
    bool eventFilter(QObject *, QEvent *Event) override
    {
        switch (Event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const auto *M = static_cast<QMouseEvent *>(Event);
            Off = !View->indexAt(M->position().toPoint()).isValid();
            return Off;
        }
        case QEvent::MouseMove:
            return Off && static_cast<QMouseEvent *>(Event)->buttons() != Qt::NoButton;
        case QEvent::MouseButtonRelease: {
            // Read before the reset, so that the last release is swallowed as well. While another
            // button is still held, Off stays set.
            const bool Was = Off;
            if (static_cast<QMouseEvent *>(Event)->buttons() == Qt::NoButton)
                Off = false;
            return Was;
        }
        default:
            return false;
        }
    }

private:
    QAbstractItemView *View;
    // Whether the click under way began off the items.
    bool Off = false;
};

} // namespace

void IgnoreClicksOffItems(QAbstractItemView *View)
{
    // The view is the filter's parent and deletes it.
    View->viewport()->installEventFilter(new OffItemClicks(View));
}
