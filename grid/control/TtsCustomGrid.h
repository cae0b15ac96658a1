// The grid with its events: each Do operation fires the published event of
// the same stem, with the answer parameters preset so that an unassigned
// event neither vetoes nor accepts.
#pragma once

#include "grid/control/TosXMLExport.h"
#include "grid/control/TtsBaseGrid.h"

#include <functional>

using TtsCellLoadedEvent =
    std::function<void(TObject *Sender, int32_t DataCol, int32_t DataRow, Variant &Value)>;
using TtsRowLoadedEvent = std::function<void(TObject *Sender, int32_t DataRow)>;
using TtsColMovedEvent = std::function<void(TObject *Sender, int32_t ToDisplayCol, bool ByUser)>;
using TtsRowMovedEvent = std::function<void(TObject *Sender, int32_t ToDisplayRow, bool ByUser)>;
using TtsCountChangedEvent =
    std::function<void(TObject *Sender, int32_t OldCount, int32_t NewCount)>;
using TtsInsertColEvent = std::function<void(TObject *Sender, int32_t DataCol)>;
using TtsInsertRowEvent = std::function<void(TObject *Sender, int32_t DataRow, bool ByUser)>;
using TtsSelectChangedEvent =
    std::function<void(TObject *Sender, TtsSelectType SelectType, bool ByUser)>;
using TtsGridStatusChangedEvent =
    std::function<void(TObject *Sender, TtsGridStatus OldStatus, TtsGridStatus NewStatus)>;
using TtsClickCellEvent =
    std::function<void(TObject *Sender, int32_t DataColDown, int32_t DataRowDown, int32_t DataColUp,
                       int32_t DataRowUp, TtsClickPosition DownPos, TtsClickPosition UpPos)>;
using TtsDeleteColEvent = std::function<void(TObject *Sender, int32_t DataCol, bool ByUser)>;
using TtsDeleteRowEvent = std::function<void(TObject *Sender, int32_t DataRow, bool ByUser)>;

class TtsCustomGrid : public TtsBaseGrid
{
public:
    explicit TtsCustomGrid(TComponent *AOwner);

    TtsCellLoadedEvent OnCellLoaded;
    TtsRowLoadedEvent OnRowLoaded;
    TtsColMovedEvent OnColMoved;
    TtsRowMovedEvent OnRowMoved;
    TtsCountChangedEvent OnColCountChanged;
    TtsCountChangedEvent OnRowCountChanged;
    TtsInsertColEvent OnInsertCol;
    TtsInsertRowEvent OnInsertRow;
    TtsSelectChangedEvent OnSelectChanged;
    TtsGridStatusChangedEvent OnGridStatusChanged;
    TtsClickCellEvent OnClickCell;
    TtsDeleteColEvent OnDeleteCol;
    TtsDeleteRowEvent OnDeleteRow;
    void DoSelectChanged(TtsSelectType Kind, bool ByUser) override;
    void DoGridStatusChanged(TtsGridStatus OldStatus, TtsGridStatus NewStatus) override;
    bool DoClickCell(int32_t DataColDown, int32_t DataRowDown, int32_t DataColUp, int32_t DataRowUp,
                     TtsClickPosition DownPos, TtsClickPosition UpPos) override;
    void DoDeleteCol(int32_t DataCol, bool ByUser) override;
    void DoDeleteRow(int32_t DataRow, bool ByUser) override;

    void CellLoadedEvent(int32_t DataCol, int32_t DataRow, Variant &Value,
                         TtsControlType ControlType) override;
    void DoColMoved(int32_t ToDisplayCol, bool ByUser) override;
    void DoRowMoved(int32_t ToDisplayRow, bool ByUser) override;
    void DoInsertCol(int32_t DataCol) override;
    void RowInserted(int32_t DataRow, bool ByUser) override;
    void DoColCountChanged(int32_t OldCount, int32_t NewCount) override;
    void DoRowCountChanged(int32_t OldCount, int32_t NewCount) override;

    // Export: CSV in display order without hidden columns, XML in data
    // order; both leave out picture columns.
    const TosXMLExport &XMLExport() const { return FXMLExport; }
    void SetXMLExport(const TosXMLExport &Value) { FXMLExport.Assign(&Value); }
    virtual AnsiString GetXMLMetaData();
    virtual AnsiString GetXMLData();
    virtual AnsiString GetXMLRowData(const Variant &Row);
    virtual AnsiString GetCSVRowData(int32_t Row);
    virtual void ExportCSV(const AnsiString &FileName);
    virtual void ExportXML(const AnsiString &FileName);
    // Printing goes through the grid's report component; export asks for
    // a file and its kind in the save dialog.
    void Print() override;
    void PrintPreview() override;
    void ExportGrid() override;

protected:
    virtual void DoCellLoaded(int32_t DataCol, int32_t DataRow, Variant &Value);
    virtual void DoRowLoaded(int32_t DataRow);

private:
    // The row-loaded event fires when a cell of another row than the last
    // one loaded is asked for.
    int32_t FLastLoadedRow = -1;
    TosXMLExport FXMLExport;
};
