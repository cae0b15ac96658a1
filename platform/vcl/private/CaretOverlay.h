#pragma once
// How a window shows the caret over its image. Only the window layer's
// sources include this.
#include <QImage>
#include <QRect>

class TCustomControl;

// The pixels of Under (the window's client image) that the caret covers,
// inverted where the caret's shape is set, and where they go (At, in
// client coordinates); a null image when the caret is not shown on Window.
QImage CaretPatch(const TCustomControl &Window, const QImage &Under, QRect &At);
// The window is going away: a caret it owns goes with it.
void CaretWindowGone(const TCustomControl *Window);
