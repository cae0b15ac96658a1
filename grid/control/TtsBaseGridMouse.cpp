// The grid's answer to the mouse. A press acts by where it lands: a border
// starts sizing, the row bar and the headings select rows and columns (or
// start moving a selected block), the corner selects all rows, a cell's
// left edge starts a cell range, and a data cell becomes current. The
// mouse status says which action a drag continues and the release
// completes; the release reports the click with the cells under the press
// and the release.
#include "grid/control/TtsBaseGrid.h"
#include "grid/control/TtsBaseGrid_p.h"
#include "grid/control/TtsGridAxis.h"
#include "grid/parts/TtsCustomGridControl.h"
#include "platform/vcl/VirtualKeys.h"

#include <algorithm>

namespace {

// Shift states compared by mask: the button flags a press carries do not
// count.
bool IsShift(TShiftState S) { return S.Contains(ssShift) && !S.Contains(ssCtrl); }
bool IsCtrl(TShiftState S) { return S.Contains(ssCtrl) && !S.Contains(ssShift); }
bool IsShiftCtrl(TShiftState S) { return S.Contains(ssCtrl) && S.Contains(ssShift); }
bool IsPlain(TShiftState S) { return !S.Contains(ssCtrl) && !S.Contains(ssShift); }

} // namespace

TtsClickPosition TtsBaseGrid::ClickPos(int32_t DataCol, int32_t DataRow)
{
    if (DataCol < 0 || DataRow < 0)
        return cpNone;
    if (DataCol == 0 && DataRow == 0)
        return cpUpperLeft;
    if (DataRow == 0)
        return cpHeading;
    if (DataCol == 0)
        return cpRowBar;
    return cpCell;
}

bool TtsBaseGrid::DoClickCell(int32_t, int32_t, int32_t, int32_t, TtsClickPosition,
                              TtsClickPosition)
{
    return false;
}

// ---- What may be selected ----

bool TtsBaseGrid::CanSelect(int32_t ACol, int32_t ARow) const
{
    return FTopics->Mouse.CanSelect(ACol, ARow);
}

bool TtsBaseGrid::FixedColsSelected() const { return FTopics->Mouse.FixedColsSelected(); }
bool TtsBaseGrid::FixedRowsSelected() const { return FTopics->Mouse.FixedRowsSelected(); }

bool TtsBaseGrid::InDragArea(int32_t ACol, int32_t ARow) const
{
    return FTopics->Mouse.InDragArea(ACol, ARow);
}

bool TtsBaseGrid::InRowSelectModeSingle() const { return FTopics->Mouse.InRowSelectModeSingle(); }

// ---- Presses by zone ----

void TtsBaseGrid::MDSelectNone(TShiftState Shift, int32_t, int32_t Y, int32_t ACol, int32_t ARow)
{
    FTopics->Mouse.MDSelectNone(Shift, Y, ACol, ARow);
}

void TtsBaseGrid::StartCellSelection(int32_t ACol, int32_t ARow)
{
    ClearCurrentFocusRect();
    DeleteSelections({}, true);
    ReportSelections(true);
    if (ACol != FCurDisplayCol || ARow != FCurDisplayRow)
        SetCurrentCell(ACol, ARow);
    FTopics->Selection.StartRange(ACol, ARow);
    InvertSelectedRange(true);
}

void TtsBaseGrid::ChangeCellSelection(int32_t ACol, int32_t ARow)
{
    ACol = std::clamp(ACol, 1, std::max(ColCount() - 1, 1));
    ARow = std::clamp(ARow, 1, std::max(Rows(), 1));
    TGridRect New = FTopics->Selection.RangeTo(ACol, ARow);
    // An anchor left by a grid that has since shrunk spans no more than the
    // cells there are now.
    New.Right = std::min(New.Right, ColCount() - 1);
    New.Bottom = std::min(New.Bottom, std::max(Rows(), 1));
    if (New.Right < New.Left || New.Bottom < New.Top)
        return;
    if (GridStatus() == grCellSelect && New == FTopics->Selection.Range())
        return;
    InvertSelectedRange(false);
    FTopics->Selection.SetRange(New);
    InvertSelectedRange(true);
}

