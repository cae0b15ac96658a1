#pragma once
// The base grid's descendants for programs: the draw grid hands each cell
// to its OnDrawCell event, and the string grid keeps a text and an object
// per cell in sparse lists, one per row.
#include "grid/base/TCustomGrid_ts.h"
#include "grid/base/TSparseList.h"
#include "platform/vcl/TStrings.h"

#include <functional>

using TMovedEvent = std::function<void(TObject *Sender, int32_t FromIndex, int32_t ToIndex)>;
using TDrawCellEvent = std::function<void(TObject *Sender, int32_t ACol, int32_t ARow,
                                          const TRect &Rect, TGridDrawState State)>;
using TSelectCellEvent =
    std::function<void(TObject *Sender, int32_t ACol, int32_t ARow, bool &CanSelect)>;
using TGetEditEvent =
    std::function<void(TObject *Sender, int32_t ACol, int32_t ARow, AnsiString &Value)>;
using TSetEditEvent =
    std::function<void(TObject *Sender, int32_t ACol, int32_t ARow, const AnsiString &Value)>;

class TDrawGrid_ts : public TCustomGrid_ts
{
public:
    explicit TDrawGrid_ts(TComponent *AOwner) : TCustomGrid_ts(AOwner) {}

    void MouseToCell(int32_t X, int32_t Y, int32_t &ACol, int32_t &ARow) const
    {
        TGridCoord C = MouseCoord(X, Y);
        ACol = C.X;
        ARow = C.Y;
    }

    TMovedEvent OnColumnMoved;
    TDrawCellEvent OnDrawCell;
    TGetEditEvent OnGetEditMask;
    TGetEditEvent OnGetEditText;
    TMovedEvent OnRowMoved;
    TSelectCellEvent OnSelectCell;
    TSetEditEvent OnSetEditText;
    TNotifyEvent OnTopLeftChanged;

    AnsiString GetEditMask(int32_t ACol, int32_t ARow) override;
    AnsiString GetEditText(int32_t ACol, int32_t ARow) override;
    void SetEditText(int32_t ACol, int32_t ARow, const AnsiString &Value) override;

protected:
    void DrawCell(int32_t ACol, int32_t ARow, const TRect &ARect, TGridDrawState AState) override;
    bool SelectCell(int32_t ACol, int32_t ARow) override;
    void ColumnMoved(int32_t FromIndex, int32_t ToIndex) override;
    void RowMoved(int32_t FromIndex, int32_t ToIndex) override;
    void TopLeftChanged() override;
};

class TStringGrid_ts;

// A row or a column of a string grid seen as a list of strings: item i is
// the cell in column i of the row, or in row i of the column. The list has
// as many items as the grid has columns or rows; items cannot be inserted
// or deleted, only written.
class TStringGridStrings : public TStrings
{
public:
    // ViewIndex: row + 1 for a row, -(column + 1) for a column, 0 for none.
    TStringGridStrings(TStringGrid_ts *AGrid, int32_t AViewIndex);

    int32_t Count() const override;
    AnsiString Get(int32_t Index) const override;
    void Put(int32_t Index, const AnsiString &S) override;
    TObject *GetObject(int32_t Index) const override;
    void PutObject(int32_t Index, TObject *Obj) override;
    // Writes S into the first empty item and answers its index, or -1 when
    // every item holds text; an empty S is kept as " " so the item counts
    // as taken.
    int32_t Add(const AnsiString &S) override;
    void Insert(int32_t Index, const AnsiString &S) override;
    void Delete(int32_t Index) override;
    void Clear() override;
    // From a list of strings: as many items as both have take the source's
    // texts and objects; the rest stay.
    void Assign(const TPersistent *Source) override;

    int32_t ViewIndex() const { return FViewIndex; }

protected:
    void SetUpdateState(bool Updating) override;

private:
    bool CellOf(int32_t Index, int32_t &ACol, int32_t &ARow) const;

    TStringGrid_ts *FGrid;
    int32_t FViewIndex;
};

class TStringGrid_ts : public TDrawGrid_ts
{
public:
    explicit TStringGrid_ts(TComponent *AOwner);
    ~TStringGrid_ts() override;

    AnsiString GetCells(int32_t ACol, int32_t ARow) const;
    void SetCells(int32_t ACol, int32_t ARow, const AnsiString &Value);
    TObject *GetObjects(int32_t ACol, int32_t ARow) const;
    void SetObjects(int32_t ACol, int32_t ARow, TObject *Value);
    // Row and column views over the cells; a set copies the given strings in.
    TStrings *GetRows(int32_t ARow);
    void SetRows(int32_t ARow, const TStrings *Value);
    TStrings *GetCols(int32_t ACol);
    void SetCols(int32_t ACol, const TStrings *Value);
    // While updating, changed cells are only noted; the end repaints once.
    void SetUpdateState(bool Updating);

    AnsiString GetEditText(int32_t ACol, int32_t ARow) override;
    void SetEditText(int32_t ACol, int32_t ARow, const AnsiString &Value) override;

protected:
    void DrawCell(int32_t ACol, int32_t ARow, const TRect &ARect, TGridDrawState AState) override;
    void ColumnMoved(int32_t FromIndex, int32_t ToIndex) override;
    void RowMoved(int32_t FromIndex, int32_t ToIndex) override;

private:
    friend class TStringGridStrings;
    class TStringSparseList *EnsureDataRow(int32_t ARow);
    class TStringSparseList *DataRow(int32_t ARow) const;
    TStringGridStrings *EnsureColRow(int32_t Index, bool IsCol);
    void UpdateCell(int32_t ACol, int32_t ARow);

    mutable TSparseList FCellData;
    TSparseList FRowViews;
    TSparseList FColViews;
    bool FUpdating = false;
    bool FNeedsUpdating = false;
    int32_t FEditUpdateCount = 0;
};
