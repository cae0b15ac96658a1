// The grid's answer to the mouse. A press acts by where it lands: a border
// starts sizing, the row bar and the headings select rows and columns (or
// start moving a selected block), the corner selects all rows, a cell's
// left edge starts a cell range, a cell's button is held, and a data cell
// becomes current. The mouse status says which action a drag continues and
// the release completes; the release reports the click with the cells
// under the press and the release.
#include "grid/control/TtsGridMouse.h"

#include "grid/base/EInvalidGridOperation.h"
#include "grid/control/TtsGridButtonPress.h"
#include "grid/control/TtsGridMouseHost.h"
#include "grid/control/TtsGridSelection.h"
#include "grid/support/TtsSelection.h"
#include "platform/vcl/Messages.h"
#include "platform/vcl/TMouse.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Shift states compared by mask: the button flags a press carries do not
// count.
bool IsShift(TShiftState S) { return S.Contains(ssShift) && !S.Contains(ssCtrl); }
bool IsCtrl(TShiftState S) { return S.Contains(ssCtrl) && !S.Contains(ssShift); }
bool IsShiftCtrl(TShiftState S) { return S.Contains(ssCtrl) && S.Contains(ssShift); }
bool IsPlain(TShiftState S) { return !S.Contains(ssCtrl) && !S.Contains(ssShift); }

bool AnyButton(TShiftState S)
{
    return S.Contains(ssLeft) || S.Contains(ssRight) || S.Contains(ssMiddle);
}

// The mouse status goes back to normal and the capture ends as it leaves,
// also when an exception passes.
struct BackToNormal
{
    TtsGridMouseHost &Grid;
    ~BackToNormal()
    {
        Grid.ChangeMouseStatus(msNormal);
        Grid.Capture(false);
    }
};

} // namespace

// ---- What may be selected ----

bool TtsGridMouse::CanSelect(int32_t ACol, int32_t ARow) const
{
    if (FGrid.MouseSettings().SelectFixed)
        return true;
    if (ACol >= 1 && ACol < FGrid.FixedDisplayCols())
        return false;
    if (ARow >= 1 && ARow < FGrid.FixedDisplayRows())
        return false;
    return true;
}

bool TtsGridMouse::FixedColsSelected() const
{
    const int32_t First = FGrid.FirstSelected(true);
    return First != -1 && First < FGrid.FixedDisplayCols();
}

bool TtsGridMouse::FixedRowsSelected() const
{
    const int32_t First = FGrid.FirstSelected(false);
    return First != -1 && First < FGrid.FixedDisplayRows();
}

bool TtsGridMouse::InDragArea(int32_t ACol, int32_t ARow) const
{
    if (!FGrid.HeldBySelection(ACol, ARow))
        return false;
    const TtsMouseSettings S = FGrid.MouseSettings();
    if (ARow == 0 && S.ColSelectMode == csMulti && S.ColMoving && !FixedColsSelected())
        return false;
    if (ACol == 0 && S.RowMoving && !FixedRowsSelected())
        return false;
    return true;
}

bool TtsGridMouse::InRowSelectModeSingle() const
{
    const TtsMouseSettings S = FGrid.MouseSettings();
    return S.GridMode == gmListBox && S.RowSelectMode == rsSingle;
}

// ---- Presses by zone ----

void TtsGridMouse::MDSelectNone(TShiftState Shift, int32_t Y, int32_t ACol, int32_t ARow)
{
    const TtsMouseSettings S = FGrid.MouseSettings();
    if (S.GridMode == gmListBox && S.RowSelectMode != rsNone) {
        if (Shift.Contains(ssLeft)) {
            FGrid.MDRowSelect(TShiftState(ssLeft), 0, Y, ACol, ARow);
            return;
        }
        // Another button only makes the row current: it starts no
        // selection that a release of the left button would have to end.
        if (ARow >= 1 && ARow <= FGrid.DataRowCount() && ACol >= 1 && CanSelect(-1, ARow)) {
            FGrid.DropSelection();
            FGrid.MoveCurrentTo(ACol, ARow);
        }
        FGrid.FollowCurrentRow(false);
        return;
    }
    int32_t LastRow =
        S.GridMode == gmEditInsert ? FGrid.DisplayRowCount() - 1 : FGrid.DataRowCount();
    if (ARow < 1 || ARow > LastRow || ACol < 1)
        return;
    if (!FGrid.EndEditFor(FGrid.DataColOf(ACol), FGrid.DataRowOf(ARow)))
        return;
    // A read-only cell skipped over moves only the current row.
    if (FGrid.ColumnReadOnly(FGrid.DataColOf(ACol)) && S.SkipReadOnly && S.GridMode != gmListBox)
        ACol = FGrid.CurrentDisplayCol();
    FGrid.DropSelection();
    FGrid.MoveCurrentTo(ACol, ARow);
}

