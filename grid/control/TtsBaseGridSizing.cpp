// Sizing columns and rows by dragging their borders, and moving columns
// and rows to another display position, alone or as a selected block. The
// sizing line and the move mark are inverted on the window's image, so
// drawing either twice gives back the pixels under it.
#include "grid/control/TtsBaseGrid.h"
#include "grid/parts/TtsCol.h"
#include "grid/parts/TtsCustomGridControl.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The first visible position at or after P in the list, or -1.
int32_t NextShown(const TtsVisibleItems &Items, int32_t P)
{
    bool Found = false;
    int32_t Pos = Items.Locate(P, Found);
    return Pos >= 1 && Pos <= Items.VisibleCount() ? Items.GetItem(Pos) : -1;
}

struct FlagScope
{
    bool &Flag;
    explicit FlagScope(bool &F) : Flag(F) { Flag = true; }
    ~FlagScope() { Flag = false; }
};

// Painting is off while it lives, and back on when an exception passes.
struct PaintOff
{
    TtsBaseGrid &Grid;
    explicit PaintOff(TtsBaseGrid &G) : Grid(G) { Grid.SetEnablePaint(false); }
    ~PaintOff() { Grid.SetEnablePaint(true); }
};

} // namespace

// The in-cell control holds the focus while a cell is edited; the grid
// counts as focused then too.
bool TtsBaseGrid::IsFocused() { return Focused() || (FActiveControl && FActiveControl->Focused()); }

// ---- Sizing zones ----

int32_t TtsBaseGrid::NextSizingCol(int32_t ACol)
{
    if (ACol + 1 < FixedCols()) {
        int32_t Next = NextShown(FVisibleCols, ACol + 1);
        if (Next >= 0 && Next < FixedCols())
            return Next;
    }
    return NextShown(FVisibleCols, std::max(ACol + 1, LeftCol()));
}

int32_t TtsBaseGrid::NextSizingRow(int32_t ARow)
{
    if (ARow + 1 < FixedRows()) {
        int32_t Next = NextShown(FVisibleRows, ARow + 1);
        if (Next >= 0 && Next < FixedRows())
            return Next;
    }
    return NextShown(FVisibleRows, std::max(ARow + 1, TopRow()));
}

void TtsBaseGrid::CalcColSizingState(int32_t X, TtsMouseStatus &Status)
{
    if (ResizeCols == rcNone)
        return;
    int32_t Col = GetRowBarOn() ? 0 : NextSizingCol(0);
    int64_t Edge = -1;
    while (Col >= 0 && Col < ColCount()) {
        Edge += GetColWidths(Col);
        if (Edge - 2 >= ClientWidth())
            return;
        if (Edge - 2 <= X && X <= Edge + 1) {
            FGridSizingIndex = Col;
            FGridSizingLine = static_cast<int32_t>(Edge);
            FGridSizingOfs = static_cast<int32_t>(Edge - X);
            Status = Col == 0 ? msRowBarResize : msColResize;
            return;
        }
        Col = NextSizingCol(Col);
    }
}

void TtsBaseGrid::CalcRowSizingState(int32_t Y, TtsMouseStatus &Status)
{
    if (ResizeRows == rrNone)
        return;
    int32_t Row = GetHeadingOn() ? 0 : NextSizingRow(0);
    int64_t Edge = -1;
    while (Row >= 0 && Row < RowCount()) {
        Edge += GetRowHeights(Row);
        if (Edge - 2 >= ClientHeight())
            return;
        // One pixel more below the border than beside a column's.
        if (Edge - 2 <= Y && Y <= Edge + 2) {
            FGridSizingIndex = Row;
            FGridSizingLine = static_cast<int32_t>(Edge);
            FGridSizingOfs = static_cast<int32_t>(Edge - Y);
            Status = Row == 0 ? msHeadingResize : msRowResize;
            return;
        }
        Row = NextSizingRow(Row);
    }
}

