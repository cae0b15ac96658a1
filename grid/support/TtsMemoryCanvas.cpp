/*
 * Shares one growing bitmap among several windows. Prepare creates or enlarges it and counts a
 * user; Release counts one off and frees it at zero. Lock and Unlock bracket the painting in
 * between and record who is drawing.
 */
#include "grid/support/TtsMemoryCanvas.h"

#include "platform/vcl/TRegion.h"

#include <algorithm>

TtsMemoryCanvas::TtsMemoryCanvas() = default;

TtsMemoryCanvas::~TtsMemoryCanvas() { FreeDc(); }

void TtsMemoryCanvas::Prepare(HDC ScreenDC, int32_t AWidth, int32_t AHeight)
{
    if (!FBitmap) {
        FWidth = std::max(AWidth, 0);
        FHeight = std::max(AHeight, 0);
        FBitmap = std::make_unique<TBitmap>(FWidth, FHeight);
        FBitmap->Canvas();
    } else if (FWidth < AWidth || FHeight < AHeight) {
        Resize(ScreenDC, AWidth, AHeight);
    }
    ++FUseCount;
}

void TtsMemoryCanvas::Resize(HDC, int32_t AWidth, int32_t AHeight)
{
    if (!FBitmap || (FWidth >= AWidth && FHeight >= AHeight))
        return;
    // Each side grows on its own: 800x200 asked to hold 300x600 becomes 800x600.
    FWidth = std::max(FWidth, AWidth);
    FHeight = std::max(FHeight, AHeight);
    FBitmap->SetSize(FWidth, FHeight);
}

void TtsMemoryCanvas::Release()
{
    if (--FUseCount == 0)
        FreeDc();
    // A surplus Release takes the count to -1, which frees nothing; this brings it back to 0.
    FUseCount = std::max(FUseCount, 0);
}

void TtsMemoryCanvas::FreeDc()
{
    if (!FBitmap)
        return;
    FBitmap.reset();
    FWidth = 0;
    FHeight = 0;
}

void TtsMemoryCanvas::SetObjects(const TRect &R)
{
    if (!FBitmap)
        return;
    TRegion Clip(R);
    FBitmap->Canvas()->SelectClipRgn(&Clip);
}

void TtsMemoryCanvas::Lock(TObject *AOwner)
{
    FMutex.lock();
    FOwnerThread.store(std::this_thread::get_id());
    FOwner.store(AOwner);
}

void TtsMemoryCanvas::Unlock()
{
    // The records are cleared while the mutex is still held, so they cannot wipe out those of the
    // next holder.
    FOwnerThread.store(std::thread::id());
    FOwner.store(nullptr);
    FMutex.unlock();
}

bool TtsMemoryCanvas::Locked(const TObject *AObject) const
{
    // False for the recorded owner itself, and on a free surface, whose empty thread id matches no
    // running thread.
    return FOwner.load() != AObject && FOwnerThread.load() == std::this_thread::get_id();
}

TtsMemoryCanvas &TtsMemoryCanvas::GridCanvas()
{
    static TtsMemoryCanvas Canvas;
    return Canvas;
}

TtsMemoryCanvas &TtsMemoryCanvas::ControlCanvas()
{
    static TtsMemoryCanvas Canvas;
    return Canvas;
}