void TtsGridMouse::MDRowSelect(TShiftState Shift, int32_t ARow)
{
    if (!CanSelect(-1, ARow) || ARow < 1 || ARow > FGrid.DataRowCount())
        return;
    const TtsMouseSettings S = FGrid.MouseSettings();
    const int32_t CurRow = FGrid.CurrentDisplayRow();
    if (S.RowSelectMode != rsNone) {
        if ((ARow != CurRow || !FGrid.RowSelected(CurRow)) && !FGrid.EndEditFor(-1, -1))
            return;
        MouseSelectRows(Shift, ARow);
    } else {
        if (ARow != CurRow) {
            if (!FGrid.EndEditFor(FGrid.CurrentDataCol(), FGrid.DataRowOf(ARow)))
                return;
            FGrid.MoveCurrentTo(FGrid.CurrentDisplayCol(), ARow);
        }
        if (S.RowMoving)
            MouseSelectRows(Shift, ARow);
    }
    FGrid.ReportSelectionChange();
}

void TtsGridMouse::MDColSelect(TShiftState Shift, int32_t Y, int32_t ACol)
{
    if (!CanSelect(ACol, -1) || ACol < 1)
        return;
    const TtsMouseSettings S = FGrid.MouseSettings();
    if (S.ColSelectMode == csMulti || S.ColMoving) {
        if (!FGrid.EndEditFor(-1, -1))
            return;
        MouseSelectCols(Shift, ACol);
    } else {
        MDSelectNone(Shift, Y, ACol, FGrid.CurrentDisplayRow());
    }
    FGrid.ReportSelectionChange();
}

void TtsGridMouse::MDSelectAll(bool ByMouse)
{
    if (FGrid.MouseSettings().RowSelectMode != rsMulti || !FGrid.EndEditFor(-1, -1))
        return;
    FGrid.RedisplayControl(false);
    if (ByMouse)
        FGrid.ChangeMouseStatus(msAllRowSelect);
    struct Back
    {
        TtsGridMouseHost &Grid;
        bool On;
        ~Back()
        {
            if (On)
                Grid.ChangeMouseStatus(msNormal);
        }
    } Guard{FGrid, ByMouse};
    bool All = ByMouse && FGrid.AllRowsSelected() && FGrid.FirstSelected(false) != -1;
    FGrid.SelectAllRows(!All);
}

// ---- Rows and columns by the row bar and the headings ----

