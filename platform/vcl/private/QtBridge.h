#pragma once
// The Qt side of the window layer's public classes: colours and rectangles
// as Qt draws them, the events a control's widget hands it, and the Qt
// objects the classes keep (images, regions, fonts, cursors, scroll bars,
// menus). Only the layer's own sources and tests include the headers of this
// directory; everything above the layer sees no Qt type.
#include "platform/vcl/AnsiString.h"
#include "platform/vcl/TColor.h"
#include "platform/vcl/TCursor.h"
#include "platform/vcl/TFont.h"
#include "platform/vcl/TRect.h"

#include <QColor>
#include <QRect>

#include <functional>

class QCursor;
class QEvent;
class QFont;
class QFontMetrics;
class QImage;
class QMenu;
class QRegion;
class QScrollBar;
class QString;
class TBitmap;
class TCanvas;
class TCustomControl;
class TPopupMenu;
class TRegion;

QColor ToQColor(TColor Color);
QRect ToQRect(const TRect &R);
TRect FromQRect(const QRect &R);

// An event of the widget under a control, as the control's handlers take it
// (TControl::HandleWidgetEvent).
struct TWidgetEvent
{
    QEvent *Event;
};

// What the layer's sources reach inside the public classes.
struct QtBridge
{
    // The image that stands for a custom control's client area on the
    // screen, and the region being painted while a paint is in progress.
    static QImage &WindowImage(TCustomControl &Control);
    static const QImage &WindowImage(const TCustomControl &Control);
    static const QRegion &PaintRegion(const TCustomControl &Control);
    // A custom control's Qt scroll bar (SB_HORZ, SB_VERT); null for others.
    static QScrollBar *ScrollBarWidget(const TCustomControl &Control, int32_t Bar);

    // The image a canvas draws on, which it does not own; an image of
    // another format is converted to Format_RGB32 in place. Binding another
    // surface (or none) resets the clip and the origin.
    static void SetTarget(TCanvas &Canvas, QImage *Target);
    static QImage *Target(const TCanvas &Canvas);
    // While a control paints, the canvases keep one painter open for their
    // texts instead of one for each text. An image about to be replaced,
    // or to be painted by another painter, is released from it first.
    static void BeginPaintPass();
    static void EndPaintPass();
    static void ReleaseImage(const QImage &Image);

    // A bitmap's pixels, and replacing them (converted to 32-bit pixels).
    static const QImage &Image(const TBitmap &Bitmap);
    static void SetImage(TBitmap &Bitmap, const QImage &Image);

    // The Qt font a font draws with (rebuilt after every change), and its
    // metrics, kept with it.
    static const QFont &Font(const TFont &Font);
    static const QFontMetrics &Metrics(const TFont &Font);
    // The installed family a face name stands for.
    static QString FamilyFor(const AnsiString &Name, TFontPitch Pitch);

    // The cursor shown for a number (an unknown number shows the arrow), and
    // adding or replacing a program cursor.
    static QCursor Cursor(TCursor Cursor);
    static void SetCursor(TCursor Cursor, const QCursor &Shape);
    // Registers a cursor that Make builds when it is first asked for.
    static void SetCursorMaker(TCursor Cursor, std::function<QCursor()> Make);

    // A region and the Qt region it holds.
    static TRegion Region(const QRegion &Area);
    static const QRegion &Region(const TRegion &Region);

    // The pop-up menu on the screen, while it is shown.
    static QMenu *Menu(const TPopupMenu &Popup);
};
