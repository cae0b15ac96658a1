/*
 * Passes a grid's cells to program events and adds storage of a text and an object per cell. A
 * write through SetCells or SetObjects lands in the row's sparse list, made on first use, and then
 * reaches UpdateCell, which repaints the cell or notes the change while an update is running. Row
 * and column views hold no strings: they turn an item index into a cell and call back into the
 * grid. The grid owns both the row lists and the views.
 */
#include "grid/base/TDrawGrid_ts.h"
#include "grid/base/TStringSparseList.h"

#include <algorithm>
#include <memory>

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
    if (!OnDrawCell)
        return;
    if (!UseRightToLeftAlignment()) {
        OnDrawCell(this, ACol, ARow, ARect, AState);
        return;
    }
    // The handler draws in plain coordinates, on the cell's mirrored place.
    TRect Where = ARect;
    // Left and right swap roles under mirroring: with a client width of 200, a cell at 10..50
    // lands at 150..190, the same width.
    Where.Left = ClientWidth() - ARect.Right;
    Where.Right = ClientWidth() - ARect.Left;
    ChangeGridOrientation(false);
    // The destructor turns the mirrored orientation back on even when the handler throws, so the
    // cells painted next keep their layout.
    struct Mirrored
    {
        TDrawGrid_ts *Grid;
        ~Mirrored() { Grid->ChangeGridOrientation(true); }
    } Guard{this};
    OnDrawCell(this, ACol, ARow, Where, AState);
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
    : TDrawGrid_ts(AOwner), FCellData(RowCount() > 256), FRowViews(RowCount() > 256),
      FColViews(ColCount() > 512)
{
}

TStringGrid_ts::~TStringGrid_ts()
{
    auto FreeView = [](int32_t, void *Item) {
        delete static_cast<TStringGridStrings *>(Item);
        return 0;
    };
    FRowViews.ForEachItem(FreeView);
    FColViews.ForEachItem(FreeView);
    FCellData.ForEachItem([](int32_t, void *Item) {
        delete static_cast<TStringSparseList *>(Item);
        return 0;
    });
}

// Answers nullptr for a row out of range or without data, so that reading neither raises the
// list's index error nor creates a row.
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

TStringGridStrings *TStringGrid_ts::EnsureColRow(int32_t Index, bool IsCol)
{
    TSparseList &Views = IsCol ? FColViews : FRowViews;
    auto *View = static_cast<TStringGridStrings *>(Views.Get(Index));
    if (!View) {
        // Row 3 gets view index 4 and column 3 gets -4; the shift by one keeps 0 free for no view.
        // The smart pointer holds the view until Put has stored it, so it is freed if Put throws.
        auto Made = std::make_unique<TStringGridStrings>(this, IsCol ? -(Index + 1) : Index + 1);
        Views.Put(Index, Made.get());
        View = Made.release();
    }
    return View;
}

TStrings *TStringGrid_ts::GetRows(int32_t ARow) { return EnsureColRow(ARow, false); }
TStrings *TStringGrid_ts::GetCols(int32_t ACol) { return EnsureColRow(ACol, true); }
void TStringGrid_ts::SetRows(int32_t ARow, const TStrings *Value)
{
    EnsureColRow(ARow, false)->Assign(Value);
}
void TStringGrid_ts::SetCols(int32_t ACol, const TStrings *Value)
{
    EnsureColRow(ACol, true)->Assign(Value);
}

void TStringGrid_ts::SetCells(int32_t ACol, int32_t ARow, const AnsiString &Value)
{
    EnsureDataRow(ARow)->Put(ACol, Value);
    EnsureColRow(ACol, true);
    EnsureColRow(ARow, false);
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
    EnsureColRow(ACol, true);
    EnsureColRow(ARow, false);
    UpdateCell(ACol, ARow);
}

void TStringGrid_ts::UpdateCell(int32_t ACol, int32_t ARow)
{
    if (FUpdating)
        FNeedsUpdating = true;
    else
        InvalidateCell(ACol, ARow);
    // A cell changed under the editor: the editor shows the new text. Its
    // own changes come back here while they are written and stay.
    if (ACol == Col() && ARow == Row() && FEditUpdateCount == 0)
        InvalidateEditor();
}

void TStringGrid_ts::SetUpdateState(bool Updating)
{
    FUpdating = Updating;
    // An update that changed no cell ends without a repaint.
    if (!Updating && FNeedsUpdating) {
        InvalidateGrid();
        FNeedsUpdating = false;
    }
}

AnsiString TStringGrid_ts::GetEditText(int32_t ACol, int32_t ARow)
{
    // The stored text is the starting value the handler may replace; the inherited method is not
    // called because it would start from an empty one.
    AnsiString Value = GetCells(ACol, ARow);
    if (OnGetEditText)
        OnGetEditText(this, ACol, ARow, Value);
    return Value;
}

