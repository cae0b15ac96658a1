#pragma once
// A control that draws itself. Its window keeps an image of the client area
// that stands for its screen: painting and any drawing outside the paint
// cycle go into that image, and the widget's paint event only copies it out. The
// control keeps its invalid region itself and sends WM_PAINT for it; a paint
// the control declines (leaving the region invalid) is asked for again.
// The two scroll bars are scroll-bar widgets beside the client area whose
// gestures arrive as WM_HSCROLL and WM_VSCROLL, each ending with
// SB_ENDSCROLL; the control owns their range and position. Window timers
// arrive as WM_TIMER.
#include "platform/vcl/Gdi.h"
#include "platform/vcl/TCanvas.h"
#include "platform/vcl/TRegion.h"
#include "platform/vcl/TWinControl.h"

#include <map>
#include <memory>

class TBitmap;

// Flags of ScrollWindowEx.
constexpr uint32_t SW_INVALIDATE = 0x0002;
constexpr uint32_t SW_ERASE = 0x0004;

// System metrics the controls ask for.
constexpr int32_t SM_CXVSCROLL = 2;
constexpr int32_t SM_CYHSCROLL = 3;
constexpr int32_t SM_CXBORDER = 5;
constexpr int32_t SM_CYBORDER = 6;
constexpr int32_t SM_CXDOUBLECLK = 36;
constexpr int32_t SM_CYDOUBLECLK = 37;
constexpr int32_t SM_CXEDGE = 45;
constexpr int32_t SM_CYEDGE = 46;
int32_t GetSystemMetrics(int32_t Index);

// A scroll bar's state, as SetScrollInfo and GetScrollInfo exchange it.
struct TScrollInfo
{
    uint32_t cbSize = sizeof(TScrollInfo);
    uint32_t fMask = 0;
    int32_t nMin = 0;
    int32_t nMax = 0;
    uint32_t nPage = 0;
    int32_t nPos = 0;
    int32_t nTrackPos = 0;
};

class TCustomControl : public TWinControl
{
public:
    explicit TCustomControl(TComponent *AOwner);
    ~TCustomControl() override;

    // Invalidation: the layer's own region, painted by the next WM_PAINT.
    virtual void Invalidate();
    void InvalidateRect(const TRect *R, bool Erase);
    void InvalidateRgn(const TRegion &Region, bool Erase);
    void ValidateRect(const TRect *R);
    bool GetUpdateRect(TRect *R) const;
    TRegion UpdateRegion() const;
    // Paints the invalid region now (the platform's UpdateWindow).
    virtual void Update();
    void UpdateWindow() { Update(); }
    void Repaint();

    // Moves the pixels of the client area inside Scroll (all of it when
    // none), limited to Clip, and invalidates what they uncover.
    void ScrollWindowEx(int32_t Dx, int32_t Dy, const TRect *Scroll, const TRect *Clip,
                        uint32_t Flags);
    void ScrollWindow(int32_t Dx, int32_t Dy, const TRect *Scroll, const TRect *Clip);

    // The canvas on the window's image. During a paint it is clipped to the
    // region being painted; outside a paint, drawing on it shows once the
    // device context is released (ReleaseDC) or the image flushed.
    TCanvas *Canvas() { return &FCanvas; }
    // The device context of the window's image, and its release.
    HDC GetDC() { return &FCanvas; }
    void ReleaseDC(HDC DC);

    // A copy of the image that stands for the client area on the screen, as
    // it is now: what the window shows once its drawing is flushed.
    std::unique_ptr<TBitmap> CopyWindowImage() const;
    // The client area as the screen shows it: the image with the caret
    // inverted over it when the caret is this window's and shown.
    std::unique_ptr<TBitmap> CopyShownImage() const;
    // Inverts a horizontal or vertical line on the window's image, outside
    // the paint cycle and without a clip: every other pixel when Width is
    // 1 (a dotted line), a solid band Width pixels across otherwise. The
    // same line drawn again gives back the pixels.
    void InvertLine(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t Width);
    // Drawing outside the paint cycle is done: show it.
    void FlushImage(const TRect *R = nullptr);
    bool Painting() const { return FPainting; }