bool TtsGridMouse::MouseSelectRows(TShiftState Shift, int32_t ARow)
{
    const TtsMouseSettings S = FGrid.MouseSettings();
    TtsGridSelection &Selection = FGrid.SelectionTopic();
    const TtsSelection &Rows = Selection.Rows();
    bool Selected = Rows.GetSelected(ARow);
    if (((IsPlain(Shift) && Selected) || S.RowSelectMode == rsNone) && !FixedRowsSelected() &&
        S.RowMoving && ARow >= FGrid.FixedDisplayRows()) {
        FGrid.RedisplayControl(false);
        FGrid.ClearCurrentFocusRect();
        FGrid.StartMovingLines(false, ARow);
        return true;
    }
    if (S.RowSelectMode == rsNone)
        return false;
    FGrid.RedisplayControl(false);
    FGrid.ChangeMouseStatus(msRowSelect);
    Selection.DeleteSelections({grColSelect, grCellSelect}, true);
    FGrid.ClearCurrentFocusRect();
    Selection.ReportSelections(true);
    const int32_t Cur = FGrid.CurrentDisplayRow();
    // Selects (or unselects) the rows From..To not so already.
    auto Show = [&](int32_t From, int32_t To, bool Select) {
        for (int32_t R = From; R <= To; ++R)
            if (Rows.GetSelected(R) != Select)
                FGrid.SelectLine(false, R, Select);
    };
    auto MoveTo = [&] { FGrid.MoveCurrentTo(FGrid.CurrentDisplayCol(), ARow); };
    auto OnlyRow = [&] {
        for (int32_t R = Rows.First(); R != -1;) {
            int32_t Next = Rows.Next(R);
            if (R != ARow)
                Show(R, R, false);
            R = Next;
        }
        Show(ARow, ARow, true);
        MoveTo();
    };
    if (Selection.Status() != grRowSelect || S.RowSelectMode == rsSingle) {
        if (IsCtrl(Shift) && !InRowSelectModeSingle()) {
            Show(ARow, ARow, !Selected);
            MoveTo();
        } else {
            OnlyRow();
        }
    } else if (IsShiftCtrl(Shift)) {
        // From a selected current row the rows up to ARow are added; from
        // an unselected one they are taken out.
        Show(std::min(Cur, ARow), std::max(Cur, ARow), Rows.GetSelected(Cur));
        MoveTo();
    } else if (IsShift(Shift)) {
        // From the current row, which stays current.
        if (Rows.GetSelected(Cur)) {
            int32_t Lo = std::min(Cur, ARow);
            int32_t Hi = std::max(Cur, ARow);
            for (int32_t R = Rows.First(); R != -1;) {
                int32_t Next = Rows.Next(R);
                if (R < Lo || R > Hi)
                    Show(R, R, false);
                R = Next;
            }
            Show(Lo, Hi, true);
        } else {
            Selection.DeleteSelections({grRowSelect}, true);
            MoveTo();
        }
    } else if (IsCtrl(Shift)) {
        Show(ARow, ARow, !Selected);
        MoveTo();
    } else {
        OnlyRow();
    }
    Selection.SetDragEnd(stRowSelect, ARow);
    FGrid.DrawCurrentFocusRect();
    return false;
}

void TtsGridMouse::MouseSelectCols(TShiftState Shift, int32_t ACol)
{
    const TtsMouseSettings S = FGrid.MouseSettings();
    TtsGridSelection &Selection = FGrid.SelectionTopic();
    const TtsSelection &Cols = Selection.Cols();
    bool Selected = Cols.GetSelected(ACol);
    if (((IsPlain(Shift) && Selected) || S.ColSelectMode == csNone) && S.ColMoving &&
        !FixedColsSelected() && ACol >= FGrid.FixedDisplayCols()) {
        FGrid.RedisplayControl(false);
        FGrid.ClearCurrentFocusRect();
        FGrid.StartMovingLines(true, ACol);
        return;
    }
    if (S.ColSelectMode != csMulti)
        return;
    FGrid.RedisplayControl(false);
    FGrid.ChangeMouseStatus(msColSelect);
    Selection.DeleteSelections({grRowSelect, grCellSelect}, true);
    FGrid.ClearCurrentFocusRect();
    Selection.ReportSelections(true);
    const int32_t Cur = FGrid.CurrentDisplayCol();
    // Selects (or unselects) the columns From..To not so already.
    auto Show = [&](int32_t From, int32_t To, bool Select) {
        for (int32_t C = From; C <= To; ++C)
            if (Cols.GetSelected(C) != Select)
                FGrid.SelectLine(true, C, Select);
    };
    auto MoveTo = [&] { FGrid.MoveCurrentTo(ACol, FGrid.CurrentDisplayRow()); };
    auto OnlyCol = [&] {
        for (int32_t C = Cols.First(); C != -1;) {
            int32_t Next = Cols.Next(C);
            if (C != ACol)
                Show(C, C, false);
            C = Next;
        }
        Show(ACol, ACol, true);
        MoveTo();
    };
    if (Cols.Count() == 0) {
        OnlyCol();
    } else if (IsShiftCtrl(Shift)) {
        if (Cols.GetSelected(Cur))
            Show(std::min(Cur, ACol), std::max(Cur, ACol), true);
        MoveTo();
    } else if (IsShift(Shift)) {
        if (Cols.GetSelected(Cur)) {
            int32_t Lo = std::min(Cur, ACol);
            int32_t Hi = std::max(Cur, ACol);
            for (int32_t C = Cols.First(); C != -1;) {
                int32_t Next = Cols.Next(C);
                if (C < Lo || C > Hi)
                    Show(C, C, false);
                C = Next;
            }
            Show(Lo, Hi, true);
        } else {
            Selection.DeleteSelections({grColSelect}, true);
            MoveTo();
        }
    } else if (IsCtrl(Shift)) {
        Show(ACol, ACol, !Selected);
        MoveTo();
    } else {
        OnlyCol();
    }
    Selection.SetDragEnd(stColSelect, ACol);
    FGrid.DrawCurrentFocusRect();
}

