/*
 * Passes the base grid's notifications on to the application's event handlers, each called only
 * when it is assigned and events may be raised.
 */
#include "grid/control/TtsCustomGrid.h"

TtsCustomGrid::TtsCustomGrid(TComponent *AOwner) : TtsBaseGrid(AOwner) {}

void TtsCustomGrid::CellLoadedEvent(int32_t DataCol, int32_t DataRow, Variant &Value,
                                    TtsControlType ControlType)
{
    // The row event comes before the first cell event of a row and once per run of cells: loading
    // rows 3, 3, 4, 3 raises it three times. The row is noted first, so a handler that loads a
    // cell of the same row does not raise it again.
    if (DataRow != FLastLoadedRow) {
        FLastLoadedRow = DataRow;
        DoRowLoaded(DataRow);
    }
    DoCellLoaded(DataCol, DataRow, Value);
    // A value handed back must suit the cell; text cells take it as text.
    if (!Value.IsEmpty()) {
        // Text cells are checked on the converted value, so a number handed back is judged as
        // text.
        CheckVarType(ControlType,
                     ControlType == ctText ? CheckStrValue(ControlType, Value) : Value);
        Value = CheckStrValue(ControlType, Value);
    }
}

void TtsCustomGrid::DoCellLoaded(int32_t DataCol, int32_t DataRow, Variant &Value)
{
    if (OnCellLoaded && CanActivateEvent())
        OnCellLoaded(this, DataCol, DataRow, Value);
}

void TtsCustomGrid::DoRowLoaded(int32_t DataRow)
{
    if (OnRowLoaded && CanActivateEvent())
        OnRowLoaded(this, DataRow);
}

void TtsCustomGrid::DoColMoved(int32_t ToDisplayCol, int32_t Count, bool ByUser)
{
    // Moves made while the grid is deleting are not reported.
    if (OnColMoved && CanActivateEvent() && !Deleting())
        OnColMoved(this, ToDisplayCol, Count, ByUser);
}

void TtsCustomGrid::DoRowMoved(int32_t ToDisplayRow, int32_t Count, bool ByUser)
{
    if (OnRowMoved && CanActivateEvent() && !Deleting())
        OnRowMoved(this, ToDisplayRow, Count, ByUser);
}

void TtsCustomGrid::DoInsertCol(int32_t DataCol, bool ByUser)
{
    if (OnInsertCol && CanActivateEvent())
        OnInsertCol(this, DataCol, ByUser);
}

void TtsCustomGrid::RowInserted(int32_t DataRow, bool ByUser) { DoInsertRow(DataRow, ByUser); }

void TtsCustomGrid::DoColCountChanged(int32_t OldCount, int32_t NewCount)
{
    if (OnColCountChanged && CanActivateEvent())
        OnColCountChanged(this, OldCount, NewCount);
}

void TtsCustomGrid::DoRowCountChanged(int32_t OldCount, int32_t NewCount)
{
    if (OnRowCountChanged && CanActivateEvent())
        OnRowCountChanged(this, OldCount, NewCount);
}
