/*
 * Holds the columns, rows, cell values and looks of a grid, and translates between data numbers,
 * which stay with a column or row, and display positions, which change when it is moved. Position
 * 0 is the row bar or the heading. Looks are found by a cascade from the cell element through
 * column and row to the grid. Values come from the edit buffer of the current cell or from the
 * storage. A change of count or order updates the position maps, the base grid, the selections and
 * the current cell together, and then asks for redraws.
 */
#include "grid/control/TtsBaseGrid.h"
#include "grid/control/TtsBaseGrid_p.h"
#include "grid/control/TtsCurrentCell.h"
#include "grid/parts/TtsCustomGridControl.h"
#include "grid/control/TtsDropDownForm.h"

#include "grid/parts/TSGridUnit.h"
#include "grid/parts/TSGridHelpers.h"
#include "grid/support/TtsMemoryCanvas.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/KeyStates.h"
#include "platform/vcl/SysUtils.h"
#include "platform/vcl/TBitmap.h"
#include "platform/vcl/TFiler.h"
#include "platform/vcl/TypInfo.h"
#include "platform/vcl/VirtualKeys.h"

#include <algorithm>

namespace {

// The base counts are 32-bit and keep one row bar column, one heading row
// and possibly the row for appending; the extent tables bound them further.
constexpr int32_t MaxDataCount = TGridExtentTable::MaxEntries - 3;

} // namespace

// ---- Value kinds ----

TtsValueType ControlDataType(TtsControlType ControlType, const Variant &Value)
{
    // The kind follows from the control and the value together: a string in a check cell stays a
    // text, and a string in a picture cell is a picture's name. A control type outside these three
    // gives vtpNone.
    switch (ControlType) {
    case ctText:
        return vtpString;
    case ctCheck:
        if (Value.IsString())
            return vtpString;
        return Value.IsNull() ? vtpNull : vtpInteger;
    case ctPicture:
        return Value.IsString() ? vtpPictureName : vtpPicture;
    default:
        return vtpNone;
    }
}

// The counterpart of ControlDataType: whether a stored kind still suits a cell. GetDataValue uses
// it to hide values left over from another control type, CheckGridData to drop them.
bool ControlDataTypeOk(TtsControlType ControlType, TtsValueType Kind)
{
    switch (ControlType) {
    case ctText:
        return Kind == vtpString;
    case ctCheck:
        return Kind == vtpString || Kind == vtpInteger || Kind == vtpNull;
    case ctPicture:
        return Kind == vtpPicture || Kind == vtpPictureName;
    default:
        return false;
    }
}

// A text cell stores strings, so a number 5 becomes "5". Empty and null pass through unchanged, as
// do values for the other control types.
Variant CheckStrValue(TtsControlType ControlType, const Variant &Value)
{
    if (ControlType == ctText && !Value.IsEmpty() && !Value.IsNull() && !Value.IsString())
        return Variant(VarToStr(Value));
    return Value;
}

// Integers, strings and null can be read as a check state later on. A value of a kind outside this
// list, such as a floating point number, turns into the grayed state.
Variant GetCheckBoxValue(const Variant &Value)
{
    switch (Value.VarType()) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
    case varNull:
    case varString:
        return Value;
    default:
        return Variant(static_cast<uint8_t>(cbGrayed));
    }
}

TtsEditMode GridModeToEditMode(TtsGridMode Mode) { return static_cast<TtsEditMode>(Mode); }

// The modes up to emBrowse share their numbers with the grid modes and are cast; a later edit mode
// falls back to gmEdit.
TtsGridMode EditModeToGridMode(TtsEditMode Mode)
{
    return Mode <= emBrowse ? static_cast<TtsGridMode>(Mode) : gmEdit;
}

// Compares without regard to case. An unknown name gives emEdit, as its own name would.
TtsEditMode EditModeStrValue(const AnsiString &Name)
{
    if (CompareText(Name, "emnone") == 0)
        return emNone;
    if (CompareText(Name, "emeditinsert") == 0)
        return emEditInsert;
    if (CompareText(Name, "embrowse") == 0)
        return emBrowse;
    return emEdit;
}

// ---- Construction ----

// ---- The topics' state the grid's header names ----

TtsGridPartsLink &TtsBaseGrid::PartsLink() { return FTopics->Hosts; }
TtsSelection &TtsBaseGrid::ColSelection() { return FTopics->Selection.Cols(); }
TtsSelection &TtsBaseGrid::RowSelection() { return FTopics->Selection.Rows(); }
bool TtsBaseGrid::InCellLoaded() const { return FTopics->Editing.InCellLoaded(); }
TtsGridStatus TtsBaseGrid::GridStatus() const { return FTopics->Selection.Status(); }
TtsMouseStatus TtsBaseGrid::MouseStatus() const { return FTopics->Mouse.Status(); }
void TtsBaseGrid::CheckGridStatus() { FTopics->Selection.CheckGridStatus(); }
// The press handling may still point at the button, so it has to let go before the button is gone.
void TtsBaseGrid::ButtonDestroyed(const TtsCustomButton *Button) { FTopics->Press.Forget(Button); }
TGridRect TtsBaseGrid::CellRange() const { return FTopics->Selection.Range(); }
int32_t TtsBaseGrid::GridSizingLine() const { return FTopics->Mouse.Edge().Line; }
bool TtsBaseGrid::EditorEnabled() const { return FTopics->Editing.EditorEnabled(); }
bool TtsBaseGrid::CellEditing() const { return FTopics->Editing.CellEditing(); }
bool TtsBaseGrid::RowEditing() const { return FTopics->Editing.RowEditing(); }
bool TtsBaseGrid::CellEditEnded() const { return FTopics->Editing.CellEditEnded(); }
bool TtsBaseGrid::InsertRowAdded() const { return FTopics->Editing.InsertRowAdded(); }
bool TtsBaseGrid::ControlDisplayed() const { return FTopics->Editing.ControlDisplayed(); }
bool TtsBaseGrid::ControlShown() const { return FTopics->Editing.ControlShown(); }
TtsSpinButton TtsBaseGrid::PressedSpin() const { return FTopics->Press.PressedSpin(); }
int32_t TtsBaseGrid::SpinRepeatCount() const { return FTopics->Press.SpinCount(); }

// The order matters: the display maps come before the columns and rows, and the property lists
// before the set of cell elements. SizeChanged does nothing of its own until both columns and rows
// exist, so a base count changed earlier is harmless.
TtsBaseGrid::TtsBaseGrid(TComponent *AOwner)
    : TCustomGrid_ts(AOwner), FTopics(new TtsBaseGridTopics(*this))
{
    // Pictures need the application, which exists once a grid does.
    TSGridUnit::StartUp();
    ResizeDisplayMaps();
    FGridCols.reset(CreateCols());
    FGridRows.reset(CreateRows());
    ResizeCellPropArrays(0, 0);
    FCellPropSet = std::make_unique<TtsCellPropSet>(this);
    CreateDefaultValues();
    FTopics->Selection.SetSize(ColCount(), RowCount());
    // The visible lists start at position 1 and leave out the row bar and the heading, hence one
    // less than the base counts.
    FVisibleCols.SetSize(ColCount() - 1, 1);
    FVisibleRows.SetSize(RowCount() - 1, 1);
    FChangedRows.SetSize(RowCount());
    FHeadingFont = std::make_unique<TFont>();
    FHeadingFont->Assign(Font());
    // Hooked up after the first Assign, so that the initial copy does not run HeadingFontChange,
    // which would take it for a font set by the program.
    FHeadingFont->OnChange = [this](TObject *) { HeadingFontChange(); };
    CheckPictureMask(false);
    // The grid shows and hides its scroll bars itself.
    TCustomGrid_ts::SetScrollBars(::ssNone);
}

// Undoes the construction from the outside in: drop-downs and timers first, then the in-cell
// controls, the drawing surface, the cell elements, and last the rows and columns those elements
// report to.
TtsBaseGrid::~TtsBaseGrid()
{
    // An open drop-down goes with the grid, and the hooks forget the grid.
    RemoveDropDownGrid(this);
    FTopics->ComboDropDown.HideForm();
    FTopics->DateTimeDropDown.HideForm();
    StopTimer(FButtonTimer);
    StopTimer(FSpinTimer);
    // The in-cell controls go while the grid's window still holds them.
    FTopics->Editing.SetActiveControl(nullptr);
    FEditControl.reset();
    FCheckControl.reset();
    FPictureControl.reset();
    FDefaultControl.reset();
    FCurrentCell.reset();
    // Set by PrepareCanvas on its first use. A grid that never borrowed the shared canvas has
    // nothing to release; one that did takes the lock around the release.
    if (FSurfacePrepared) {
        TtsMemoryCanvas &Shared = TtsMemoryCanvas::GridCanvas();
        Shared.Lock(this);
        Shared.Release();
        Shared.Unlock();
    }
    // The cell elements tell the grid when they go; the lists go first.
    FCellPropSet.reset();
    FGridRows.reset();
    FGridCols.reset();
    // Pairs with StartUp in the constructor.
    TSGridUnit::ShutDown();
}

TtsGridCols *TtsBaseGrid::CreateCols() { return new TtsGridCols(ColCount(), &PartsLink()); }

TtsGridRows *TtsBaseGrid::CreateRows() { return new TtsGridRows(RowCount(), &PartsLink()); }

// While FCreatingDefaults is set, the count setters clear no columns or rows and SetGridMode does
// not place the current row.
void TtsBaseGrid::CreateDefaultValues()
{
    FCreatingDefaults = true;
    FDrawOverlap = doDrawColOnTop;
    FInsertionRows = 0;
    SetOptions(0);
    FEditMode = emEdit;
    FGridMode = gmEdit;
    SetDefaultRowHeight(14);
    SetDefaultColWidth(64);
    FGridCols->Col(0)->SetWidth(14);
    FGridRows->GetRow(0)->SetHeight(15);
    SetCursor(crDefault);
    FCurDisplayCol = 1;
    FCurDisplayRow = 1;
    SetDefaultDrawing(false);
    // The wanted counts leave out the row bar and the heading, which the base counts include: four
    // wanted columns mean a base count of five.
    FWantedCols = 4;
    FWantedRows = 4;
    SetGridLineWidth(0);
    FFixedWidth = GetRowBarWidth();
    FFixedHeight = GetHeadingHeight();
    FCreatingDefaults = false;
}

// Positions that are new map to their own number: growing from 5 to 7 entries adds 5 and 6, and
// the existing order stays. Shrinking cuts off the end, which is right because DeleteAllAtCol and
// DeleteAllAtRow first move what goes to the position of its own number.
void TtsBaseGrid::ResizeDisplayMaps()
{
    auto Resize = [](std::vector<int32_t> &Map, int32_t Count) {
        size_t Old = Map.size();
        Map.resize(static_cast<size_t>(Count));
        for (size_t I = Old; I < Map.size(); ++I)
            Map[I] = static_cast<int32_t>(I);
    };
    Resize(FDataColMap, ColCount());
    Resize(FDataRowMap, RowCount());
}

// Brings what is kept per column and row to the new base counts. The cell look-up is forgotten at
// the end, because its answer may belong to a cell that no longer exists.
void TtsBaseGrid::SizeChanged(int32_t OldColCount, int32_t OldRowCount)
{
    TCustomGrid_ts::SizeChanged(OldColCount, OldRowCount);
    // The base class can change its counts before the constructor has made the columns and rows.
    if (!FGridCols || !FGridRows)
        return;
    if (FStore)
        SetDataAllocSize();
    ResizeCellPropArrays(OldColCount, OldRowCount);
    FGridCols->Resize(OldColCount);
    FGridRows->Resize(OldRowCount);
    FTopics->Selection.SetSize(ColCount(), RowCount());
    FChangedRows.SetSize(RowCount());
    ResizeDisplayMaps();
    ResetLastCell();
}

void TtsBaseGrid::SetDataAllocSize()
{
    FStore->RowAllocSize = std::max(Rows(), 1);
    // Beyond 256 rows the column step is held at 256: 1000 rows by 300 columns give 1000 and 256,
    // while 100 rows by 300 columns give 100 and 300. An empty grid still uses 1.
    FStore->ColAllocSize = std::max(Rows() > 256 ? std::min(Cols(), 256) : Cols(), 1);
}

// ---- Counts ----

void TtsBaseGrid::ResizeVisible(TtsVisibleItems &Items, int32_t OldLast, int32_t NewLast)
{
    // What is added counts as visible and starts right after the old last position. When
    // shrinking, the place of the first position that goes tells how many stay: with 1, 2, 4, 5
    // visible and a new last of 3, position 4 is in place 3, so two remain.
    if (NewLast >= OldLast) {
        Items.SetSize(Items.VisibleCount() + (NewLast - OldLast), OldLast + 1);
        return;
    }
    bool Found = false;
    int32_t Place = Items.Locate(NewLast + 1, Found);
    Items.SetSize(Place - 1, OldLast + 1);
}

// Changes the number of data columns. Columns that go lose their properties, selection and place
// before the base count shrinks, and their data after it. A refused count or an edit that will not
// end leaves the grid as it was.
void TtsBaseGrid::SetGridColCount(int32_t Value)
{
    if (FColsPendingDelete > 0)
        return;
    if (Value < 0)
        Value = 0;
    // While the grid is loaded from its stream the count is ignored, unless the stored field state
    // is to be loaded too.
    if (InState(csLoading) && !FLoadFieldState)
        return;
    if (Value == FWantedCols)
        return;
    if (Value > MaxDataCount)
        InvalidOp(SGridTooLarge);
    int32_t OldCols = Cols();
    int32_t CurCol = GetCurrentDataCol();
    const int32_t OldDisplayCol = FCurDisplayCol;
    // The current column goes, so an edit in it has to end first; if the edit refuses, the columns
    // stay.
    if (Value < CurCol && !EndEditAsColGoes(Value))
        return;
    {
        // Nothing paints a grid whose columns are half gone, and the
        // current cell leaves a column that goes before the count changes:
        // the change reports itself and the base grid, pulling its own
        // current cell in, paints, and both read the current cell.
        const PaintSuspended NoPaint(*this);
        if (Value < FWantedCols && !FCreatingDefaults) {
            // From the last one down, so that each column that goes is moved behind those that
            // stay and not behind one still waiting to go.
            for (int32_t DataCol = FWantedCols; DataCol > Value; --DataCol)
                DeleteAllAtCol(DataCol);
            // Moving the leaving columns shifts the others, so the position is looked up again. In
            // the order 1, 5, 4, 2, 3 cut down to three columns, data column 2 goes from position
            // 4 to 2. The lower bound min(Value, 1) keeps the clamp valid with no columns left.
            FCurDisplayCol = CurCol >= 1 && CurCol <= Value
                                 ? GetDisplayColnr(CurCol)
                                 : std::clamp(FCurDisplayCol, std::min(Value, 1), Value);
        }
        SetNewColCount(Value);
        // When the grid grows this asks for an empty range, such as 7 to 4 when going from 4 to 6
        // columns, and DeleteColData does nothing.
        DeleteColData(Value + 1, OldCols);
        CheckTopLeft();
    }
    // Position 0 stands for no current column, as in a grid that had none until now.
    if (FCurDisplayCol < 1)
        MoveToNewCol();
    FCurDisplayCol = std::min(FCurDisplayCol, ColCount() - 1);
    // The in-cell control goes with the cell it stood over, and comes back
    // over the cell now current, sized to it and showing what it holds.
    if (Value < CurCol || FCurDisplayCol != OldDisplayCol || OldCols == 0)
        RedisplayControl(false);
    CheckRowSelection(true);
    FTopics->Selection.CheckEmptySelection();
    SelectionsChanged();
    GridStatusChanged();
}