void TtsGridMouse::CheckRowSelection(bool NoDraw)
{
    // In single-row list-box mode the current row is always the selected
    // one.
    if (!InRowSelectModeSingle())
        return;
    const int32_t Cur = FGrid.CurrentDisplayRow();
    if (Cur < 1 || Cur > FGrid.DataRowCount() || !FGrid.RowShown(Cur))
        return;
    // Only without a selection, or with rows selected but not the current
    // one; selected columns or a cell range stand.
    TtsGridSelection &Selection = FGrid.SelectionTopic();
    const TtsSelection &Rows = Selection.Rows();
    if (Selection.Status() != grNormal &&
        (Selection.Status() != grRowSelect || Rows.GetSelected(Cur)))
        return;
    if (NoDraw) {
        for (int32_t R = Rows.First(); R != -1; R = Rows.Next(R))
            FGrid.RepaintRow(R);
        Selection.DeleteAllRowSelection();
        Selection.AddRowSelection(Cur, Cur);
        FGrid.RepaintRow(Cur);
    } else {
        Selection.InvertSelectedRows(1, FGrid.DisplayRowCount() - 1, false);
        Selection.DeleteAllRowSelection();
        Selection.AddRowSelection(Cur, Cur);
        Selection.InvertSelectedRows(Cur, Cur, true);
    }
}

// ---- A cell range ----

void TtsGridMouse::MDRangeSelecting(TShiftState Shift, int32_t ACol, int32_t ARow)
{
    if (!CanSelect(ACol, ARow) || !FGrid.EndEditFor(-1, -1))
        return;
    FGrid.ChangeMouseStatus(msCellSelect);
    const TtsGridSelection &Selection = FGrid.SelectionTopic();
    if ((IsShift(Shift) || IsShiftCtrl(Shift)) && Selection.Status() == grCellSelect) {
        ChangeCellSelection(ACol, ARow);
        return;
    }
    TGridRect Cell{ACol, ARow, ACol, ARow};
    if (Selection.Status() == grCellSelect && Selection.Range() == Cell &&
        Selection.Anchor() == Cell)
        return;
    StartCellSelection(ACol, ARow);
}

void TtsGridMouse::StartCellSelection(int32_t ACol, int32_t ARow)
{
    TtsGridSelection &Selection = FGrid.SelectionTopic();
    FGrid.ClearCurrentFocusRect();
    Selection.DeleteSelections({}, true);
    Selection.ReportSelections(true);
    if (ACol != FGrid.CurrentDisplayCol() || ARow != FGrid.CurrentDisplayRow())
        FGrid.MoveCurrentTo(ACol, ARow);
    Selection.StartRange(ACol, ARow);
    Selection.InvertSelectedRange(true);
}