TtsMouseStatus TtsBaseGrid::GetSizingState(int32_t X, int32_t Y, int32_t ACol, int32_t ARow)
{
    TtsMouseStatus Status = msNormal;
    bool InRowBar = ACol == 0;
    if ((InRowBar || ResizeRowsInGrid) && (ARow > 0 || (ARow == 0 && Y >= GetRowHeights(0) - 2)))
        CalcRowSizingState(Y, Status);
    if (Status != msNormal)
        return Status;
    if (ARow == 0 || ResizeColsInGrid) {
        if (ACol < 0)
            return msNormal;
        if (ACol == 0 && X < GetColWidths(0) - 2)
            return msNormal;
        CalcColSizingState(X, Status);
    }
    return Status;
}

void TtsBaseGrid::RowBarSizingArea(TRect &R)
{
    R = TRect{GetColWidths(0) - 2, 0, GetColWidths(0) + 2, GetRowHeights(0)};
}

void TtsBaseGrid::HeadingSizingArea(TRect &R)
{
    R = TRect{0, GetRowHeights(0) - 2, GetColWidths(0), GetRowHeights(0) + 2};
}

bool TtsBaseGrid::MDSizing(int32_t X, int32_t Y, int32_t ACol, int32_t ARow)
{
    TtsMouseStatus Status = GetSizingState(X, Y, ACol, ARow);
    if (Status < msRowResize || Status > msRowBarResize)
        return false;
    SetMouseStatus(Status);
    return true;
}

// ---- The sizing line ----

void TtsBaseGrid::DrawSizingLine()
{
    if (!HandleAllocated())
        return;
    bool Rows = FMouseStatus == msRowResize || FMouseStatus == msHeadingResize;
    if (Rows) {
        int32_t Right = ClientWidth();
        if (GetMaxLeftCol() <= MinLeftCol() && ColCount() > 1) {
            TRect Last = TCustomGrid_ts::CellRect(ColCount() - 1, 0);
            if (Last.Right > 0)
                Right = std::min(Right, Last.Right + VertLineWidth());
        }
        InvertLine(0, FGridSizingLine, Right, FGridSizingLine, 1);
    } else {
        int32_t Bottom = ClientHeight();
        if (GetMaxTopRow() <= MinTopRow() && RowCount() > 1) {
            TRect Last = TCustomGrid_ts::CellRect(0, RowCount() - 1);
            if (Last.Bottom > 0)
                Bottom = std::min(Bottom, Last.Bottom + HorzLineWidth());
        }
        InvertLine(FGridSizingLine, 0, FGridSizingLine, Bottom, 1);
    }
    FSizingLineDrawn = !FSizingLineDrawn;
    FlushImage();
}

void TtsBaseGrid::MouseDownResize()
{
    Update();
    FSizingLineDrawn = false;
    DrawSizingLine();
}

int32_t TtsBaseGrid::StoredColWidth(int32_t DisplayCol)
{
    if (DisplayCol == 0)
        return GetRowBarWidth();
    if (ResizeCols == rcAll)
        return FStoredDefaultColWidth;
    TtsCol *Col = FGridCols->Col(GetDataCol(DisplayCol));
    return Col ? Col->OldWidth() : GetColWidths(DisplayCol);
}

int32_t TtsBaseGrid::StoredRowHeight(int32_t DisplayRow)
{
    if (DisplayRow == 0)
        return GetHeadingHeight();
    if (ResizeRows == rrAll)
        return FStoredDefaultRowHeight;
    return FGridRows->GetOldRowHeight(GetDataRow(DisplayRow));
}