// Works like SetGridColCount, with the insertion row on top: that row is not counted in Value,
// stays last and can be the current one, in which case CurRow is 0.
void TtsBaseGrid::SetGridRowCount(int32_t Value)
{
    if (FRowsPendingDelete > 0)
        return;
    if (Value < 0)
        Value = 0;
    if (Value == FWantedRows)
        return;
    if (Value > MaxDataCount)
        InvalidOp(SGridTooLarge);
    int32_t OldRows = Rows();
    int32_t CurCol = GetCurrentDataCol();
    int32_t CurRow = GetCurrentDataRow();
    const int32_t OldDisplayRow = FCurDisplayRow;
    // The current row goes: its edit ends first, unless the rows go from
    // inside an undo of that edit, which takes the edit back itself.
    if (Value < CurRow && !FTopics->Editing.UndoBusy() && !CheckEndEdit(CurCol, -1))
        return;
    {
        // As with the columns: no paint of rows half gone, and the current
        // cell off a row that goes (the insertion row staying last) before
        // the count changes.
        const PaintSuspended NoPaint(*this);
        if (Value < FWantedRows && !FCreatingDefaults) {
            for (int32_t DataRow = FWantedRows; DataRow > Value; --DataRow)
                DeleteAllAtRow(DataRow);
            // On the insertion row there is no data row to look up. With ten rows and the
            // insertion row at 11, a cut to five gives min(11, 5 + 1) = 6, the insertion row
            // again.
            FCurDisplayRow = CurRow >= 1 && CurRow <= Value
                                 ? GetDisplayRownr(CurRow)
                                 : std::min(FCurDisplayRow, Value + FInsertionRows);
        }
        SetNewRowCount(Value);
        DeleteRowData(Value + 1, OldRows);
        CheckTopLeft();
    }
    // Three cases: the current row went, it stays but may have shifted, or the grid had no rows
    // and now needs a current one.
    if (Value < CurRow)
        MoveToNewRow();
    else if (CurRow >= 1)
        FCurDisplayRow = GetDisplayRownr(CurRow);
    else if (OldRows == 0)
        MoveToNewRow();
    FCurDisplayRow = std::min(FCurDisplayRow, RowCount() - 1);
    if (Value < CurRow || FCurDisplayRow != OldDisplayRow || OldRows == 0)
        RedisplayControl(false);
    CheckRowSelection(true);
    FTopics->Selection.CheckEmptySelection();
    SelectionsChanged();
    GridStatusChanged();
}

// Sets the base count to N + 1 for the row bar and brings the visible list, the fixed columns and
// the scroll range after it. It does not ask about an edit or clear anything; SetGridColCount does
// that first.
void TtsBaseGrid::SetNewColCount(int32_t N)
{
    int32_t OldCount = ColCount();
    int32_t OldCols = FWantedCols;
    FColsPendingDelete = 0;
    FWantedCols = N;
    SetColCount(N + 1);
    ResizeVisible(FVisibleCols, OldCount - 1, ColCount() - 1);
    if (ColCount() > OldCount && OldCount > 1) {
        TtsCol *Last = FGridCols->Col(GetDataCol(OldCount - 1));
        if (Last)
            SetColWidths(OldCount - 1, Last->Visible() ? Last->Width() : 0);
    }
    CheckFixedCols();
    UpdateScrollRange();
    // Reported when the data count differs, so a call with the same number is silent.
    if (OldCols != N)
        DoColCountChanged(OldCols, N);
}

// The base count is N, the heading and the insertion row if there is one: ten rows with an
// insertion row make 12, heading at 0, data at 1 to 10, insertion at 11. FInsertionRows must
// therefore hold its new value before the call.
void TtsBaseGrid::SetNewRowCount(int32_t N)
{
    int32_t OldCount = RowCount();
    int32_t OldRows = FWantedRows;
    FRowsPendingDelete = 0;
    FWantedRows = N;
    SetRowCount(N + FInsertionRows + 1);
    ResizeVisible(FVisibleRows, OldCount - 1, RowCount() - 1);
    if (FInsertionRows > 0 && RowCount() < OldCount) {
        // The insertion row takes the last place, which a hidden row that
        // went may have left out of the visible rows and without height.
        const int32_t Insert = RowCount() - 1;
        bool Found = false;
        FVisibleRows.Locate(Insert, Found);
        if (!Found)
            FVisibleRows.Add(Insert);
        SetRowHeights(Insert, FGridRows->GetRowHeight(GetDataRow(Insert)));
    }
    if (RowCount() > OldCount && OldCount > 1) {
        int32_t DataRow = GetDataRow(OldCount - 1);
        if (DataRow >= 0)
            SetRowHeights(OldCount - 1,
                          IsRowVisible(DataRow) ? FGridRows->GetRowHeight(DataRow) : 0);
    }
    CheckFixedRows();
    UpdateScrollRange();
    if (OldRows != N)
        DoRowCountChanged(OldRows, N);
}

// The new row is the last one by data number and is then moved to its display position, so
// existing data numbers stay valid. With five rows, inserting at 2 shows data row 6 there, and
// what stood at 2 to 5 moves down by one.
void TtsBaseGrid::InsertRow(int32_t DisplayRow)
{
    CheckIndex(itRow, DisplayRow, Rows() + 1, 1);
    int32_t Old = Rows();
    SetRows(Old + 1);
    // The count can be refused, for instance by an edit or while rows are being deleted; then no
    // row is moved or reported.
    if (Rows() == Old + 1) {
        SetDisplayRownr(Rows(), DisplayRow);
        UpdateScrollRange();
        RowInserted(Rows(), false);
    }
}

// Appends a column by data number and moves it to the wanted position, as InsertRow does for rows.
// False means that the position was outside 1 to Cols() + 1 or that the count was refused.
bool TtsBaseGrid::AddColumn(int32_t DisplayCol)
{
    if (DisplayCol < 1 || DisplayCol > Cols() + 1)
        return false;
    int32_t Old = Cols();
    SetCols(Old + 1);
    if (Cols() != Old + 1)
        return false;
    FGridCols->Col(Cols())->SetDisplayCol(DisplayCol);
    UpdateScrollRange();
    return true;
}

// Reports the insertion under the new column's data number, which is the last one whatever its
// position.
void TtsBaseGrid::InsertCol(int32_t DisplayCol)
{
    CheckIndex(itCol, DisplayCol, Cols() + 1, 1);
    if (AddColumn(DisplayCol))
        DoInsertCol(Cols(), false);
}

// Calling SetNewRowCount with the present count adds the extra base row without reporting a change
// of the data rows.
void TtsBaseGrid::SetInsertRowOn()
{
    if (FGridMode != gmEditInsert || FInsertionRows != 0)
        return;
    FInsertionRows = 1;
    SetNewRowCount(Rows());
}

void TtsBaseGrid::SetInsertRowOff()
{
    if (FGridMode != gmEditInsert || FInsertionRows == 0)
        return;
    // One insertion row less and one wanted row more leave the sum as it is: 10 + 1 + 1 and 11 + 0
    // + 1 are both 12, so the base grid need not be resized.
    FInsertionRows = 0;
    // The row for appending becomes the last data row; the base count stays.
    ++FWantedRows;
    DoRowCountChanged(Rows() - 1, Rows());
    RowInserted(Rows(), true);
}

// ---- Display and data positions ----

int32_t TtsBaseGrid::GetDataCol(int32_t DisplayCol) const
{
    // -1 marks a position outside the map; 0 is a real answer, the row bar.
    if (DisplayCol < 0 || DisplayCol >= static_cast<int32_t>(FDataColMap.size()))
        return -1;
    return FDataColMap[static_cast<size_t>(DisplayCol)];
}

int32_t TtsBaseGrid::GetDataColnr(int32_t DisplayCol) const
{
    // Unlike GetDataCol this refuses the row bar as well, so the answer is a data column or -1.
    return DisplayCol < 1 ? -1 : GetDataCol(DisplayCol);
}

// Writes the map alone. The column's own display number has to be set along with it, as the two
// must stay inverse to each other.
void TtsBaseGrid::SetDataCol(int32_t DisplayCol, int32_t DataCol)
{
    if (DisplayCol >= 1 && DisplayCol < static_cast<int32_t>(FDataColMap.size()))
        FDataColMap[static_cast<size_t>(DisplayCol)] = DataCol;
}

int32_t TtsBaseGrid::GetDataRow(int32_t DisplayRow) const
{
    // As with the columns, -1 is outside the map and 0 the heading.
    if (DisplayRow < 0 || DisplayRow >= static_cast<int32_t>(FDataRowMap.size()))
        return -1;
    return FDataRowMap[static_cast<size_t>(DisplayRow)];
}

int32_t TtsBaseGrid::GetDataRownr(int32_t DisplayRow) const
{
    return DisplayRow < 1 ? -1 : GetDataRow(DisplayRow);
}

void TtsBaseGrid::SetDataRow(int32_t DisplayRow, int32_t DataRow)
{
    if (DisplayRow >= 1 && DisplayRow < static_cast<int32_t>(FDataRowMap.size()))
        FDataRowMap[static_cast<size_t>(DisplayRow)] = DataRow;
}

// Answers 0 when there is no such column or the columns are not made yet, which is also the
// position of the row bar; GetDisplayColnr tells the two apart with -1.
int32_t TtsBaseGrid::GetDisplayCol(int32_t DataCol) const
{
    TtsCol *Col = FGridCols ? FGridCols->Col(DataCol) : nullptr;
    return Col ? Col->DisplayCol() : 0;
}

int32_t TtsBaseGrid::GetDisplayColnr(int32_t DataCol) const
{
    return DataCol < 1 || DataCol >= ColCount() ? -1 : GetDisplayCol(DataCol);
}

void TtsBaseGrid::SetDisplayColnr(int32_t DataCol, int32_t DisplayCol)
{
    if (DataCol >= 1 && DataCol < ColCount())
        FGridCols->Col(DataCol)->SetDisplayCol(DisplayCol);
}

// Takes the insertion row too, as RowCount includes it. A row outside gives 0 here and -1 from
// GetDisplayRownr.
int32_t TtsBaseGrid::GetDisplayRow(int32_t DataRow) const
{
    if (!FGridRows || DataRow < 0 || DataRow >= RowCount())
        return 0;
    return FGridRows->GetDisplayRowNumber(DataRow);
}

int32_t TtsBaseGrid::GetDisplayRownr(int32_t DataRow) const
{
    return DataRow < 1 || DataRow >= RowCount() ? -1 : GetDisplayRow(DataRow);
}

// Moves a column and shifts those between by one towards the free place. Moving position 2 to 5
// puts the columns of 3, 4 and 5 at 2, 3 and 4. Map, columns, visible list, selection and base
// grid all have to learn of the move before anything is drawn.
void TtsBaseGrid::MoveDisplayCol(int32_t From, int32_t To)
{
    if (From == To || From < 1 || To < 1 || From >= ColCount() || To >= ColCount())
        return;
    int32_t Moved = FDataColMap[static_cast<size_t>(From)];
    int32_t Step = From < To ? 1 : -1;
    for (int32_t P = From; P != To; P += Step) {
        // The map and the column's own number are written together, so that each step leaves them
        // inverse to each other.
        int32_t Data = FDataColMap[static_cast<size_t>(P + Step)];
        FDataColMap[static_cast<size_t>(P)] = Data;
        FGridCols->Col(Data)->StoreDisplayCol(P);
    }
    FDataColMap[static_cast<size_t>(To)] = Moved;
    FGridCols->Col(Moved)->StoreDisplayCol(To);
    FVisibleCols.MoveItem(From, To);
    FTopics->Selection.ChangeSelectedCols(From, To);
    MoveColumn(From, To);
    // The current cell stays on its column: in the move from 2 to 5 a current position of 2
    // becomes 5, and one of 4 becomes 3.
    if (FCurDisplayCol == From)
        FCurDisplayCol = To;
    else if (Step > 0 && FCurDisplayCol > From && FCurDisplayCol <= To)
        --FCurDisplayCol;
    else if (Step < 0 && FCurDisplayCol >= To && FCurDisplayCol < From)
        ++FCurDisplayCol;
    ResetLastCell();
    DoColMoved(To, 1, false);
    InvalidateGrid();
    UpdateScrollRange();
    CheckTopLeft();
    RedisplayControl(true);
}

// The same shift as MoveDisplayCol, but named by data row. The bounds use Rows(), so the insertion
// row cannot be moved and no row can go behind it.
void TtsBaseGrid::SetDisplayRownr(int32_t DataRow, int32_t DisplayRow)
{
    if (DataRow < 1 || DataRow > Rows() || DisplayRow < 1 || DisplayRow > Rows())
        return;
    int32_t From = GetDisplayRow(DataRow);
    if (From == DisplayRow)
        return;
    // The display numbers must exist before the loop writes them one by one.
    FGridRows->CreateDisplayRowNumber();
    int32_t Step = From < DisplayRow ? 1 : -1;
    for (int32_t P = From; P != DisplayRow; P += Step) {
        int32_t Data = FDataRowMap[static_cast<size_t>(P + Step)];
        FDataRowMap[static_cast<size_t>(P)] = Data;
        FGridRows->SetDisplayRowNumber(Data, P);
    }
    FDataRowMap[static_cast<size_t>(DisplayRow)] = DataRow;
    FGridRows->SetDisplayRowNumber(DataRow, DisplayRow);
    FVisibleRows.MoveItem(From, DisplayRow);
    FTopics->Selection.ChangeSelectedRows(From, DisplayRow);
    MoveRow(From, DisplayRow);
    // As with the columns, the current cell follows its row and moves by one when a row passes
    // over it.
    if (FCurDisplayRow == From)
        FCurDisplayRow = DisplayRow;
    else if (Step > 0 && FCurDisplayRow > From && FCurDisplayRow <= DisplayRow)
        --FCurDisplayRow;
    else if (Step < 0 && FCurDisplayRow >= DisplayRow && FCurDisplayRow < From)
        ++FCurDisplayRow;
    ResetLastCell();
    DoRowMoved(DisplayRow, 1, false);
    InvalidateGrid();
    UpdateScrollRange();
    CheckTopLeft();
    RedisplayControl(true);
}

// 0 means that there is no current data column.
int32_t TtsBaseGrid::GetCurrentDataCol() const
{
    int32_t D = GetDataColnr(FCurDisplayCol);
    return D < 1 ? 0 : D;
}

// Changes the remembered position alone: it ends no edit, scrolls nothing and redraws nothing. A
// number outside the grid is ignored.
void TtsBaseGrid::SetCurrentDataCol(int32_t DataCol)
{
    if (DataCol >= 0 && DataCol < ColCount())
        FCurDisplayCol = GetDisplayCol(DataCol);
}

// The insertion row has a number above Rows() and gives 0, like no current row at all.
int32_t TtsBaseGrid::GetCurrentDataRow() const
{
    int32_t D = GetDataRownr(FCurDisplayRow);
    return D < 1 || D > Rows() ? 0 : D;
}

void TtsBaseGrid::SetCurrentDataRow(int32_t DataRow)
{
    if (DataRow >= 0 && DataRow < RowCount())
        FCurDisplayRow = GetDisplayRow(DataRow);
}

// A string is looked up as a column name, anything else is read as a data number from 1. An
// unknown column raises when errors are on and gives null otherwise, so callers have to test the
// answer.
TtsCol *TtsBaseGrid::GetCol(const Variant &Index)
{
    if (Index.IsString()) {
        TtsCol *Col = FGridCols->FindCol(Index.AsString());
        if (!Col)
            CheckRaise(Format(SUnknownFieldName, Index.AsString().c_str()));
        return Col;
    }
    int32_t DataCol = Index.AsInteger();
    if (!CheckIndex(itCol, DataCol, Cols(), 1))
        return nullptr;
    return FGridCols->Col(DataCol);
}

// Accepts the heading at 0 and the insertion row. Null is also the answer for a row in range that
// has no settings of its own.
TtsRow *TtsBaseGrid::GetRow(int32_t DataRow)
{
    if (!CheckIndex(itRow, DataRow, RowCount() - 1, 0))
        return nullptr;
    return FGridRows->GetRow(DataRow);
}

int32_t TtsBaseGrid::GetRowId(int32_t DataRow)
{
    if (!CheckIndex(itRow, DataRow, RowCount() - 1, 1))
        return -1;
    return FGridRows->GetRowId(DataRow);
}

// Searches one by one from row 1, insertion row included; -1 when no row has the id.
int32_t TtsBaseGrid::GetIdDataRow(int32_t Id) const
{
    for (int32_t R = 1; R < RowCount(); ++R)
        if (FGridRows->GetRowId(R) == Id)
            return R;
    return -1;
}

int32_t TtsBaseGrid::GetIDDataCol(int32_t Id) const
{
    for (int32_t C = 1; C < ColCount(); ++C)
        if (FGridCols->Col(C)->Id() == Id)
            return C;
    return -1;
}

// ---- Cell values ----

Variant TtsBaseGrid::GetCellValue(int32_t DataCol, int32_t DataRow)
{
    // The insertion row is outside this range and reads as no value.
    if (DataCol < 1 || DataCol > Cols() || DataRow < 1 || DataRow > Rows())
        return Variant();
    TtsControlType ControlType = GiveCellControlType(DataCol, DataRow);
    if (ControlType == ctNone)
        return Variant();
    // Refused while a cell is being loaded, because a handler of the load event that reads cells
    // would start another load inside the first.
    if (!CheckGetCell())
        return Variant();
    // The buffer holds what the user is editing and goes before the stored value.
    if (FCurrentCell && FCurrentCell->ValueSet(DataCol, DataRow))
        return FCurrentCell->BufferValue();
    // Marks the cell as loading until the return. In that time a SetCellValue for it goes to the
    // loaded value and not to the storage, and the event can also change the value through the
    // reference.
    auto Loading = FTopics->Editing.WhileLoading(DataCol, DataRow);
    Variant &Loaded = FTopics->Editing.LoadedValue();
    Loaded = GetDataValue(DataCol, DataRow, ControlType);
    CellLoadedEvent(DataCol, DataRow, Loaded, ControlType);
    return Loaded;
}

