#include "grid/base/TDrawGrid_ts.h"
#include "grid/base/TStringSparseList.h"

// ---- The draw grid ----

AnsiString TDrawGrid_ts::GetEditMask(int32_t ACol, int32_t ARow)
{
    AnsiString Value;
    if (OnGetEditMask)
        OnGetEditMask(this, ACol, ARow, Value);
    return Value;
}

AnsiString TDrawGrid_ts::GetEditText(int32_t ACol, int32_t ARow)
{
    AnsiString Value;
    if (OnGetEditText)
        OnGetEditText(this, ACol, ARow, Value);
    return Value;
}

void TDrawGrid_ts::SetEditText(int32_t ACol, int32_t ARow, const AnsiString &Value)
{
    if (OnSetEditText)
        OnSetEditText(this, ACol, ARow, Value);
}

void TDrawGrid_ts::DrawCell(int32_t ACol, int32_t ARow, const TRect &ARect, TGridDrawState AState)
{
    if (OnDrawCell)
        OnDrawCell(this, ACol, ARow, ARect, AState);
}

bool TDrawGrid_ts::SelectCell(int32_t ACol, int32_t ARow)
{
    bool CanSelect = true;
    if (OnSelectCell)
        OnSelectCell(this, ACol, ARow, CanSelect);
    return CanSelect;
}

void TDrawGrid_ts::ColumnMoved(int32_t FromIndex, int32_t ToIndex)
{
    if (OnColumnMoved)
        OnColumnMoved(this, FromIndex, ToIndex);
}

void TDrawGrid_ts::RowMoved(int32_t FromIndex, int32_t ToIndex)
{
    if (OnRowMoved)
        OnRowMoved(this, FromIndex, ToIndex);
}

void TDrawGrid_ts::TopLeftChanged()
{
    TCustomGrid_ts::TopLeftChanged();
    if (OnTopLeftChanged)
        OnTopLeftChanged(this);
}

// ---- The string grid ----

TStringGrid_ts::TStringGrid_ts(TComponent *AOwner)
    : TDrawGrid_ts(AOwner), FCellData(RowCount() > 256)
{
}

TStringGrid_ts::~TStringGrid_ts()
{
    FCellData.ForEachItem([](int32_t, void *Item) {
        delete static_cast<TStringSparseList *>(Item);
        return 0;
    });
}

TStringSparseList *TStringGrid_ts::DataRow(int32_t ARow) const
{
    if (ARow < 0 || ARow >= FCellData.Count())
        return nullptr;
    return static_cast<TStringSparseList *>(FCellData.Get(ARow));
}

TStringSparseList *TStringGrid_ts::EnsureDataRow(int32_t ARow)
{
    TStringSparseList *Row = DataRow(ARow);
    if (!Row) {
        Row = new TStringSparseList(ColCount() > 512);
        FCellData.Put(ARow, Row);
    }
    return Row;
}

AnsiString TStringGrid_ts::GetCells(int32_t ACol, int32_t ARow) const
{
    const TStringSparseList *Row = DataRow(ARow);
    return Row && ACol >= 0 && ACol < Row->Count() ? Row->Get(ACol) : AnsiString();
}

void TStringGrid_ts::SetCells(int32_t ACol, int32_t ARow, const AnsiString &Value)
{
    EnsureDataRow(ARow)->Put(ACol, Value);
    UpdateCell(ACol, ARow);
}

TObject *TStringGrid_ts::GetObjects(int32_t ACol, int32_t ARow) const
{
    const TStringSparseList *Row = DataRow(ARow);
    return Row && ACol >= 0 && ACol < Row->Count() ? Row->GetObject(ACol) : nullptr;
}

void TStringGrid_ts::SetObjects(int32_t ACol, int32_t ARow, TObject *Value)
{
    EnsureDataRow(ARow)->PutObject(ACol, Value);
    UpdateCell(ACol, ARow);
}

void TStringGrid_ts::UpdateCell(int32_t ACol, int32_t ARow)
{
    if (FUpdating) {
        FNeedsUpdating = true;
        return;
    }
    InvalidateCell(ACol, ARow);
}

void TStringGrid_ts::SetUpdateState(bool Updating)
{
    FUpdating = Updating;
    if (!Updating && FNeedsUpdating) {
        InvalidateGrid();
        FNeedsUpdating = false;
    }
}

AnsiString TStringGrid_ts::GetEditText(int32_t ACol, int32_t ARow)
{
    AnsiString Value = GetCells(ACol, ARow);
    if (OnGetEditText)
        OnGetEditText(this, ACol, ARow, Value);
    return Value;
}

void TStringGrid_ts::SetEditText(int32_t ACol, int32_t ARow, const AnsiString &Value)
{
    ++FEditUpdateCount;
    struct Done
    {
        int32_t &N;
        ~Done() { --N; }
    } Guard{FEditUpdateCount};
    if (Value != GetCells(ACol, ARow))
        SetCells(ACol, ARow, Value);
    TDrawGrid_ts::SetEditText(ACol, ARow, Value);
}

void TStringGrid_ts::DrawCell(int32_t ACol, int32_t ARow, const TRect &ARect, TGridDrawState AState)
{
    if (DefaultDrawing())
        Canvas()->TextRect(ARect, ARect.Left + 2, ARect.Top + 2, GetCells(ACol, ARow));
    TDrawGrid_ts::DrawCell(ACol, ARow, ARect, AState);
}

void TStringGrid_ts::ColumnMoved(int32_t FromIndex, int32_t ToIndex)
{
    FCellData.ForEachItem([&](int32_t, void *Item) {
        auto *Row = static_cast<TStringSparseList *>(Item);
        // The cell moves like a string in a list: taken out, the rest
        // shifting, put in at its new place.
        AnsiString Text = FromIndex < Row->Count() ? Row->Get(FromIndex) : AnsiString();
        TObject *Obj = FromIndex < Row->Count() ? Row->GetObject(FromIndex) : nullptr;
        if (FromIndex < Row->Count())
            Row->Delete(FromIndex);
        if (!Text.empty() || Obj) {
            Row->Insert(ToIndex, Text);
            Row->PutObject(ToIndex, Obj);
        } else if (ToIndex < Row->Count()) {
            Row->Insert(ToIndex, AnsiString());
        }
        return 0;
    });
    InvalidateGrid();
    TDrawGrid_ts::ColumnMoved(FromIndex, ToIndex);
}

void TStringGrid_ts::RowMoved(int32_t FromIndex, int32_t ToIndex)
{
    FCellData.Move(FromIndex, ToIndex);
    InvalidateGrid();
    TDrawGrid_ts::RowMoved(FromIndex, ToIndex);
}
