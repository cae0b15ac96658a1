// Sizing columns and rows by dragging their borders, and moving columns
// and rows to another display position, alone or as a selected block. The
// sizing line and the move mark are inverted on the window's image, so
// drawing either twice gives back the pixels under it.
#include "grid/control/TtsBaseGrid.h"
#include "grid/control/TtsBaseGrid_p.h"
#include "grid/control/TtsGridAxis.h"
#include "grid/parts/TtsCol.h"
#include "grid/parts/TtsCustomGridControl.h"

#include <algorithm>
#include <cmath>
#include <vector>

// The in-cell control holds the focus while a cell is edited; the grid
// counts as focused then too.
bool TtsBaseGrid::IsFocused()
{
    return Focused() ||
           (FTopics->Editing.ActiveControl() && FTopics->Editing.ActiveControl()->Focused());
}

// ---- Sizing zones ----

TtsGridAxis TtsBaseGrid::ColAxis() { return TtsGridAxis{*this, TtsOrientation::Cols}; }

TtsGridAxis TtsBaseGrid::RowAxis() { return TtsGridAxis{*this, TtsOrientation::Rows}; }

int32_t TtsGridAxis::NextSizing(int32_t Index) const
{
    if (Index + 1 < Fixed()) {
        int32_t Next = Visible().NextShown(Index + 1);
        if (Next >= 0 && Next < Fixed())
            return Next;
    }
    return Visible().NextShown(std::max(Index + 1, First()));
}

TtsMouseStatus TtsGridAxis::SizingStatus(int32_t Index) const
{
    if (IsCols())
        return Index == 0 ? msRowBarResize : msColResize;
    return Index == 0 ? msHeadingResize : msRowResize;
}

void TtsGridAxis::SizingState(int32_t Pos, TtsMouseStatus &Status) const
{
    if (!Resizable())
        return;
    // One pixel more below a row's border than beside a column's.
    int32_t Reach = IsCols() ? 1 : 2;
    int32_t Index = LeadOn() ? 0 : NextSizing(0);
    int64_t Edge = -1;
    while (Index >= 0 && Index < Count()) {
        Edge += Extent(Index);
        if (Edge - 2 >= Client())
            return;
        if (Edge - 2 <= Pos && Pos <= Edge + Reach) {
            G.FTopics->Mouse.SetEdge(
                TtsSizingEdge{Index, static_cast<int32_t>(Edge), static_cast<int32_t>(Edge - Pos)});
            Status = SizingStatus(Index);
            return;
        }
        Index = NextSizing(Index);
    }
}