void TtsBaseGrid::MUResizedCol(int32_t X, int32_t, bool Apply)
{
    struct ClearDouble
    {
        bool &Flag;
        ~ClearDouble() { Flag = false; }
    } Clear{FSizingDblClick};
    int32_t Index = FGridSizingIndex;
    int32_t Left = Index == 0 ? 0 : TCustomGrid_ts::CellRect(Index, TopRow()).Left;
    if (FSizingLineDrawn)
        DrawSizingLine();
    // A column scrolled out of view meanwhile has no edge to size from.
    if (!Apply || (Index >= FixedCols() && Index < LeftCol()))
        return;
    int32_t Line;
    if (GetColWidths(Index) + Left == FGridSizingLine + 1 && FSizingDblClick)
        Line = Left + StoredColWidth(Index) - 1;
    else
        Line = std::min(X + FGridSizingOfs, ClientWidth());
    if (Line <= Left)
        return;
    int32_t Size = Line + 1 - Left;
    if (Index == 0) {
        SetRowBarWidth(Size);
        FGridCols->Col(0)->CopyWidth(Size);
    } else if (ResizeCols == rcAll) {
        ChangeAllColWidths(Size, true);
        CheckTopLeft(false);
    } else if (Size != GetColWidths(Index)) {
        if (TtsCol *Col = FGridCols->Col(GetDataCol(Index)))
            Col->CopyWidth(Size);
        CheckTopLeft(false);
    }
    UpdateScrollRange();
}

void TtsBaseGrid::MUResizedRow(int32_t, int32_t Y, bool Apply)
{
    struct ClearDouble
    {
        bool &Flag;
        ~ClearDouble() { Flag = false; }
    } Clear{FSizingDblClick};
    int32_t Index = FGridSizingIndex;
    int32_t Top = Index == 0 ? 0 : TCustomGrid_ts::CellRect(LeftCol(), Index).Top;
    if (FSizingLineDrawn)
        DrawSizingLine();
    if (!Apply || (Index >= FixedRows() && Index < TopRow()))
        return;
    int32_t Line;
    if (GetRowHeights(Index) + Top == FGridSizingLine + 1 && FSizingDblClick)
        Line = Top + StoredRowHeight(Index) - 1;
    else
        Line = std::min(Y + FGridSizingOfs, ClientHeight());
    if (Line > Top) {
        int32_t Size = Line + 1 - Top;
        if (Index == 0) {
            FGridRows->GetRow(0)->CopyHeight(Size);
        } else if (ResizeRows == rrAll) {
            ChangeAllRowHeights(Size, true);
            CheckTopLeft(false);
        } else if (Size != GetRowHeights(Index)) {
            FGridRows->CopyRowHeight(GetDataRow(Index), Size);
            CheckTopLeft(false);
        }
        UpdateScrollRange();
    }
    Invalidate();
    Update();
}

void TtsBaseGrid::ChangeAllColWidths(int32_t Width, bool KeepPosition)
{
    int32_t Sized = FGridSizingIndex;
    int32_t OldLeft = TCustomGrid_ts::CellRect(Sized, TopRow()).Left;
    // The stored default follows every change that was not the mouse's.
    if (FMouseDefaultColWidth != DefaultColWidth())
        FStoredDefaultColWidth = DefaultColWidth();
    {
        PaintOff Off{*this};
        // The default follows, so that columns added later match.
        SetDefaultColWidth(Width);
        for (int32_t C = 1; C <= Cols(); ++C)
            FGridCols->Col(C)->CopyWidth(Width);
        FMouseDefaultColWidth = Width;
    }
    if (KeepPosition)
        SetNewLeftCol(Sized, Width, OldLeft);
}

void TtsBaseGrid::ChangeAllRowHeights(int32_t Height, bool KeepPosition)
{
    int32_t Sized = FGridSizingIndex;
    int32_t OldTop = TCustomGrid_ts::CellRect(LeftCol(), Sized).Top;
    if (FMouseDefaultRowHeight != DefaultRowHeight())
        FStoredDefaultRowHeight = DefaultRowHeight();
    {
        PaintOff Off{*this};
        SetDefaultRowHeight(Height);
        for (int32_t R = 1; R <= Rows(); ++R)
            FGridRows->CopyRowHeight(R, Height);
        FMouseDefaultRowHeight = Height;
    }
    if (KeepPosition)
        SetNewTopRow(Sized, Height, OldTop);
}

