#pragma once
// The base grid's descendants for programs: the draw grid hands each cell
// to its OnDrawCell event, and the string grid keeps a text and an object
// per cell in sparse lists, one per row.
#include "grid/base/TCustomGrid_ts.h"
#include "grid/base/TSparseList.h"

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

    virtual AnsiString GetEditMask(int32_t ACol, int32_t ARow);
    virtual AnsiString GetEditText(int32_t ACol, int32_t ARow);
    virtual void SetEditText(int32_t ACol, int32_t ARow, const AnsiString &Value);

protected:
    void DrawCell(int32_t ACol, int32_t ARow, const TRect &ARect, TGridDrawState AState) override;
    bool SelectCell(int32_t ACol, int32_t ARow) override;
    void ColumnMoved(int32_t FromIndex, int32_t ToIndex) override;
    void RowMoved(int32_t FromIndex, int32_t ToIndex) override;
    void TopLeftChanged() override;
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
    // While updating, changed cells are only noted; the end repaints once.
    void SetUpdateState(bool Updating);

    AnsiString GetEditText(int32_t ACol, int32_t ARow) override;
    void SetEditText(int32_t ACol, int32_t ARow, const AnsiString &Value) override;

protected:
    void DrawCell(int32_t ACol, int32_t ARow, const TRect &ARect, TGridDrawState AState) override;
    void ColumnMoved(int32_t FromIndex, int32_t ToIndex) override;
    void RowMoved(int32_t FromIndex, int32_t ToIndex) override;

private:
    class TStringSparseList *EnsureDataRow(int32_t ARow);
    class TStringSparseList *DataRow(int32_t ARow) const;
    void UpdateCell(int32_t ACol, int32_t ARow);

    mutable TSparseList FCellData;
    bool FUpdating = false;
    bool FNeedsUpdating = false;
    int32_t FEditUpdateCount = 0;
};