// Reads the storage without buffer or event. The kind stored with the value decides whether the
// cell's present control type can still show it.
Variant TtsBaseGrid::GetDataValue(int32_t DataCol, int32_t DataRow, TtsControlType ControlType)
{
    if (!FStore)
        return Variant();
    Variant Value = FStore->GetValue(DataCol, DataRow);
    TtsValueType Kind = FStore->GetValueType(DataCol, DataRow);
    // A value of a kind its cell no longer takes, left behind by a change of
    // the control type until it is dropped, reads as no value: a check
    // state is no bitmap, a bitmap no check state. A text names a picture.
    const bool Typed = ControlType == ctText || ControlType == ctCheck || ControlType == ctPicture;
    if (Typed && Kind != vtpNone && !ControlDataTypeOk(ControlType, Kind) &&
        !(ControlType == ctPicture && Kind == vtpString))
        return Variant();
    // A stored text in a picture cell is treated like a picture name.
    if (Kind == vtpPictureName || (Kind == vtpString && ControlType == ctPicture))
        return CheckPictureValue(DataCol, DataRow, ControlType, Value);
    return Value;
}

Variant TtsBaseGrid::CheckPictureValue(int32_t, int32_t, TtsControlType, const Variant &Value)
{
    // Without an image list no stored number can name a picture: a number
    // that does not index ImageListIds is no match, not an error.
    int32_t Set = 0;
    int32_t Picture = 0;
    AnsiString Name = VarToStr(Value);
    SeparatePictureIds(VarToStr(Value), Set, Picture, Name);
    return Variant(Name);
}

// The kind is stored next to the value and depends on the control type at this moment, so a later
// change of the type can make it unfit. Without storage the value is not kept.
void TtsBaseGrid::SetDataValue(int32_t DataCol, int32_t DataRow, TtsControlType ControlType,
                               const Variant &Value)
{
    if (!FStore)
        return;
    FStore->SetValue(DataCol, DataRow, Value, ControlDataType(ControlType, Value));
}

void TtsBaseGrid::SetCellValue(int32_t DataCol, int32_t DataRow, const Variant &Value)
{
    if (DataCol < 1 || DataCol > Cols() || DataRow < 1 || DataRow > Rows())
        return;
    // A handler filling in the cell that is being loaded ends here: the value belongs to that load
    // and is not stored.
    if (FTopics->Editing.TakeLoadedValue(DataCol, DataRow, Value))
        return;
    int32_t DisplayCol = GetDisplayColnr(DataCol);
    int32_t DisplayRow = GetDisplayRownr(DataRow);
    TtsControlType ControlType = GiveCellControlType(DataCol, DataRow);
    if (FStore)
        SetDataValue(DataCol, DataRow, ControlType, CheckStrValue(ControlType, Value));
    // Gets the value unconverted and converts it itself, as it compares and shows it in the form
    // the cell stores.
    GiveCurrentCellValue(DataCol, DataRow, ControlType, Value);
    // The cell is drawn by the next paint; drawing it at once is the
    // painting code's.
    CheckInvalidateCell(DisplayCol, DisplayRow);
}

// A value written to the current cell reaches its in-cell control and its
// buffer, as a load and not an edit; otherwise the buffer, which painting
// and reads prefer, keeps showing the old value.
void TtsBaseGrid::GiveCurrentCellValue(int32_t DataCol, int32_t DataRow, TtsControlType ControlType,
                                       const Variant &Value)
{
    // Nothing to do unless the written cell is the current one of a grid with a window.
    if (!FCurrentCell || !HandleAllocated() || DataCol != GetCurrentDataCol() ||
        DataRow != GetCurrentDataRow() || !FCurrentCell->GridState())
        return;
    const bool Buffered = FCurrentCell->ValueSet(DataCol, DataRow);
    if (!Buffered && !FTopics->Editing.ControlShown())
        return;
    const Variant Shown = CheckStrValue(ControlType, Value);
    // Compared by kind first: a text is no number, and the class library's
    // comparison would try to read it as one.
    if (Buffered && VariantEqual(FCurrentCell->BufferValue(), Shown))
        return;
    // Setting the control's value would otherwise count as the start of an edit. The guard lasts
    // to the end of the function.
    StartEditOff Guard(this);
    FCurrentCell->ClearBuffer();
    SetControlValue(Shown, false, false);
}

void TtsBaseGrid::SetCellPText(int32_t DataCol, int32_t DataRow, const char *Text)
{
    if (DataCol < 1 || DataCol > Cols() || DataRow < 1 || DataRow > Rows())
        return;
    // A null text is written as an empty string.
    Variant Value(Text ? Text : "");
    if (FTopics->Editing.TakeLoadedValue(DataCol, DataRow, Value))
        return;
    if (FStore)
        SetDataValue(DataCol, DataRow, GiveCellControlType(DataCol, DataRow), Value);
    CheckInvalidateCell(GetDisplayColnr(DataCol), GetDisplayRownr(DataRow));
}

// Drops stored values whose kind no longer suits their cell's control type. A row below 1 stands
// for all rows and a column below 1 for all columns, so -1, -1 goes through the whole grid. It
// does nothing while a cell is being loaded.
void TtsBaseGrid::CheckGridData(int32_t DataCol, int32_t DataRow)
{
    if (!FStore || FTopics->Editing.InCellLoaded())
        return;
    auto CheckCell = [&](int32_t C, int32_t R) {
        TtsValueType Kind = FStore->GetValueType(C, R);
        if (Kind != vtpNone && !ControlDataTypeOk(GiveCellControlType(C, R), Kind))
            FStore->ClearValue(C, R);
    };
    auto CheckRow = [&](int32_t R, int32_t OnlyCol) {
        // The walk ends at the last column that holds a value, so a wide but nearly empty row
        // costs little.
        int32_t Last = std::min(Cols(), FStore->MaxColValueSet(R));
        if (OnlyCol >= 1) {
            if (OnlyCol <= Last)
                CheckCell(OnlyCol, R);
            return;
        }
        for (int32_t C = 1; C <= Last; ++C)
            CheckCell(C, R);
    };
    if (DataRow >= 1) {
        if (DataRow <= Rows())
            CheckRow(DataRow, DataCol);
        return;
    }
    int32_t LastRow = std::min(Rows(), FStore->MaxRowSet());
    for (int32_t R = 1; R <= LastRow; ++R)
        CheckRow(R, DataCol);
}

// An empty range is allowed and does nothing; SetGridColCount depends on that when the grid grows.
void TtsBaseGrid::DeleteColData(int32_t First, int32_t Last)
{
    if (FStore && First <= Last)
        FStore->DeleteCols(First, Last);
}

void TtsBaseGrid::DeleteRowData(int32_t First, int32_t Last)
{
    if (FStore && First <= Last)
        FStore->DeleteRows(First, Last);
}

// The image list ids go with the values, as AssignGridData also copies the two together.
void TtsBaseGrid::FreeGridData()
{
    FStore.reset();
    FImageListIds.Clear();
    Invalidate();
}

// Switching the storage on starts with an empty one; switching it off loses the values.
void TtsBaseGrid::SetStoreData(bool Value)
{
    if (Value == StoreData())
        return;
    if (Value) {
        FStore = std::make_unique<Tts2DStorage>(1, 1);
        SetDataAllocSize();
        Invalidate();
    } else {
        FreeGridData();
    }
}

// The check box texts of the cell decide which stored value stands for which state;
// SetCellCheckBoxState translates with the same texts, so a state written reads back alike.
TCheckBoxState TtsBaseGrid::GetCellCheckBoxState(int32_t DataCol, int32_t DataRow)
{
    return VariantToCheckBox(GetCellValue(DataCol, DataRow),
                             GiveCellCheckBoxValues(DataCol, DataRow));
}

void TtsBaseGrid::SetCellCheckBoxState(int32_t DataCol, int32_t DataRow, TCheckBoxState State)
{
    SetCellValue(DataCol, DataRow,
                 CheckBoxToVariant(State, GiveCellCheckBoxValues(DataCol, DataRow)));
}

void TtsBaseGrid::CellLoadedEvent(int32_t, int32_t, Variant &, TtsControlType) {}

// ---- The shared canvas for one cell ----

bool TtsBaseGrid::PrepareCanvas(const TRect &)
{
    // Refused while the grid is painting or has no window. On true the shared canvas is locked and
    // FPaintingGrid set, until CanvasToScreen undoes both.
    if (FPaintingGrid || !HandleAllocated())
        return false;
    TtsMemoryCanvas &Shared = TtsMemoryCanvas::GridCanvas();
    Shared.Lock(this);
    FCanvasLockedHere = true;
    // The first use sets the surface up, later ones adjust it to the client size. The flag stays
    // on, as it tells the destructor that there is a surface to release. A size of at least 1
    // covers a window shrunk to nothing.
    if (!FSurfacePrepared) {
        Shared.Prepare(GetDC(), std::max(ClientWidth(), 1), std::max(ClientHeight(), 1));
        FSurfacePrepared = true;
    } else {
        Shared.Resize(GetDC(), std::max(ClientWidth(), 1), std::max(ClientHeight(), 1));
    }
    FCanvasPrepared = true;
    FPaintingGrid = true;
    return true;
}

void TtsBaseGrid::CanvasToScreen(const TRect &R)
{
    // An empty rectangle copies nothing, but the undoing below still takes place.
    if (FCanvasPrepared && R.Right > R.Left && R.Bottom > R.Top) {
        TRect Clip = R;
        Clip.Left = std::max(Clip.Left, 0);
        Clip.Top = std::max(Clip.Top, 0);
        Clip.Right = std::min(Clip.Right, ClientWidth());
        Clip.Bottom = std::min(Clip.Bottom, ClientHeight());
        if (Clip.Right > Clip.Left && Clip.Bottom > Clip.Top) {
            HDC Source = TtsMemoryCanvas::GridCanvas().MemoryContext();
            HDC Dest = GetDC();
            // The memory canvas has the same coordinates as the client area, so source and target
            // share one position.
            BitBlt(Dest, Clip.Left, Clip.Top, Clip.Width(), Clip.Height(), Source, Clip.Left,
                   Clip.Top, SRCCOPY);
            ReleaseDC(Dest);
        }
    }
    // Undo only what PrepareCanvas did: a grid that is painting, or that
    // never borrowed the canvas, keeps its lock and its painting state.
    if (FCanvasLockedHere) {
        FCanvasLockedHere = false;
        TtsMemoryCanvas::GridCanvas().Unlock();
    }
    if (FCanvasPrepared) {
        FCanvasPrepared = false;
        FPaintingGrid = false;
    }
}

// ---- Effective properties ----

bool TtsBaseGrid::RowIndexOk(int32_t DataRow) const { return DataRow >= 1 && DataRow < RowCount(); }

// The first colour set wins: the cell's, then column and row in the order DrawOverlap gives, then
// the grid's. With a red column and a blue row, doDrawColOnTop gives red. Headings just look at
// their column and the grid's heading colour.
TColor TtsBaseGrid::GiveCellColor(int32_t DataCol, int32_t DataRow, bool Is3D)
{
    if (DataCol == 0 || DataRow == 0) {
        TtsCol *Col = DataCol > 0 ? FGridCols->Col(DataCol) : nullptr;
        if (Col && DataRow == 0 && Col->HeadingColor() != clNone)
            return Col->HeadingColor();
        return FHeadingColor;
    }
    TtsCellElement *Cell = GetCellElement(DataCol, DataRow, false);
    if (Cell && Cell->Color != clNone)
        return Cell->Color;
    TtsCol *Col = FGridCols->Col(DataCol);
    TtsRow *Row = FGridRows->GetRow(DataRow);
    TColor ColColor = Col ? Col->Color() : clNone;
    TColor RowColor = Row ? Row->Color() : clNone;
    TColor First = FDrawOverlap == doDrawColOnTop ? ColColor : RowColor;
    TColor Second = FDrawOverlap == doDrawColOnTop ? RowColor : ColColor;
    if (First != clNone)
        return First;
    if (Second != clNone)
        return Second;
    // The window colour counts as no choice by the program, so a 3D cell takes the button face
    // instead.
    if (Color() != clNone && Color() != clWindow)
        return Color();
    return Is3D ? clBtnFace : Color();
}

// A column's own heading font counts once the column has stopped following the grid's heading
// font.
TFont *TtsBaseGrid::GiveHeadingFont(int32_t DataCol)
{
    TtsCol *Col = DataCol > 0 ? FGridCols->Col(DataCol) : nullptr;
    if (Col && Col->OwnHeadingFont() && !Col->HeadingParentFont())
        return Col->OwnHeadingFont();
    return FHeadingFont.get();
}

// The cascade of GiveCellColor for fonts. A font that exists but is marked as following its parent
// is passed over.
TFont *TtsBaseGrid::GiveCellFont(int32_t DataCol, int32_t DataRow)
{
    if (DataCol == 0 || DataRow == 0)
        return GiveHeadingFont(DataCol);
    TtsCellElement *Cell = GetCellElement(DataCol, DataRow, false);
    if (Cell && !Cell->ParentFont() && Cell->Font())
        return Cell->Font();
    TtsCol *Col = FGridCols->Col(DataCol);
    TtsRow *Row = FGridRows->GetRow(DataRow);
    TFont *ColFont = Col && !Col->ParentFont() ? Col->OwnFont() : nullptr;
    TFont *RowFont = Row && !Row->ParentFont() ? Row->OwnFont() : nullptr;
    TFont *First = FDrawOverlap == doDrawRowOnTop ? RowFont : ColFont;
    TFont *Second = FDrawOverlap == doDrawRowOnTop ? ColFont : RowFont;
    if (First)
        return First;
    if (Second)
        return Second;
    return Font();
}

// The common cascade for cell properties: the cell's element, then column and row in the order of
// DrawOverlap. NotSet marks a place without a choice and is the answer when none has one, so the
// caller adds the grid's own setting. Nothing is created by asking.
template <class T, class Get>
T TtsBaseGrid::Resolve(int32_t DataCol, int32_t DataRow, T NotSet, TtsProperty Prop, Get RowColGet,
                       int32_t SubProp)
{
    TtsCellElement *Cell = GetCellElement(DataCol, DataRow, false);
    if (Cell) {
        T Value = static_cast<T>(Cell->GetPropValue(Prop, SubProp).AsInteger());
        if (Value != NotSet)
            return Value;
    }
    TtsCol *Col = FGridCols->Col(DataCol);
    TtsRow *Row = FGridRows->GetRow(DataRow);
    // The getter gets a column or a row and null for the other, so it has to test its first
    // argument before using either.
    T ColValue =
        Col ? RowColGet(static_cast<TtsCol *>(Col), static_cast<TtsRow *>(nullptr)) : NotSet;
    T RowValue = Row ? RowColGet(static_cast<TtsCol *>(nullptr), Row) : NotSet;
    T First = FDrawOverlap == doDrawColOnTop ? ColValue : RowValue;
    T Second = FDrawOverlap == doDrawColOnTop ? RowValue : ColValue;
    return First != NotSet ? First : Second;
}

// The column's heading setting goes before the grid's heading setting; the wrapping of the data
// cells plays no part.
TtsWordWrap TtsBaseGrid::GiveHeadingWordWrap(int32_t DataCol)
{
    TtsCol *Col = DataCol > 0 ? FGridCols->Col(DataCol) : nullptr;
    if (Col && Col->HeadingWordWrap() != wwDefault)
        return Col->HeadingWordWrap();
    return FHeadingWordWrap;
}

TtsWordWrap TtsBaseGrid::GiveCellWordWrap(int32_t DataCol, int32_t DataRow)
{
    if (DataCol == 0 || DataRow == 0)
        return GiveHeadingWordWrap(DataCol);
    TtsWordWrap W =
        Resolve<TtsWordWrap>(DataCol, DataRow, wwDefault, prWordWrap, [](TtsCol *C, TtsRow *R) {
            return C ? C->WordWrap() : R->WordWrap();
        });
    // No cell, column or row has a choice, so the grid's setting applies.
    return W != wwDefault ? W : FWordWrap;
}

