#include "platform/vcl/TScreen.h"

#include <QGuiApplication>
#include <QScreen>

namespace {
TScreen TheScreen;
}

TScreen *Screen = &TheScreen;

int32_t TScreen::PixelsPerInch() const
{
    if (FPixelsPerInch > 0)
        return FPixelsPerInch;
    if (QScreen *S = QGuiApplication::primaryScreen())
        return static_cast<int32_t>(S->logicalDotsPerInch() + 0.5);
    return 96;
}