int32_t TtsBaseGrid::ColsInView(int32_t W)
{
    if (!HandleAllocated())
        return 0;
    int32_t N = (ClientWidth() - CalcHorzFixedWidth()) / std::max(W, 1) + 1;
    return std::min(N, ColCount() - 1);
}

int32_t TtsBaseGrid::RowsInView(int32_t H, int32_t FixedHeight)
{
    if (!HandleAllocated())
        return 0;
    int32_t N = (ClientHeight() - FixedHeight) / std::max(H, 1) + 1;
    return std::min(N, RowCount() - 1);
}

namespace {

// The first position to show so that the sized cell stays near where the
// mouse left it.
int32_t KeepNear(int32_t Index, int32_t Size, int32_t OldStart, int32_t Fixed, int32_t FixedExtent,
                 int32_t Client, int32_t Count, int32_t InView)
{
    int32_t D = Index - static_cast<int32_t>(std::lround(
                            static_cast<double>(OldStart - FixedExtent) / std::max(Size, 1)));
    if (D > Index)
        D = Index;
    else
        while (D<Index &&static_cast<int64_t>(Size) * (Index - D + 1)> Client - FixedExtent)
            ++D;
    int32_t First = Count < D + InView ? Count - InView + (InView < Count - 1 ? 1 : 0) : D;
    return std::max(First, Fixed);
}

} // namespace

void TtsBaseGrid::SetNewLeftCol(int32_t ACol, int32_t W, int32_t OldLeft)
{
    int32_t FixedW = CalcHorzFixedWidth();
    if (!HandleAllocated() || ACol < FixedCols() || FixedW >= ClientWidth())
        return;
    int32_t NewLeft =
        KeepNear(ACol, W, OldLeft, FixedCols(), FixedW, ClientWidth(), ColCount(), ColsInView(W));
    if (NewLeft != LeftCol()) {
        PaintOff Off{*this};
        MoveTopLeft(NewLeft, TopRow());
    }
}

void TtsBaseGrid::SetNewTopRow(int32_t ARow, int32_t H, int32_t OldTop)
{
    int32_t FixedH = CalcVertFixedHeight();
    if (!HandleAllocated() || ARow < FixedRows() || FixedH >= ClientHeight())
        return;
    int32_t NewTop = KeepNear(ARow, H, OldTop, FixedRows(), FixedH, ClientHeight(), RowCount(),
                              RowsInView(H, FixedH));
    if (NewTop != TopRow()) {
        PaintOff Off{*this};
        MoveTopLeft(LeftCol(), NewTop);
    }
}

// ---- Moving: the mark ----

void TtsBaseGrid::StartColMoving(int32_t ACol)
{
    SetWindowCursor(DragCursor);
    Update();
    SetMouseStatus(msColMove);
    FMoveFromIndex = ACol;
    FMoveToIndex = ACol;
    FColMoveDrawn = false;
    FColMoveFarEnd = false;
    DrawColMove();
}

void TtsBaseGrid::StartRowMoving(int32_t ARow)
{
    SetWindowCursor(DragCursor);
    Update();
    SetMouseStatus(msRowMove);
    FMoveFromIndex = ARow;
    FMoveToIndex = ARow;
    FRowMoveDrawn = false;
    FRowMoveFarEnd = false;
    DrawRowMove();
}