    // Scroll bars (SB_HORZ, SB_VERT).
    bool SetScrollInfo(int32_t Bar, const TScrollInfo &Info, bool Redraw);
    bool GetScrollInfo(int32_t Bar, TScrollInfo &Info) const;
    int32_t SetScrollPos(int32_t Bar, int32_t Pos, bool Redraw);
    int32_t GetScrollPos(int32_t Bar) const;
    void SetScrollRange(int32_t Bar, int32_t Min, int32_t Max, bool Redraw);
    void GetScrollRange(int32_t Bar, int32_t *Min, int32_t *Max) const;
    void ShowScrollBar(int32_t Bar, bool Show);
    bool EnableScrollBar(int32_t Bar, uint32_t Arrows);
    bool ScrollBarVisible(int32_t Bar) const;
    bool ScrollBarEnabled(int32_t Bar) const;

    // Window timers: a timer of the same number replaces the running one.
    uint32_t SetTimer(uint32_t IDEvent, uint32_t Elapse);
    bool KillTimer(uint32_t IDEvent);
    bool TimerRunning(uint32_t IDEvent) const;

    bool HandleWidgetEvent(TWidgetEvent &Event) override;

protected:
    // Draws the control into its image; the paint region clips nothing by
    // itself, the drawing code limits itself to it where it matters.
    virtual void Paint();
    virtual void PaintWindow();

    void CreateWnd() override;
    void DestroyWnd() override;
    TRect ClientRect() const override;
    void FrameChanged() override;
    void WndProc(TMessage &Message) override;

    virtual void WMPaint(TWMPaint &Message);
    virtual void WMEraseBkgnd(TWMEraseBkgnd &Message);
    virtual void WMTimer(TWMTimer &Message);
    virtual void WMHScroll(TWMScroll &Message);
    virtual void WMVScroll(TWMScroll &Message);
    virtual void WMCopy(TWMCopy &Message);
    virtual void WMCut(TWMCut &Message);
    virtual void WMPaste(TWMPaste &Message);
    virtual void WMSetRedraw(TWMSetRedraw &Message);
    void CMShowingChanged(TMessage &Message) override;

    // Without erasing, invalidation leaves the old pixels until painted.
    void SetOpaque(bool Value) { FOpaque = Value; }

private:
    struct BarState
    {
        int32_t Min = 0;
        int32_t Max = 100;
        uint32_t Page = 0;
        int32_t Pos = 0;
        int32_t TrackPos = 0;
        bool Shown = false;
        bool Enabled = true;
        bool DisableNoScroll = false;
    };

    // Brings the image to the client area's size when the window is made
    // (ResizeImage), or at once (SizeImage).
    void ResizeImage();
    void SizeImage();
    void DispatchPaint();
    void SchedulePaint();
    void LayoutBars();
    void SyncBar(int32_t Bar);
    void RecomputeShown(int32_t Bar);
    void BarAction(int32_t Bar, int Action);
    void BarReleased(int32_t Bar);
    void SendScroll(int32_t Bar, int32_t Code, int32_t Pos);
    // The client area within the control's bounds.
    TRect ClientBounds() const;

    // The image, the regions and the scroll-bar widgets the window keeps.
    struct Surface;
    friend struct QtBridge;
    std::unique_ptr<Surface> FSurface;
    TCanvas FCanvas;
    bool FEraseWanted = false;
    bool FPainting = false;
    bool FRedraw = true;
    bool FOpaque = false;
    bool FRepaintQueued = false;
    BarState FBars[2];
    bool FSyncingBar = false;
    bool FBarGesture[2] = {false, false};
    std::map<int, uint32_t> FTimersByQt;
    std::map<uint32_t, int> FTimersById;
};
