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
using TtsColMovedEvent =
    std::function<void(TObject *Sender, int32_t ToDisplayCol, int32_t Count, bool ByUser)>;
using TtsRowMovedEvent =
    std::function<void(TObject *Sender, int32_t ToDisplayRow, int32_t Count, bool ByUser)>;
using TtsCountChangedEvent =
    std::function<void(TObject *Sender, int32_t OldCount, int32_t NewCount)>;
using TtsInsertColEvent = std::function<void(TObject *Sender, int32_t DataCol, bool ByUser)>;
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
using TtsDblClickCellEvent =
    std::function<void(TObject *Sender, int32_t DataCol, int32_t DataRow, TtsClickPosition Pos)>;

// Turns the virtual notifications inherited from TtsBaseGrid into assignable events. The overrides
// test their std::function before calling it, since calling an empty one throws
// std::bad_function_call, and pass this as the Sender. Handlers run inside the call, so what they
// write to a reference parameter such as Cancel, Accept or Value is there for the caller once the
// Do method returns. The edit-side methods take the row as a Variant key, while their handlers get
// a plain int32_t.
class TtsCustomGrid : public TtsBaseGrid
{
public:
    explicit TtsCustomGrid(TComponent *AOwner);

    // Value is a reference, so the handler can replace what is loaded for the cell.
    TtsCellLoadedEvent OnCellLoaded;
    TtsRowLoadedEvent OnRowLoaded;
    TtsColMovedEvent OnColMoved;
    TtsRowMovedEvent OnRowMoved;
    TtsCountChangedEvent OnColCountChanged;
    TtsCountChangedEvent OnRowCountChanged;
    TtsInsertColEvent OnInsertCol;
    TtsInsertRowEvent OnInsertRow;
    // Fires just while CanActivateEvent() answers true, as do OnDeleteCol and OnDeleteRow.
    TtsSelectChangedEvent OnSelectChanged;
    TtsGridStatusChangedEvent OnGridStatusChanged;
    // Gets the cell and position of the press and of the release separately, because the two can
    // differ.
    TtsClickCellEvent OnClickCell;
    TtsDeleteColEvent OnDeleteCol;
    TtsDeleteRowEvent OnDeleteRow;
    void DoSelectChanged(TtsSelectType Kind, bool ByUser) override;
    void DoGridStatusChanged(TtsGridStatus OldStatus, TtsGridStatus NewStatus) override;
    // The result tells whether a handler was assigned and ran. OnClickCell returns void, so the
    // handler itself has no say in it, and without a handler the answer is false.
    // CanActivateEvent() is not asked here.
    bool DoClickCell(int32_t DataColDown, int32_t DataRowDown, int32_t DataColUp, int32_t DataRowUp,
                     TtsClickPosition DownPos, TtsClickPosition UpPos) override;
    // The event has no Cancel parameter, so a handler hears of the deletion but cannot refuse it
    // here. The same holds for rows.
    void DoDeleteCol(int32_t DataCol, bool ByUser) override;
    void DoDeleteRow(int32_t DataRow, bool ByUser) override;

    void CellLoadedEvent(int32_t DataCol, int32_t DataRow, Variant &Value,
                         TtsControlType ControlType) override;
    void DoColMoved(int32_t ToDisplayCol, int32_t Count, bool ByUser) override;
    void DoRowMoved(int32_t ToDisplayRow, int32_t Count, bool ByUser) override;
    void DoInsertCol(int32_t DataCol, bool ByUser) override;
    void RowInserted(int32_t DataRow, bool ByUser) override;
    void DoColCountChanged(int32_t OldCount, int32_t NewCount) override;
    void DoRowCountChanged(int32_t OldCount, int32_t NewCount) override;

    // Export: CSV in display order without hidden columns, XML in data
    // order; both leave out picture columns.
    const TosXMLExport &XMLExport() const { return FXMLExport; }
    // Copies the settings into the grid's own FXMLExport through Assign, so the caller keeps its
    // object. XMLExport() hands out a const reference, which makes this the way to change the
    // settings from outside.
    void SetXMLExport(const TosXMLExport &Value) { FXMLExport.Assign(&Value); }
    virtual AnsiString GetXMLMetaData();
    virtual AnsiString GetXMLData();
    // Takes the row as a Variant, whereas GetCSVRowData takes a plain row number.
    virtual AnsiString GetXMLRowData(const Variant &Row);
    virtual AnsiString GetCSVRowData(int32_t Row);
    // ExportGrid comes here with a chosen file name that does not end in xml.
    virtual void ExportCSV(const AnsiString &FileName);
    // ExportGrid comes here when the last three characters of the chosen name are xml, in upper or
    // lower case.
    virtual void ExportXML(const AnsiString &FileName);
    // Printing goes through the grid's report component; export asks for
    // a file and its kind in the save dialog.
    void Print() override;
    // Throws an Exception, as Print does, when GridReport() is not a TosCustomGridReport.
    void PrintPreview() override;
    // Returns without exporting when the dialog is cancelled or the file name has three characters
    // or fewer.
    void ExportGrid() override;