TtsMouseStatus TtsBaseGrid::GetSizingState(int32_t X, int32_t Y, int32_t ACol, int32_t ARow)
{
    TtsMouseStatus Status = msNormal;
    bool InRowBar = ACol == 0;
    if ((InRowBar || ResizeRowsInGrid) && (ARow > 0 || (ARow == 0 && Y >= GetRowHeights(0) - 2)))
        RowAxis().SizingState(Y, Status);
    if (Status != msNormal)
        return Status;
    if (ARow == 0 || ResizeColsInGrid) {
        if (ACol < 0)
            return msNormal;
        if (ACol == 0 && X < GetColWidths(0) - 2)
            return msNormal;
        ColAxis().SizingState(X, Status);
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
    TtsGridAxis Sized = TtsGridMouse::SizesRows(FTopics->Mouse.Status()) ? RowAxis() : ColAxis();
    TtsGridAxis Across = Sized.Across();
    int32_t Reach = Across.Count() > 1 ? Across.LineReach(Across.Count() - 1) : Across.Client();
    const int32_t At = FTopics->Mouse.Edge().Line;
    TRect Line = Sized.Rect(At, 0, At, Reach);
    InvertLine(Line.Left, Line.Top, Line.Right, Line.Bottom, 1);
    FTopics->Mouse.SizingLineToggled();
    FlushImage();
}

int32_t TtsGridAxis::LineReach(int32_t Last) const
{
    int32_t Reach = Client();
    if (MaxFirst() <= MinFirst()) {
        int32_t LastEnd = End(CellRect(Last, 0));
        if (LastEnd > 0)
            Reach = std::min(Reach, LastEnd + LineWidth());
    }
    return Reach;
}

void TtsGridAxis::MoveFirst(int32_t NewFirst) const
{
    if (IsCols())
        G.MoveTopLeft(NewFirst, G.TopRow());
    else
        G.MoveTopLeft(G.LeftCol(), NewFirst);
}

void TtsBaseGrid::MouseDownResize()
{
    Update();
    FTopics->Mouse.SizingLineGone();
    DrawSizingLine();
}

int32_t TtsGridAxis::StoredExtent(int32_t Display) const
{
    if (Display == 0)
        return LeadExtent();
    if (AllSizedTogether())
        return State().StoredDefaultExtent;
    if (!IsCols())
        return G.FGridRows->GetOldRowHeight(G.GetDataRow(Display));
    TtsCol *Col = G.FGridCols->Col(G.GetDataCol(Display));
    return Col ? Col->OldWidth() : Extent(Display);
}

void TtsGridAxis::SetLeadExtent(int32_t Size) const
{
    if (IsCols()) {
        G.SetRowBarWidth(Size);
        G.FGridCols->Col(0)->CopyWidth(Size);
    } else {
        G.FGridRows->GetRow(0)->CopyHeight(Size);
    }
}

void TtsGridAxis::CopyDataExtent(int32_t Data, int32_t Size) const
{
    if (!IsCols())
        G.FGridRows->CopyRowHeight(Data, Size);
    else if (TtsCol *Col = G.FGridCols->Col(Data))
        Col->CopyWidth(Size);
}

void TtsGridAxis::EndSizing(int32_t Pos, bool Apply) const
{
    TtsGridMouse &Mouse = G.FTopics->Mouse;
    struct ClearDouble
    {
        TtsGridMouse &Mouse;
        ~ClearDouble() { Mouse.EndSizing(); }
    } Clear{Mouse};
    const TtsSizingEdge Edge = Mouse.Edge();
    int32_t Index = Edge.Index;
    int32_t Lo = Index == 0 ? 0 : Start(CellRect(Index, Across().First()));
    if (Mouse.SizingLineDrawn())
        G.DrawSizingLine();
    // A position scrolled out of view meanwhile has no edge to size from.
    if (!Apply || (Index >= Fixed() && Index < First()))
        return;
    int32_t Line;
    if (Extent(Index) + Lo == Edge.Line + 1 && Mouse.SizingDblClick())
        Line = Lo + StoredExtent(Index) - 1;
    else
        Line = std::min(Pos + Edge.Offset, Client());
    if (Line > Lo) {
        int32_t Size = Line + 1 - Lo;
        if (Index == 0) {
            SetLeadExtent(Size);
        } else if (AllSizedTogether()) {
            ChangeAllExtents(Size, true);
            G.CheckTopLeft(false);
        } else if (Size != Extent(Index)) {
            CopyDataExtent(IsCols() ? G.GetDataCol(Index) : G.GetDataRow(Index), Size);
            G.CheckTopLeft(false);
        }
        G.UpdateScrollRange();
    }
    // A row's new height moves everything below it: the window is
    // repainted whole, at once.
    if (!IsCols()) {
        G.Invalidate();
        G.Update();
    }
}

void TtsGridAxis::ChangeAllExtents(int32_t Size, bool KeepPosition) const
{
    int32_t Sized = G.FTopics->Mouse.Edge().Index;
    int32_t OldStart = Start(CellRect(Sized, Across().First()));
    TtsAxisState &S = State();
    // The stored default follows every change that was not the mouse's.
    if (S.MouseDefaultExtent != DefaultExtent())
        S.StoredDefaultExtent = DefaultExtent();
    {
        const PaintSuspended Off(G);
        // The default follows, so that positions added later match.
        if (IsCols())
            G.SetDefaultColWidth(Size);
        else
            G.SetDefaultRowHeight(Size);
        int32_t DataCount = IsCols() ? G.Cols() : G.Rows();
        for (int32_t D = 1; D <= DataCount; ++D)
            CopyDataExtent(D, Size);
        S.MouseDefaultExtent = Size;
    }
    if (KeepPosition)
        KeepInView(Sized, Size, OldStart);
}

int32_t TtsGridAxis::InView(int32_t Size, int32_t FixedExtent) const
{
    if (!G.HandleAllocated())
        return 0;
    int32_t N = (Client() - FixedExtent) / std::max(Size, 1) + 1;
    return std::min(N, Count() - 1);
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

void TtsGridAxis::KeepInView(int32_t Index, int32_t Size, int32_t OldStart) const
{
    int32_t FixedE = FixedExtent();
    if (!G.HandleAllocated() || Index < Fixed() || FixedE >= Client())
        return;
    int32_t NewFirst =
        KeepNear(Index, Size, OldStart, Fixed(), FixedE, Client(), Count(), InView(Size, FixedE));
    if (NewFirst != First()) {
        const PaintSuspended Off(G);
        MoveFirst(NewFirst);
    }
}

// ---- Moving: the mark ----

void TtsGridAxis::StartMoving(int32_t Index) const
{
    G.SetWindowCursor(G.DragCursor);
    G.Update();
    G.SetMouseStatus(IsCols() ? msColMove : msRowMove);
    G.FMoveFromIndex = Index;
    G.FMoveToIndex = Index;
    State().MoveDrawn = false;
    State().MoveFarEnd = false;
    DrawMove();
}

void TtsGridAxis::DrawMove() const
{
    int32_t Target = G.FMoveToIndex;
    if (!G.HandleAllocated() || Target < First() || Target > MaxVisible())
        return;
    int32_t Lo = std::min(G.FMoveFromIndex, Target);
    int32_t Hi = std::max(G.FMoveFromIndex, Target);
    if (Selection().Count() > 0 && RangeSelected(Lo, Hi))
        return;
    TRect R = CellRect(Target, 0);
    bool AtFarSide = G.FMoveFromIndex < Target || State().MoveFarEnd;
    int32_t At = AtFarSide ? End(R) : Start(R) + 1;
    if (At > Client())
        return;
    TtsGridAxis Other = Across();
    TRect Line = Rect(At, 0, At, Other.LineReach(Other.MaxVisible()));
    G.InvertLine(Line.Left, Line.Top, Line.Right, Line.Bottom, 2);
    G.FlushImage();
    State().MoveDrawn = !State().MoveDrawn;
}

void TtsGridAxis::ChangeMovePos(int32_t Index) const
{
    if (State().MoveDrawn)
        DrawMove();
    G.FMoveToIndex = Index;
    DrawMove();
}

void TtsGridAxis::MouseMoveMoving(int32_t Pos, int32_t Index) const
{
    if (AutoScroll(Pos))
        return;
    int32_t Last = LastMovable();
    TtsAxisState &S = State();
    // The mark goes after the last position while the mouse is inside it.
    if (G.FMoveToIndex == Last && G.FMoveToIndex != G.FMoveFromIndex) {
        bool FarEnd = Pos >= Start(CellRect(Last, 0));
        if (FarEnd != S.MoveFarEnd) {
            if (S.MoveDrawn)
                DrawMove();
            S.MoveFarEnd = FarEnd;
            DrawMove();
        }
    }
    int32_t FirstMovable = Visible().NextShown(Fixed());
    Index = std::max(Index, std::max(FirstMovable, 1));
    Index = std::min(Index, Last);
    if (Index == G.FMoveToIndex) {
        if (!S.MoveDrawn)
            DrawMove();
        return;
    }
    if (S.MoveFarEnd) {
        if (S.MoveDrawn)
            DrawMove();
        S.MoveFarEnd = false;
    }
    ChangeMovePos(Index);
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

void TtsGridAxis::MoveRange(int32_t From, int32_t To) const
{
    if (From == To)
        return;
    int32_t FirstMovable = std::max(Fixed(), 1);
    int32_t Last = LastMovable();
    TtsSelection &Selected = Selection();
    std::vector<int32_t> Order = MovedOrder(FirstMovable, Last, From, To, Selected);
    int32_t Count = std::max(Selected.Count(), 1);
    // Realised one position at a time from the first; the moves are no
    // news.
    {
        ++G.FDeleting;
        struct Done
        {
            int32_t &N;
            ~Done() { --N; }
        } Guard{G.FDeleting};
        RealiseOrder(FirstMovable, Last, Order, [this](int32_t MoveFrom, int32_t MoveTo) {
            if (IsCols())
                G.MoveDisplayCol(MoveFrom, MoveTo);
            else
                G.SetDisplayRownr(G.GetDataRow(MoveFrom), MoveTo);
        });
    }
    int32_t ToDisplay = Selected.Count() > 0 ? Selected.First() : To;
    G.FTopics->Mouse.SetLastMovedCount(Count);
    if (IsCols())
        G.DoColMoved(ToDisplay, Count, true);
    else
        G.DoRowMoved(ToDisplay, Count, true);
    G.UpdateScrollRange();
    G.Invalidate();
}

void TtsBaseGrid::MoveColRange(int32_t FromCol, int32_t ToCol)
{
    ColAxis().MoveRange(FromCol, ToCol);
}

void TtsBaseGrid::MoveRowRange(int32_t FromRow, int32_t ToRow)
{
    RowAxis().MoveRange(FromRow, ToRow);
}

void TtsGridAxis::EndMoving(bool Apply) const
{
    TtsAxisState &S = State();
    if (S.MoveDrawn)
        DrawMove();
    S.MoveFarEnd = false;
    G.SetWindowCursor(G.Cursor());
    if (!Apply)
        G.SetMouseCapture(false);
    int32_t From = G.FMoveFromIndex;
    int32_t To = G.FMoveToIndex;
    bool Inside = Selection().Count() > 0 && RangeSelected(std::min(From, To), std::max(From, To));
    if (Apply && From != To && !Inside) {
        if (IsCols()) {
            int32_t CurRow = G.FCurDisplayRow;
            MoveRange(From, To);
            G.SetCurrentCell(G.FMoveToIndex, CurRow);
        } else {
            // The current cell stays on its data row.
            int32_t CurData = G.GetDataRow(G.FCurDisplayRow);
            MoveRange(From, To);
            G.FCurDisplayRow = G.GetDisplayRow(CurData);
        }
        G.RedisplayControl(true);
        G.DrawCurrentFocusRect();
        if (!IsCols())
            G.Invalidate();
        G.Update();
    }
    if (Selection().Count() > 0)
        G.FTopics->Selection.SetStatus(IsCols() ? grColSelect : grRowSelect);
}

void TtsGridAxis::EndSelecting(bool Apply) const
{
    int32_t SelEnd = G.FTopics->Selection.DragEnd(Kind());
    int32_t Cur = Current();
    // One selected row, the current one, has nothing to take back.
    bool Single = !IsCols() && G.InRowSelectModeSingle();
    if (!Apply && SelEnd != 0 && !Single) {
        for (int32_t P = std::min(Cur, SelEnd); P <= std::max(Cur, SelEnd); ++P)
            if (P != Cur && Selection().GetSelected(P))
                SelectOne(P, false);
    }
    G.SetMouseCapture(false);
    G.ReportSelections(true);
}