void TtsGridMouse::ChangeCellSelection(int32_t ACol, int32_t ARow)
{
    const int32_t LastCol = FGrid.DisplayColCount() - 1;
    const int32_t LastRow = std::max(FGrid.DataRowCount(), 1);
    ACol = std::clamp(ACol, 1, std::max(LastCol, 1));
    ARow = std::clamp(ARow, 1, LastRow);
    TtsGridSelection &Selection = FGrid.SelectionTopic();
    TGridRect New = Selection.RangeTo(ACol, ARow);
    // An anchor left by a grid that has since shrunk spans no more than the
    // cells there are now.
    New.Right = std::min(New.Right, LastCol);
    New.Bottom = std::min(New.Bottom, LastRow);
    if (New.Right < New.Left || New.Bottom < New.Top)
        return;
    if (Selection.Status() == grCellSelect && New == Selection.Range())
        return;
    Selection.InvertSelectedRange(false);
    Selection.SetRange(New);
    Selection.InvertSelectedRange(true);
}

// ---- The press ----

void TtsGridMouse::MouseDownRight(int32_t ACol, int32_t ARow)
{
    // A right click on a cell that is neither current nor selected makes
    // it current: a heading its column, a row-bar cell its row.
    if (ACol < 0 || ARow < 0 || (ACol == 0 && ARow == 0))
        return;
    const int32_t CurCol = FGrid.CurrentDisplayCol();
    const int32_t CurRow = FGrid.CurrentDisplayRow();
    if ((ACol == CurCol && ARow == CurRow) || FGrid.HeldBySelection(ACol, ARow))
        return;
    if (ARow == 0)
        ARow = CurRow;
    else if (ACol == 0)
        ACol = CurCol;
    MDSelectNone(TShiftState(ssRight), 0, ACol, ARow);
    FGrid.ReportSelectionChange();
}

void TtsGridMouse::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    FGrid.EndAutoScroll();
    BeginPress();
    const uint32_t RefusedBefore = FGrid.EndsRefused();
    if (Button != mbMiddle) {
        FPress.ReleaseHeading();
        FGrid.TakeFocus();
    }
    // The grid's own in-cell control holding the focus counts as the grid.
    const bool HasFocus = FGrid.GridFocused();
    const bool CheckFocus = FGrid.MouseSettings().CheckMouseFocus;
    bool Refused = CheckFocus && Button != mbMiddle && !HasFocus;
    bool TimerRan = false;
    TGridCoord Cell{-1, -1};
    if (!Refused || !CheckFocus) {
        TimerRan = FGrid.StopHoverTimer();
        Cell = FGrid.CellAt(X, Y);
    }
    const int32_t Col = Cell.X;
    const int32_t Row = Cell.Y;
    FDownCell = Cell;
    if (!Refused && Button == mbRight)
        MouseDownRight(Col, Row);
    if (!Refused && Button == mbLeft) {
        struct Normal
        {
            TtsGridMouse &M;
            ~Normal()
            {
                if (!M.FGrid.Captured() && M.FStatus != msHeadingDown)
                    M.FGrid.ChangeMouseStatus(msNormal);
            }
        } Guard{*this};
        bool OnEdge = FGrid.PressOnBorder(X, Y, Col, Row);
        bool OnButton = Col >= 1 && Row >= 1 && FPress.DrawButtonDown(X, Y, Col, Row);
        bool HeadingClick = Col >= 1 && Row == 0 && FPress.CanClickHeading(X, Y, Col);
        if (Shift.Contains(ssDouble) && !OnButton && (!HeadingClick || OnEdge)) {
            if (OnEdge) {
                BeginSizing(true);
                FGrid.Capture(true);
                FGrid.BeginBorderSizing();
            } else if (Col == FGrid.CurrentDisplayCol() && Row == FGrid.CurrentDisplayRow() &&
                       FGrid.PassPressToControl(X, Y, MK_LBUTTON, WM_LBUTTONDBLCLK)) {
                // The control standing over the cell had the first press;
                // it reports the double click (or takes it as a press, when
                // it has no use for double clicks), and the release is no
                // click of the grid's.
                Consume();
            } else {
                {
                    auto Scope = FPress.WhileDblClickPress();
                    FGrid.FireDblClick();
                }
                auto DataCol = [this](int32_t C) { return C < 0 ? -1 : FGrid.DataColOf(C); };
                auto DataRow = [this](int32_t R) { return R < 0 ? -1 : FGrid.DataRowOf(R); };
                FGrid.DblClickCell(DataCol(Col), DataRow(Row));
                if (!DblClickSelectNone(Shift, Y, Col, Row))
                    Consume();
            }
        } else {
            FPress.ResetButtonDown();
            if (OnEdge) {
                BeginSizing(false);
                FGrid.Capture(true);
                FGrid.BeginBorderSizing();
            } else if (Col >= 0 && Row >= 0) {
                MouseDownLeft(Shift, X, Y, Col, Row);
            }
        }
    }
    FPress.MDHeadingDown(Button);
    if (FGrid.EndsRefused() != RefusedBefore) {
        // The edit would not end for the cell, row or column this press
        // asked for: the press has done all it does. Its release is no
        // click, and the second click of a double click, which would ask
        // again, is the same refused gesture.
        Consume();
        FGrid.SpendPress();
    }
    bool Restart = TimerRan && !FGrid.Captured();
    if (Button == mbMiddle || Refused) {
        bool Ran = FGrid.StopHoverTimer();
        Restart = Ran || TimerRan;
    }
    FGrid.BaseMouseDown(Button, Shift, X, Y);
    if (Restart)
        FGrid.StartHoverTimer();
}