    // ---- The cell, row, edit, button, combo, date-time and print events
    // (TtsCustomGridEditEvents.cpp) ----
    TtsButtonEvent OnButtonClick;
    TtsButtonEvent OnButtonDown;
    TtsButtonEvent OnButtonUp;
    // The spin events also say which half of the button is meant, as a TtsSpinButton.
    TtsSpinButtonEvent OnSpinButtonClick;
    TtsSpinButtonEvent OnSpinButtonDown;
    TtsSpinButtonEvent OnSpinButtonUp;
    TtsSpinRepeatEvent OnSpinRepeat;
    // Value, Pos, Len and Accept are references that DoSpinIncrement passes on untouched, so the
    // caller has to set them first; without a handler they come back as they went in.
    TtsSpinIncrementEvent OnSpinIncrement;
    TtsCellEditEvent OnCellEdit;
    // Cancel is false when the handler is entered; setting it to true is the veto. The end, row,
    // undo and show-editor events follow the same rule.
    TtsCellEditingEvent OnStartCellEdit;
    TtsCellEditingEvent OnEndCellEdit;
    TtsRowEditingEvent OnStartRowEdit;
    // Its row comes from GetCurrentDataRow(), while OnStartRowEdit gets the converted key.
    TtsRowEditingEvent OnEndRowEdit;
    TtsUndoCellEditEvent OnUndoCellEdit;
    TtsUndoRowEditEvent OnUndoRowEdit;
    TtsShowEditorEvent OnShowEditor;
    // Accept starts as false here and in OnInvalidMaskEdit, so invalid input stays refused unless
    // a handler sets it to true.
    TtsInvalidCellValueEvent OnInvalidMaskValue;
    TtsInvalidCellKeysEvent OnInvalidMaskEdit;
    // This event, OnRowChanged and OnTopLeftChanged are dropped while CanActivateEvent() answers
    // false; their Do methods do not keep them for later.
    TtsCellChangedEvent OnCellChanged;
    TtsRowChangedEvent OnRowChanged;
    TtsTopLeftChangedEvent OnTopLeftChanged;
    TtsComboCellLoadedEvent OnComboCellLoaded;
    // Assigning this event is what makes ActivateDoGetDrawInfo() answer true.
    TtsGetDrawInfoEvent OnGetDrawInfo;
    // State is a bit set of TtsPaintCellStateFlag: a cell both selected and fixed arrives as
    // psSelected | psFixed, which is 2 + 4 = 6.
    TtsPaintCellEvent OnPaintCell;
    TtsDblClickCellEvent OnDblClickCell;
    TtsComboCellEvent OnComboInit;
    TtsComboCellEvent OnComboDropDown;
    TtsComboCellEvent OnComboRollUp;
    // Gets two rows, the converted DataRow and then the converted ComboDataRow, and Value by
    // reference.
    TtsComboGetValueEvent OnComboGetValue;
    TtsDateTimeCellEvent OnDateTimeInit;
    TtsDateTimeCellEvent OnDateTimeDropDown;
    TtsDateTimeCellEvent OnDateTimeRollUp;
    TtsDateTimeGetValueEvent OnDateTimeGetValue;
    TtsPrintGridEvent OnPrintGrid;
    // Cancel is not preset for this event or for OnPrintCell, so the handler finds what the caller
    // put there.
    TtsPrintRowEvent OnPrintRow;
    TtsPrintCellEvent OnPrintCell;