namespace {

// One axis of a cell's alignment, horizontal or vertical, as each place of
// the look's cascade holds it.
template <class T> struct AlignAxis
{
    // No alignment set at a place.
    T NotSet;
    // What a cell shows when no place sets one.
    T Shown;
    // The property under which a cell element keeps this axis.
    TtsProperty Prop;
    // A column's alignment for its heading, NotSet when the column has none.
    T (*ColHeading)(const TtsCol &);
    // A column's or a row's own, for the cell element's cascade.
    T (*ColOrRow)(TtsCol *, TtsRow *);
    // What a column still says through an older property, NotSet when
    // nothing.
    T (*ColOlder)(const TtsCol &);

    // A heading: its column's heading alignment, the grid's heading one,
    // then the grid's.
    T Heading(const TtsCol *Col, T GridHeading, T Grid) const
    {
        // The result may still be NotSet when the grid has no alignment either; the callers that
        // need a real one pass it through Final.
        if (Col && ColHeading(*Col) != NotSet)
            return ColHeading(*Col);
        return GridHeading != NotSet ? GridHeading : Grid;
    }
    // A data cell, from what its element, column and row set (Own): then
    // the column's older property, then the grid's.
    T Cell(T Own, const TtsCol *Col, T Grid) const
    {
        // The older property is asked after element, column and row, so it cannot override an
        // alignment set the newer way.
        if (Own == NotSet)
            Own = Col && ColOlder(*Col) != NotSet ? ColOlder(*Col) : Grid;
        return Final(Own);
    }
    T Final(T Value) const { return Value == NotSet ? Shown : Value; }
};

const AlignAxis<TtsHorzAlignment> HorzAxis{
    htaDefault,
    htaLeft,
    prHorzAlignment,
    [](const TtsCol &C) { return C.HeadingHorzAlignment(); },
    [](TtsCol *C, TtsRow *R) { return C ? C->GetHorzAlignment() : R->HorzAlignment(); },
    [](const TtsCol &C) {
        // Left is the older property's default and looks the same as never having been set, so it
        // counts as nothing said.
        return C.GetAlignment() != taLeftJustify ? AlignmentToHorzAlignment(C.GetAlignment(), true)
                                                 : htaDefault;
    }};

// There is no older vertical property, so that step has nothing to say.
const AlignAxis<TtsVertAlignment> VertAxis{
    vtaDefault,
    vtaTop,
    prVertAlignment,
    [](const TtsCol &C) { return C.HeadingVertAlignment(); },
    [](TtsCol *C, TtsRow *R) { return C ? C->VertAlignment() : R->VertAlignment(); },
    [](const TtsCol &) { return vtaDefault; }};

} // namespace

// Can answer htaDefault; GiveCellHorzAlignment turns that into left for a heading cell.
TtsHorzAlignment TtsBaseGrid::GiveHeadingHorzAlignment(int32_t DataCol)
{
    return HorzAxis.Heading(DataCol > 0 ? FGridCols->Col(DataCol) : nullptr, FHeadingHorzAlignment,
                            FHorzAlignment);
}

// Heading and data cells take different paths but both end in a real alignment. For a data cell
// Resolve looks at element, column and row, and the axis adds the older property, the grid's and
// the last default.
TtsHorzAlignment TtsBaseGrid::GiveCellHorzAlignment(int32_t DataCol, int32_t DataRow)
{
    if (DataCol == 0 || DataRow == 0)
        return HorzAxis.Final(GiveHeadingHorzAlignment(DataCol));
    return HorzAxis.Cell(
        Resolve<TtsHorzAlignment>(DataCol, DataRow, htaDefault, HorzAxis.Prop, HorzAxis.ColOrRow),
        FGridCols->Col(DataCol), FHorzAlignment);
}

TAlignment TtsBaseGrid::GiveCellAlignment(int32_t DataCol, int32_t DataRow)
{
    return HorzAlignmentToAlignment(GiveCellHorzAlignment(DataCol, DataRow));
}

// As for the horizontal axis, the default may come back; GiveCellVertAlignment makes it top.
TtsVertAlignment TtsBaseGrid::GiveHeadingVertAlignment(int32_t DataCol)
{
    return VertAxis.Heading(DataCol > 0 ? FGridCols->Col(DataCol) : nullptr, FHeadingVertAlignment,
                            FVertAlignment);
}

TtsVertAlignment TtsBaseGrid::GiveCellVertAlignment(int32_t DataCol, int32_t DataRow)
{
    if (DataCol == 0 || DataRow == 0)
        return VertAxis.Final(GiveHeadingVertAlignment(DataCol));
    return VertAxis.Cell(
        Resolve<TtsVertAlignment>(DataCol, DataRow, vtaDefault, VertAxis.Prop, VertAxis.ColOrRow),
        FGridCols->Col(DataCol), FVertAlignment);
}

// Any of grid, column, row or cell switches the look on, and none can switch it off for a cell the
// others made 3D. Headings have a switch of their own.
bool TtsBaseGrid::GiveCell3D(int32_t DataCol, int32_t DataRow)
{
    if (DataCol == 0 || DataRow == 0)
        return FHeading3D;
    TtsCol *Col = FGridCols->Col(DataCol);
    TtsRow *Row = FGridRows->GetRow(DataRow);
    if (FIs3D || (Col && Col->Is3D()) || (Row && Row->Is3D()))
        return true;
    TtsCellElement *Cell = GetCellElement(DataCol, DataRow, false);
    return Cell && Cell->Is3D;
}

// Checks the numbers first, so an index beyond the grid can raise here where GiveCell3D would not.
// Headings give false.
bool TtsBaseGrid::DrawCell3D(int32_t DataCol, int32_t DataRow)
{
    if (DataCol >= 1 && DataRow >= 1) {
        if (!CheckIndex(itCol, DataCol, Cols(), 1) ||
            !CheckIndex(itRow, DataRow, RowCount() - 1, 1))
            return false;
        return GiveCell3D(DataCol, DataRow);
    }
    return false;
}

// An empty name means no mask at that place. With doDrawColOnTop, a column without a mask and a
// row with one give the row's mask.
AnsiString TtsBaseGrid::GiveCellMaskName(int32_t DataCol, int32_t DataRow)
{
    if (DataCol < 1 || DataCol > Cols() || DataRow < 1 || DataRow > Rows())
        return {};
    TtsCellElement *Cell = GetCellElement(DataCol, DataRow, false);
    if (Cell && !Cell->MaskName.empty())
        return Cell->MaskName;
    TtsCol *Col = FGridCols->Col(DataCol);
    TtsRow *Row = FGridRows->GetRow(DataRow);
    AnsiString ColMask = Col ? Col->MaskName() : AnsiString();
    AnsiString RowMask = Row ? Row->MaskName() : AnsiString();
    if (FDrawOverlap == doDrawColOnTop)
        return !ColMask.empty() ? ColMask : RowMask;
    return !RowMask.empty() ? RowMask : ColMask;
}

// ctNone means outside the grid and is what GetCellValue tests; a cell without a choice is a text
// cell. The range takes in the insertion row, which has controls though no stored values.
TtsControlType TtsBaseGrid::GiveCellControlType(int32_t DataCol, int32_t DataRow)
{
    if (DataCol < 1 || DataCol > Cols() || DataRow < 1 || DataRow >= RowCount())
        return ctNone;
    TtsControlType T = Resolve<TtsControlType>(
        DataCol, DataRow, ctDefault, prControlType,
        [](TtsCol *C, TtsRow *R) { return C ? C->ControlType() : R->ControlType(); });
    return T == ctDefault ? ctText : T;
}

// A cell's own setting decides in both directions, so a cell can stay open to editing in a
// read-only column. Without one, either the column or the row is enough to close it.
bool TtsBaseGrid::CellIsReadOnly(int32_t DataCol, int32_t DataRow)
{
    TtsCellElement *Cell = GetCellElement(DataCol, DataRow, false);
    if (Cell && Cell->CellReadOnly != roDefault)
        return Cell->CellReadOnly == roOn;
    TtsCol *Col = FGridCols->Col(DataCol);
    return (Col && Col->GetReadOnly()) || IsRowReadOnly(DataRow);
}

// Button and drop-down style have to come from the same place, so one function finds both. The
// style is set to ddDropDown first and is thus valid on each way out, also without a button.
TtsButtonType TtsBaseGrid::GiveCellButton(int32_t DataCol, int32_t DataRow, TtsDropDownStyle &Style)
{
    Style = ddDropDown;
    if (DataCol < 1 || DataCol > Cols() || DataRow < 1 || DataRow >= RowCount())
        return btNone;
    // A read-only cell shows no button unless the grid asks for it.
    if (!FReadOnlyButton && CellIsReadOnly(DataCol, DataRow))
        return btNone;
    TtsCellElement *Cell = GetCellElement(DataCol, DataRow, false);
    if (Cell && Cell->ButtonType != btDefault) {
        Style = Cell->DropDownStyle;
        return Cell->ButtonType;
    }
    TtsCol *Col = FGridCols->Col(DataCol);
    TtsRow *Row = FGridRows->GetRow(DataRow);
    // A place counts when its button is not btDefault. One set to btNone therefore counts as well
    // and hides a button set at the place below it.
    auto FromRow = [&]() -> bool {
        if (Row && Row->ButtonType() != btDefault) {
            Style = Row->GetDropDownStyle();
            return true;
        }
        return false;
    };
    auto FromCol = [&]() -> bool {
        if (Col && Col->ButtonType() != btDefault) {
            Style = Col->GetDropDownStyle();
            return true;
        }
        return false;
    };
    if (FDrawOverlap == doDrawRowOnTop) {
        if (FromRow())
            return Row->ButtonType();
        if (FromCol())
            return Col->ButtonType();
    } else {
        if (FromCol())
            return Col->ButtonType();
        if (FromRow())
            return Row->ButtonType();
    }
    return btNone;
}

TtsButtonType TtsBaseGrid::GiveCellButtonType(int32_t DataCol, int32_t DataRow)
{
    TtsDropDownStyle Style;
    return GiveCellButton(DataCol, DataRow, Style);
}

// Gives ddDropDown for a cell without a button.
TtsDropDownStyle TtsBaseGrid::GiveCellDropDownStyle(int32_t DataCol, int32_t DataRow)
{
    TtsDropDownStyle Style;
    GiveCellButton(DataCol, DataRow, Style);
    return Style;
}

namespace {

bool IsSpin(TtsButtonType T) { return T == btVertSpin || T == btHorzSpin; }

} // namespace

// Options count from a place whose own button is a spin button, so a row's options do not mix with
// a column's spin button. The cell goes first; without any spin button the answer is 0.
TtsSpinOptions TtsBaseGrid::GiveCellSpinOptions(int32_t DataCol, int32_t DataRow)
{
    if (DataCol < 1 || DataCol > Cols() || DataRow < 1 || DataRow >= RowCount())
        return 0;
    TtsCellElement *Cell = GetCellElement(DataCol, DataRow, false);
    if (Cell && IsSpin(Cell->ButtonType))
        return Cell->SpinOptions;
    TtsCol *Col = FGridCols->Col(DataCol);
    TtsRow *Row = FGridRows->GetRow(DataRow);
    bool ColSpin = Col && IsSpin(Col->ButtonType());
    bool RowSpin = Row && IsSpin(Row->ButtonType());
    // With rows on top the row wins if it has a spin button; otherwise it is used when the column
    // has none.
    if (FDrawOverlap == doDrawRowOnTop ? RowSpin : (!ColSpin && RowSpin))
        return Row->SpinOptions();
    if (ColSpin)
        return Col->SpinOptions();
    return 0;
}

// Chooses the place exactly as GiveCellSpinOptions does, so options and step belong to the same
// button.
double TtsBaseGrid::GiveCellSpinIncrement(int32_t DataCol, int32_t DataRow)
{
    if (DataCol < 1 || DataCol > Cols() || DataRow < 1 || DataRow >= RowCount())
        return 0;
    TtsCellElement *Cell = GetCellElement(DataCol, DataRow, false);
    if (Cell && IsSpin(Cell->ButtonType))
        return Cell->SpinIncrement;
    TtsCol *Col = FGridCols->Col(DataCol);
    TtsRow *Row = FGridRows->GetRow(DataRow);
    bool ColSpin = Col && IsSpin(Col->ButtonType());
    bool RowSpin = Row && IsSpin(Row->ButtonType());
    if (FDrawOverlap == doDrawRowOnTop ? RowSpin : (!ColSpin && RowSpin))
        return Row->SpinIncrement();
    if (ColSpin)
        return Col->SpinIncrement();
    return 0;
}

// Makes one function per picture option. The options share the property prPicture and differ in
// the sub-property. The answer dopDefault, also given for headings, says that no cell, column or
// row chose, which leaves the grid's own setting to the caller.
#define TS_GIVE_PICTURE(Name, Sub)                                                                 \
    TtsDrawOption TtsBaseGrid::GiveCell##Name(int32_t DataCol, int32_t DataRow)                    \
    {                                                                                              \
        if (DataCol < 1 || DataRow < 1)                                                            \
            return dopDefault;                                                                     \
        return Resolve<TtsDrawOption>(                                                             \
            DataCol, DataRow, dopDefault, prPicture,                                               \
            [](TtsCol *C, TtsRow *R) { return C ? C->Name() : R->Name(); }, Sub);                  \
    }
TS_GIVE_PICTURE(StretchPicture, poStretchPicture)
TS_GIVE_PICTURE(ShrinkPicture, poShrinkPicture)
TS_GIVE_PICTURE(CenterPicture, poCenterPicture)
TS_GIVE_PICTURE(KeepAspectRatio, poKeepAspectRatio)
#undef TS_GIVE_PICTURE

AnsiString TtsBaseGrid::GiveCellCheckBoxValues(int32_t DataCol, int32_t)
{
    // The column's texts count when it is told to use them and they are not empty. Rows and cells
    // have none, which is why the row number is unused.
    TtsCol *Col = DataCol > 0 ? FGridCols->Col(DataCol) : nullptr;
    AnsiString Values = Col && Col->UseCheckBoxValues() ? Col->CheckBoxValues() : AnsiString();
    return Values.empty() ? FCheckBoxValues : Values;
}

AnsiString TtsBaseGrid::CurCellMaskName()
{
    return GiveCellMaskName(GetCurrentDataCol(), GetCurrentDataRow());
}

// Without a current cell the data numbers are 0 and the answer is ctNone.
TtsControlType TtsBaseGrid::CurCellControlType()
{
    return GiveCellControlType(GetCurrentDataCol(), GetCurrentDataRow());
}

AnsiString TtsBaseGrid::CurCellCheckBoxValues()
{
    return GiveCellCheckBoxValues(GetCurrentDataCol(), GetCurrentDataRow());
}

// ---- Row property family ----

TtsRow *TtsBaseGrid::RowForSet(int32_t DataRow, bool IsDefault)
{
    // Null tells the setter to do nothing: the index is wrong, or a default is to be set on a row
    // that has no object and so shows the default already. Otherwise the row object is made when
    // it is missing.
    if (!CheckIndex(itRow, DataRow, RowCount() - 1, 1))
        return nullptr;
    if (IsDefault && !FGridRows->GetRow(DataRow))
        return nullptr;
    return FGridRows->CreateDataRow(DataRow);
}

// Makes a getter and a setter for one row property. Rows have an object just while they need one,
// so the getter answers with the default when there is none. CheckRemoveDataRow may drop the
// object after a change, and Row must not be used after it.
#define TS_ROW_PROPERTY(Type, Name, Getter, Setter, Default)                                       \
    Type TtsBaseGrid::GetRow##Name(int32_t DataRow)                                                \
    {                                                                                              \
        if (!CheckIndex(itRow, DataRow, RowCount() - 1, 1))                                        \
            return Default;                                                                        \
        TtsRow *Row = FGridRows->GetRow(DataRow);                                                  \
        return Row ? Row->Getter() : Default;                                                      \
    }                                                                                              \
    void TtsBaseGrid::SetRow##Name(int32_t DataRow, Type Value)                                    \
    {                                                                                              \
        if (TtsRow *Row = RowForSet(DataRow, Value == (Default))) {                                \
            Row->Setter(Value);                                                                    \
            FGridRows->CheckRemoveDataRow(DataRow);                                                \
        }                                                                                          \
    }
TS_ROW_PROPERTY(TColor, Color, Color, SetColor, clNone)
TS_ROW_PROPERTY(bool, ParentFont, ParentFont, SetParentFont, true)
TS_ROW_PROPERTY(TtsHorzAlignment, HorzAlignment, HorzAlignment, SetHorzAlignment, htaDefault)
TS_ROW_PROPERTY(TtsVertAlignment, VertAlignment, VertAlignment, SetVertAlignment, vtaDefault)
TS_ROW_PROPERTY(TAlignment, Alignment, Alignment, SetAlignment, taLeftJustify)
TS_ROW_PROPERTY(bool, Align, Align, SetAlign, false)
TS_ROW_PROPERTY(TtsButtonType, ButtonType, ButtonType, SetButtonType, btDefault)
TS_ROW_PROPERTY(TtsWordWrap, WordWrap, WordWrap, SetWordWrap, wwDefault)
TS_ROW_PROPERTY(bool, Is3D, Is3D, SetIs3D, false)
TS_ROW_PROPERTY(AnsiString, MaskName, MaskName, SetMaskName, AnsiString())
TS_ROW_PROPERTY(TtsControlType, ControlType, ControlType, SetControlType, ctDefault)
TS_ROW_PROPERTY(TtsSpinOptions, SpinOptions, SpinOptions, SetSpinOptions, AllSpinOptions)
TS_ROW_PROPERTY(double, SpinIncrement, SpinIncrement, SetSpinIncrement, 1.0)
TS_ROW_PROPERTY(TtsDropDownStyle, DropDownStyle, GetDropDownStyle, SetDropDownStyle, ddDropDown)
TS_ROW_PROPERTY(TtsDrawOption, StretchPicture, StretchPicture, SetStretchPicture, dopDefault)
#undef TS_ROW_PROPERTY