void TtsGridMouse::MouseDownLeft(TShiftState Shift, int32_t X, int32_t Y, int32_t Col, int32_t Row)
{
    // A press on a selection may start dragging it away.
    if (InDragArea(Col, Row) && IsPlain(Shift)) {
        FGrid.OfferDragStart();
        if (FGrid.DragDropRunning())
            return;
    }
    const TtsMouseSettings S = FGrid.MouseSettings();
    TRect R = FGrid.BaseCellRect(Col, Row);
    bool Edit = S.GridMode == gmEdit || S.GridMode == gmEditInsert || S.GridMode == gmBrowse;
    if (Col > 0 && Row > 0 && X >= R.Left && X < R.Left + 3 && Edit &&
        S.CellSelectMode == cmRange) {
        MDRangeSelecting(Shift, Col, Row);
    } else if (FGrid.CellRangeSelected() && (IsShift(Shift) || IsShiftCtrl(Shift)) && Col > 0 &&
               Row > 0) {
        MDRangeSelecting(Shift, Col, Row);
    } else if (Col == 0 && Row > 0) {
        FGrid.MDRowSelect(Shift, X, Y, Col, Row);
    } else if (Col > 0 && Row == 0) {
        bool Plain = IsPlain(Shift) && !Shift.Contains(ssAlt);
        if (FPress.CanClickHeading(X, Y, Col) && Plain)
            FPress.SetHeadingDownCol(FGrid.DataColOf(Col));
        else if (FStatus != msHeadingDown)
            MDColSelect(Shift, Y, Col);
    } else if (Col == 0 && Row == 0) {
        FGrid.MDSelectAll(true);
    } else if (FPress.DrawButtonDown(X, Y, Col, Row)) {
        FPress.MDButtonDown(X, Y, Col, Row);
    } else {
        MDSelectNone(Shift, Y, Col, Row);
        FGrid.PassPressToControl(X, Y, MK_LBUTTON, WM_LBUTTONDOWN);
    }
    if (FStatus != msNormal && FStatus != msAllRowSelect)
        FGrid.Capture(true);
    FGrid.FollowCurrentRow(false);
    FGrid.ReportSelectionChange();
}

bool TtsGridMouse::DblClickSelectNone(TShiftState Shift, int32_t Y, int32_t ACol, int32_t ARow)
{
    if (FGrid.CellEditOpen() || !FGrid.ControlMaySet() || ACol != FGrid.CurrentDisplayCol() ||
        ARow != FGrid.CurrentDisplayRow())
        return false;
    MDSelectNone(Shift, Y, ACol, ARow);
    return true;
}

// ---- The drag ----