    void DoButtonClick(int32_t DataCol, const Variant &DataRow) override;
    void DoButtonDown(int32_t DataCol, const Variant &DataRow) override;
    void DoButtonUp(int32_t DataCol, const Variant &DataRow) override;
    void DoSpinButtonClick(int32_t DataCol, const Variant &DataRow, TtsSpinButton Button) override;
    void DoSpinButtonDown(int32_t DataCol, const Variant &DataRow, TtsSpinButton Button) override;
    void DoSpinButtonUp(int32_t DataCol, const Variant &DataRow, TtsSpinButton Button) override;
    void DoSpinRepeat(int32_t DataCol, const Variant &DataRow, int32_t Count,
                      TtsSpinButton Button) override;
    void DoSpinIncrement(int32_t DataCol, const Variant &DataRow, TtsSpinButton Button,
                         Variant &Value, int32_t &Pos, int32_t &Len, bool &Accept) override;
    void DoCellEdit(int32_t DataCol, const Variant &DataRow, bool ByUser) override;
    void DoComboDropDown(int32_t DataCol, const Variant &DataRow) override;
    void DoComboGetValue(int32_t DataCol, const Variant &DataRow, const Variant &ComboDataRow,
                         Variant &Value) override;
    void DoComboInit(int32_t DataCol, const Variant &DataRow) override;
    void DoComboRollUp(int32_t DataCol, const Variant &DataRow) override;
    void DoDateTimeInit(TtsDateTimeDefComponent *Def, int32_t DataCol,
                        const Variant &DataRow) override;
    void DoDateTimeDropDown(TtsDateTimeDefComponent *Def, int32_t DataCol,
                            const Variant &DataRow) override;
    void DoDateTimeRollUp(TtsDateTimeDefComponent *Def, int32_t DataCol,
                          const Variant &DataRow) override;
    void DoDateTimeGetValue(TtsDateTimeDefComponent *Def, int32_t DataCol, const Variant &DataRow,
                            Variant &Value) override;
    void DoDblClickCell(int32_t DataCol, const Variant &DataRow, TtsClickPosition Pos) override;
    void DoEndCellEdit(int32_t DataCol, const Variant &DataRow, bool &Cancel) override;
    void DoEndRowEdit(const Variant &DataRow, bool &Cancel) override;
    void DoInvalidMaskValue(int32_t DataCol, const Variant &DataRow, bool &Accept) override;
    void DoInvalidMaskEdit(const AnsiString &Keys, int32_t DataCol, const Variant &DataRow,
                           bool &Accept) override;
    void DoCellChanged(int32_t OldCol, int32_t NewCol, const Variant &OldRow,
                       const Variant &NewRow) override;
    void DoRowChanged(const Variant &OldRow, const Variant &NewRow) override;
    void DoStartCellEdit(int32_t DataCol, const Variant &DataRow, bool &Cancel) override;
    void DoStartRowEdit(const Variant &DataRow, bool &Cancel) override;
    void DoUndoCellEdit(int32_t DataCol, const Variant &DataRow, bool ByUser,
                        bool &Cancel) override;
    void DoUndoRowEdit(const Variant &DataRow, bool ByUser, bool &Cancel) override;
    void DoShowEditor(int32_t DataCol, const Variant &DataRow, bool &Cancel) override;

    // The caller must initialise Cancel, since it is left alone when no handler runs. The same
    // holds for DoPrintCell.
    virtual void DoPrintRow(int32_t DataRow, bool &Cancel);
    virtual void DoPrintCell(int32_t DataCol, int32_t DataRow, bool &Cancel);
    virtual void DoGetDrawInfo(int32_t DataCol, int32_t DataRow, TtsDrawInfo &DrawInfo);
    virtual void DoComboCellLoaded(int32_t DataCol, int32_t DataRow, Variant &Value);
    // Does not compare the old position with the new one; TopLeftChangedEvent does that before
    // calling it.
    virtual void DoTopLeftChanged(int32_t OldCol, int32_t OldRow, int32_t NewCol, int32_t NewRow,
                                  bool ByUser);
    virtual void DoPaintCell(int32_t DataCol, int32_t DataRow, const TRect &ARect,
                             TtsPaintCellState State, bool &Cancel);
    virtual void DoInsertRow(int32_t DataRow, bool ByUser);

    // Drops calls in which neither column nor row changed, then goes through the virtual
    // DoTopLeftChanged, so an override of that method takes part too.
    void TopLeftChangedEvent(int32_t OldCol, int32_t OldRow, int32_t NewCol, int32_t NewRow,
                             bool ByUser) override;
    // Looks at the event alone: a subclass that overrides DoGetDrawInfo without assigning
    // OnGetDrawInfo still gets false here.
    bool ActivateDoGetDrawInfo() override { return static_cast<bool>(OnGetDrawInfo); }
    void GetDrawInfo(int32_t DataCol, int32_t DataRow, TtsDrawInfo &Info) override;

protected:
    virtual void DoCellLoaded(int32_t DataCol, int32_t DataRow, Variant &Value);
    virtual void DoRowLoaded(int32_t DataRow);

private:
    // The row-loaded event fires when a cell of another row than the last
    // one loaded is asked for.
    int32_t FLastLoadedRow = -1;
    // Held by value, so it lives exactly as long as the grid; a reference from XMLExport() must
    // not outlive it.
    TosXMLExport FXMLExport;
};
