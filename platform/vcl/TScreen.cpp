/*
 * Answers questions about the display, taking a value set on the object first, then what Qt
 * reports, then a fallback for when there is no primary screen. Qt's answers are not cached, so a
 * changed display shows on the next call.
 */
#include "platform/vcl/TScreen.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace {
TScreen TheScreen;
}

TScreen *Screen = &TheScreen;

int32_t TScreen::PixelsPerInch() const
{
    if (FPixelsPerInch > 0)
        return FPixelsPerInch;
    // The cast truncates, so adding 0.5 rounds to the nearest: 95.6 gives 96.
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

TRect TScreen::WorkAreaRect() const
{
    if (FWorkArea.Right > FWorkArea.Left && FWorkArea.Bottom > FWorkArea.Top)
        return FWorkArea;
    if (QScreen *S = QGuiApplication::primaryScreen()) {
        QRect R = S->availableGeometry();
        // Right and Bottom lie just outside: left 0 and width 1920 give Right 1920, while
        // QRect::right() would be 1919.
        return Rect(R.left(), R.top(), R.left() + R.width(), R.top() + R.height());
    }
    return Rect(0, 0, Width(), Height());
}

int32_t TScreen::MonitorCount() const
{
    if (FMonitorCount > 0)
        return FMonitorCount;
    // Gives at least 1, even when Qt lists no screens.
    return std::max<int32_t>(1, static_cast<int32_t>(QGuiApplication::screens().size()));
}

int32_t TScreen::DesktopWidth() const
{
    if (FDesktopWidth > 0)
        return FDesktopWidth;
    if (QScreen *S = QGuiApplication::primaryScreen())
        return S->virtualGeometry().width();
    // Without a screen, a width set by SetWidth also becomes the desktop's width.
    return Width();
}

int32_t TScreen::DesktopHeight() const
{
    if (FDesktopHeight > 0)
        return FDesktopHeight;
    if (QScreen *S = QGuiApplication::primaryScreen())
        return S->virtualGeometry().height();
    return Height();
}
