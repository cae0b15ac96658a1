// Presses and releases: a press on a data cell makes it current, and the
// release reports the click with the cells under the press and the release.
#include "grid/control/TtsBaseGrid.h"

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

void TtsBaseGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    FClickPending = true;
    if (CanFocus() && !Focused())
        SetFocus();
    int32_t Col = -1;
    int32_t Row = -1;
    CellFromXY(X, Y, Col, Row);
    FMouseDownCell = TGridCoord{Col, Row};
    if (Button == mbLeft && Col >= 1 && Row >= 1 && Row <= Rows() &&
        CheckEndEdit(GetDataCol(Col), GetDataRow(Row))) {
        ResetSelection();
        SetCurrentCell(Col, Row);
    }
    TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TtsBaseGrid::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TCustomControl::MouseUp(Button, Shift, X, Y);
    if (!FClickPending)
        return;
    FClickPending = false;
    int32_t Col = -1;
    int32_t Row = -1;
    CellFromXY(X, Y, Col, Row);
    auto DataCol = [this](int32_t C) { return C < 0 ? -1 : GetDataCol(C); };
    auto DataRow = [this](int32_t R) { return R < 0 ? -1 : GetDataRow(R); };
    int32_t DownCol = DataCol(FMouseDownCell.X);
    int32_t DownRow = DataRow(FMouseDownCell.Y);
    int32_t UpCol = DataCol(Col);
    int32_t UpRow = DataRow(Row);
    DoClickCell(DownCol, DownRow, UpCol, UpRow, ClickPos(DownCol, DownRow), ClickPos(UpCol, UpRow));
}
