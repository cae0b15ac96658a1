/*
 * Paints a grid whose cells have flat colours computed from column and row, so a test can tell
 * them apart in the window's pixels, and counts paints, refusals and clicks. WMPaint turns a paint
 * away while the shared canvas is taken; otherwise the base handler runs, and Paint locks the
 * canvas, draws the cells into it, copies the clip area to the window and unlocks. The first paint
 * prepares the canvas, and ReleaseSurface gives it back, at the latest from the destructor.
 */
#pragma once
// A base grid for the tests: every cell is filled with a colour of its own,
// painted the way the grid paints, through the shared off-screen canvas.
#include "grid/base/TCustomGrid_ts.h"
#include "grid/support/TtsMemoryCanvas.h"

#include <vector>

class ColourGrid : public TCustomGrid_ts
{
public:
    // The canvas is borrowed and not deleted here. It has to outlive a grid that has painted,
    // because the destructor still locks and releases it.
    explicit ColourGrid(TComponent *Owner = nullptr, TtsMemoryCanvas *Shared = nullptr)
        : TCustomGrid_ts(Owner), FShared(Shared ? Shared : &TtsMemoryCanvas::GridCanvas())
    {
    }
    ~ColourGrid() override { ReleaseSurface(); }

    static TColor CellColour(int32_t Col, int32_t Row)
    {
        // Red and green wrap at 256: cell (1, 2) gets red 48, green 113 and blue 11, while column
        // 7 gets red 270 - 256 = 14.
        return RGB(static_cast<uint8_t>(Col * 37 + 11), static_cast<uint8_t>(Row * 53 + 7),
                   static_cast<uint8_t>((Col * 5 + Row * 3) & 0xFF));
    }

    void ReleaseSurface()
    {
        if (!FPrepared)
            return;
        FShared->Lock(this);
        FShared->Release();
        FShared->Unlock();
        FPrepared = false;
    }

    int Paints = 0;
    int Declined = 0;
    std::vector<TGridCoord> Clicks;
    // Work done while this grid holds the shared surface.
    std::function<void()> WhilePainting;

    using TCustomGrid_ts::AdjustSize;
    using TCustomGrid_ts::CalcSizingState;
    using TCustomGrid_ts::KeyDown;

protected:
    // While another window draws into the shared surface on this thread,
    // the grid declines the paint; its region stays invalid for later.
    void WMPaint(TWMPaint &Message) override
    {
        if (FShared->Locked(this)) {
            ++Declined;
            return;
        }
        TCustomGrid_ts::WMPaint(Message);
    }

    void Paint() override
    {
        ++Paints;
        // Held until the copy to the window is done. The catch block unlocks as well, so an error
        // thrown by WhilePainting does not leave the canvas locked.
        FShared->Lock(this);
        try {
            if (FPrepared) {
                FShared->Resize(Canvas(), ClientWidth(), ClientHeight());
            } else {
                FShared->Prepare(Canvas(), ClientWidth(), ClientHeight());
                // Set only after Prepare has returned, so a Prepare that throws is not followed by
                // a Release.
                FPrepared = true;
            }
            TRect Clip;
            Canvas()->GetClipBox(Clip);
            FShared->SetObjects(Clip);
            FDraw = FShared->MemoryContext();
            FDraw->Brush()->SetColor(clWhite);
            FDraw->FillRect(Rect(0, 0, ClientWidth(), ClientHeight()));
            PaintCells();
            if (WhilePainting)
                WhilePainting();
            BitBlt(Canvas(), Clip.Left, Clip.Top, Clip.Width(), Clip.Height(), FDraw, Clip.Left,
                   Clip.Top, SRCCOPY);
        } catch (...) {
            FShared->Unlock();
            throw;
        }
        FShared->Unlock();
    }

    void DrawCell(int32_t ACol, int32_t ARow, const TRect &ARect, TGridDrawState) override
    {
        FDraw->Brush()->SetColor(CellColour(ACol, ARow));
        FDraw->FillRect(ARect);
    }

    void Click() override { Clicks.push_back(TGridCoord{Col(), Row()}); }

private:
    // The visible cells of one axis with their start positions.
    static std::vector<std::pair<int32_t, int32_t>> Cells(const TGridAxisDrawInfo &Axis)
    {
        std::vector<std::pair<int32_t, int32_t>> Result;
        int32_t Pos = 0;
        for (int32_t I = 0; I < Axis.FixedCount; ++I) {
            Result.emplace_back(I, Pos);
            Pos += Axis.ExtentOf(I) + Axis.LineExtent;
        }
        // Scrolling cells follow the fixed ones directly, and one that starts inside the client
        // area counts even if its end is cut off. With 64-wide columns, 1-pixel lines and column 3
        // scrolled to the front, this gives 0 at 0, 3 at 65, 4 at 130.
        for (int32_t I = Axis.FirstScrollCell; I < Axis.CellCount && Pos < Axis.ClientExtent; ++I) {
            Result.emplace_back(I, Pos);
            Pos += Axis.ExtentOf(I) + Axis.LineExtent;
        }
        return Result;
    }

    void PaintCells()
    {
        TGridDrawInfo Info;
        CalcDrawInfo(Info);
        for (auto [Row, Y] : Cells(Info.Vert))
            for (auto [Col, X] : Cells(Info.Horz)) {
                int32_t W = GetColWidths(Col);
                int32_t H = GetRowHeights(Row);
                if (W > 0 && H > 0)
                    DrawCell(Col, Row, Rect(X, Y, X + W, Y + H), 0);
            }
    }

    TtsMemoryCanvas *FShared;
    TCanvas *FDraw = nullptr;
    bool FPrepared = false;
};