void TtsBaseGrid::DrawColMove()
{
    int32_t Target = FMoveToIndex;
    if (!HandleAllocated() || Target < LeftCol() || Target > MaxVisibleCol())
        return;
    int32_t Lo = std::min(FMoveFromIndex, Target);
    int32_t Hi = std::max(FMoveFromIndex, Target);
    if (FColSelection.Count() > 0 && ColRangeSelected(Lo, Hi))
        return;
    TRect R = TCustomGrid_ts::CellRect(Target, 0);
    bool AtRight = FMoveFromIndex < Target || FColMoveFarEnd;
    int32_t X = AtRight ? R.Right : R.Left + 1;
    if (X > ClientWidth())
        return;
    int32_t Bottom = ClientHeight();
    if (GetMaxTopRow() <= MinTopRow()) {
        TRect Last = TCustomGrid_ts::CellRect(0, MaxVisibleRow());
        if (Last.Bottom > 0)
            Bottom = std::min(Bottom, Last.Bottom + HorzLineWidth());
    }
    InvertLine(X, 0, X, Bottom, 2);
    FlushImage();
    FColMoveDrawn = !FColMoveDrawn;
}

void TtsBaseGrid::DrawRowMove()
{
    int32_t Target = FMoveToIndex;
    if (!HandleAllocated() || Target < TopRow() || Target > MaxVisibleRow())
        return;
    int32_t Lo = std::min(FMoveFromIndex, Target);
    int32_t Hi = std::max(FMoveFromIndex, Target);
    if (FRowSelection.Count() > 0 && RowRangeSelected(Lo, Hi))
        return;
    TRect R = TCustomGrid_ts::CellRect(0, Target);
    bool AtBottom = FMoveFromIndex < Target || FRowMoveFarEnd;
    int32_t Y = AtBottom ? R.Bottom : R.Top + 1;
    if (Y > ClientHeight())
        return;
    int32_t Right = ClientWidth();
    if (GetMaxLeftCol() <= MinLeftCol()) {
        TRect Last = TCustomGrid_ts::CellRect(MaxVisibleCol(), 0);
        if (Last.Right > 0)
            Right = std::min(Right, Last.Right + VertLineWidth());
    }
    InvertLine(0, Y, Right, Y, 2);
    FlushImage();
    FRowMoveDrawn = !FRowMoveDrawn;
}

void TtsBaseGrid::ChangeColMovePos(int32_t ACol)
{
    if (FColMoveDrawn)
        DrawColMove();
    FMoveToIndex = ACol;
    DrawColMove();
}

void TtsBaseGrid::ChangeRowMovePos(int32_t ARow)
{
    if (FRowMoveDrawn)
        DrawRowMove();
    FMoveToIndex = ARow;
    DrawRowMove();
}

void TtsBaseGrid::MouseMoveColMoving(int32_t X, int32_t Y, int32_t ACol, int32_t ARow)
{
    if (ScrollCols(X, Y, ACol, ARow))
        return;
    int32_t LastCol = ColCount() - 1;
    // The mark goes after the last column while the mouse is inside it.
    if (FMoveToIndex == LastCol && FMoveToIndex != FMoveFromIndex) {
        bool FarEnd = X >= TCustomGrid_ts::CellRect(LastCol, 0).Left;
        if (FarEnd != FColMoveFarEnd) {
            if (FColMoveDrawn)
                DrawColMove();
            FColMoveFarEnd = FarEnd;
            DrawColMove();
        }
    }
    int32_t First = NextShown(FVisibleCols, FixedCols());
    ACol = std::max(ACol, std::max(First, 1));
    ACol = std::min(ACol, LastCol);
    if (ACol == FMoveToIndex) {
        if (!FColMoveDrawn)
            DrawColMove();
        return;
    }
    if (FColMoveFarEnd) {
        if (FColMoveDrawn)
            DrawColMove();
        FColMoveFarEnd = false;
    }
    ChangeColMovePos(ACol);
}