void TtsBaseGrid::MDRangeSelecting(TShiftState Shift, int32_t, int32_t, int32_t ACol, int32_t ARow)
{
    if (!CanSelect(ACol, ARow) || !CheckEndEdit(-1, -1))
        return;
    SetMouseStatus(msCellSelect);
    if ((IsShift(Shift) || IsShiftCtrl(Shift)) && GridStatus() == grCellSelect) {
        ChangeCellSelection(ACol, ARow);
        return;
    }
    TGridRect Cell{ACol, ARow, ACol, ARow};
    if (GridStatus() == grCellSelect && FTopics->Selection.Range() == Cell &&
        FTopics->Selection.Anchor() == Cell)
        return;
    StartCellSelection(ACol, ARow);
}

// Selects exactly the rows between the current row and ARow, or with Add
// adds them to what is selected.
namespace {

template <class Grid> void ShowRows(Grid &G, int32_t From, int32_t To, bool Select)
{
    for (int32_t R = From; R <= To; ++R) {
        if (G.RowSelection().GetSelected(R) == Select)
            continue;
        if (Select) {
            G.AddRowSelection(R, R);
            G.InvertRow(R, true, nullptr);
        } else {
            G.InvertRow(R, false, nullptr);
            G.DeleteRowSelection(R, R);
        }
    }
}

} // namespace

void TtsBaseGrid::MouseSelectRows(TShiftState Shift, int32_t ARow, bool &Handled)
{
    Handled = false;
    bool Selected = FTopics->Selection.Rows().GetSelected(ARow);
    if (((IsPlain(Shift) && Selected) || FRowSelectMode == rsNone) && !FixedRowsSelected() &&
        FRowMoving && ARow >= FixedRows()) {
        RedisplayControl(false);
        ClearCurrentFocusRect();
        RowAxis().StartMoving(ARow);
        Handled = true;
        return;
    }
    if (FRowSelectMode == rsNone)
        return;
    RedisplayControl(false);
    SetMouseStatus(msRowSelect);
    DeleteSelections({grColSelect, grCellSelect}, true);
    ClearCurrentFocusRect();
    ReportSelections(true);
    int32_t Cur = FCurDisplayRow;
    auto OnlyRow = [&] {
        for (int32_t R = FTopics->Selection.Rows().First(); R != -1;) {
            int32_t Next = FTopics->Selection.Rows().Next(R);
            if (R != ARow)
                ShowRows(*this, R, R, false);
            R = Next;
        }
        ShowRows(*this, ARow, ARow, true);
        SetCurrentCell(FCurDisplayCol, ARow);
    };
    if (GridStatus() != grRowSelect || FRowSelectMode == rsSingle) {
        if (IsCtrl(Shift) && !InRowSelectModeSingle()) {
            ShowRows(*this, ARow, ARow, !Selected);
            SetCurrentCell(FCurDisplayCol, ARow);
        } else {
            OnlyRow();
        }
    } else if (IsShiftCtrl(Shift)) {
        // From a selected current row the rows up to ARow are added; from
        // an unselected one they are taken out.
        ShowRows(*this, std::min(Cur, ARow), std::max(Cur, ARow),
                 FTopics->Selection.Rows().GetSelected(Cur));
        SetCurrentCell(FCurDisplayCol, ARow);
    } else if (IsShift(Shift)) {
        // From the current row, which stays current.
        if (FTopics->Selection.Rows().GetSelected(Cur)) {
            int32_t Lo = std::min(Cur, ARow);
            int32_t Hi = std::max(Cur, ARow);
            for (int32_t R = FTopics->Selection.Rows().First(); R != -1;) {
                int32_t Next = FTopics->Selection.Rows().Next(R);
                if (R < Lo || R > Hi)
                    ShowRows(*this, R, R, false);
                R = Next;
            }
            ShowRows(*this, Lo, Hi, true);
        } else {
            DeleteSelections({grRowSelect}, true);
            SetCurrentCell(FCurDisplayCol, ARow);
        }
    } else if (IsCtrl(Shift)) {
        ShowRows(*this, ARow, ARow, !Selected);
        SetCurrentCell(FCurDisplayCol, ARow);
    } else {
        OnlyRow();
    }
    FTopics->Selection.SetDragEnd(stRowSelect, ARow);
    DrawCurrentFocusRect();
}