TFont *TtsBaseGrid::GetRowFont(int32_t DataRow)
{
    if (!CheckIndex(itRow, DataRow, RowCount() - 1, 1))
        return nullptr;
    TtsRow *Row = FGridRows->GetRow(DataRow);
    return Row ? Row->GetFont() : nullptr;
}

// A null font is this property's default: it takes the row's own font away, and for a row without
// an object nothing happens.
void TtsBaseGrid::SetRowFont(int32_t DataRow, const TFont *Value)
{
    if (TtsRow *Row = RowForSet(DataRow, Value == nullptr)) {
        Row->SetFont(Value);
        FGridRows->CheckRemoveDataRow(DataRow);
    }
}

void TtsBaseGrid::AssignRowFont(int32_t DataRow) { SetRowFont(DataRow, Font()); }

void TtsBaseGrid::ResetRowFont(int32_t DataRow) { SetRowFont(DataRow, nullptr); }

// An index outside gives the default height when errors are off.
int32_t TtsBaseGrid::GetRowHeight(int32_t DataRow)
{
    if (!CheckIndex(itRow, DataRow, RowCount() - 1, 1))
        return DefaultRowHeight();
    return FGridRows->GetRowHeight(DataRow);
}

void TtsBaseGrid::SetRowHeight(int32_t DataRow, int32_t Value)
{
    if (CheckIndex(itRow, DataRow, RowCount() - 1, 1))
        FGridRows->SetRowHeight(DataRow, Value);
}

// A row without an object is visible, as hiding one makes an object for it. A number outside the
// grid is not visible.
bool TtsBaseGrid::IsRowVisible(int32_t DataRow) const
{
    if (DataRow < 0 || DataRow >= RowCount())
        return false;
    TtsRow *Row = FGridRows->GetRow(DataRow);
    return !Row || Row->Visible();
}

// The bound is Rows(), so the insertion row cannot be hidden. Showing a row without an object
// would change nothing and ends early.
void TtsBaseGrid::SetRowVisible(int32_t DataRow, bool Value)
{
    if (!CheckIndex(itRow, DataRow, Rows(), 1))
        return;
    if (Value && !FGridRows->GetRow(DataRow))
        return;
    FGridRows->CreateDataRow(DataRow)->SetVisible(Value);
    FGridRows->CheckRemoveDataRow(DataRow);
}

bool TtsBaseGrid::IsRowReadOnly(int32_t DataRow) const
{
    TtsRow *Row = DataRow >= 0 && DataRow < RowCount() ? FGridRows->GetRow(DataRow) : nullptr;
    return Row && Row->ReadOnly();
}

void TtsBaseGrid::SetRowReadOnly(int32_t DataRow, bool Value)
{
    if (TtsRow *Row = RowForSet(DataRow, !Value)) {
        Row->SetReadOnly(Value);
        FGridRows->CheckRemoveDataRow(DataRow);
    }
}

bool TtsBaseGrid::GetRowChanged(int32_t DataRow)
{
    if (!CheckIndex(itRow, DataRow, Rows(), 1))
        return false;
    return IsRowChanged(DataRow);
}

// Answers false for a number outside without raising, unlike GetRowChanged.
bool TtsBaseGrid::IsRowChanged(int32_t DataRow) const
{
    if (DataRow < 1 || DataRow >= RowCount())
        return false;
    return FChangedRows.Bits(DataRow);
}

// The mark shows in the row bar, so the cell at position 0 is redrawn and the rest of the row is
// left alone.
void TtsBaseGrid::SetRowChanged(int32_t DataRow, bool Value)
{
    if (!CheckIndex(itRow, DataRow, Rows(), 1))
        return;
    if (FChangedRows.Bits(DataRow) == Value)
        return;
    FChangedRows.SetBits(DataRow, Value);
    CheckInvalidateCell(0, GetDisplayRow(DataRow));
}

// Selections are kept by display position, so the data row is translated first.
bool TtsBaseGrid::IsRowSelected(int32_t DataRow) const
{
    if (DataRow < 1 || DataRow >= RowCount())
        return false;
    return FTopics->Selection.Rows().GetSelected(GetDisplayRow(DataRow));
}

// ---- Cell property family ----

TtsCellElement *TtsBaseGrid::GetCellElement(int32_t DataCol, int32_t DataRow, bool Check)
{
    // The index check comes before the cache: a cell outside the grid that
    // was just read must not hand its cached answer to a setter.
    if (Check &&
        (!CheckIndex(itCol, DataCol, Cols(), 1) || !CheckIndex(itRow, DataRow, RowCount() - 1, 1)))
        return nullptr;
    // The remembered answer may also be null, meaning that the cell is known to have no element.
    // Whatever adds, removes or renumbers elements has to reset it.
    if (FLastCellValid && FLastCellCol == DataCol && FLastCellRow == DataRow)
        return FLastCell;
    if (!FCellPropSet || FCellPropSet->Count() == 0)
        return nullptr;
    // With no properties in the whole column and none in the row, the search can be left out.
    if (Check && !ColPropRows(DataCol) && !RowPropCols(DataRow))
        return nullptr;
    FLastCell = FCellPropSet->Find(DataCol, DataRow);
    FLastCellCol = DataCol;
    FLastCellRow = DataRow;
    FLastCellValid = true;
    return FLastCell;
}

// Makes the element and enters it in the set at once; an element without settings is for the
// caller to clear away.
TtsCellElement *TtsBaseGrid::CreateCellElement(int32_t DataCol, int32_t DataRow)
{
    TtsCellElement *Element = FCellPropSet->CreateElement(DataCol, DataRow);
    FCellPropSet->AddElement(Element);
    return Element;
}

TtsCellElement *TtsBaseGrid::CheckedElement(int32_t DataCol, int32_t DataRow)
{
    return GetCellElement(DataCol, DataRow, true);
}

// Takes the element if there is one and leaves it to the set to handle a cell without one.
void TtsBaseGrid::SetCellProp(int32_t DataCol, int32_t DataRow, const Variant &Value,
                              TtsProperty Prop, int32_t SubProp)
{
    if (!CheckIndex(itCol, DataCol, Cols(), 1) || !CheckIndex(itRow, DataRow, RowCount() - 1, 1))
        return;
    ShownChanged();
    TtsCellElement *Element = CheckedElement(DataCol, DataRow);
    // Masks and the settings of drop-downs do not change how a cell looks, so they cause no
    // redraw; a combo does while designing.
    bool Redraw = Prop != prMask && Prop != prParentCombo && Prop != prDateTime &&
                  (Prop != prCombo || GetInDesignMode());
    FCellPropSet->SetProperty(DataCol, DataRow, Element, Value, Prop, SubProp, Redraw);
}

// Reads what the cell itself has, or the property's default, and makes no element for it. What a
// cell shows after column, row and grid is the matter of the GiveCell functions.
Variant TtsBaseGrid::CellProp(int32_t DataCol, int32_t DataRow, TtsProperty Prop, int32_t SubProp)
{
    TtsCellElement *Element = GetCellElement(DataCol, DataRow, false);
    if (Element)
        return Element->GetPropValue(Prop, SubProp);
    Variant Default;
    DefaultPropValue(Prop, Default);
    return Default;
}

// Makes a getter and a setter that carry the value as an integer through CellProp and SetCellProp.
// GetCellColor therefore gives the cell's own colour, clNone if it has none, where GiveCellColor
// gives the one shown.
#define TS_CELL_ENUM(Type, Name, Prop, Sub)                                                        \
    Type TtsBaseGrid::GetCell##Name(int32_t DataCol, int32_t DataRow)                              \
    {                                                                                              \
        return static_cast<Type>(CellProp(DataCol, DataRow, Prop, Sub).AsInteger());               \
    }                                                                                              \
    void TtsBaseGrid::SetCell##Name(int32_t DataCol, int32_t DataRow, Type Value)                  \
    {                                                                                              \
        SetCellProp(DataCol, DataRow, Variant(static_cast<int32_t>(Value)), Prop, Sub);            \
    }
TS_CELL_ENUM(TColor, Color, prColor, 0)
TS_CELL_ENUM(TAlignment, Alignment, prAlignment, 0)
TS_CELL_ENUM(TtsHorzAlignment, HorzAlignment, prHorzAlignment, 0)
TS_CELL_ENUM(TtsVertAlignment, VertAlignment, prVertAlignment, 0)
TS_CELL_ENUM(TtsWordWrap, WordWrap, prWordWrap, 0)
TS_CELL_ENUM(TtsDropDownStyle, DropDownStyle, prDropDownStyle, 0)
TS_CELL_ENUM(TtsDrawOption, StretchPicture, prPicture, poStretchPicture)
TS_CELL_ENUM(TtsDrawOption, ShrinkPicture, prPicture, poShrinkPicture)
TS_CELL_ENUM(TtsDrawOption, CenterPicture, prPicture, poCenterPicture)
TS_CELL_ENUM(TtsDrawOption, KeepAspectRatio, prPicture, poKeepAspectRatio)
TS_CELL_ENUM(TtsSpinOptions, SpinOptions, prSpinOptions, 0)
TS_CELL_ENUM(int32_t, Tag, prTag, 0)
#undef TS_CELL_ENUM

#define TS_CELL_BOOL(Name, Prop)                                                                   \
    bool TtsBaseGrid::GetCell##Name(int32_t DataCol, int32_t DataRow)                              \
    {                                                                                              \
        return CellProp(DataCol, DataRow, Prop).AsBoolean();                                       \
    }                                                                                              \
    void TtsBaseGrid::SetCell##Name(int32_t DataCol, int32_t DataRow, bool Value)                  \
    {                                                                                              \
        SetCellProp(DataCol, DataRow, Variant(Value), Prop);                                       \
    }
TS_CELL_BOOL(Align, prAlign)
TS_CELL_BOOL(Is3D, prIs3D)
#undef TS_CELL_BOOL

bool TtsBaseGrid::GetCellParentCombo(int32_t DataCol, int32_t DataRow)
{
    return CellProp(DataCol, DataRow, prParentCombo).AsBoolean();
}

// Looks in the set directly and leaves the remembered look-up of GetCellElement alone.
TtsReadOnly TtsBaseGrid::IsCellReadOnly(int32_t DataCol, int32_t DataRow)
{
    TtsCellElement *Element =
        FCellPropSet && FCellPropSet->Count() > 0 ? FCellPropSet->Find(DataCol, DataRow) : nullptr;
    return Element ? Element->CellReadOnly : roDefault;
}

void TtsBaseGrid::SetCellReadOnly(int32_t DataCol, int32_t DataRow, TtsReadOnly Value)
{
    SetCellProp(DataCol, DataRow, Variant(static_cast<int32_t>(Value)), prCellReadOnly);
}

TtsButtonType TtsBaseGrid::GetCellButtonType(int32_t DataCol, int32_t DataRow)
{
    return static_cast<TtsButtonType>(CellProp(DataCol, DataRow, prButtonType).AsInteger());
}

// A grid that serves as a drop-down has no cell buttons of its own, so the call is ignored.
void TtsBaseGrid::SetCellButtonType(int32_t DataCol, int32_t DataRow, TtsButtonType Value)
{
    if (FComboGrid)
        return;
    SetCellProp(DataCol, DataRow, Variant(static_cast<int32_t>(Value)), prButtonType);
}

AnsiString TtsBaseGrid::GetCellMaskName(int32_t DataCol, int32_t DataRow)
{
    return CellProp(DataCol, DataRow, prMask).AsString();
}

void TtsBaseGrid::SetCellMaskName(int32_t DataCol, int32_t DataRow, const AnsiString &Value)
{
    SetCellProp(DataCol, DataRow, Variant(Value), prMask);
}

TtsControlType TtsBaseGrid::GetCellControlType(int32_t DataCol, int32_t DataRow)
{
    return static_cast<TtsControlType>(CellProp(DataCol, DataRow, prControlType).AsInteger());
}

void TtsBaseGrid::SetCellControlType(int32_t DataCol, int32_t DataRow, TtsControlType Value)
{
    // An unchanged type ends here, but just for a cell inside the grid; a wrong index goes on so
    // that SetCellProp can report it.
    if (GetCellControlType(DataCol, DataRow) == Value && CheckIndex(itCol, DataCol, Cols(), 1) &&
        CheckIndex(itRow, DataRow, RowCount() - 1, 1))
        return;
    SetCellProp(DataCol, DataRow, Variant(static_cast<int32_t>(Value)), prControlType);
    // The stored value may be of a kind the new control cannot take. It is dropped before the
    // current cell is loaded again, so the control does not pick it up.
    CheckGridData(DataCol, DataRow);
    if (DataCol == GetCurrentDataCol() && DataRow == GetCurrentDataRow()) {
        ReloadCurrentCell();
        RedisplayControl(true);
    }
}

// Drops the edit copy, so the next read takes the value from the storage, and redraws the cell if
// there is a current one.
void TtsBaseGrid::ReloadCurrentCell()
{
    if (!FCurrentCell)
        return;
    FCurrentCell->ClearBuffer();
    if (FCurDisplayRow > 0 && FCurDisplayCol > 0)
        CheckInvalidateCell(FCurDisplayCol, FCurDisplayRow);
}

double TtsBaseGrid::GetCellSpinIncrement(int32_t DataCol, int32_t DataRow)
{
    return CellProp(DataCol, DataRow, prSpinIncrement).AsDouble();
}

void TtsBaseGrid::SetCellSpinIncrement(int32_t DataCol, int32_t DataRow, double Value)
{
    SetCellProp(DataCol, DataRow, Variant(Value), prSpinIncrement);
}

TObject *TtsBaseGrid::GetCellData(int32_t DataCol, int32_t DataRow)
{
    TtsCellElement *Element = GetCellElement(DataCol, DataRow, false);
    return Element ? Element->Data : nullptr;
}

void TtsBaseGrid::SetCellData(int32_t DataCol, int32_t DataRow, TObject *Value)
{
    SetCellProp(DataCol, DataRow, ObjectToVariant(Value), prData);
}

TFont *TtsBaseGrid::GetCellFont(int32_t DataCol, int32_t DataRow)
{
    TtsCellElement *Element = GetCellElement(DataCol, DataRow, false);
    // An element that is to make its font by itself gets one from the grid's font on the first
    // request.
    if (Element) {
        if (!Element->Font() && Element->AutoCreateFont)
            Element->SetFont(Font());
        else if (Element->Font() && Element->ParentFont() && !Element->AutoCreateFont && !Reading())
            Element->SetParentFont(true);
    }
    bool Parent = !Element || Element->ParentFont();
    // A font taken from the parent is not written to the stream.
    if (Parent && Writing())
        return nullptr;
    // While reading, the stream needs a font to fill in, so the cell gets one here.
    if ((!Element || !Element->Font()) && Reading()) {
        SetCellFont(DataCol, DataRow, Font());
        Element = GetCellElement(DataCol, DataRow, false);
    }
    return Element ? Element->Font() : nullptr;
}

// FCellFonts lists the cells with a font of their own, for UpdateCellFonts. The cell is taken out
// first and entered again if it still has a font, so it is in the list once at most.
void TtsBaseGrid::SetCellFont(int32_t DataCol, int32_t DataRow, const TFont *Value)
{
    SetCellProp(DataCol, DataRow, ObjectToVariant(Value), prFont);
    TtsCellElement *Element = GetCellElement(DataCol, DataRow, false);
    FCellFonts.RemoveCoord(DataCol, DataRow);
    if (Element && Element->Font())
        FCellFonts.AddCoord(DataCol, DataRow);
}

bool TtsBaseGrid::GetCellParentFont(int32_t DataCol, int32_t DataRow)
{
    return CellProp(DataCol, DataRow, prParentFont).AsBoolean();
}

