// The program's one caret and its showing over the owning window's image.
#include "platform/vcl/Caret.h"
#include "platform/vcl/private/CaretOverlay.h"

#include "platform/vcl/TBitmap.h"
#include "platform/vcl/TCustomControl.h"
#include "platform/vcl/private/QtBridge.h"
#include "platform/vcl/private/TControlWidget.h"

#include <algorithm>

namespace {

struct CaretState
{
    TCustomControl *Owner = nullptr;
    int32_t Width = 0;
    int32_t Height = 0;
    // Set where the caret inverts; a solid caret has none.
    QImage Shape;
    QPoint Pos;
    int32_t HideCount = 0;
};

CaretState &Caret()
{
    static CaretState State;
    return State;
}

bool Shows(const CaretState &C)
{
    return C.Owner != nullptr && C.HideCount == 0 && C.Width > 0 && C.Height > 0;
}

// The owner's picture changes where the caret stands (or stood).
void Refresh(const CaretState &C)
{
    // update() only queues a repaint, so a caller may refresh before or after changing the state,
    // as long as the owner is still set here.
    if (C.Owner != nullptr && C.Owner->Widget() != nullptr)
        C.Owner->Widget()->update();
}

} // namespace

bool CreateCaret(HWND Wnd, const TBitmap *Bitmap, int32_t Width, int32_t Height)
{
    if (Wnd == nullptr)
        return false;
    CaretState &C = Caret();
    // The old owner must be refreshed before the reset below forgets it, or its window would keep
    // showing the old caret.
    Refresh(C);
    C = CaretState{};
    C.Owner = Wnd;
    if (Bitmap != nullptr && !Bitmap->Empty()) {
        C.Shape = QtBridge::Image(*Bitmap).convertToFormat(QImage::Format_RGB32);
        C.Width = C.Shape.width();
        C.Height = C.Shape.height();
    } else {
        // A negative size becomes 0, which Shows rejects, so such a caret exists and has an owner
        // but never appears.
        C.Width = Width == 0 ? 1 : std::max(Width, 0);
        C.Height = std::max(Height, 0);
    }
    // Starting at 1 means the first ShowCaret brings the count to 0 and does the first refresh;
    // none is needed here.
    C.HideCount = 1;
    return true;
}

bool DestroyCaret()
{
    CaretState &C = Caret();
    if (C.Owner == nullptr)
        return false;
    Refresh(C);
    C = CaretState{};
    return true;
}

bool ShowCaret(HWND Wnd)
{
    CaretState &C = Caret();
    if (C.Owner == nullptr || (Wnd != nullptr && Wnd != C.Owner))
        return false;
    // The count never drops below 0, so surplus ShowCaret calls succeed without cancelling a later
    // HideCaret.
    if (C.HideCount > 0 && --C.HideCount == 0)
        Refresh(C);
    return true;
}

bool HideCaret(HWND Wnd)
{
    CaretState &C = Caret();
    if (C.Owner == nullptr || (Wnd != nullptr && Wnd != C.Owner))
        return false;
    if (C.HideCount++ == 0)
        Refresh(C);
    return true;
}

bool SetCaretPos(int32_t X, int32_t Y)
{
    CaretState &C = Caret();
    if (C.Owner == nullptr)
        return false;
    if (C.Pos == QPoint(X, Y))
        return true;
    C.Pos = QPoint(X, Y);
    if (Shows(C))
        Refresh(C);
    return true;
}

HWND CaretOwner() { return Caret().Owner; }

TRect ShownCaretRect(HWND Wnd)
{
    const CaretState &C = Caret();
    if (Wnd == nullptr || C.Owner != Wnd || !Shows(C) || !Wnd->Showing())
        return TRect{};
    return Rect(C.Pos.x(), C.Pos.y(), C.Pos.x() + C.Width, C.Pos.y() + C.Height);
}

QImage CaretPatch(const TCustomControl &Window, const QImage &Under, QRect &At)
{
    const CaretState &C = Caret();
    if (C.Owner != &Window || !Shows(C))
        return QImage();
    const QRect Whole(C.Pos, QSize(C.Width, C.Height));
    // Clipping keeps the copy and the pixel loop inside the image. A 2 × 16 caret at (-1, 0)
    // leaves At as 1 × 16 at (0, 0).
    At = Whole.intersected(QRect(QPoint(0, 0), Under.size()));
    if (At.isEmpty())
        return QImage();
    QImage Patch = Under.copy(At).convertToFormat(QImage::Format_RGB32);
    for (int32_t Y = 0; Y < At.height(); ++Y) {
        auto *Line = reinterpret_cast<QRgb *>(Patch.scanLine(Y));
        for (int32_t X = 0; X < At.width(); ++X) {
            // Maps a patch pixel back to the unclipped shape: in that example patch pixel (0, 0)
            // reads shape pixel (1, 0).
            const QPoint InShape = At.topLeft() - Whole.topLeft() + QPoint(X, Y);
            if (C.Shape.isNull() || (C.Shape.pixel(InShape) & 0x00FFFFFFu) != 0)
                Line[X] ^= 0x00FFFFFFu;
        }
    }
    return Patch;
}

void CaretWindowGone(const TCustomControl *Window)
{
    CaretState &C = Caret();
    // Drops the owner pointer before it can dangle; no refresh, as the window is going.
    if (C.Owner == Window)
        C = CaretState{};
}
