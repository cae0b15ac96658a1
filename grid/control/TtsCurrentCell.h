// The grid's current cell as the application and the grid see it: the
// value buffer of the cell being shown or edited in the in-cell control,
// keyed by its data column and row, with the control's selection; reads
// fill the buffer from the cell first. Outside the grid state (designing,
// a selection, no cells) reads answer neutral values and writes do
// nothing.
#pragma once

#include "grid/parts/TtsGridTypes.h"
#include "platform/vcl/AnsiString.h"
#include "platform/vcl/TObject.h"
#include "platform/vcl/Variant.h"

#include <cstdint>

class TtsBaseGrid;

class TtsCurrentCell : public TObject
{
public:
    explicit TtsCurrentCell(TtsBaseGrid *AGrid) : Grid(AGrid) {}
    // An owned picture in the buffer is freed with it.
    ~TtsCurrentCell() override { ClearBuffer(); }
    TtsCurrentCell(const TtsCurrentCell &) = delete;
    TtsCurrentCell &operator=(const TtsCurrentCell &) = delete;

    int32_t GetDataCol() const;
    int32_t GetDataRow() const;
    virtual TtsControlType GetControlType() const;
    virtual Variant GetValue();
    Variant BufferValue() const { return Buffer; }
    void SetValue(const Variant &Value) { SetEditValue(Value, false, true); }
    virtual bool SetEditValue(const Variant &Value, bool ShowEditor, bool Invalidate);
    int32_t GetSelStart();
    int32_t GetSelLength();
    void SetSelStart(int32_t Value);
    void SetSelLength(int32_t Value);
    AnsiString GetSelText();
    void SetSelText(const AnsiString &Text);
    void SelectAll();
    bool AllSelected();
    bool CopyToClipboard();
    bool CutToClipboard();
    bool PasteFromClipboard();
    bool InternalCutToClipboard(bool ByUser);
    bool InternalPasteFromClipboard(bool ByUser);
    bool NewlengthOk(const AnsiString &Text);
    bool IsClear() const { return Buffer.IsEmpty(); }
    bool ValueSet(int32_t DataCol, int32_t DataRow) const
    {
        return !Buffer.IsEmpty() && BufferCol == DataCol && BufferRow == DataRow;
    }
    void SetBuffer(const Variant &Value, bool Owned);
    void ClearBuffer();
    virtual void FetchCellValue();
    void Refresh();
    void MoveTo(int32_t DataCol, int32_t DataRow);
    // To the insertion row of a gmEditInsert grid, in the data column.
    virtual void MoveToInsertRow(int32_t DataCol);
    // Scrolls the grid until the current cell shows.
    virtual void PutInView();
    int32_t BufferDataCol() const { return BufferCol; }
    int32_t BufferDataRow() const { return BufferRow; }
    // The control's selection, copied on every change notification.
    void SetSelection(int32_t Start, int32_t Length)
    {
        SelStart = Start;
        SelLength = Length;
    }
    // Re-keys the buffer after a move of columns or rows.
    void MoveBuffer(int32_t DataCol, int32_t DataRow)
    {
        BufferCol = DataCol;
        BufferRow = DataRow;
    }
    bool GridState() const;
    bool EditState() const;

private:
    TtsBaseGrid *Grid;
    Variant Buffer;
    bool OwnsObject = false;
    int32_t BufferCol = -1;
    int32_t BufferRow = -1;
    int32_t SelStart = 0;
    int32_t SelLength = 0;
};
