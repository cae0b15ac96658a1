#pragma once
// The caret: one for the whole program, belonging to the window that made it
// last (the focused one, as editors make it on gaining the focus and destroy
// it on losing it). It is never drawn into its window's image: the window
// inverts it over the image as the image is shown, so drawing code never
// meets caret pixels and needs no hiding around its drawing. It does not
// blink; a hidden caret shows nothing.
#include "platform/vcl/Messages.h"
#include "platform/vcl/TPoint.h"
#include "platform/vcl/TRect.h"

#include <cstdint>

class TBitmap;

// Makes the caret for Wnd, replacing any caret another window had. With a
// bitmap the caret has its size and inverts where its pixels are not black
// (the bitmap is copied, so the caller may free it at once); without one
// it is a solid block of Width × Height pixels (a Width of 0 means 1). The
// new caret is hidden and stands at (0, 0).
bool CreateCaret(HWND Wnd, const TBitmap *Bitmap, int32_t Width, int32_t Height);
// Destroys the caret, shown or not; false when there is none.
bool DestroyCaret();
// Hiding nests: each HideCaret needs a ShowCaret before the caret shows
// again, and a new caret starts hidden once. Both fail for a window that
// does not own the caret (Wnd null means the owner).
bool ShowCaret(HWND Wnd);
bool HideCaret(HWND Wnd);
// The caret's top-left corner in its window's client area.
bool SetCaretPos(int32_t X, int32_t Y);
// The window that owns the caret; null when there is none.
HWND CaretOwner();
// The caret's rectangle in Wnd's client area while it shows there (owned by
// Wnd, not hidden, the window showing); empty otherwise.
TRect ShownCaretRect(HWND Wnd);