void TtsBaseGrid::CheckRowSelection(bool NoDraw)
{
    // In single-row list-box mode the current row is always the selected
    // one.
    if (!InRowSelectModeSingle())
        return;
    const int32_t Cur = FCurDisplayRow;
    if (Cur < 1 || Cur > Rows() || !IsRowVisible(GetDataRow(Cur)))
        return;
    // Only without a selection, or with rows selected but not the current
    // one; selected columns or a cell range stand.
    if (GridStatus() != grNormal &&
        (GridStatus() != grRowSelect || FTopics->Selection.Rows().GetSelected(Cur)))
        return;
    if (NoDraw) {
        for (int32_t R = FTopics->Selection.Rows().First(); R != -1;
             R = FTopics->Selection.Rows().Next(R))
            CheckInvalidateRow(R);
        DeleteAllRowSelection();
        AddRowSelection(Cur, Cur);
        CheckInvalidateRow(Cur);
    } else {
        InvertSelectedRows(1, RowCount() - 1, false);
        DeleteAllRowSelection();
        AddRowSelection(Cur, Cur);
        InvertSelectedRows(Cur, Cur, true);
    }
}

void TtsBaseGrid::MDRowSelect(TShiftState Shift, int32_t, int32_t, int32_t, int32_t ARow)
{
    FTopics->Mouse.MDRowSelect(Shift, ARow);
}

void TtsBaseGrid::MouseSelectCols(TShiftState Shift, int32_t ACol)
{
    bool Selected = FTopics->Selection.Cols().GetSelected(ACol);
    if (((IsPlain(Shift) && Selected) || FColSelectMode == csNone) && ColMoving &&
        !FixedColsSelected() && ACol >= FixedCols()) {
        RedisplayControl(false);
        ClearCurrentFocusRect();
        ColAxis().StartMoving(ACol);
        return;
    }
    if (FColSelectMode != csMulti)
        return;
    RedisplayControl(false);
    SetMouseStatus(msColSelect);
    DeleteSelections({grRowSelect, grCellSelect}, true);
    ClearCurrentFocusRect();
    ReportSelections(true);
    int32_t Cur = FCurDisplayCol;
    auto Show = [this](int32_t From, int32_t To, bool Select) {
        for (int32_t C = From; C <= To; ++C)
            if (FTopics->Selection.Cols().GetSelected(C) != Select)
                ColAxis().SelectOne(C, Select);
    };
    auto OnlyCol = [&] {
        for (int32_t C = FTopics->Selection.Cols().First(); C != -1;) {
            int32_t Next = FTopics->Selection.Cols().Next(C);
            if (C != ACol)
                Show(C, C, false);
            C = Next;
        }
        Show(ACol, ACol, true);
        SetCurrentCell(ACol, FCurDisplayRow);
    };
    if (FTopics->Selection.Cols().Count() == 0) {
        OnlyCol();
    } else if (IsShiftCtrl(Shift)) {
        if (FTopics->Selection.Cols().GetSelected(Cur))
            Show(std::min(Cur, ACol), std::max(Cur, ACol), true);
        SetCurrentCell(ACol, FCurDisplayRow);
    } else if (IsShift(Shift)) {
        if (FTopics->Selection.Cols().GetSelected(Cur)) {
            int32_t Lo = std::min(Cur, ACol);
            int32_t Hi = std::max(Cur, ACol);
            for (int32_t C = FTopics->Selection.Cols().First(); C != -1;) {
                int32_t Next = FTopics->Selection.Cols().Next(C);
                if (C < Lo || C > Hi)
                    Show(C, C, false);
                C = Next;
            }
            Show(Lo, Hi, true);
        } else {
            DeleteSelections({grColSelect}, true);
            SetCurrentCell(ACol, FCurDisplayRow);
        }
    } else if (IsCtrl(Shift)) {
        Show(ACol, ACol, !Selected);
        SetCurrentCell(ACol, FCurDisplayRow);
    } else {
        OnlyCol();
    }
    FTopics->Selection.SetDragEnd(stColSelect, ACol);
    DrawCurrentFocusRect();
}

