#pragma once
// The Qt side of the window layer's plain types: colours and rectangles as
// Qt draws them. Only the layer's own sources and tests include the headers
// of this directory; everything above the layer sees no Qt type.
#include "platform/vcl/TColor.h"
#include "platform/vcl/TRect.h"

#include <QColor>
#include <QRect>

QColor ToQColor(TColor Color);
QRect ToQRect(const TRect &R);
TRect FromQRect(const QRect &R);