void TtsBaseGrid::SetCellParentFont(int32_t DataCol, int32_t DataRow, bool Value)
{
    if (GetCellParentFont(DataCol, DataRow) == Value)
        return;
    // The own font starts as the font the cell showed before the change.
    TFont Before;
    Before.Assign(GiveCellFont(DataCol, DataRow));
    SetCellProp(DataCol, DataRow, Variant(Value), prParentFont);
    TtsCellElement *Element = GetCellElement(DataCol, DataRow, false);
    if (Value) {
        // Back to the parent's font: the own one goes, or is reset to the grid's when the element
        // makes its font by itself.
        if (Element && Element->Font() && !Element->AutoCreateFont)
            Element->SetFont(nullptr);
        else if (Element && Element->AutoCreateFont)
            Element->SetFont(Font());
        FCellFonts.RemoveCoord(DataCol, DataRow);
        if (Element)
            FCellPropSet->CheckDelete(Element);
        return;
    }
    // Setting the property can make an element or leave the cell without one; in the second case
    // SetCellFont makes both element and font.
    if (Element) {
        Element->SetFont(&Before);
        FCellFonts.RemoveCoord(DataCol, DataRow);
        FCellFonts.AddCoord(DataCol, DataRow);
    } else {
        SetCellFont(DataCol, DataRow, &Before);
    }
}

// Gives a copy of the grid's font to a cell that has none and leaves an existing one alone.
void TtsBaseGrid::AssignCellFont(int32_t DataCol, int32_t DataRow)
{
    if (!CheckIndex(itCol, DataCol, Cols(), 1) || !CheckIndex(itRow, DataRow, RowCount() - 1, 1))
        return;
    TtsCellElement *Element = GetCellElement(DataCol, DataRow, false);
    if (!Element || !Element->Font())
        SetCellFont(DataCol, DataRow, Font());
}

void TtsBaseGrid::ResetCellFont(int32_t DataCol, int32_t DataRow)
{
    SetCellFont(DataCol, DataRow, nullptr);
}

// ---- Element index lists ----

TtsIntegerSet *TtsBaseGrid::ColPropRows(int32_t DataCol) const
{
    // Null means that no cell of the column has an element; the sets are not kept when they run
    // empty.
    return DataCol >= 0 && DataCol < FColPropRows.Count() ? FColPropRows.GetItem(DataCol) : nullptr;
}

TtsIntegerSet *TtsBaseGrid::RowPropCols(int32_t DataRow) const
{
    return DataRow >= 0 && DataRow < FRowPropCols.Count() ? FRowPropCols.GetItem(DataRow) : nullptr;
}

// Enters an element in both indexes, its row under its column and its column under its row. A set
// is made for the first entry, and numbers beyond the lists are ignored.
void TtsBaseGrid::AddToPropList(const TtsCellElement *Element)
{
    auto Enter = [](TtsIntegerSetList &List, int32_t Slot, int32_t Value) {
        if (Slot < 0 || Slot >= List.Count())
            return;
        TtsIntegerSet *Set = List.GetItem(Slot);
        if (!Set) {
            Set = new TtsIntegerSet;
            List.SetItem(Slot, Set);
        }
        Set->Add(Value);
    };
    Enter(FColPropRows, Element->DataCol, Element->DataRow);
    Enter(FRowPropCols, Element->DataRow, Element->DataCol);
}

void TtsBaseGrid::DeleteFromPropList(const TtsCellElement *Element)
{
    auto Leave = [](TtsIntegerSetList &List, int32_t Slot, int32_t Value) {
        if (Slot < 0 || Slot >= List.Count())
            return;
        TtsIntegerSet *Set = List.GetItem(Slot);
        if (!Set)
            return;
        Set->Remove(Value);
        // An emptied set is freed and its slot cleared, since GetCellElement takes a null slot as
        // the sign that there is nothing to find.
        if (Set->Count() == 0) {
            delete Set;
            List.SetItem(Slot, nullptr);
        }
    };
    Leave(FColPropRows, Element->DataCol, Element->DataRow);
    Leave(FRowPropCols, Element->DataRow, Element->DataCol);
}

// The lists hold raw pointers, so the sets at the end are freed before their slots go. The old
// counts passed in are not needed: the sizes come from the lists and the present counts.
void TtsBaseGrid::ResizeCellPropArrays(int32_t, int32_t)
{
    auto Resize = [](TtsIntegerSetList &List, int32_t Count) {
        while (List.Count() > Count) {
            delete List.GetItem(List.Count() - 1);
            List.Delete(List.Count() - 1);
        }
        while (List.Count() < Count)
            List.AddItem(nullptr);
    };
    Resize(FColPropRows, ColCount());
    Resize(FRowPropCols, RowCount());
}

// NextCoord moves Index on and fills in the next cell. A listed cell without an element is passed
// over.
void TtsBaseGrid::UpdateCellFonts()
{
    int32_t Index = 0;
    int32_t Col = 0;
    int32_t Row = 0;
    while (FCellFonts.NextCoord(Index, Col, Row))
        if (TtsCellElement *Element = GetCellElement(Col, Row, false))
            Element->CheckFont();
}

bool TtsBaseGrid::IsDrawProp(TtsProperty Prop)
{
    switch (Prop) {
    case prColor:
    case prFont:
    case prAlign:
    case prAlignment:
    case prWordWrap:
    case prParentFont:
    case prPicture:
        return true;
    default:
        return false;
    }
}

void TtsBaseGrid::ResetColProperties(TtsProperties Props)
{
    if (Props.Empty())
        return;
    // The selection belongs to the grid and not to the columns, so it is reset here.
    if (Props.Contains(prSelected))
        SelectCols(1, Cols(), false);
    // With rcAll the width is kept out of the reset of the single columns and copied from the
    // default afterwards, for all of them.
    TtsProperties ColProps = Props;
    if (ResizeCols == rcAll)
        ColProps.Exclude(prWidth);
    for (int32_t C = 1; C <= Cols(); ++C)
        FGridCols->Col(C)->Reset(ColProps);
    if (Props.Contains(prWidth) && ResizeCols == rcAll)
        for (int32_t C = 1; C <= Cols(); ++C)
            FGridCols->Col(C)->CopyWidth(DefaultColWidth());
}

void TtsBaseGrid::ResetRowProperties(TtsProperties Props)
{
    if (Props.Empty())
        return;
    if (Props.Contains(prSelected))
        SelectRows(1, RowCount() - 1, false);
    TtsProperties RowProps = Props;
    if (ResizeRows == rrAll)
        RowProps.Exclude(prHeight);
    // Row objects reset themselves, but display position and changed mark also exist for rows
    // without one and are reset by hand.
    for (int32_t R = 1; R <= Rows(); ++R) {
        if (TtsRow *Row = FGridRows->GetRow(R)) {
            Row->Reset(RowProps);
            FGridRows->CheckRemoveDataRow(R);
            // CheckRemoveDataRow may have freed the row, so nothing below may use it.
            continue;
        }
        if (Props.Contains(prDisplayNumber))
            SetDisplayRownr(R, R);
        if (Props.Contains(prChanged))
            SetRowChanged(R, false);
    }
    if (Props.Contains(prHeight) && ResizeRows == rrAll)
        for (int32_t R = 1; R <= Rows(); ++R)
            if (FGridRows->GetRow(R))
                FGridRows->CopyRowHeight(R, DefaultRowHeight());
}

void TtsBaseGrid::ResetCellProperties(TtsProperties Props)
{
    FCellPropSet->ResetProperties(Props, true);
}

void TtsBaseGrid::ResetProperties(TtsProperties Props)
{
    ResetColProperties(Props);
    ResetRowProperties(Props);
    ResetCellProperties(Props);
}

// ---- Modes ----

void TtsBaseGrid::SetGridMode(TtsGridMode Value)
{
    // The mode of a drop-down grid can be changed while designing but not afterwards.
    if ((FComboGrid && !GetInDesignMode()) || Value == FGridMode)
        return;
    // Neither mode without editing has a way to end an edit left open.
    if ((Value == gmListBox || Value == gmBrowse) && !CheckEndEdit(-1, -1))
        return;
    // The insertion row goes with the mode, and its selections with it.
    if (FInsertionRows > 0 && Value != gmEditInsert) {
        FTopics->Selection.Unselect(stRowSelect, RowCount() - 1);
        FTopics->Selection.DeleteSelectedCellsRow(RowCount() - 1);
        FTopics->Selection.CheckEmptySelection();
    }
    // Set before SetNewRowCount, which adds this number to the base count.
    FInsertionRows = Value == gmEditInsert ? 1 : 0;
    // The row count stays; only the row for appending comes or goes.
    SetNewRowCount(FWantedRows);
    // The frame is cleared under the old mode and drawn again under the new one below, as the mode
    // can decide whether and how it shows.
    ClearCurrentFocusRect();
    FGridMode = Value;
    FEditMode = GridModeToEditMode(Value);
    if (Value != gmEditInsert)
        CheckTopLeft();
    // A mode without editing keeps no edit copy of the current cell and no
    // control over it that keys could still reach.
    if ((Value == gmListBox || Value == gmBrowse) && FCurrentCell) {
        FCurrentCell->ClearBuffer();
        if (FEditControl && CheckHideControl(true))
            Update();
    }
    if (!FCreatingDefaults)
        MoveToNewRow();
    if ((Value == gmEdit || Value == gmEditInsert) && FEditControl)
        ShowGridControl();
    DrawCurrentFocusRect();
    CheckRowSelection(true);
    SelectionsChanged();
    GridStatusChanged();
    Invalidate();
}

// The edit modes are another way to name the grid modes; there is one state, and SetGridMode keeps
// both fields in step.
void TtsBaseGrid::SetEditMode(TtsEditMode Value) { SetGridMode(EditModeToGridMode(Value)); }

void TtsBaseGrid::SetRowSelectMode(TtsRowSelectMode Value)
{
    if ((FComboGrid && !GetInDesignMode()) || Value == FRowSelectMode)
        return;
    FRowSelectMode = Value;
    CheckRowSelection(false);
    SelectionsChanged();
    GridStatusChanged();
}

void TtsBaseGrid::SetSelectFixed(bool Value)
{
    if (Value == FSelectFixed)
        return;
    FSelectFixed = Value;
    CheckRowSelection(false);
    SelectionsChanged();
    GridStatusChanged();
}

void TtsBaseGrid::SetRowChangedIndicator(TtsRowChangedIndicator Value)
{
    if (Value == FRowChangedIndicator)
        return;
    FRowChangedIndicator = Value;
    // Neither setting keeps marks from before, so the marks of the rows are cleared.
    if (Value == riOff || Value == riAutoReset)
        ResetRowProperties(TtsProperties{prChanged});
}

// ---- Fixed areas, heading and row bar ----

void TtsBaseGrid::SetFixedColCount(int32_t Value)
{
    if (Value < 0)
        return;
    // Keeps the number asked for even when fewer columns fit now; CheckFixedCols tries it again
    // when the column count changes.
    FFixedColCount = Value;
    SetInternalFixedCols(Value);
}

void TtsBaseGrid::SetFixedRowCount(int32_t Value)
{
    if (Value < 0)
        return;
    FFixedRowCount = Value;
    SetInternalFixedRows(Value);
}

// The base grid counts the row bar as fixed too and needs one column that scrolls. With a base
// count of 5, two fixed columns make 3, and ten are held to 4, of which three are data columns.
void TtsBaseGrid::SetInternalFixedCols(int32_t N)
{
    int32_t Base = ColCount() > 0 ? std::min(N + 1, ColCount() - 1) : 0;
    if (std::max(0, Base - 1) == FFixedColsInUse && Base == FixedCols())
        return;
    try {
        SetFixedCols(std::max(Base, 0));
    } catch (...) {
        // The base grid may have refused, so the number in use is taken from what it really has
        // before the error goes on.
        FFixedColsInUse = std::max(0, FixedCols() - 1);
        throw;
    }
    FFixedColsInUse = std::max(0, FixedCols() - 1);
    // The first scrolling cell can now lie under the fixed ones; the top left is placed anew
    // before the widths and the scroll range are worked out.
    MoveTopLeft(LeftCol(), TopRow());
    CalcHorzFixedWidth();
    UpdateScrollRange();
}

// The same for rows, with the heading as the extra fixed row: a base count of 5 allows at most
// three fixed data rows.
void TtsBaseGrid::SetInternalFixedRows(int32_t N)
{
    int32_t Base = RowCount() > 0 ? std::min(N + 1, RowCount() - 1) : 0;
    if (std::max(0, Base - 1) == FFixedRowsInUse && Base == FixedRows())
        return;
    try {
        SetFixedRows(std::max(Base, 0));
    } catch (...) {
        FFixedRowsInUse = std::max(0, FixedRows() - 1);
        throw;
    }
    FFixedRowsInUse = std::max(0, FixedRows() - 1);
    MoveTopLeft(LeftCol(), TopRow());
    CalcVertFixedHeight();
    UpdateScrollRange();
}

// Adds up the row bar and the fixed data columns. It has to run after a change of their widths or
// number, as FFixedWidth is a stored sum.
int32_t TtsBaseGrid::CalcHorzFixedWidth()
{
    int32_t W = 0;
    for (int32_t C = 0; C < FixedCols(); ++C)
        W += GetColWidths(C);
    FFixedWidth = W;
    return W;
}

int32_t TtsBaseGrid::CalcVertFixedHeight()
{
    int32_t H = 0;
    for (int32_t R = 0; R < FixedRows(); ++R)
        H += GetRowHeights(R);
    FFixedHeight = H;
    return H;
}

void TtsBaseGrid::CheckFixedCols()
{
    // A grid that had nothing beside the row bar has no fixed columns. Once there is a column, the
    // row bar becomes fixed again and gets its width back.
    if (FixedCols() == 0 && ColCount() > 1) {
        SetFixedCols(1);
        if (GetRowBarOn())
            SetColWidths(0, GetRowBarWidth());
        CalcHorzFixedWidth();
    }
    // Tries the wanted number again, as it may fit after the count has changed.
    if (FixedCols() != FFixedColCount + 1)
        SetInternalFixedCols(FFixedColCount);
}

void TtsBaseGrid::CheckFixedRows()
{
    // The heading comes back as a fixed row in the same way once there is a row below it.
    if (FixedRows() == 0 && RowCount() > 1) {
        SetFixedRows(1);
        if (GetHeadingOn())
            SetRowHeights(0, GetHeadingHeight());
        CalcVertFixedHeight();
    }
    if (FixedRows() != FFixedRowCount + 1)
        SetInternalFixedRows(FFixedRowCount);
}

bool TtsBaseGrid::GetRowBarOn() const { return FGridCols->Col(0)->Visible(); }

void TtsBaseGrid::SetRowBarOn(bool Value)
{
    if (Value != GetRowBarOn())
        FGridCols->Col(0)->SetVisible(Value);
}

int32_t TtsBaseGrid::GetRowBarWidth() const { return FRowBarWidthValue; }

// Goes through column 0. FRowBarWidthValue is not set here but in RowBarWidthChanged, which also
// renews the sum of the fixed widths.
void TtsBaseGrid::SetRowBarWidth(int32_t Value)
{
    if (Value != FGridCols->Col(0)->Width())
        FGridCols->Col(0)->SetWidth(Value);
}

void TtsBaseGrid::RowBarWidthChanged(int32_t Value)
{
    FRowBarWidthValue = Value;
    CalcHorzFixedWidth();
}

bool TtsBaseGrid::GetHeadingOn() const { return FGridRows->GetRow(0)->Visible(); }

void TtsBaseGrid::SetHeadingOn(bool Value)
{
    if (Value != GetHeadingOn())
        FGridRows->GetRow(0)->SetVisible(Value);
}

int32_t TtsBaseGrid::GetHeadingHeight() const { return FHeadingHeightValue; }

// As with the row bar, the height goes to row 0 and is remembered in HeadingHeightChanged.
void TtsBaseGrid::SetHeadingHeight(int32_t Value)
{
    if (Value != FGridRows->GetRow(0)->Height())
        FGridRows->GetRow(0)->SetHeight(Value);
}

void TtsBaseGrid::HeadingHeightChanged(int32_t Value)
{
    FHeadingHeightValue = Value;
    CalcVertFixedHeight();
}

// ---- Simple settings ----

#define TS_SETTING(Type, Name, Field, After)                                                       \
    void TtsBaseGrid::Set##Name(Type Value)                                                        \
    {                                                                                              \
        if (Value == Field)                                                                        \
            return;                                                                                \
        Field = Value;                                                                             \
        After;                                                                                     \
    }
// Each use makes a setter that ends early on an equal value, stores a new one and then runs the
// last argument. Two actions are joined by a comma in brackets, and where the colours show just in
// a selection, void() stands for doing nothing in the normal status.
TS_SETTING(TColor, LineColor, FLineColor, Invalidate())
TS_SETTING(TColor, FixedLineColor, FFixedLineColor, Invalidate())
TS_SETTING(TColor, HeadingColor, FHeadingColor, Invalidate())
TS_SETTING(TtsWordWrap, WordWrap, FWordWrap, (Invalidate(), RedisplayControl(true)))
TS_SETTING(bool, ReadOnlyButton, FReadOnlyButton, (Invalidate(), RedisplayControl(true)))
TS_SETTING(bool, Is3D, FIs3D, (Invalidate(), RedisplayControl(true)))
TS_SETTING(TColor, EditColor, FEditColor, RedisplayControl(true))
TS_SETTING(TColor, EditFontColor, FEditFontColor, RedisplayControl(true))
TS_SETTING(TColor, SelectionColor, FSelectionColor,
           (CheckPictureMask(false), GridStatus() != grNormal ? Invalidate() : void()))
