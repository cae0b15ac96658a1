// Keys that reach the grid window: the application hears each key first and
// may take it; the rest move the current cell and page through the grid. The
// shift state is compared exactly, so Ctrl+Shift+key matches no row here.
#include "grid/control/TtsBaseGrid.h"
#include "grid/control/TtsBaseGrid_p.h"
#include "grid/control/TtsCurrentCell.h"
#include "platform/vcl/VirtualKeys.h"

#include <algorithm>

namespace {

const TShiftState NoShift{};
const TShiftState ShiftOnly(ssShift);
const TShiftState CtrlOnly(ssCtrl);

} // namespace

void TtsBaseGrid::DoKeyDown(uint16_t &Key, TShiftState Shift)
{
    if (OnKeyDown)
        OnKeyDown(this, Key, Shift);
}

void TtsBaseGrid::SetCurrentCell(int32_t ACol, int32_t ARow)
{
    // The view follows the current cell when it left the scrolling area,
    // also to a cell that stays current where the user scrolled away.
    const TGridCoord View = ViewShowing(ACol, ARow);
    if (ACol == FCurDisplayCol && ARow == FCurDisplayRow) {
        if (View.X != LeftCol() || View.Y != TopRow())
            MoveTopLeft(View.X, View.Y);
        return;
    }
    MoveCurrentCell(ACol, ARow, View);
    // In single-row list-box mode the current row is the selected one.
    if (InRowSelectModeSingle()) {
        CheckRowSelection(false);
        ReportSelections(false);
    }
}

void TtsBaseGrid::MoveCurrentCell(int32_t ACol, int32_t ARow, TGridCoord View)
{
    bool Moves = ACol != FCurDisplayCol || ARow != FCurDisplayRow;
    if (Moves) {
        ClearCurrentFocusRect();
        CheckInvalidateCell(FCurDisplayCol, FCurDisplayRow);
        CheckInvalidateCell(0, FCurDisplayRow);
        FCurDisplayCol = ACol;
        FCurDisplayRow = ARow;
        CheckInvalidateCell(ACol, ARow);
        CheckInvalidateCell(0, ARow);
    }
    if (View.X != LeftCol() || View.Y != TopRow())
        MoveTopLeft(View.X, View.Y);
    if (!Moves)
        return;
    FTopics->Editing.CurrentCellMoved();
    DrawCurrentFocusRect();
    CheckRowColChanged();
}

void TtsBaseGrid::KeyMoveTo(int32_t ACol, int32_t ARow, TGridCoord From)
{
    if (ACol >= 1 && ACol < FixedCols())
        From.X = MinLeftCol();
    if (ARow >= 1 && ARow < FixedRows())
        From.Y = MinTopRow();
    MoveCurrentCell(ACol, ARow, ViewShowing(ACol, ARow, From));
}

namespace {

// The next visible position from P in steps of Step within 1..Last, or -1.
template <typename Visible>
int32_t NextPosition(int32_t P, int32_t Step, int32_t Last, Visible IsVisible)
{
    for (P += Step; P >= 1 && P <= Last; P += Step)
        if (IsVisible(P))
            return P;
    return -1;
}

} // namespace

void TtsBaseGrid::KeyDown(uint16_t &Key, TShiftState Shift)
{
    // A key ends automatic scrolling; Escape ends the drag itself.
    StopAutoScroll();
    if (Key == VK_ESCAPE && FTopics->Mouse.Dragging()) {
        CancelMouseAction();
        Key = 0;
        return;
    }
    DoKeyDown(Key, Shift);
    // A key from the in-cell control is the control's first: the grid's
    // own processing sees it only if the control leaves it.
    if (FKeyLock > 0)
        return;
    ProcessKeyDown(Key, Shift);
}

