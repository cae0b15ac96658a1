// Placing the view: the application sets the top-left scrolling cell; the
// view that shows a cell whole; the current cell put into view, and the
// view back at the start after the data was refreshed.
#include "grid/control/TtsBaseGrid.h"
#include "grid/control/TtsCurrentCell.h"

#include <algorithm>

void TtsBaseGrid::SetTopLeft(int32_t ACol, int32_t ARow)
{
    // MoveTopLeft keeps the cell between the first scrolling one and the
    // largest top-left cell.
    MoveTopLeft(ACol, ARow);
}

TGridCoord TtsBaseGrid::ViewShowing(int32_t ACol, int32_t ARow)
{
    return ViewShowing(ACol, ARow, TGridCoord{LeftCol(), TopRow()});
}

TGridCoord TtsBaseGrid::ViewShowing(int32_t ACol, int32_t ARow, TGridCoord From)
{
    int32_t Left = From.X;
    int32_t Top = From.Y;
    // A partly shown column or row is not in view: the view moves on until
    // the cell shows whole.
    if (ACol >= FixedCols()) {
        if (ACol < Left)
            Left = ACol;
        else
            while (Left < ACol && ACol > LastWholeCol(Left))
                ++Left;
    }
    if (ARow >= FixedRows()) {
        if (ARow < Top)
            Top = ARow;
        else
            while (Top < ARow && ARow > LastWholeRow(Top))
                ++Top;
    }
    return TGridCoord{Left, Top};
}

void TtsBaseGrid::PutCurrentCellInView()
{
    if (FCurDisplayCol < 1 || FCurDisplayCol > ColCount() - 1 || FCurDisplayRow < 1 ||
        FCurDisplayRow > RowCount() - 1 || !CurrentCell()->GridState())
        return;
    TGridCoord View = ViewShowing(FCurDisplayCol, FCurDisplayRow);
    CheckHideControl(true);
    if (View.X != LeftCol() || View.Y != TopRow())
        MoveTopLeft(View.X, View.Y);
    CheckInvalidateCell(0, FCurDisplayRow);
    FTextSelectMode = tsAll;
    ShowGridControl();
    DrawCurrentFocusRect();
    Update();
}

void TtsBaseGrid::RefreshData(TtsResetOrder Order, TtsResetPosition Position)
{
    ClearControlBuffer();
    FTextSelectMode = tsAll;
    if (Order == roCols || Order == roBoth)
        ResetColProperties(TtsProperties{prDisplayNumber});
    if (Order == roRows || Order == roBoth)
        ResetRowProperties(TtsProperties{prDisplayNumber});
    if (Position != rpNone) {
        // One repaint for the whole move, also when a step fails.
        struct NoPaint
        {
            TtsBaseGrid *G;
            explicit NoPaint(TtsBaseGrid *AG) : G(AG) { G->SetEnablePaint(false); }
            ~NoPaint() { G->SetEnablePaint(true); }
        } Guard(this);
        int32_t Left = Position == rpTop ? LeftCol() : FixedCols();
        int32_t Top = Position == rpLeft ? TopRow() : FixedRows();
        Left = std::min(Left, std::max(ColCount() - 1, FixedCols()));
        Top = std::min(Top, std::max(RowCount() - 1, FixedRows()));
        if (Left != LeftCol() || Top != TopRow())
            MoveTopLeft(Left, Top);
    }
    RedisplayControl(false);
    Invalidate();
    Update();
}
