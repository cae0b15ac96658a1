#pragma once
// One off-screen drawing surface that many windows share, so that each
// grid (and each in-cell control) paints into memory and copies the result
// to its window in one step, without every window keeping a surface of its
// own. The surface only grows, to the largest window that asked for it,
// and goes when its last user releases it. A recursive lock with an owner
// thread and an owner object guards it while a window paints; Locked tells
// a window that another window on its own thread is drawing into it.
#include "platform/vcl/Gdi.h"
#include "platform/vcl/TBitmap.h"
#include "platform/vcl/TObject.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

class TtsMemoryCanvas : public TObject
{
public:
    TtsMemoryCanvas();
    ~TtsMemoryCanvas() override;
    TtsMemoryCanvas(const TtsMemoryCanvas &) = delete;
    TtsMemoryCanvas &operator=(const TtsMemoryCanvas &) = delete;

    // The device context of the surface; none before the first Prepare.
    HDC MemoryContext() const { return FBitmap ? FBitmap->Canvas() : nullptr; }
    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }
    int32_t UseCount() const { return FUseCount; }
    TObject *Owner() const { return FOwner.load(); }
    std::thread::id OwnerThread() const { return FOwnerThread.load(); }

    // Makes the surface (or grows it) for a window of this size and counts
    // the window as a user. The screen context is the window's own; the
    // surface is made to match it.
    void Prepare(HDC ScreenDC, int32_t AWidth, int32_t AHeight);
    // Grows the surface to hold the size; what the old pixels become is not
    // to be relied on.
    void Resize(HDC ScreenDC, int32_t AWidth, int32_t AHeight);
    // One user less; the last one frees the surface.
    void Release();
    void FreeDc();
    // Clips the surface to a rectangle.
    void SetObjects(const TRect &R);

    std::recursive_mutex &GetMutex() { return FMutex; }
    // Waits for the surface, then records the thread and the window.
    void Lock(TObject *AOwner);
    void Unlock();
    // Another window holds the surface on this very thread.
    bool Locked(const TObject *AObject) const;

    // The two surfaces of the grid unit: one for all grids, one for all
    // in-cell control windows.
    static TtsMemoryCanvas &GridCanvas();
    static TtsMemoryCanvas &ControlCanvas();

private:
    std::unique_ptr<TBitmap> FBitmap; // with the canvas drawing on it
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    int32_t FUseCount = 0;
    std::recursive_mutex FMutex;
    std::atomic<std::thread::id> FOwnerThread{};
    std::atomic<TObject *> FOwner{nullptr};
};