void TtsBaseGrid::ProcessKeyDown(uint16_t &Key, TShiftState Shift)
{
    if (Key == 0 || Key == VK_SHIFT || Key == VK_CONTROL || Key == VK_MENU)
        return;
    // An open list takes its keys first; F4 and Alt+Down or Alt+Up press
    // the current cell's drop-down button.
    if (ProcessKeyDownCombo(Key, Shift))
        return;
    if ((Key == VK_F4 && Shift == NoShift) ||
        ((Key == VK_DOWN || Key == VK_UP) && Shift == TShiftState(ssAlt))) {
        if (DropDownVisible() && Key != VK_F4) {
            CheckDropDownOff(false);
            Key = 0;
            return;
        }
        if (KeyDropDown()) {
            Key = 0;
            return;
        }
    }
    if (FTopics->Mouse.Dragging())
        return;
    // A key finds the current cell where the user left it: when the view
    // was scrolled away from it, the view first comes back to show it
    // whole, on the axes the key goes on to move by the current cell. A
    // Ctrl key that goes to an end of an axis moves the view there itself;
    // a list box's view comes back to its row for the keys that move it.
    if (!Shift.Contains(ssAlt) && FCurDisplayCol >= 1 && FCurDisplayCol < ColCount() &&
        FCurDisplayRow >= 1 && FCurDisplayRow < RowCount()) {
        const bool Ctrl = Shift == CtrlOnly;
        const bool Ends = Key == VK_HOME || Key == VK_END;
        const bool Grid = FGridMode != gmListBox && GridStatus() == grNormal;
        const bool Moves = Ends || Key == VK_PRIOR || Key == VK_NEXT || Key == VK_UP ||
                           Key == VK_DOWN || Key == VK_LEFT || Key == VK_RIGHT;
        const bool Cols = Grid && !(Ctrl && (Ends || Key == VK_LEFT || Key == VK_RIGHT));
        const bool Rows = !(Ctrl && (Ends || Key == VK_UP || Key == VK_DOWN)) && (Grid || Moves);
        const TGridCoord View = ViewShowing(FCurDisplayCol, FCurDisplayRow);
        const int32_t Left = Cols ? View.X : LeftCol();
        const int32_t Top = Rows ? View.Y : TopRow();
        if (Left != LeftCol() || Top != TopRow()) {
            CheckHideControl(true);
            MoveTopLeft(Left, Top);
            ShowGridControl();
            DrawCurrentFocusRect();
        }
    }
    // Enter goes on to the next cell as Tab does, and on the last cell
    // ends the edit.
    const bool Enter = Key == VK_RETURN && Shift == NoShift;
    if (FTopics->Editing.EditKeyDown(Key, Shift) || Key == 0)
        return;
    // Hidden columns and rows are passed over; read-only ones too when the
    // grid skips them, which a list box never does.
    const bool Skip = SkipReadOnly() && !GetInDesignMode() && FGridMode != gmListBox;
    auto RowShown = [this](int32_t R) { return IsRowVisible(GetDataRow(R)); };
    auto ColShown = [this](int32_t C) {
        TtsCol *Col = FGridCols->Col(GetDataCol(C));
        return !Col || Col->Visible();
    };
    auto RowGoes = [&](int32_t R) {
        return RowShown(R) && !(Skip && IsRowReadOnly(GetDataRow(R)));
    };
    auto ColGoes = [&](int32_t C) {
        TtsCol *Col = FGridCols->Col(GetDataCol(C));
        return ColShown(C) && !(Skip && Col && Col->GetReadOnly());
    };
    int32_t LastCol = ColCount() - 1;
    int32_t LastRow = Rows();
    // Down and Tab go on into the row for appending.
    int32_t AppendRow = FGridMode == gmEditInsert ? RowCount() - 1 : LastRow;
    if (LastCol < 1 || LastRow < 1)
        return;
    int32_t Col = FCurDisplayCol;
    int32_t Row = FCurDisplayRow;
    int32_t Page = std::max(1, GetVisibleRowCount());
    // The view the move starts from; a page key moves it by the page.
    TGridCoord From{LeftCol(), TopRow()};
    // Next and previous cell; Tab goes on to the next row only when rows
    // wrap, Left and Right never do.
    auto CellGoes = [&](int32_t C, int32_t R) {
        return ColShown(C) && !(Skip && CellIsReadOnly(GetDataCol(C), GetDataRow(R)));
    };
    auto InRow = [&](int32_t C, int32_t R, int32_t Step) {
        for (C += Step; C >= 1 && C <= LastCol; C += Step)
            if (CellGoes(C, R))
                return C;
        return -1;
    };
    auto NextCell = [&](int32_t Step, bool Wrap) {
        int32_t Next = InRow(Col, Row, Step);
        if (Next != -1) {
            Col = Next;
            return true;
        }
        for (int32_t R = Wrap ? NextPosition(Row, Step, AppendRow, RowShown) : -1; R != -1;
             R = NextPosition(R, Step, AppendRow, RowShown)) {
            Next = InRow(Step > 0 ? 0 : LastCol + 1, R, Step);
            if (Next != -1) {
                Col = Next;
                Row = R;
                return true;
            }
        }
        return false;
    };
    const bool CellMoves =
        ((FGridMode == gmEdit || FGridMode == gmEditInsert) && GridStatus() == grNormal) ||
        FocusRectActive();
    bool Scrolled = false;
    bool Handled = true;
    if (Shift == CtrlOnly) {
        switch (Key) {
        case VK_HOME:
            Col = NextPosition(0, 1, LastCol, ColGoes);
            Row = NextPosition(0, 1, LastRow, RowGoes);
            break;
        case VK_END:
            Col = NextPosition(LastCol + 1, -1, LastCol, ColGoes);
            Row = NextPosition(LastRow + 1, -1, LastRow, RowGoes);
            break;
        case VK_UP:
            Row = NextPosition(0, 1, LastRow, RowGoes);
            break;
        case VK_DOWN:
            Row = NextPosition(LastRow + 1, -1, LastRow, RowGoes);
            break;
        case VK_LEFT:
            Col = NextPosition(0, 1, LastCol, ColGoes);
            break;
        case VK_RIGHT:
            Col = NextPosition(LastCol + 1, -1, LastCol, ColGoes);
            break;
        default:
            Handled = false;
        }
    } else if (Shift == NoShift) {
        switch (Key) {
        case VK_UP:
            Row = NextPosition(Row, -1, LastRow, RowGoes);
            break;
        case VK_DOWN:
            Row = NextPosition(Row, 1, AppendRow, RowGoes);
            break;
        case VK_LEFT:
        case VK_RIGHT:
            // Between cells they move as Tab and Shift+Tab do.
            if (CellMoves)
                NextCell(Key == VK_RIGHT ? 1 : -1, TabRowWrap);
            else
                Scrolled = ScrollOneCol(Key == VK_RIGHT ? 1 : -1, Col, From);
            break;
        case VK_PRIOR: {
            int32_t First = NextPosition(0, 1, LastRow, RowGoes);
            // With no row to go to (all hidden) the current cell stays.
            if (First == -1) {
                Row = -1;
                break;
            }
            Row = std::max(First, Row - Page);
            if (!RowGoes(Row))
                Row = NextPosition(Row, 1, LastRow, RowGoes);
            From.Y = std::max(FixedRows(), From.Y - std::max(Page, FCurDisplayRow - Row));
            break;
        }
        case VK_NEXT: {
            int32_t Last = NextPosition(LastRow + 1, -1, LastRow, RowGoes);
            // From a fixed row a page down lands one page below the fixed
            // area.
            bool Fixed = Row < FixedRows();
            Row = std::min(Last, Fixed ? FixedRows() + Page : Row + Page);
            if (!RowGoes(Row))
                Row = NextPosition(Row, -1, LastRow, RowGoes);
            // The view moves by as much, the last page staying full.
            if (Row != -1)
                From.Y =
                    std::max(FixedRows(), std::min(GetMaxTopRow(),
                                                   From.Y + (Fixed ? Page : Row - FCurDisplayRow)));
            break;
        }
        case VK_TAB:
            // Without cells to move between Tab is the dialog's.
            Handled = CellMoves;
            if (CellMoves && !NextCell(1, TabRowWrap) && Enter && CheckEndEdit(-1, -1, true)) {
                // Enter on the last cell ends the edit and leaves its text
                // selected.
                InvalidateRow(FCurDisplayRow);
                CurrentCell()->SelectAll();
            }
            break;
        default:
            Handled = false;
        }
    } else if (Shift == ShiftOnly && Key == VK_TAB) {
        Handled = CellMoves;
        if (CellMoves)
            NextCell(-1, TabRowWrap);
    } else {
        Handled = false;
    }
    if (!Handled)
        return;
    Key = 0;
    if (Col != -1 && Row != -1 && (Col != FCurDisplayCol || Row != FCurDisplayRow) &&
        CheckEndEdit(GetDataCol(Col), GetDataRow(Row))) {
        // The row selection gives way to the row moved to, also when a
        // key (Ctrl+Home, Ctrl+End) moves to another column as well.
        if (GridStatus() == grRowSelect && Row != FCurDisplayRow) {
            InvertSelectedRows(1, RowCount() - 1, false);
            DeleteAllRowSelection();
            AddRowSelection(Row, Row);
            KeyMoveTo(Col, Row, From);
            InvalidateRow(Row);
        } else if (Scrolled) {
            // The view went one column on; the current column need not
            // show whole.
            MoveCurrentCell(Col, Row, From);
        } else {
            KeyMoveTo(Col, Row, From);
        }
    } else if (From.X != LeftCol() || From.Y != TopRow()) {
        MoveTopLeft(From.X, From.Y);
    }
    CheckRowSelection(false);
    ReportSelections(true);
}

bool TtsBaseGrid::ScrollOneCol(int32_t Step, int32_t &Col, TGridCoord &View)
{
    // Without cells to move between (a list box, a selection) Left and
    // Right scroll the view a column, the current column kept in step.
    auto Shown = [this](int32_t C) {
        TtsCol *Column = FGridCols->Col(GetDataCol(C));
        return !Column || Column->Visible();
    };
    int32_t LastCol = ColCount() - 1;
    if (Step > 0) {
        if (LeftCol() >= GetMaxLeftCol())
            return false;
        int32_t Left = NextPosition(LeftCol(), 1, LastCol, Shown);
        if (Left == -1)
            return false;
        View.X = Left;
        int32_t Next = NextPosition(Col, 1, LastCol, Shown);
        Col = std::max(Next == -1 ? Col : Next, Left);
        return true;
    }
    if (LeftCol() <= MinLeftCol())
        return false;
    int32_t Left = NextPosition(LeftCol(), -1, LastCol, Shown);
    if (Left < FixedCols())
        return false;
    View.X = Left;
    int32_t Prev = NextPosition(Col, -1, LastCol, Shown);
    if (Prev != -1)
        Col = Prev;
    return true;
}
