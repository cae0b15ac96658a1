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

int32_t TScreen::Width() const
{
    if (FWidth > 0)
        return FWidth;
    if (QScreen *S = QGuiApplication::primaryScreen())
        return S->geometry().width();
    return 1024;
}

int32_t TScreen::Height() const
{
    if (FHeight > 0)
        return FHeight;
    if (QScreen *S = QGuiApplication::primaryScreen())
        return S->geometry().height();
    return 768;
}