void TStringGrid_ts::SetEditText(int32_t ACol, int32_t ARow, const AnsiString &Value)
{
    // A count, not a flag, so nested calls keep the guard up until the outermost one ends. While
    // it is above zero UpdateCell leaves the editor alone instead of reloading it under the user's
    // typing.
    ++FEditUpdateCount;
    struct Done
    {
        int32_t &N;
        ~Done() { --N; }
    } Guard{FEditUpdateCount};
    // Unchanged text is not written, which saves a repaint, yet the event below is raised either
    // way.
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

// Shifts each row's own list, since a column has no storage of its own. Moving column 0 to 2 in a
// row A, B, C, D takes out A, leaving B, C, D, and puts it in at 2, giving B, C, A, D. A row too
// short to hold the column counts as having an empty cell there.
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
            // An empty cell needs an entry only when others lie at or after its new place and must
            // shift; past the row's end nothing is stored.
            Row->Insert(ToIndex, AnsiString());
        }
        return 0;
    });
    InvalidateGrid();
    TDrawGrid_ts::ColumnMoved(FromIndex, ToIndex);
}

void TStringGrid_ts::RowMoved(int32_t FromIndex, int32_t ToIndex)
{
    // Only the pointers to the row lists move. The views know their row by number, so they show
    // the moved data without any change.
    FCellData.Move(FromIndex, ToIndex);
    InvalidateGrid();
    TDrawGrid_ts::RowMoved(FromIndex, ToIndex);
}

// ---- The row and column views ----

TStringGridStrings::TStringGridStrings(TStringGrid_ts *AGrid, int32_t AViewIndex)
    : FGrid(AGrid), FViewIndex(AViewIndex)
{
}

// View index 4 with item 2 means column 2 of row 3; view index -4 with item 2 means column 3 of
// row 2. The item index is not checked here, and for view index 0 both outputs stay as they were.
bool TStringGridStrings::CellOf(int32_t Index, int32_t &ACol, int32_t &ARow) const
{
    if (FViewIndex > 0) {
        ACol = Index;
        ARow = FViewIndex - 1;
    } else if (FViewIndex < 0) {
        ACol = -FViewIndex - 1;
        ARow = Index;
    }
    return FViewIndex != 0;
}

int32_t TStringGridStrings::Count() const
{
    if (FViewIndex == 0)
        return 0;
    return FViewIndex > 0 ? FGrid->ColCount() : FGrid->RowCount();
}

AnsiString TStringGridStrings::Get(int32_t Index) const
{
    int32_t C = 0, R = 0;
    return CellOf(Index, C, R) ? FGrid->GetCells(C, R) : AnsiString();
}

TObject *TStringGridStrings::GetObject(int32_t Index) const
{
    int32_t C = 0, R = 0;
    return CellOf(Index, C, R) ? FGrid->GetObjects(C, R) : nullptr;
}

void TStringGridStrings::Put(int32_t Index, const AnsiString &S)
{
    int32_t C = 0, R = 0;
    if (CellOf(Index, C, R))
        FGrid->SetCells(C, R, S);
}

void TStringGridStrings::PutObject(int32_t Index, TObject *Obj)
{
    int32_t C = 0, R = 0;
    if (CellOf(Index, C, R))
        FGrid->SetObjects(C, R, Obj);
}

int32_t TStringGridStrings::Add(const AnsiString &S)
{
    // Only the text decides whether an item is free: one that holds just an object is taken too,
    // and keeps that object.
    for (int32_t I = 0, N = Count(); I < N; ++I)
        if (Get(I).empty()) {
            Put(I, S.empty() ? AnsiString(" ") : S);
            return I;
        }
    return -1;
}

void TStringGridStrings::Insert(int32_t, const AnsiString &)
{
    throw EInvalidGridOperation("Cannot insert or delete rows from grid");
}

void TStringGridStrings::Delete(int32_t)
{
    throw EInvalidGridOperation("Cannot insert or delete rows from grid");
}

void TStringGridStrings::Clear()
{
    if (FViewIndex > 0) {
        // Only the cells the row holds an entry for; from the last, since
        // blanking the last entry shortens the row.
        const int32_t Row = FViewIndex - 1;
        const TStringSparseList *Data = FGrid->DataRow(Row);
        for (int32_t C = Data ? Data->Count() - 1 : -1; C >= 0; --C)
            if (!FGrid->GetCells(C, Row).empty() || FGrid->GetObjects(C, Row)) {
                FGrid->SetObjects(C, Row, nullptr);
                FGrid->SetCells(C, Row, AnsiString());
            }
    } else if (FViewIndex < 0) {
        // A column has no list of its own, so every row is written, and rows without data get a
        // list through EnsureDataRow.
        for (int32_t I = Count() - 1; I >= 0; --I) {
            PutObject(I, nullptr);
            Put(I, AnsiString());
        }
    }
}

void TStringGridStrings::Assign(const TPersistent *Source)
{
    const auto *From = dynamic_cast<const TStrings *>(Source);
    if (!From) {
        TStrings::Assign(Source);
        return;
    }
    // Until the guard's destructor runs, the cell writes do not repaint one by one; the guard ends
    // the update even if a write throws.
    BeginUpdate();
    struct Ended
    {
        TStringGridStrings *View;
        ~Ended() { View->EndUpdate(); }
    } Guard{this};
    // A source of 5 strings copied into a row of 3 columns writes 3 items; one of 2 leaves the
    // third cell as it was.
    const int32_t N = std::min(From->Count(), Count());
    for (int32_t I = 0; I < N; ++I) {
        Put(I, From->Get(I));
        PutObject(I, From->GetObject(I));
    }
}

void TStringGridStrings::SetUpdateState(bool Updating) { FGrid->SetUpdateState(Updating); }
