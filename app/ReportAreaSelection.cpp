// The report grid's rectangle of selected cells, as the mouse and the keys
// change it, and copying it as tab-separated text for a spreadsheet.
#include "app/ReportArea.h"

#include "grid/control/TtsGrid.h"
#include "kq/core/KqException.h"
#include "platform/vcl/TClipboard.h"
#include "platform/vcl/TMenuItem.h"
#include "platform/vcl/VirtualKeys.h"

#include <algorithm>

namespace {

// All four edges belong to the rectangle. The all-zero rectangle contains no cell, as cells count
// from 1.
bool Inside(const TGridRect &R, int32_t Col, int32_t Row)
{
    return Col >= R.Left && Col <= R.Right && Row >= R.Top && Row <= R.Bottom;
}

// The grid's own selected rectangle; all zero when it has none.
TGridRect GridSelection(TtsGrid *Grid)
{
    // Callers recognize the zero rectangle as no selection: SelectedText by an edge below 1,
    // CanCopy by comparing with an empty one.
    return Grid->GridStatus() == grCellSelect ? Grid->CellRange() : TGridRect{};
}

} // namespace

// ---- Mouse ----

void ReportArea::tsReportGridMouseDown(TObject *, TMouseButton Button, TShiftState Shift, int X,
                                       int Y)
{
    // The anchor is the corner that stays and CurCol, CurRow the one that moves. Pressing sets
    // both, tsReportGridMouseMove shows the rectangle between them, and tsReportGridClickCell
    // stores its final edges.
    MouseIsDown = true;
    ClickInSelection = false;
    bool Fresh = true;
    int32_t Col = -1;
    int32_t Row = -1;
    tsReportGrid->CellFromXY(X, Y, Col, Row);
    // A point outside the cells on either axis counts as outside on both.
    if (Col < 1 || Row < 1) {
        Col = -1;
        Row = -1;
    }
    CurCol = Col;
    CurRow = Row;
    if (Button == mbRight && Col > 0 && Row > 0 && Inside(GridSelection(tsReportGrid), Col, Row)) {
        // The selection stays for the pop-up menu's copy.
        ClickInSelection = true;
        return;
    }
    // Read before the anchor changes: a plain click moves an existing anchor, a Shift click keeps
    // it, and the first click sets it at the end, with or without Shift. With the anchor at column
    // 2, row 3, a Shift click on column 4, row 1 selects columns 2 to 4 and rows 1 to 3.
    const bool HaveAnchor = AnchorRow != -1 || AnchorCol != -1;
    if (HaveAnchor) {
        if (Shift.Contains(ssShift)) {
            SelLeft = std::min(AnchorCol, Col);
            SelRight = std::max(AnchorCol, Col);
            SelTop = std::min(AnchorRow, Row);
            SelBottom = std::max(AnchorRow, Row);
            tsReportGrid->SelectCells(SelLeft, SelTop, SelRight, SelBottom);
            tsReportGrid->Invalidate();
            Fresh = false;
        } else {
            AnchorCol = CurCol;
            AnchorRow = CurRow;
        }
    }
    if (Fresh && Col > 0 && Row > 0) {
        tsReportGrid->SelectCells(Col, Row, Col, Row);
        SelLeft = SelRight = Col;
        SelTop = SelBottom = Row;
    }
    if (!HaveAnchor) {
        AnchorCol = CurCol;
        AnchorRow = CurRow;
    }
}

void ReportArea::tsReportGridMouseMove(TObject *, TShiftState, int X, int Y)
{
    // Dragging after a right click inside the rectangle must not replace what the pop-up menu is
    // to copy.
    if (!MouseIsDown || ClickInSelection)
        return;
    int32_t Col = -1;
    int32_t Row = -1;
    tsReportGrid->CellFromXY(X, Y, Col, Row);
    if (Col > 0 && Row > 0 && AnchorCol > 0 && AnchorRow > 0) {
        // Only the grid's own selection follows the drag; the Sel fields and the current cell are
        // brought up to date in tsReportGridClickCell.
        tsReportGrid->SelectCells(std::min(AnchorCol, Col), std::min(AnchorRow, Row),
                                  std::max(AnchorCol, Col), std::max(AnchorRow, Row));
        tsReportGrid->Invalidate();
    }
}

// Clears the grid and the model together. With no current cell the movement keys are left to the
// grid until a click or Select All sets one.
void ReportArea::ClearGridSelection()
{
    tsReportGrid->ResetSelection();
    CurCol = CurRow = AnchorCol = AnchorRow = -1;
    SelLeft = SelTop = SelRight = SelBottom = -1;
}

void ReportArea::tsReportGridMouseUp(TObject *, TMouseButton, TShiftState, int, int)
{
    MouseIsDown = false;
}