void TtsBaseGrid::MDColSelect(TShiftState Shift, int32_t, int32_t Y, int32_t ACol, int32_t)
{
    FTopics->Mouse.MDColSelect(Shift, Y, ACol);
}

void TtsBaseGrid::MDSelectAll(bool ByMouse) { FTopics->Mouse.MDSelectAll(ByMouse); }

// ---- The handlers ----

void TtsBaseGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    FTopics->Mouse.MouseDown(Button, Shift, X, Y);
}

void TtsBaseGrid::MouseMove(TShiftState Shift, int X, int Y)
{
    FTopics->Mouse.MouseMove(Shift, X, Y);
}

void TtsBaseGrid::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    FTopics->Mouse.MouseUp(Button, Shift, X, Y);
}

// ---- Ending a drag ----

TtsGridAxis TtsBaseGrid::SizingAxis(TtsMouseStatus Status)
{
    return Status == msRowResize || Status == msHeadingResize ? RowAxis() : ColAxis();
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

void TtsBaseGrid::EndCellSelecting(bool Apply)
{
    if (!Apply && GridStatus() == grCellSelect) {
        InvertSelectedRange(false);
        FTopics->Selection.DeleteRangeSelection();
    }
    SetMouseCapture(false);
    ReportSelections(true);
}

void TtsBaseGrid::CancelMouseAction() { FTopics->Mouse.CancelMouseAction(); }

void TtsBaseGrid::WMCancelMode(TWMCancelMode &Message)
{
    CancelMouseAction();
    TCustomGrid_ts::WMCancelMode(Message);
}

void TtsBaseGrid::CMCancelMode(TCMCancelMode &Message)
{
    CancelMouseAction();
    TCustomGrid_ts::CMCancelMode(Message);
}

// ---- The cursor ----

void TtsBaseGrid::WMSetCursor(TWMSetCursor &Message)
{
    if (Message.HitTest == HTCLIENT && !InState(csDesigning)) {
        const TCursor Shape = FTopics->Mouse.CursorShape(FHitTest.X, FHitTest.Y);
        if (Shape != 1) {
            SetWindowCursor(Shape);
            Message.Result = 1;
            return;
        }
    }
    TCustomGrid_ts::WMSetCursor(Message);
}

// ---- What the mouse asks of the grid ----

TGridCoord TtsBaseGrid::LineAt(int32_t X, int32_t Y)
{
    TGridCoord Line{0, 0};
    ColRowFromXY(X, Y, Line.X, Line.Y);
    return Line;
}

TtsMouseSettings TtsBaseGrid::MouseSettings() const
{
    TtsMouseSettings S;
    S.GridMode = FGridMode;
    S.CellSelectMode = GetCellSelectMode();
    S.CheckMouseFocus = CheckMouseFocus;
    S.SelectFixed = SelectFixed();
    S.ColSelectMode = FColSelectMode;
    S.RowSelectMode = FRowSelectMode;
    S.ColMoving = ColMoving;
    S.RowMoving = FRowMoving;
    S.SkipReadOnly = SkipReadOnly();
    return S;
}

void TtsBaseGrid::SelectRowsByPress(TShiftState Shift, int32_t ARow)
{
    bool Handled = false;
    MouseSelectRows(Shift, ARow, Handled);
}

bool TtsBaseGrid::RowSelected(int32_t ARow) const
{
    return FTopics->Selection.Rows().GetSelected(ARow);
}

int32_t TtsBaseGrid::FirstSelected(bool Cols) const
{
    const TtsSelection &Lines = Cols ? FTopics->Selection.Cols() : FTopics->Selection.Rows();
    return Lines.Count() > 0 ? Lines.First() : -1;
}

void TtsBaseGrid::TakeFocus()
{
    if (CanFocus() && !Focused())
        SetFocus();
}

void TtsBaseGrid::BaseMouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TtsBaseGrid::BaseMouseMove(TShiftState Shift, int32_t X, int32_t Y)
{
    TCustomGrid_ts::MouseMove(Shift, X, Y);
}

void TtsBaseGrid::BaseMouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    TCustomGrid_ts::MouseUp(Button, Shift, X, Y);
}

