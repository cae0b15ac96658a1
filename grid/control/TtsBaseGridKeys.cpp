// Keys that reach the grid window: the application hears each key first and
// may take it; the rest move the current cell and page through the grid. The
// shift state is compared exactly, so Ctrl+Shift+key matches no row here.
#include "grid/control/TtsBaseGrid.h"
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
    if (ACol == FCurDisplayCol && ARow == FCurDisplayRow)
        return;
    ClearCurrentFocusRect();
    CheckInvalidateCell(FCurDisplayCol, FCurDisplayRow);
    CheckInvalidateCell(0, FCurDisplayRow);
    FCurDisplayCol = ACol;
    FCurDisplayRow = ARow;
    CheckInvalidateCell(ACol, ARow);
    CheckInvalidateCell(0, ARow);
    // The view follows the current cell when it left the scrolling area.
    TGridCoord View = ViewShowing(ACol, ARow);
    if (View.X != LeftCol() || View.Y != TopRow())
        MoveTopLeft(View.X, View.Y);
    CurrentCellMoved();
    DrawCurrentFocusRect();
    CheckRowColChanged();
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
    if (Key == VK_ESCAPE && FMouseStatus != msNormal && FMouseStatus != msButtonDown) {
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
    if (FMouseStatus != msNormal && FMouseStatus != msButtonDown)
        return;
    if (EditKeyDown(Key, Shift) || Key == 0)
        return;
    auto RowShown = [this](int32_t R) { return IsRowVisible(GetDataRow(R)); };
    auto ColShown = [this](int32_t C) {
        TtsCol *Col = FGridCols->Col(GetDataCol(C));
        return !Col || Col->Visible();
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
    // Tab goes to the next cell of the row, and on to the next row only
    // when rows wrap.
    auto Tab = [&](int32_t Step) {
        int32_t Next = NextPosition(Col, Step, LastCol, ColShown);
        if (Next != -1) {
            Col = Next;
            return;
        }
        int32_t NextRow = TabRowWrap ? NextPosition(Row, Step, AppendRow, RowShown) : -1;
        if (NextRow == -1)
            return;
        Row = NextRow;
        Col = NextPosition(Step > 0 ? 0 : LastCol + 1, Step, LastCol, ColShown);
    };
    bool Handled = true;
    if (Shift == CtrlOnly) {
        switch (Key) {
        case VK_HOME:
            Col = NextPosition(0, 1, LastCol, ColShown);
            Row = NextPosition(0, 1, LastRow, RowShown);
            break;
        case VK_END:
            Col = NextPosition(LastCol + 1, -1, LastCol, ColShown);
            Row = NextPosition(LastRow + 1, -1, LastRow, RowShown);
            break;
        case VK_UP:
            Row = NextPosition(0, 1, LastRow, RowShown);
            break;
        case VK_DOWN:
            Row = NextPosition(LastRow + 1, -1, LastRow, RowShown);
            break;
        case VK_LEFT:
            Col = NextPosition(0, 1, LastCol, ColShown);
            break;
        case VK_RIGHT:
            Col = NextPosition(LastCol + 1, -1, LastCol, ColShown);
            break;
        default:
            Handled = false;
        }
    } else if (Shift == NoShift) {
        switch (Key) {
        case VK_UP:
            Row = NextPosition(Row, -1, LastRow, RowShown);
            break;
        case VK_DOWN:
            Row = NextPosition(Row, 1, AppendRow, RowShown);
            break;
        case VK_LEFT:
            Col = NextPosition(Col, -1, LastCol, ColShown);
            break;
        case VK_RIGHT:
            Col = NextPosition(Col, 1, LastCol, ColShown);
            break;
        case VK_PRIOR:
            Row = std::max(NextPosition(0, 1, LastRow, RowShown), Row - Page);
            if (!RowShown(Row))
                Row = NextPosition(Row, 1, LastRow, RowShown);
            break;
        case VK_NEXT:
            Row = std::min(NextPosition(LastRow + 1, -1, LastRow, RowShown), Row + Page);
            if (!RowShown(Row))
                Row = NextPosition(Row, -1, LastRow, RowShown);
            break;
        case VK_TAB:
            Tab(1);
            break;
        default:
            Handled = false;
        }
    } else if (Shift == ShiftOnly && Key == VK_TAB) {
        Tab(-1);
    } else {
        Handled = false;
    }
    if (!Handled)
        return;
    Key = 0;
    if (Col != -1 && Row != -1 && (Col != FCurDisplayCol || Row != FCurDisplayRow) &&
        CheckEndEdit(GetDataCol(Col), GetDataRow(Row))) {
        // A single selected row moves with the current row.
        if (FGridStatus == grRowSelect && Row != FCurDisplayRow && Col == FCurDisplayCol) {
            InvertSelectedRows(1, RowCount() - 1, false);
            DeleteAllRowSelection();
            AddRowSelection(Row, Row);
            SetCurrentCell(Col, Row);
            InvalidateRow(Row);
        } else {
            SetCurrentCell(Col, Row);
        }
    }
    CheckRowSelection(false);
    ReportSelections(true);
}