void TtsGridMouse::MouseMove(TShiftState Shift, int32_t X, int32_t Y)
{
    FGrid.EndAutoScroll();
    // A drag from the combo button hands the mouse to the open list.
    if (FGrid.ComboTakesDrag() && Shift.Contains(ssLeft)) {
        FGrid.HandDragToCombo();
        return;
    }
    const TGridCoord Line = FGrid.LineAt(X, Y);
    int32_t Col = Line.X;
    int32_t Row = Line.Y;
    if (Shift.Contains(ssLeft) && !FConsumed) {
        switch (FStatus) {
        case msRowSelect:
        case msColSelect:
        case msCellSelect:
            FGrid.DragSelecting(FStatus, X, Y, Col, Row);
            break;
        case msRowResize:
        case msHeadingResize:
        case msColResize:
        case msRowBarResize:
            if (FSizingLineDrawn)
                FGrid.ToggleSizingLine();
            FollowPointer(FGrid.SizingAlong(SizesRows(FStatus), X, Y));
            FGrid.ToggleSizingLine();
            break;
        case msRowMove:
            FGrid.DragMoving(false, Y, Row);
            break;
        case msColMove:
            FGrid.DragMoving(true, X, Col);
            break;
        case msButtonDown:
            FPress.MouseMoveButtonDown(X, Y, Col, Row);
            break;
        default:
            break;
        }
        if (!FGrid.Captured())
            FGrid.ChangeMouseStatus(msNormal);
    }
    if (FStatus == msHeadingDown && (Shift.Contains(ssLeft) || Shift.Contains(ssRight)))
        FPress.MouseMoveHeadingDown(X, Y, Col, Row);
    else if (!Shift.Contains(ssMiddle) && !FConsumed)
        FPress.MouseMoveDrawButton(X, Y, Col, Row);
    // An open drop-down list shows the row under the mouse as its current
    // one, so that a click and Enter take the row the user points at.
    const int32_t CurCol = FGrid.CurrentDisplayCol();
    if (FGrid.IsComboList() && !FGrid.InDesignMode() && FGrid.Shown() && !AnyButton(Shift) &&
        Row >= FGrid.FixedDisplayRows() && Row >= 1 && Row <= FGrid.DataRowCount() &&
        Row != FGrid.CurrentDisplayRow() && CurCol >= 1)
        FGrid.MoveCurrentTo(CurCol, Row);
    FGrid.BaseMouseMove(Shift, X, Y);
}

// ---- The release ----

void TtsGridMouse::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    FGrid.EndAutoScroll();
    // A drag and drop of the grid ends with the drop, not with a click.
    if (FGrid.DragDropRunning()) {
        FGrid.BaseMouseUp(Button, Shift, X, Y);
        return;
    }
    FGrid.StopHoverTimer();
    const TtsMouseStatus Status = FStatus;
    if (Status == msHeadingDown && Button != mbMiddle) {
        BackToNormal Guard{FGrid};
        FPress.MUHeadingUp(Button);
    } else if (Button == mbLeft) {
        BackToNormal Guard{FGrid};
        EndMouseAction(Status, X, Y, true);
    }
    if (IsSizing(Status))
        FGrid.PaintNow();
    FGrid.ReportGridStatus();
    bool Click =
        EndPress(FGrid.WindowFocused()) && !IsSizingOrMoving(Status) && Status != msButtonDown;
    if (Click) {
        FGrid.BaseClick();
        const TGridCoord Up = FGrid.CellAt(X, Y);
        auto DataCol = [this](int32_t C) { return C < 0 ? -1 : FGrid.DataColOf(C); };
        auto DataRow = [this](int32_t R) { return R < 0 ? -1 : FGrid.DataRowOf(R); };
        const int32_t DownCol = DataCol(FDownCell.X);
        const int32_t DownRow = DataRow(FDownCell.Y);
        const int32_t UpCol = DataCol(Up.X);
        const int32_t UpRow = DataRow(Up.Y);
        FGrid.FireClickCell(DownCol, DownRow, UpCol, UpRow, ClickPos(DownCol, DownRow),
                            ClickPos(UpCol, UpRow));
    }
    try {
        FGrid.BaseMouseUp(Button, Shift, X, Y);
    } catch (const EInvalidGridOperation &E) {
        // The base grid's own index complaint about a cell the grid control
        // laid out itself is no news.
        if (AnsiString(E.Message()) != AnsiString(SIndexOutOfRange))
            throw;
    }
    // With no button held, no drag can go on: whatever the press started
    // ends with the last release.
    if (!AnyButton(Shift) && FStatus != msNormal && !FGrid.DragDropRunning()) {
        FGrid.ChangeMouseStatus(msNormal);
        FGrid.Capture(false);
    }
    const TGridCoord Under = FGrid.CellAt(X, Y);
    FPress.MouseMoveDrawButton(X, Y, Under.X, Under.Y);
}