void ReportArea::tsReportGridClickCell(TObject *Sender, int32_t DataColDown, int32_t DataRowDown,
                                       int32_t DataColUp, int32_t DataRowUp,
                                       TtsClickPosition DownPos, TtsClickPosition)
{
    if (DownPos == cpNone) {
        ClearGridSelection();
        return;
    }
    // A right click inside the rectangle keeps it for the pop-up menu: the
    // model stays what the grid shows.
    if (ClickInSelection)
        return;
    // If the button is released outside the cells, the cell it was pressed on stays current.
    if (DataColUp > 0 && DataRowUp > 0) {
        CurCol = DataColUp;
        CurRow = DataRowUp;
    }
    if (AnchorCol > 0 && AnchorRow > 0 && CurCol > 0 && CurRow > 0) {
        SelLeft = std::min(AnchorCol, CurCol);
        SelRight = std::max(AnchorCol, CurCol);
        SelTop = std::min(AnchorRow, CurRow);
        SelBottom = std::max(AnchorRow, CurRow);
    }
    // Row 1 holds the headings. Only a press and release on the same one counts as a heading
    // click; a drag across several just selects them.
    if (DataRowDown == 1 && DataRowUp == 1 && DataColDown == DataColUp && DataColDown > 0)
        tsReportGridHeadingClick(Sender, DataColDown);
}

// ---- Keys ----

void ReportArea::tsReportGridKeyDown(TObject *Sender, uint16_t &Key, TShiftState Shift)
{
    // The grid takes every key while it has the focus: copying and
    // selecting everything work from it as from the Edit menu.
    if (Shift == TShiftState(ssCtrl) && (Key == 'C' || Key == VK_INSERT)) {
        actCopyExecute(Sender);
        Key = 0;
        return;
    }
    if (Shift == TShiftState(ssCtrl) && Key == 'A') {
        actSelectAllExecute(Sender);
        Key = 0;
        return;
    }
    switch (Key) {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
        break;
    default:
        return;
    }
    // Key is left unchanged here, so the grid may still act on it.
    if (CurRow == -1 || CurCol == -1)
        return;
    TtsGrid *G = tsReportGrid;
    const int32_t V = static_cast<int32_t>(G->GetVisibleRows());
    const int32_t Cols = G->Cols();
    const int32_t Rows = G->Rows();
    int32_t Col = CurCol;
    int32_t Row = CurRow;
    int32_t Left = SelLeft;
    int32_t Top = SelTop;
    int32_t Right = SelRight;
    int32_t Bottom = SelBottom;
    // These flags tell which edge moves: the current cell lies on the top edge when it is at or
    // above the anchor, on the left edge when at or left of it. The cell made current at the end
    // is read from the same edges.
    bool TopEdge = CurRow <= AnchorRow;
    bool LeftEdge = CurCol <= AnchorCol;

    if (Shift.Contains(ssShift)) {
        switch (Key) {
        case VK_LEFT:
            (LeftEdge ? Left : Right) -= 1;
            break;
        case VK_UP:
            (TopEdge ? Top : Bottom) -= 1;
            break;
        case VK_RIGHT:
            // In the anchor's own column the right edge must move, hence the strict test. From a
            // single cell in column 3, Shift+Right gives columns 3 to 4, and Shift+Left then
            // brings the right edge back to 3. Shift+Down does the same with rows.
            LeftEdge = CurCol < AnchorCol;
            (LeftEdge ? Left : Right) += 1;
            break;
        case VK_DOWN:
            TopEdge = CurRow < AnchorRow;
            (TopEdge ? Top : Bottom) += 1;
            break;
        case VK_PRIOR:
            // A page moves the current edge by V - 1 rows. If the bottom edge would pass the
            // anchor, the rectangle flips over it: with V = 10, anchor 20 and bottom 25, the top
            // becomes 16, the bottom 20, and the top edge is now current.
            if (CurRow == Top) {
                Top -= V - 1;
            } else if (Bottom - V < AnchorRow) {
                Top = Bottom - V + 1;
                Bottom = AnchorRow;
                TopEdge = true;
            } else {
                Bottom -= V - 1;
            }
            // When the top edge is the first row below the fixed ones, the fixed rows are taken in
            // as well.
            if (Top == G->FixedRowCount() + 1)
                Top = 1;
            break;
        case VK_NEXT:
            // The mirror of Page Up: with V = 10, anchor 20 and top 15, the rectangle becomes rows
            // 20 to 24. TopEdge is cleared because a single cell counts as a top edge at first.
            if (CurRow == Bottom) {
                Bottom += V - 1;
                TopEdge = false;
            } else if (Top + V > AnchorRow) {
                Bottom = Top + V - 1;
                Top = AnchorRow;
                TopEdge = false;
            } else {
                Top += V - 1;
            }
            break;
        case VK_HOME:
            Row = Col = Top = Left = 1;
            break;
        case VK_END:
            Row = Bottom = Rows;
            Col = Right = Cols;
            break;
        default:
            break;
        }
    } else {
        switch (Key) {
        case VK_LEFT:
            --Col;
            break;
        case VK_RIGHT:
            ++Col;
            break;
        case VK_UP:
            --Row;
            break;
        case VK_DOWN:
            ++Row;
            break;
        case VK_HOME:
            Col = Row = 1;
            break;
        case VK_END:
            Col = Cols;
            Row = Rows;
            break;
        case VK_PRIOR:
            Row -= V;
            break;
        case VK_NEXT:
            Row += V;
            break;
        default:
            break;
        }
        // Without Shift the rectangle shrinks to the new cell, which also becomes the anchor. Page
        // Down from row 95 of 100 with V = 10 aims at 105 and stops at 100. The upper limit is at
        // least 1 because std::clamp needs its limits in order, also for an empty grid.
        Col = std::clamp(Col, 1, std::max(Cols, 1));
        Row = std::clamp(Row, 1, std::max(Rows, 1));
        Left = Right = AnchorCol = Col;
        Top = Bottom = AnchorRow = Row;
        TopEdge = LeftEdge = true;
    }
    // The key is handled here: left to the grid it would move the current
    // cell a second time.
    Key = 0;
    if (G->GridStatus() != grNormal)
        G->ResetSelection();
    // Edges moved with Shift can leave the grid: Shift+Up in row 1 gives 0, brought back to 1. The
    // current cell is taken from the edges only after this.
    const auto ClampCol = [&](int32_t C) { return std::clamp(C, 1, std::max(Cols, 1)); };
    const auto ClampRow = [&](int32_t R) { return std::clamp(R, 1, std::max(Rows, 1)); };
    Left = ClampCol(Left);
    Right = ClampCol(Right);
    Top = ClampRow(Top);
    Bottom = ClampRow(Bottom);
    CurRow = TopEdge ? Top : Bottom;
    CurCol = LeftEdge ? Left : Right;
    if (Cols < 1 || Rows < 1)
        return;
    // The view shows the current cell, also one that stays (an end
    // reached) where the user scrolled away. A cell among the fixed ones
    // that never scroll (Home, or Up, Left and Page Up to the top) takes
    // the rest of the grid back to its start on that axis.
    G->SetCurrentCell(CurCol, CurRow);
    // With one fixed row, going to row 1 while the view starts at row 30 sets ViewTop to 2; an
    // axis whose current cell is not fixed keeps its position. LeftCol and TopRow are read after
    // SetCurrentCell, so a scroll made there is kept.
    const int32_t ViewLeft = CurCol <= G->FixedColCount() ? G->FixedColCount() + 1 : G->LeftCol();
    const int32_t ViewTop = CurRow <= G->FixedRowCount() ? G->FixedRowCount() + 1 : G->TopRow();
    if (ViewLeft != G->LeftCol() || ViewTop != G->TopRow())
        G->SetTopLeft(ViewLeft, ViewTop);
    G->SelectCells(Left, Top, Right, Bottom);
    G->Invalidate();
    SelLeft = Left;
    SelTop = Top;
    SelRight = Right;
    SelBottom = Bottom;
}