void TtsBaseGrid::MouseMoveRowMoving(int32_t X, int32_t Y, int32_t ACol, int32_t ARow)
{
    if (ScrollRows(X, Y, ACol, ARow))
        return;
    int32_t LastRow = Rows();
    if (FMoveToIndex == LastRow && FMoveToIndex != FMoveFromIndex) {
        bool FarEnd = Y >= TCustomGrid_ts::CellRect(0, LastRow).Top;
        if (FarEnd != FRowMoveFarEnd) {
            if (FRowMoveDrawn)
                DrawRowMove();
            FRowMoveFarEnd = FarEnd;
            DrawRowMove();
        }
    }
    int32_t First = NextShown(FVisibleRows, FixedRows());
    ARow = std::max(ARow, std::max(First, 1));
    ARow = std::min(ARow, LastRow);
    if (ARow == FMoveToIndex) {
        if (!FRowMoveDrawn)
            DrawRowMove();
        return;
    }
    if (FRowMoveFarEnd) {
        if (FRowMoveDrawn)
            DrawRowMove();
        FRowMoveFarEnd = false;
    }
    ChangeRowMovePos(ARow);
}

// ---- Moving: completing ----

namespace {

// The display order after moving: the selected positions close up into one
// block around the dragged one, which lands on the target; the others keep
// their order. Positions First..Last take part.
std::vector<int32_t> MovedOrder(int32_t First, int32_t Last, int32_t From, int32_t To,
                                const TtsSelection &Selected)
{
    std::vector<int32_t> Unselected;
    std::vector<int32_t> Block;
    // A source or target outside the movable positions moves nothing.
    if (From < First || From > Last || To < First || To > Last) {
        for (int32_t P = First; P <= Last; ++P)
            Unselected.push_back(P);
        return Unselected;
    }
    for (int32_t P = First; P <= Last; ++P)
        (Selected.GetSelected(P) ? Block : Unselected).push_back(P);
    int32_t Anchor = From;
    if (!Block.empty()) {
        // Moving left, the first selected position at or right of the
        // target lands on it; moving right, the last at or left of it.
        if (To < From) {
            auto It = std::find_if(Block.begin(), Block.end(), [&](int32_t P) { return P >= To; });
            Anchor = It != Block.end() ? *It : Block.back();
        } else {
            auto It =
                std::find_if(Block.rbegin(), Block.rend(), [&](int32_t P) { return P <= To; });
            Anchor = It != Block.rend() ? *It : Block.front();
        }
    } else {
        Block.push_back(From);
        Unselected.erase(std::find(Unselected.begin(), Unselected.end(), From));
    }
    int32_t K = static_cast<int32_t>(std::find(Block.begin(), Block.end(), Anchor) - Block.begin());
    int32_t Start = To - K;
    Start = std::max(Start, First);
    Start = std::min(Start, Last - static_cast<int32_t>(Block.size()) + 1);
    std::vector<int32_t> Order(Unselected.begin(), Unselected.end());
    Order.insert(Order.begin() + (Start - First), Block.begin(), Block.end());
    return Order;
}

// Brings positions First..Last into Order (the position wanted at each
// place) one place at a time from the first: Move(From, To) takes the one at
// From to To, the ones between shifting one place on, as a display move does.
template <typename MoveFn>
void RealiseOrder(int32_t First, int32_t Last, const std::vector<int32_t> &Order, MoveFn &&Move)
{
    // Where each original position stands now, and which one stands at each
    // place.
    std::vector<int32_t> Where(static_cast<size_t>(Last) + 1);
    std::vector<int32_t> At(static_cast<size_t>(Last) + 1);
    for (int32_t P = First; P <= Last; ++P)
        Where[static_cast<size_t>(P)] = At[static_cast<size_t>(P)] = P;
    for (int32_t P = First; P <= Last; ++P) {
        int32_t Wanted = Order[static_cast<size_t>(P - First)];
        int32_t Now = Where[static_cast<size_t>(Wanted)];
        if (Now == P)
            continue;
        Move(Now, P);
        for (int32_t Q = Now; Q > P; --Q) {
            At[static_cast<size_t>(Q)] = At[static_cast<size_t>(Q - 1)];
            Where[static_cast<size_t>(At[static_cast<size_t>(Q)])] = Q;
        }
        At[static_cast<size_t>(P)] = Wanted;
        Where[static_cast<size_t>(Wanted)] = P;
    }
}

} // namespace

