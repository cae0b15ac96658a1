#include "grid/parts/TtsGridControl.h"

#include "grid/support/TtsMemoryCanvas.h"

#include <algorithm>

TtsGridControl::TtsGridControl(TComponent *AOwner) : TCustomControl(AOwner) {}

TtsGridControl::~TtsGridControl()
{
    if (!FCanvasPrepared)
        return;
    TtsMemoryCanvas &Shared = TtsMemoryCanvas::ControlCanvas();
    Shared.Lock(this);
    Shared.Release();
    Shared.Unlock();
}

bool TtsGridControl::CheckCanChange(bool ByUser)
{
    bool Cancel = false;
    if (OnCanChange)
        OnCanChange(this, ByUser, Cancel);
    return !Cancel;
}

bool TtsGridControl::CheckCanEdit(bool ByUser)
{
    if (ByUser && !KeyEdit)
        return false;
    bool Cancel = false;
    if (OnEdit)
        OnEdit(this, Cancel);
    return !Cancel && CheckCanChange(true);
}

bool TtsGridControl::IsEditKey(char) { return false; }

void TtsGridControl::WMLButtonDown(TWMMouse &Message)
{
    SetMouseCapture(true);
    TCustomControl::WMLButtonDown(Message);
}

void TtsGridControl::PaintWindow()
{
    TtsMemoryCanvas &Shared = TtsMemoryCanvas::ControlCanvas();
    Shared.Lock(this);
    struct Done
    {
        TtsMemoryCanvas &S;
        TCanvas *&Target;
        ~Done()
        {
            Target = nullptr;
            S.Unlock();
        }
    } Guard{Shared, FPaintCanvas};
    TCanvas *Window = Canvas();
    int32_t W = std::max(ClientWidth(), 1);
    int32_t H = std::max(ClientHeight(), 1);
    if (FCanvasPrepared) {
        Shared.Resize(Window, W, H);
    } else {
        Shared.Prepare(Window, W, H);
        FCanvasPrepared = true;
    }
    TRect Clip;
    Window->GetClipBox(Clip);
    Shared.SetObjects(Clip);
    FPaintCanvas = Shared.MemoryContext();
    Paint();
    Clip.Right = std::min(Clip.Right, ClientWidth());
    Clip.Bottom = std::min(Clip.Bottom, ClientHeight());
    if (Clip.Right > Clip.Left && Clip.Bottom > Clip.Top)
        Window->BitBlt(Clip.Left, Clip.Top, Clip.Width(), Clip.Height(), FPaintCanvas, Clip.Left,
                       Clip.Top, SRCCOPY);
}