// ---- Commands ----

void ReportArea::actSelectAllExecute(TObject *)
{
    TtsGrid *G = tsReportGrid;
    if (G->Cols() < 1 || G->Rows() < 1)
        return;
    G->SelectCells(1, 1, G->Cols(), G->Rows());
    // The anchor is the first cell and the current cell the last, so Shift with an arrow key then
    // moves the lower right corner.
    SelLeft = SelTop = AnchorCol = AnchorRow = 1;
    SelRight = CurCol = G->Cols();
    SelBottom = CurRow = G->Rows();
    G->Invalidate();
    // With the focus in the grid, the keys for moving and copying reach it directly.
    if (G->CanFocus())
        G->SetFocus();
}

AnsiString ReportArea::SelectedText()
{
    // Read from the grid, not from the Sel fields, so the text matches what is highlighted even
    // during a drag.
    const TGridRect R = GridSelection(tsReportGrid);
    AnsiString Text;
    if (R.Left < 1 || R.Top < 1)
        return Text;
    // Separators go only between cells and between rows, with none at the end: two rows of two
    // cells give A, tab, B, newline, C, tab, D.
    for (int32_t Row = R.Top; Row <= R.Bottom; ++Row) {
        if (Row > R.Top)
            Text += "\n";
        for (int32_t Col = R.Left; Col <= R.Right; ++Col) {
            if (Col > R.Left)
                Text += "\t";
            Text += VarToStr(tsReportGrid->GetCellValue(Col, Row));
        }
    }
    return Text;
}

void ReportArea::actCopyExecute(TObject *)
{
    // Without a selection the clipboard keeps what the user put there.
    if (CanCopy())
        Clipboard()->SetAsText(SelectedText());
}

bool ReportArea::CanCopy() { return !(GridSelection(tsReportGrid) == TGridRect{}); }

// Checked at each opening of the menu, as the selection may have changed since the last.
void ReportArea::popReportPopup(TObject *) { mitReportCopy->SetEnabled(CanCopy()); }