TS_SETTING(TColor, SelectionFontColor, FSelectionFontColor,
           (GridStatus() != grNormal ? Invalidate() : void()))
TS_SETTING(TtsSelectionType, SelectionType, FSelectionType,
           (GridStatus() != grNormal ? Invalidate() : void()))
TS_SETTING(TtsFocusBorder, FocusBorder, FFocusBorder, DrawCurrentFocusRect())
TS_SETTING(TColor, FocusColor, FFocusColor, (CheckPictureMask(false), DrawCurrentFocusRect()))
TS_SETTING(TColor, FocusBorderColor, FFocusBorderColor, DrawCurrentFocusRect())
TS_SETTING(TColor, FocusFontColor, FFocusFontColor, DrawCurrentFocusRect())
TS_SETTING(TColor, TransparentColor, FTransparentColor, Invalidate())
TS_SETTING(bool, StretchPicture, FStretchPicture, Invalidate())
TS_SETTING(bool, ShrinkPicture, FShrinkPicture, Invalidate())
TS_SETTING(bool, CenterPicture, FCenterPicture, Invalidate())
TS_SETTING(bool, KeepAspectRatio, FKeepAspectRatio, Invalidate())
TS_SETTING(TtsDrawOverlap, DrawOverlap, FDrawOverlap, Invalidate())
TS_SETTING(TtsWordWrap, HeadingWordWrap, FHeadingWordWrap, Invalidate())
TS_SETTING(TtsHorzAlignment, HorzAlignment, FHorzAlignment, Invalidate())
TS_SETTING(TtsVertAlignment, VertAlignment, FVertAlignment, Invalidate())
TS_SETTING(TtsHorzAlignment, HeadingHorzAlignment, FHeadingHorzAlignment, Invalidate())
TS_SETTING(TtsVertAlignment, HeadingVertAlignment, FHeadingVertAlignment, Invalidate())
TS_SETTING(TtsVertAlignment, RowBarAlignment, FRowBarAlignment, Invalidate())
TS_SETTING(TtsHeadingButton, HeadingButton, FHeadingButton, Invalidate())
TS_SETTING(TtsCheckBoxStyle, CheckBoxStyle, FCheckBoxStyle, (Invalidate(), RedisplayControl(true)))
#undef TS_SETTING

void TtsBaseGrid::SetGridLines(TtsGridLines Value)
{
    if (Value == FGridLines)
        return;
    // Two flags are derived from the one setting, so both must be set wherever FGridLines changes.
    FHorzLines = Value == glHorzLines || Value == glBoth;
    FVertLines = Value == glVertLines || Value == glBoth;
    FGridLines = Value;
    Invalidate();
    RedisplayControl(true);
}

void TtsBaseGrid::SetHeading3D(bool Value)
{
    if (Value == FHeading3D)
        return;
    FHeading3D = Value;
    // Just headings and row bar show this setting, so row 0 and column 0 are enough.
    CheckInvalidateRow(0);
    CheckInvalidateCol(0);
}

void TtsBaseGrid::SetThumbTracking(bool Value)
{
    if (Value == FThumbTracking)
        return;
    FThumbTracking = Value;
    // The base grid does the tracking by its own option, which has to follow the property; the
    // other options are kept.
    TGridOptions O = Options();
    SetOptions(Value ? TGridOptions(O | goThumbTracking) : TGridOptions(O & ~goThumbTracking));
}

void TtsBaseGrid::SetCheckBoxValues(const AnsiString &Value)
{
    if (Value == FCheckBoxValues)
        return;
    if (!CheckBoxValuesOk(Value))
        InvalidOp(SInvalidCheckBoxValues);
    FCheckBoxValues = Value;
    SetControlCheckBoxValues();
    Invalidate();
}

void TtsBaseGrid::SetAutoScale(bool Value)
{
    if (!FComboGrid)
        FAutoScale = Value;
}

void TtsBaseGrid::SetHeadingFont(const TFont *Value)
{
    // The assignment reports the change through HeadingFontChange. A font given here ends the
    // following of the parent's.
    FHeadingFont->Assign(Value);
    FHeadingParentFont = false;
}

void TtsBaseGrid::SetHeadingParentFont(bool Value)
{
    if (Value && Parent()) {
        // With the lock, HeadingFontChange takes the copy for the parent's font and not for one of
        // the grid's own, which would switch the following off again.
        ++FHeadingFontLock;
        FHeadingFont->Assign(Parent()->Font());
        --FHeadingFontLock;
    }
    FHeadingParentFont = Value;
}

void TtsBaseGrid::CMParentFontChanged(TCMParentFontChanged &Message)
{
    TCustomGrid_ts::CMParentFontChanged(Message);
    if (!FHeadingParentFont)
        return;
    // The message can carry the font; otherwise the parent's present font is used, and without a
    // parent nothing is done.
    const TFont *From = Message.WParamSet ? static_cast<const TFont *>(Message.Font)
                                          : (Parent() ? Parent()->Font() : nullptr);
    if (!From)
        return;
    ++FHeadingFontLock;
    FHeadingFont->Assign(From);
    --FHeadingFontLock;
}

void TtsBaseGrid::HeadingFontChange()
{
    // A copy of the parent's font, made under the lock, needs just a redraw. Any other change
    // counts as a heading font of the grid's own: the columns listed with fonts check theirs, and
    // the parent's is no longer followed.
    if (FHeadingFontLock > 0) {
        if (GetHeadingOn())
            CheckInvalidateRow(0);
        return;
    }
    for (int32_t I = 0; I < FColFonts.Count(); ++I)
        if (TtsCol *Col = FGridCols->Col(FColFonts.GetItem(I)))
            Col->CheckHeadingFont();
    FHeadingParentFont = false;
    if (GetHeadingOn())
        CheckInvalidateRow(0);
}

// Columns, rows and cells with fonts of their own check them against the new grid font. The base
// class can send the message before the columns exist.
void TtsBaseGrid::CMFontChanged(TMessage &Message)
{
    TCustomGrid_ts::CMFontChanged(Message);
    if (!FGridCols)
        return;
    for (int32_t I = 0; I < FColFonts.Count(); ++I)
        if (TtsCol *Col = FGridCols->Col(FColFonts.GetItem(I)))
            Col->CheckFont();
    for (int32_t I = 0; I < FRowFonts.Count(); ++I)
        if (TtsRow *Row = FGridRows->GetRow(FRowFonts.GetItem(I)))
            Row->CheckFont();
    UpdateCellFonts();
}

// ---- Design mode and errors ----

bool TtsBaseGrid::GetInDesignMode() const
{
    // A drop-down grid shares the state of the grid it belongs to.
    if (FComboGrid && GetParentGrid())
        return GetParentGrid()->GetInDesignMode();
    return InState(csDesigning) || FForcedDesignMode;
}

// Gives the previous state back so that a caller can restore it. The forced flag cannot end real
// design mode, since GetInDesignMode also answers true for a component that is being designed.
bool TtsBaseGrid::SetInDesignMode(bool Value)
{
    bool Previous = GetInDesignMode();
    if (Value != Previous)
        FForcedDesignMode = Value;
    return Previous;
}

bool TtsBaseGrid::CanActivateEvent() const { return !InState(csLoading); }

// A drop-down grid is named after its parent: one belonging to Grid1 reports as "Grid1.Combo: ".
AnsiString TtsBaseGrid::ErrorPrefix() const
{
    if (FComboGrid && GetParentGrid())
        return GetParentGrid()->Name() + ".Combo: ";
    return Name() + ": ";
}

// Raises whatever the error setting is; CheckRaise is the one that obeys it.
void TtsBaseGrid::InvalidOp(const AnsiString &Message) const
{
    throw EInvalidGridOperation(ErrorPrefix() + Message);
}

// With FRaiseErrors off this returns, so the code after a call has to cope with the failed case.
void TtsBaseGrid::CheckRaise(const AnsiString &Message) const
{
    if (FRaiseErrors)
        InvalidOp(Message);
}

// Both bounds belong to the range. False comes back when errors are off, and the message names row
// or column by Kind.
bool TtsBaseGrid::CheckIndex(TtsIndexType Kind, int32_t Index, int32_t High, int32_t Low) const
{
    if (Index >= Low && Index <= High)
        return true;
    CheckRaise(
        Format(Kind == itRow ? SRowIndexOutOfRange : SColIndexOutOfRange, static_cast<int>(Index)));
    return false;
}

bool TtsBaseGrid::CheckGetCell() const
{
    if (!FTopics->Editing.InCellLoaded())
        return true;
    CheckRaise(SCellLoadedRead);
    return false;
}

// Raises for a value the control cannot show: text cells take strings, check cells also integers
// and null, pictures strings and integers. While designing and for other control types anything
// passes.
void TtsBaseGrid::CheckVarType(TtsControlType ControlType, const Variant &Value) const
{
    if (GetInDesignMode())
        return;
    TVarType T = Value.VarType();
    bool Integer = T == varSmallint || T == varInteger || T == varShortInt || T == varByte ||
                   T == varWord || T == varLongWord || T == varInt64;
    switch (ControlType) {
    case ctText:
        if (T != varString)
            InvalidOp(SInvalidTextValue);
        break;
    case ctCheck:
        if (!Integer && T != varString && T != varNull)
            InvalidOp(SInvalidCheckValue);
        break;
    case ctPicture:
        if (!Integer && T != varString)
            InvalidOp(SInvalidPictureValue);
        break;
    default:
        break;
    }
}

// ---- Timers ----

void TtsBaseGrid::StartTimer(uint32_t &Timer, uint32_t Id, bool Restart, uint32_t Interval)
{
    // A running timer goes on undisturbed unless a restart is asked for. 0 in Timer means that
    // none is running, as StopTimer leaves it.
    if (!Restart && Timer != 0)
        return;
    StopTimer(Timer);
    Timer = SetTimer(Id, Interval);
}

bool TtsBaseGrid::StopTimer(uint32_t &Timer)
{
    if (Timer == 0)
        return false;
    KillTimer(Timer);
    Timer = 0;
    return true;
}

void TtsBaseGrid::StartButtonTimer()
{
    StartTimer(FButtonTimer, ButtonTimerId, false, ButtonTimerInterval);
}

// The first wait after a press is SpinStartDelay, the later ones SpinRepeatDelay. A running timer
// is left alone.
void TtsBaseGrid::StartSpinTimer(bool First)
{
    if (FSpinTimer != 0)
        return;
    FSpinRestart = First;
    FSpinInterval = static_cast<uint32_t>(First ? SpinStartDelay : SpinRepeatDelay);
    FSpinStartTick = GetTickCount();
    StartTimer(FSpinTimer, SpinTimerId, false, FSpinInterval);
}

// Changes over from the first wait to the repeat interval. FSpinRestart is cleared on the way, so
// this happens once in a press.
void TtsBaseGrid::CheckRestartSpinTimer()
{
    if (FSpinTimer == 0 || !FSpinRestart)
        return;
    FSpinRestart = false;
    FSpinInterval = static_cast<uint32_t>(SpinRepeatDelay);
    StartTimer(FSpinTimer, SpinTimerId, true, FSpinInterval);
}

void TtsBaseGrid::WMTimer(TWMTimer &Message)
{
    // The auto-scroll timer's next pass.
    if (Message.TimerID == 3) {
        AutoScrollTick();
        return;
    }
    // The timer has to be running as well as named: Windows can still deliver a message that was
    // queued before the timer was stopped.
    if (Message.TimerID == ButtonTimerId && FButtonTimer != 0)
        CheckMousePosition();
    else if (Message.TimerID == SpinTimerId && FSpinTimer != 0)
        SpinTimerEvent();
    TCustomGrid_ts::WMTimer(Message);
}

void TtsBaseGrid::WMGetDlgCode(TWMGetDlgCode &Message)
{
    TCustomGrid_ts::WMGetDlgCode(Message);
    // The grid wants characters in any case. Tab is wanted while a cell is edited or the focus
    // frame shows, if WantTabs is on. GetKeyState is negative while a key is down, so Ctrl+Tab is
    // left to the dialog.
    Message.Result |= DLGC_WANTCHARS;
    if ((FTopics->Editing.CellEditing() || FocusRectActive()) && WantTabs &&
        GetKeyState(VK_CONTROL) >= 0)
        Message.Result |= DLGC_WANTTAB;
}

// ---- The picture colour mask ----

void TtsBaseGrid::CheckPictureMask(bool Build)
{
    // Without a selection or focus colour no picture is tinted and the mask can go. Build makes an
    // empty bitmap; its pattern comes from InitPictureMaskColor.
    if (FSelectionColor == clNone && FFocusColor == clNone) {
        FPictureMask.reset();
        return;
    }
    if (Build && !FPictureMask)
        FPictureMask = std::make_unique<TBitmap>();
}

TBitmap *TtsBaseGrid::GetPictureColorMask()
{
    if (!FPictureMask)
        CheckPictureMask(true);
    return FPictureMask.get();
}

// Fills eight by eight pixels like a chessboard: colour where X + Y is even, as at 0, 0, and black
// where it is odd, as at 1, 0.
void TtsBaseGrid::InitPictureMaskColor(TColor Color)
{
    if (!FPictureMask)
        FPictureMask = std::make_unique<TBitmap>();
    FPictureMask->SetSize(8, 8);
    TCanvas *Canvas = FPictureMask->Canvas();
    for (int32_t Y = 0; Y < 8; ++Y)
        for (int32_t X = 0; X < 8; ++X)
            Canvas->SetPixel(X, Y, (X + Y) % 2 ? clBlack : Color);
    FPictureMaskRGB = ColorToRGB(Color);
}

void TtsBaseGrid::CheckPictureMaskColor(TColor Color)
{
    // Compared as RGB, so two names for one colour do not cause a rebuild. Without a mask there is
    // nothing to do.
    if (FPictureMask && ColorToRGB(Color) != FPictureMaskRGB)
        InitPictureMaskColor(Color);
}

// ---- Redraw requests ----

bool TtsBaseGrid::CheckInvalidateCol(int32_t DisplayCol)
{
    // Single redraws are dropped without a window and while FFastAssign is above 0;
    // AssignPropKinds redraws the whole grid at its end instead.
    if (!HandleAllocated() || FFastAssign > 0 || DisplayCol < 0 || DisplayCol >= ColCount())
        return false;
    InvalidateCol(DisplayCol);
    return true;
}

bool TtsBaseGrid::CheckInvalidateRow(int32_t DisplayRow)
{
    if (!HandleAllocated() || FFastAssign > 0 || DisplayRow < 0 || DisplayRow >= RowCount())
        return false;
    InvalidateRow(DisplayRow);
    return true;
}

void TtsBaseGrid::CheckInvalidateCell(int32_t DisplayCol, int32_t DisplayRow)
{
    if (!HandleAllocated() || FFastAssign > 0 || DisplayCol < 0 || DisplayRow < 0 ||
        DisplayCol >= ColCount() || DisplayRow >= RowCount())
        return;
    InvalidateCell(DisplayCol, DisplayRow);
}

// ---- What the parts tell the grid ----

void TtsBaseGrid::InitDateTime()
{
    // A new date-time button type takes effect the next time a picker
    // opens: it shows as a drop-down or a pop-up by the type.
    ResetDateTimeInit();
}

void TtsBaseGrid::CheckSetMask(int32_t DataCol, int32_t DataRow)
{
    // A cell's new mask applies to the in-cell control at once when the
    // cell is the current one.
    if (InState(csDestroying) || DataCol < 0 || DataCol >= ColCount() || DataRow < 0 ||
        DataRow >= RowCount())
        return;
    if (DataCol == GetCurrentDataCol() && DataRow == GetCurrentDataRow())
        SetControlMask();
}

void TtsBaseGrid::ColResized(int32_t DataCol)
{
    // The drop-down list is laid out anew for the new width.
    ResetComboInit(false);
    // Reported before the scroll range is worked out, so that a width changed by the handler is
    // taken in.
    DoColResized(DataCol);
    UpdateScrollRange();
}

void TtsBaseGrid::RowResized(int32_t DataRow)
{
    DoRowResized(DataRow);
    UpdateScrollRange();
}