void TtsGridMouse::EndMouseAction(TtsMouseStatus Status, int32_t X, int32_t Y, bool Apply)
{
    switch (Status) {
    case msRowSelect:
    case msColSelect:
    case msCellSelect:
        if (Status == msCellSelect)
            EndCellSelecting(Apply);
        else
            FGrid.EndLineSelecting(Status == msColSelect, Apply);
        break;
    case msRowResize:
    case msHeadingResize:
    case msColResize:
    case msRowBarResize:
        FGrid.EndSizing(SizesRows(Status), X, Y, Apply);
        break;
    case msRowMove:
        FGrid.EndMoving(false, Apply);
        break;
    case msColMove:
        FGrid.EndMoving(true, Apply);
        break;
    case msButtonDown:
        // A press on a button is only ever completed; cancelling it leaves
        // the button to its own release.
        if (Apply)
            FPress.MUButtonUp(X, Y);
        break;
    case msHeadingDown:
        // The release completes a held heading itself; a cancel lets it go.
        if (!Apply)
            FPress.CancelHeadingPress();
        break;
    default:
        break;
    }
}

void TtsGridMouse::EndCellSelecting(bool Apply)
{
    TtsGridSelection &Selection = FGrid.SelectionTopic();
    if (!Apply && Selection.Status() == grCellSelect) {
        Selection.InvertSelectedRange(false);
        Selection.DeleteRangeSelection();
    }
    FGrid.Capture(false);
    Selection.ReportSelections(true);
}

TtsClickPosition TtsGridMouse::ClickPos(int32_t DataCol, int32_t DataRow)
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

void TtsGridMouse::CancelMouseAction()
{
    FGrid.EndAutoScroll();
    const TtsMouseStatus Status = FStatus;
    BackToNormal Guard{FGrid};
    EndMouseAction(Status, 0, 0, false);
    if (IsSizing(Status))
        FGrid.PaintNow();
    FGrid.ReportGridStatus();
}

// ---- The cursor ----

TCursor TtsGridMouse::CursorShape(int32_t X, int32_t Y)
{
    switch (FStatus) {
    case msRowResize:
    case msHeadingResize:
        return crHSplit;
    case msColResize:
    case msRowBarResize:
        return crVSplit;
    case msNormal: {
        const TGridCoord Cell = FGrid.CellAt(X, Y);
        // Only the shape is asked for: the border a drag sizes stays.
        const TtsSizingEdge Kept = FEdge;
        TtsMouseStatus Edge = FGrid.SizingStateAt(X, Y, Cell.X, Cell.Y);
        FEdge = Kept;
        if (Edge == msRowResize || Edge == msHeadingResize)
            return crVSplit;
        if (Edge == msColResize || Edge == msRowBarResize)
            return crHSplit;
        return 1;
    }
    default:
        return 1;
    }
}

// ---- The wheel ----

void TtsGridMouse::MouseWheelScroll(bool Down)
{
    int32_t Lines = std::max(1, TMouse::WheelScrollLines());
    Lines = std::max(1, std::min(Lines, FGrid.RowsInView()));
    for (int32_t I = 0; I < Lines; ++I)
        FGrid.ScrollLine(Down);
    if (std::abs(FGrid.WheelRest()) < 120)
        FGrid.EndScroll();
}

bool TtsGridMouse::MouseWheel(bool Down, TShiftState Shift, TPoint MousePos)
{
    if (FGrid.BaseMouseWheel(Down, Shift, MousePos))
        return true;
    if (Shift.Contains(ssShift) || Shift.Contains(ssCtrl) || Shift.Contains(ssAlt))
        return false;
    MouseWheelScroll(Down);
    return true;
}