void TtsBaseGrid::MoveColRange(int32_t FromCol, int32_t ToCol)
{
    if (FromCol == ToCol)
        return;
    int32_t First = std::max(FixedCols(), 1);
    int32_t Last = ColCount() - 1;
    std::vector<int32_t> Order = MovedOrder(First, Last, FromCol, ToCol, FColSelection);
    int32_t Count = std::max(FColSelection.Count(), 1);
    // Realised one column at a time from the left; the moves are no news.
    {
        ++FDeleting;
        struct Done
        {
            int32_t &N;
            ~Done() { --N; }
        } Guard{FDeleting};
        RealiseOrder(First, Last, Order,
                     [this](int32_t From, int32_t To) { MoveDisplayCol(From, To); });
    }
    int32_t ToDisplay = FColSelection.Count() > 0 ? FColSelection.First() : ToCol;
    FLastMovedCount = Count;
    DoColMoved(ToDisplay, Count, true);
    UpdateScrollRange();
    Invalidate();
}

void TtsBaseGrid::MoveRowRange(int32_t FromRow, int32_t ToRow)
{
    if (FromRow == ToRow)
        return;
    int32_t First = std::max(FixedRows(), 1);
    int32_t Last = Rows();
    std::vector<int32_t> Order = MovedOrder(First, Last, FromRow, ToRow, FRowSelection);
    int32_t Count = std::max(FRowSelection.Count(), 1);
    {
        ++FDeleting;
        struct Done
        {
            int32_t &N;
            ~Done() { --N; }
        } Guard{FDeleting};
        RealiseOrder(First, Last, Order,
                     [this](int32_t From, int32_t To) { SetDisplayRownr(GetDataRow(From), To); });
    }
    int32_t ToDisplay = FRowSelection.Count() > 0 ? FRowSelection.First() : ToRow;
    FLastMovedCount = Count;
    DoRowMoved(ToDisplay, Count, true);
    UpdateScrollRange();
    Invalidate();
}

void TtsBaseGrid::EndColMoving(bool Apply)
{
    if (FColMoveDrawn)
        DrawColMove();
    FColMoveFarEnd = false;
    SetWindowCursor(Cursor());
    if (!Apply)
        SetMouseCapture(false);
    int32_t Lo = std::min(FMoveFromIndex, FMoveToIndex);
    int32_t Hi = std::max(FMoveFromIndex, FMoveToIndex);
    bool Inside = FColSelection.Count() > 0 && ColRangeSelected(Lo, Hi);
    if (Apply && FMoveFromIndex != FMoveToIndex && !Inside) {
        int32_t CurRow = FCurDisplayRow;
        MoveColRange(FMoveFromIndex, FMoveToIndex);
        SetCurrentCell(FMoveToIndex, CurRow);
        RedisplayControl(true);
        DrawCurrentFocusRect();
        Update();
    }
    if (FColSelection.Count() > 0)
        FGridStatus = grColSelect;
}

void TtsBaseGrid::EndRowMoving(bool Apply)
{
    if (FRowMoveDrawn)
        DrawRowMove();
    FRowMoveFarEnd = false;
    SetWindowCursor(Cursor());
    if (!Apply)
        SetMouseCapture(false);
    int32_t Lo = std::min(FMoveFromIndex, FMoveToIndex);
    int32_t Hi = std::max(FMoveFromIndex, FMoveToIndex);
    bool Inside = FRowSelection.Count() > 0 && RowRangeSelected(Lo, Hi);
    if (Apply && FMoveFromIndex != FMoveToIndex && !Inside) {
        // The current cell stays on its data row.
        int32_t CurData = GetDataRow(FCurDisplayRow);
        MoveRowRange(FMoveFromIndex, FMoveToIndex);
        FCurDisplayRow = GetDisplayRow(CurData);
        RedisplayControl(true);
        DrawCurrentFocusRect();
        Invalidate();
        Update();
    }
    if (FRowSelection.Count() > 0)
        FGridStatus = grRowSelect;
}