void TtsBaseGrid::DoColMoved(int32_t, int32_t, bool) {}
void TtsBaseGrid::DoRowMoved(int32_t, int32_t, bool) {}
void TtsBaseGrid::DoInsertCol(int32_t, bool) {}
void TtsBaseGrid::RowInserted(int32_t, bool) {}
void TtsBaseGrid::DoColCountChanged(int32_t, int32_t) {}
void TtsBaseGrid::DoRowCountChanged(int32_t, int32_t) {}

bool TtsBaseGrid::EndEditAsColGoes(int32_t ColsLeft)
{
    return CheckEndEdit(-1, ColsLeft < 1 ? -1 : GetCurrentDataRow());
}

void TtsBaseGrid::MoveToNewCol()
{
    // The first visible data column at or after the current one.
    if (Cols() == 0) {
        FCurDisplayCol = 0;
        return;
    }
    // Pulls a position outside the grid back into 1 to Cols().
    int32_t C = std::clamp(FCurDisplayCol, 1, Cols());
    FCurDisplayCol = C;
}

// The insertion row counts as a place for the current cell: it is the one row of an otherwise
// empty grid and the upper bound of the others. Without it an empty grid has no current row.
void TtsBaseGrid::MoveToNewRow()
{
    if (Rows() == 0) {
        FCurDisplayRow = FInsertionRows > 0 ? 1 : 0;
        return;
    }
    FCurDisplayRow = std::clamp(FCurDisplayRow, 1, Rows() + FInsertionRows);
}

void TtsBaseGrid::DeleteAllAtCol(int32_t DataCol)
{
    // The columns go from the last one down, each to the display position
    // of its own number, so that shrinking the base grid drops display and
    // data positions alike; its cell properties and selection go with it.
    for (TtsCellElement *Element : FCellPropSet->Elements())
        if (Element->DataCol == DataCol)
            FCellPropSet->DeleteElement(Element);
    // Selections go by display position, so they are cleared before the column is moved to another
    // one.
    FTopics->Selection.Unselect(stColSelect, GetDisplayCol(DataCol));
    FTopics->Selection.DeleteSelectedCellsCol(GetDisplayCol(DataCol));
    MoveDisplayCol(GetDisplayCol(DataCol), DataCol);
}

// Clears what belongs to the row before the count shrinks: elements, selections, changed mark and
// row object. The stored values are removed later by SetGridRowCount.
void TtsBaseGrid::DeleteAllAtRow(int32_t DataRow)
{
    for (TtsCellElement *Element : FCellPropSet->Elements())
        if (Element->DataRow == DataRow)
            FCellPropSet->DeleteElement(Element);
    FTopics->Selection.Unselect(stRowSelect, GetDisplayRow(DataRow));
    FTopics->Selection.DeleteSelectedCellsRow(GetDisplayRow(DataRow));
    FChangedRows.SetBits(DataRow, false);
    if (FGridRows->GetRow(DataRow))
        FGridRows->RemoveDataRow(DataRow);
    // As with columns: the row takes the display position of its own
    // number, below which the rows that stay lie.
    if (GetDisplayRow(DataRow) != DataRow)
        SetDisplayRownr(DataRow, DataRow);
}

// ---- Copying ----

TtsBaseGrid *TtsBaseGrid::CreateSameGrid(TComponent *AOwner) const
{
    return new TtsBaseGrid(AOwner);
}

void TtsBaseGrid::Assign(const TPersistent *Source)
{
    auto Grid = dynamic_cast<const TtsBaseGrid *>(Source);
    if (!Grid) {
        TCustomGrid_ts::Assign(Source);
        return;
    }
    // Takes over the source's design state, as the copying steps below choose between data numbers
    // and display positions by it.
    if (!GetInDesignMode())
        FForcedDesignMode = Grid->GetInDesignMode();
    AssignPropKinds(Grid, AllPropKinds, true);
}

// Copies the chosen kinds in an order that matters: counts before what is kept by column or row,
// and control types before the data. A copy of the grid onto itself does nothing.
void TtsBaseGrid::AssignPropKinds(const TtsBaseGrid *Source, TtsPropKinds Kinds, bool AssignData)
{
    if (Source == this)
        return;
    // Redraws and moves wait until the whole copy is done, also when a step
    // fails.
    struct FastAssignGuard
    {
        int32_t &Depth;
        explicit FastAssignGuard(int32_t &D) : Depth(D) { ++Depth; }
        ~FastAssignGuard() { --Depth; }
    } Guard(FFastAssign);
    if (Kinds & PropKindBit(pkGrid)) {
        // A name is put in the list for each part that was not asked for, so that the general copy
        // of properties leaves it alone.
        AnsiString Exclude;
        if (!(Kinds & PropKindBit(pkCols)))
            Exclude += "Cols;DefaultColWidth;";
        if (!(Kinds & PropKindBit(pkRows)))
            Exclude += "Rows;DefaultRowHeight;";
        if (!FLoadFieldState)
            Exclude += "FieldState;";
        AssignProperties(Source, Exclude);
    }
    if (Kinds & PropKindBit(pkCols)) {
        SetCols(Source->Cols());
        if (DefaultColWidth() != Source->DefaultColWidth())
            SetDefaultColWidth(Source->DefaultColWidth());
        AssignColProperties(Source);
    }
    if (Kinds & PropKindBit(pkRows)) {
        SetRows(Source->Rows());
        if (DefaultRowHeight() != Source->DefaultRowHeight())
            SetDefaultRowHeight(Source->DefaultRowHeight());
        AssignRowProperties(Source);
        AssignChangedRows(Source);
    }
    if (Kinds & PropKindBit(pkCells)) {
        // Cell properties need room for their cells, so the grid may grow here but is not made
        // smaller.
        if (Cols() < Source->Cols())
            SetCols(Source->Cols());
        if (Rows() < Source->Rows())
            SetRows(Source->Rows());
        AssignCellProperties(Source);
    }
    AssignSelections(Source, Kinds);
    // Without new data the old values stay, and those that no longer suit the control types just
    // copied are dropped.
    if (AssignData)
        AssignGridData(Source);
    else
        CheckGridData(-1, -1);
    // With a base count of 1 both bounds are 0, so the clamp stays valid for an empty grid.
    FCurDisplayCol = std::clamp(FCurDisplayCol, std::min(1, ColCount() - 1), ColCount() - 1);
    FCurDisplayRow = std::clamp(FCurDisplayRow, std::min(1, RowCount() - 1), RowCount() - 1);
    CheckTopLeft();
    UpdateScrollRange();
    CheckRowSelection(true);
    SelectionsChanged();
    GridStatusChanged();
    Invalidate();
}

void TtsBaseGrid::AssignProperties(const TtsBaseGrid *Source, const AnsiString &Exclude)
{
    AnsiString List = Exclude +
                      "Height;Left;Name;Top;Width;Visible;TabOrder;DefaultColWidth;"
                      "DefaultRowHeight;Datasource;ColProperties;RowProperties;CellProperties;"
                      "Constraints";
    if (FComboGrid)
        List += ";RowSelectMode;GridMode";
    // The list keeps the general copy away from place, size and name of this grid and from what is
    // copied separately. The default sizes and the constraints are such cases and follow below,
    // unless the caller excluded them.
    AssignObject(this, Source, List);
    // Lower case for the search, as the names in Exclude may be written in any case.
    AnsiString Lower = Exclude;
    for (char &C : Lower)
        C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
    if (Lower.find("defaultcolwidth") == AnsiString::npos &&
        DefaultColWidth() != Source->DefaultColWidth())
        SetDefaultColWidth(Source->DefaultColWidth());
    if (Lower.find("defaultrowheight") == AnsiString::npos &&
        DefaultRowHeight() != Source->DefaultRowHeight())
        SetDefaultRowHeight(Source->DefaultRowHeight());
    if (Lower.find("constraints") == AnsiString::npos)
        ControlFields.Constraints.Assign(&Source->ControlFields.Constraints);
}

void TtsBaseGrid::AssignColProperties(const TtsBaseGrid *Source)
{
    std::vector<int32_t> Moved;
    bool Visibility = false;
    int32_t Count = std::min(Source->Cols(), Cols());
    for (int32_t I = 1; I <= Count; ++I) {
        int32_t From = GetInDesignMode() ? Source->GetDataCol(I) : I;
        const TtsCol *Other = Source->FGridCols->Col(From);
        TtsCol *Own = FGridCols->Col(I);
        if (Own->DisplayCol() != Other->DisplayCol())
            Moved.push_back(I);
        if (Own->Visible() != Other->Visible())
            Visibility = true;
        Own->Assign(Other);
    }
    if (Moved.empty() && !Visibility)
        return;
    FVisibleCols.Assign(Source->FVisibleCols);
    // The order can be taken over just between grids of equal base count; map and display numbers
    // are copied together.
    if (!Moved.empty() && Source->ColCount() == ColCount()) {
        FDataColMap = Source->FDataColMap;
        for (int32_t C = 0; C < ColCount(); ++C)
            FGridCols->Col(C)->StoreDisplayCol(Source->FGridCols->Col(C)->DisplayCol());
    }
    // The base grid keeps its widths by position. Each one is compared with its column, a hidden
    // one counting as 0, and set where it differs.
    for (int32_t C = 1; C < ColCount(); ++C) {
        TtsCol *Col = FGridCols->Col(C);
        int32_t Width = Col->Visible() ? Col->Width() : 0;
        if (GetColWidths(Col->DisplayCol()) != Width)
            SetColWidths(Col->DisplayCol(), Width);
    }
    ResetLastCell();
    // Reported after map and widths are complete, so a handler sees the new order.
    if (Source->ColCount() == ColCount())
        for (int32_t C : Moved)
            DoColMoved(GetDisplayCol(C), 1, false);
}

void TtsBaseGrid::AssignRowProperties(const TtsBaseGrid *Source)
{
    std::vector<int32_t> Moved;
    bool Visibility = false;
    std::unique_ptr<TtsRow> Fresh;
    int32_t Count = std::min(Source->Rows(), Rows());
    for (int32_t I = 1; I <= Count; ++I) {
        int32_t From = GetInDesignMode() ? Source->GetDataRow(I) : I;
        if (GetDisplayRow(I) != Source->GetDisplayRow(From))
            Moved.push_back(I);
        const TtsRow *Other = Source->FGridRows->GetRow(From);
        TtsRow *Own = FGridRows->GetRow(I);
        // Neither row has settings of its own, so there is nothing to copy.
        if (!Other && !Own)
            continue;
        if (Source->IsRowVisible(From) != IsRowVisible(I))
            Visibility = true;
        if (!Own)
            Own = FGridRows->CreateDataRow(I);
        // The source row is plain: a new row with default settings serves as the pattern that
        // clears the own one, and is made once for the whole copy.
        if (!Other) {
            if (!Fresh)
                Fresh = std::make_unique<TtsRow>(this);
            Other = Fresh.get();
        }
        Own->AssignProperties(*Other);
        FGridRows->CheckRemoveDataRow(I);
    }
    if (!Moved.empty() || Visibility)
        AssignRowOrder(Source, !Moved.empty());
    // A row given back its default look takes its height back on the screen
    // too, moved or not.
    for (int32_t R = 1; R <= Rows(); ++R) {
        int32_t Height = IsRowVisible(R) ? FGridRows->GetRowHeight(R) : 0;
        int32_t Display = GetDisplayRow(R);
        if (GetRowHeights(Display) != Height)
            SetRowHeights(Display, Height);
    }
    ResetLastCell();
    if (Source->RowCount() == RowCount())
        for (int32_t R : Moved)
            DoRowMoved(GetDisplayRow(R), 1, false);
}

// Takes over the visible rows and, for equal counts, the order. A source without display numbers
// stands in its natural order, so the numbers here are dropped as well.
void TtsBaseGrid::AssignRowOrder(const TtsBaseGrid *Source, bool Moved)
{
    FVisibleRows.Assign(Source->FVisibleRows);
    if (Moved && Source->RowCount() == RowCount()) {
        FDataRowMap = Source->FDataRowMap;
        if (Source->FGridRows->HasDisplayNumbers()) {
            FGridRows->CreateDisplayRowNumber();
            for (int32_t R = 0; R < RowCount(); ++R)
                FGridRows->SetDisplayRowNumber(R, Source->FGridRows->GetDisplayRowNumber(R));
        } else {
            FGridRows->DropDisplayRowNumbers();
        }
    }
}

void TtsBaseGrid::AssignChangedRows(const TtsBaseGrid *Source)
{
    if (InState(csDesigning))
        return;
    for (int32_t R = 0; R < FChangedRows.Size(); ++R)
        FChangedRows.SetBits(R, Source->FChangedRows.Bits(R));
}

void TtsBaseGrid::AssignCellProperties(const TtsBaseGrid *Source)
{
    FCellPropSet = std::make_unique<TtsCellPropSet>(this);
    // The indexes and the font list belong to the elements just thrown away and are emptied before
    // new ones are entered.
    FColPropRows.FreeItems();
    FRowPropCols.FreeItems();
    FCellFonts.Clear();
    ResizeCellPropArrays(ColCount(), RowCount());
    ResetLastCell();
    if (GetInDesignMode()) {
        // While designing, an element goes to the position at which the source shows it; one that
        // lies outside this grid is left out.
        for (TtsCellElement *Element : Source->FCellPropSet->Elements()) {
            int32_t Col = Source->GetDisplayCol(Element->DataCol);
            int32_t Row = Source->GetDisplayRow(Element->DataRow);
            if (Col <= 0 || Row <= 0 || Col >= ColCount() || Row >= RowCount())
                continue;
            TtsCellElement *Copy = CreateCellElement(Col, Row);
            Copy->Assign(*Element);
            // Set after Assign, so that the copy has its own place and not one brought along.
            Copy->SetKey(Col, Row);
            FCellPropSet->CheckDelete(Copy);
        }
    } else {
        FCellPropSet->Assign(*Source->FCellPropSet);
        // The set is copied as a whole, so the indexes and the font list are rebuilt from the
        // result.
        for (TtsCellElement *Element : FCellPropSet->Elements()) {
            AddToPropList(Element);
            if (Element->Font())
                FCellFonts.AddCoord(Element->DataCol, Element->DataRow);
        }
    }
    ResetLastCell();
}

// Not copied while designing or into a drop-down grid. The status is worked out anew from what is
// selected now.
void TtsBaseGrid::AssignSelections(const TtsBaseGrid *Source, TtsPropKinds Kinds)
{
    if (GetInDesignMode() || FComboGrid)
        return;
    if (Kinds & PropKindBit(pkCols))
        FTopics->Selection.Cols().Assign(Source->FTopics->Selection.Cols());
    if (Kinds & PropKindBit(pkRows))
        FTopics->Selection.Rows().Assign(Source->FTopics->Selection.Rows());
    CheckGridStatus();
}

void TtsBaseGrid::AssignGridData(const TtsBaseGrid *Source)
{
    // The storage is switched on or off as in the source; without one there is nothing more to
    // copy.
    SetStoreData(Source->StoreData());
    if (!FStore)
        return;
    FImageListIds.Assign(&Source->FImageListIds);
    if (GetInDesignMode()) {
        // While designing, a value moves to the position at which the source shows it, in step
        // with the columns and rows copied by position. Otherwise the storage is copied as a
        // whole.
        FStore->Clear(0, true);
        for (int32_t R = 1; R <= Source->FStore->MaxRowSet(); ++R)
            for (int32_t C = 1; C <= Source->FStore->MaxColValueSet(R); ++C) {
                TtsValueType Kind = Source->FStore->GetValueType(C, R);
                if (Kind != vtpNone)
                    FStore->SetValue(Source->GetDisplayCol(C), Source->GetDisplayRow(R),
                                     Source->FStore->GetValue(C, R), Kind);
            }
        return;
    }
    FStore->Assign(Source->FStore.get());
}

// The values are copied without a change of the counts, so what lies beyond this grid's last row
// and column is removed again.
void TtsBaseGrid::CopyData(const TtsBaseGrid *Source)
{
    if (Source == this)
        return;
    AssignGridData(Source);
    Invalidate();
    if (!FStore)
        return;
    if (Source->Rows() > Rows())
        DeleteRowData(Rows() + 1, Source->Rows());
    if (Source->Cols() > Cols())
        DeleteColData(Cols() + 1, Source->Cols());
}

// Resets by copying from a newly made grid, whose settings are the defaults. The data is copied
// too, so the values are replaced by those of the new grid.
void TtsBaseGrid::ResetPropKinds(TtsPropKinds Kinds)
{
    std::unique_ptr<TtsBaseGrid> Fresh(CreateSameGrid(Owner()));
    Fresh->SetVisible(false);
    AssignPropKinds(Fresh.get(), Kinds, true);
    // The helper goes before the scroll range is worked out for the grid that stays.
    Fresh.reset();
    UpdateScrollRange();
}

void TtsBaseGrid::DefineProperties(TFiler &Filer)
{
    TCustomGrid_ts::DefineProperties(Filer);
    DefineLayoutProperties(Filer);
}