bool TtsBaseGrid::BaseMouseWheel(bool Down, TShiftState Shift, TPoint MousePos)
{
    return Down ? TCustomGrid_ts::DoMouseWheelDown(Shift, MousePos)
                : TCustomGrid_ts::DoMouseWheelUp(Shift, MousePos);
}

void TtsBaseGrid::ScrollLine(bool Down) { Perform(WM_VSCROLL, Down ? SB_LINEDOWN : SB_LINEUP, 0); }

void TtsBaseGrid::EndScroll() { Perform(WM_VSCROLL, SB_ENDSCROLL, 0); }

void TtsBaseGrid::DragSelecting(TtsMouseStatus Status, int32_t X, int32_t Y, int32_t &ACol,
                                int32_t &ARow)
{
    switch (Status) {
    case msRowSelect:
        MouseMoveRowSelecting(X, Y, ACol, ARow);
        break;
    case msColSelect:
        MouseMoveColSelecting(X, Y, ACol, ARow);
        break;
    case msCellSelect: {
        int32_t PX = X;
        int32_t PY = Y;
        MouseMoveSetPosition(PX, PY, ACol, ARow);
        MouseMoveRangeSelecting(PX, PY, ACol, ARow);
        break;
    }
    default:
        break;
    }
}

int32_t TtsBaseGrid::SizingAlong(TtsMouseStatus Status, int32_t X, int32_t Y)
{
    return SizingAxis(Status).Along(X, Y);
}

void TtsBaseGrid::DragMoving(bool Cols, int32_t Along, int32_t Index)
{
    (Cols ? ColAxis() : RowAxis()).MouseMoveMoving(Along, Index);
}

void TtsBaseGrid::EndSelecting(TtsMouseStatus Status, bool Apply)
{
    if (Status == msCellSelect)
        EndCellSelecting(Apply);
    else
        (Status == msColSelect ? ColAxis() : RowAxis()).EndSelecting(Apply);
}

void TtsBaseGrid::EndSizing(TtsMouseStatus Status, int32_t X, int32_t Y, bool Apply)
{
    TtsGridAxis Sized = SizingAxis(Status);
    Sized.EndSizing(Sized.Along(X, Y), Apply);
}

void TtsBaseGrid::EndMoving(bool Cols, bool Apply)
{
    (Cols ? ColAxis() : RowAxis()).EndMoving(Apply);
}

bool TtsBaseGrid::PassPressToControl(int32_t X, int32_t Y, uint32_t Keys, uint32_t Msg)
{
    return HandPressToControl(X, Y, Keys, Msg);
}

void TtsBaseGrid::FireClickCell(int32_t DownCol, int32_t DownRow, int32_t UpCol, int32_t UpRow)
{
    DoClickCell(DownCol, DownRow, UpCol, UpRow, ClickPos(DownCol, DownRow), ClickPos(UpCol, UpRow));
}
