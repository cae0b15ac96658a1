// The mouse's state chart without a grid window: a fake grid answers the
// mouse, the held buttons and the selection, and logs what the mouse asks
// of it. Each arrow of the chart is a press that leaves one status, a drag
// that continues it, and a release or a cancel that ends it and goes back
// to msNormal.
#include "grid/control/TtsGridButtonPress.h"
#include "grid/control/TtsGridMouse.h"
#include "grid/control/TtsGridMouseHost.h"
#include "grid/control/TtsGridPressHost.h"
#include "grid/control/TtsGridSelection.h"
#include "grid/support/TtsSelection.h"
#include "platform/vcl/Variant.h"
#include "tests/grid/control/InertSelectionHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// Gives a status as text, for the log and for failures that can be read. The value is used
// directly as an index, so the names must stand in the order of TtsMouseStatus, and a new status
// needs its name at the same place.
const char *StatusName(TtsMouseStatus S)
{
    static const char *const Names[] = {"Normal",       "RowSelect", "ColSelect", "CellSelect",
                                        "AllRowSelect", "RowResize", "ColResize", "HeadingResize",
                                        "RowBarResize", "RowMove",   "ColMove",   "ButtonDown",
                                        "HeadingDown"};
    return Names[S];
}

// Cells of 10 by 10 pixels: display column 0 is the row bar and row 0 the
// heading, then 5 data columns and 7 data rows. Column 4's heading is a
// heading button.
class FakeGrid final : public TtsGridMouseHost, public TtsGridPressHost, public InertSelectionHost
{
public:
    // Both counts include the fixed line, so data columns run from 1 to 5 and data rows from 1 to
    // 7.
    static constexpr int32_t Cols = 6;
    static constexpr int32_t Rows = 8;
    static constexpr int32_t HeadingButtonCol = 4;

    // The selection gets the sizes with row bar and heading included, the same counts that
    // LineCount answers later.
    FakeGrid() { Selection.SetSize(Cols, Rows); }

    // The three real objects under test, each bound to the fake through another of its base
    // classes; the casts pick which one. Mouse must come after Press, which it refers to.
    // Settings, Border and Log are built later still, so a constructor here must not ask the host
    // for them.
    TtsGridSelection Selection{static_cast<InertSelectionHost &>(*this)};
    TtsGridButtonPress Press{static_cast<TtsGridPressHost &>(*this)};
    TtsGridMouse Mouse{static_cast<TtsGridMouseHost &>(*this), Press};
    // MouseSettings hands out a copy on each question, so a change made in a test's setup counts
    // from the next question on.
    TtsMouseSettings Settings;
    // The sizing a press on a border starts; msNormal: no border under it.
    TtsMouseStatus Border = msNormal;
    // Set through Capture alone; the tests read it to see whether a press still holds the mouse.
    bool IsCaptured = false;
    // Starts on the first data cell, so a press that moves it can be told from one that does not.
    TGridCoord Current{1, 1};
    // What was asked of the grid, oldest first. Some tests compare the whole list, so a new entry
    // in a method of the fake can change their result.
    std::vector<std::string> Log;

    // Looks for a whole entry: "end row sizing" is not found when "end row sizing dropped" was
    // logged.
    bool Logged(const std::string &Entry) const
    {
        return std::find(Log.begin(), Log.end(), Entry) != Log.end();
    }

    // ---- Geometry ----
    TGridCoord CellAt(int32_t X, int32_t Y) override
    {
        // Points outside are caught before dividing, because integer division rounds towards zero:
        // -5 / 10 is 0 and would pass for the row bar or the heading.
        if (X < 0 || Y < 0 || X >= Cols * 10 || Y >= Rows * 10)
            return TGridCoord{-1, -1};
        // Point (35, 5) gives column 3, row 0, the heading of column 3.
        return TGridCoord{X / 10, Y / 10};
    }
    // Unlike CellAt this does not stop at the last line: X 75 gives column 7, though the columns
    // end at 5.
    TGridCoord LineAt(int32_t X, int32_t Y) override { return TGridCoord{X / 10, Y / 10}; }
    // Right and bottom lie just outside the cell, in step with CellAt: cell (2, 3) spans 20 to 30
    // across and 30 to 40 down, and pixel 30 across is already column 3.
    TRect BaseCellRect(int32_t ACol, int32_t ARow) override
    {
        return TRect{ACol * 10, ARow * 10, ACol * 10 + 10, ARow * 10 + 10};
    }
    TRect DisplayCellRect(int32_t ACol, int32_t ARow) override { return BaseCellRect(ACol, ARow); }
    bool CellBox(int32_t ACol, int32_t ARow, TRect &Box) override
    {
        Box = BaseCellRect(ACol, ARow);
        return true;
    }
    // CellAt answers -1 for a point outside, so its column alone tells.
    bool InClientArea(int32_t X, int32_t Y) override { return CellAt(X, Y).X >= 0; }
    // A point outside all cells, so code that asks where the pointer rests finds no cell there.
    TPoint PointerPos() override { return TPoint{-1, -1}; }
    // Display and data numbers are the same in this grid, which lets the tests use one number for
    // both: "heading click 4" is display column 4 too.
    int32_t DataColOf(int32_t ACol) override { return ACol; }
    int32_t DataRowOf(int32_t ARow) override { return ARow; }
    int32_t DisplayColOf(int32_t DataCol) override { return DataCol; }
    int32_t CurrentDisplayCol() const override { return Current.X; }
    int32_t CurrentDisplayRow() const override { return Current.Y; }
    int32_t CurrentDataCol() const override { return Current.X; }
    int32_t CurrentDataRow() const override { return Current.Y; }
    int32_t DisplayColCount() const override { return Cols; }
    int32_t DisplayRowCount() const override { return Rows; }
    int32_t FixedDisplayCols() const override { return 1; }
    int32_t FixedDisplayRows() const override { return 1; }
    // One less than Rows, as the heading is not a data row.
    int32_t DataRowCount() const override { return Rows - 1; }
    // Takes each move without a check, so Current shows exactly what the mouse asked for.
    void MoveCurrentTo(int32_t ACol, int32_t ARow) override { Current = TGridCoord{ACol, ARow}; }

    // ---- The window ----
    TtsMouseSettings MouseSettings() const override { return Settings; }
    // Focus is already there, so a press is never about gaining it.
    bool GridFocused() override { return true; }
    bool WindowFocused() const override { return true; }
    bool Shown() const override { return true; }
    bool Captured() override { return IsCaptured; }
    void Capture(bool On) override { IsCaptured = On; }
    // Compares before it sets, because afterwards the two would be equal. Setting the same status
    // again leaves no entry, which is why a press that changes nothing can be expected to leave
    // the log empty.
    void ChangeMouseStatus(TtsMouseStatus Status) override
    {
        if (Status != Mouse.Status())
            Log.push_back(std::string("status ") + StatusName(Status));
        Mouse.SetStatus(Status);
    }
    TtsMouseStatus CurrentMouseStatus() const override { return Mouse.Status(); }
    // Logged so that the end of a sizing can be checked for asking an immediate repaint.
    void PaintNow() override { Log.push_back("paint"); }

    // ---- Presses by zone, as the grid hands them to the mouse ----
    TtsGridSelection &SelectionTopic() override { return Selection; }
    // Hands the press straight back to the mouse with the row it hit, so the mouse's own row
    // selection runs and not an imitation.
    void MDRowSelect(TShiftState Shift, int32_t, int32_t, int32_t, int32_t ARow) override
    {
        Mouse.MDRowSelect(Shift, ARow);
    }
    void MDSelectAll(bool ByMouse) override { Mouse.MDSelectAll(ByMouse); }
    // No open edit holds a press back here.
    bool EndEditFor(int32_t, int32_t) override { return true; }
    bool ControlMaySet() override { return true; }
    // Works on the real selection with a stretch of one line, Line to Line. Last is the highest
    // line number, 5 for columns and 7 for rows, and the filter for adding lets each line through.
    void SelectLine(bool IsCols, int32_t Line, bool Select) override
    {
        const TtsSelectType Kind = IsCols ? stColSelect : stRowSelect;
        const int32_t Last = IsCols ? Cols - 1 : Rows - 1;
        if (Select)
            Selection.Add(Kind, Line, Line, Last, [](int32_t) { return true; });
        else
            Selection.Remove(Kind, Line, Line, Last);
    }
    // Moving is no more than a status here; no line changes its place.
    void StartMovingLines(bool IsCols, int32_t) override
    {
        ChangeMouseStatus(IsCols ? msColMove : msRowMove);
    }
    bool RowShown(int32_t) override { return true; }
    bool RowSelectable(int32_t) override { return true; }
    bool RowSelected(int32_t ARow) const override { return Selection.Rows().GetSelected(ARow); }
    bool ColSelected(int32_t ACol) override { return Selection.Cols().GetSelected(ACol); }
    // As not all rows count as selected, a press on the corner asks to select them and logs "all
    // rows", not "no rows".
    bool AllRowsSelected() override { return false; }
    // Only logs; the selection stays as it was, so a later question about a row is not affected.
    void SelectAllRows(bool Select) override { Log.push_back(Select ? "all rows" : "no rows"); }
    // The row bar asks about the row and the heading about the column, with column 0 tested first.
    // A press on a line held this way can start moving it, as the cases with a selected row or
    // column expect.
    bool HeldBySelection(int32_t ACol, int32_t ARow) const override
    {
        if (ACol == 0)
            return Selection.Rows().GetSelected(ARow);
        if (ARow == 0)
            return Selection.Cols().GetSelected(ACol);
        return false;
    }
    bool CellRangeSelected() const override { return Selection.Status() == grCellSelect; }
    // Reads the real selection, so it follows what a test's setup or an earlier press selected.
    int32_t FirstSelected(bool IsCols) const override
    {
        return IsCols ? Selection.Cols().First() : Selection.Rows().First();
    }

    // ---- Drags and how they end ----
    bool PressOnBorder(int32_t, int32_t, int32_t, int32_t) override { return Border != msNormal; }
    // The status comes from the test through Border, so one point can stand for each kind of
    // border.
    void BeginBorderSizing() override { ChangeMouseStatus(Border); }
    void ToggleSizingLine() override { Log.push_back("sizing line"); }
    // Rows are sized down the window and columns across it, so just one of the two coordinates
    // counts.
    int32_t SizingAlong(bool SizesRows, int32_t X, int32_t Y) override { return SizesRows ? Y : X; }
    // Logs the status of the drag and leaves the two coordinates passed by reference as they are.
    void DragSelecting(TtsMouseStatus Status, int32_t, int32_t, int32_t &, int32_t &) override
    {
        Log.push_back(std::string("drag ") + StatusName(Status));
    }
    void DragMoving(bool IsCols, int32_t, int32_t) override
    {
        Log.push_back(IsCols ? "drag cols" : "drag rows");
    }
    // Apply tells a release from a cancel: the suffix " dropped" marks an action that was given
    // up, here and in the two methods below.
    void EndLineSelecting(bool IsCols, bool Apply) override
    {
        Log.push_back(std::string(IsCols ? "end col select" : "end row select") +
                      (Apply ? "" : " dropped"));
    }
    // There are just two kinds of sizing: the row bar's width ends as a column sizing and the
    // heading's height as a row sizing.
    void EndSizing(bool SizesRows, int32_t, int32_t, bool Apply) override
    {
        Log.push_back(std::string(SizesRows ? "end row sizing" : "end col sizing") +
                      (Apply ? "" : " dropped"));
    }
    void EndMoving(bool IsCols, bool Apply) override
    {
        Log.push_back(std::string(IsCols ? "end col move" : "end row move") +
                      (Apply ? "" : " dropped"));
    }

    // ---- The events ----
    void FireClickCell(int32_t DownCol, int32_t DownRow, int32_t UpCol, int32_t UpRow,
                       TtsClickPosition, TtsClickPosition) override
    {
        // A press and release in cell (2, 3) give "click 2,3 2,3". The tests look for entries that
        // begin with "click ", so other entries must not begin that way.
        Log.push_back("click " + std::to_string(DownCol) + "," + std::to_string(DownRow) + " " +
                      std::to_string(UpCol) + "," + std::to_string(UpRow));
    }
    // Column 3 has a plain heading and column 4 a button, so both kinds of heading press can be
    // tried on the same grid.
    TtsColHeadingButton ColHeadingButton(int32_t ACol) override
    {
        return ACol == HeadingButtonCol ? cbCell : cbNone;
    }
    bool HeadingShown() const override { return true; }
    // Matches the 10 pixels of the cells, so a point with Y below 10 is in the heading by either
    // measure.
    int32_t HeadingRowHeight() const override { return 10; }
    void FireHeadingDown(int32_t DataCol, TMouseButton) override
    {
        Log.push_back("heading down " + std::to_string(DataCol));
    }
    void FireHeadingUp(int32_t DataCol, TMouseButton) override
    {
        Log.push_back("heading up " + std::to_string(DataCol));
    }
    // Begins with "heading", so it is not counted among the cell clicks.
    void FireHeadingClick(int32_t DataCol) override
    {
        Log.push_back("heading click " + std::to_string(DataCol));
    }

    // ---- The selection's questions ----
    int32_t LineCount(TtsSelectType Kind) const override
    {
        // Counts the fixed line as well, in agreement with the size the constructor gives the
        // selection.
        return Kind == stColSelect ? Cols : Rows;
    }
    bool LineShown(TtsSelectType, int32_t) override { return true; }
    Modes SelectModes() const override
    {
        // Taken from the same Settings as the mouse's answers, so mouse and selection cannot
        // disagree on what may be selected.
        return Modes{Settings.ColSelectMode, Settings.RowSelectMode, false};
    }
    bool CheckDataCell(int32_t, int32_t) override { return true; }
    TGridCoord DisplayCellOf(int32_t DataCol, int32_t DataRow) override
    {
        return TGridCoord{DataCol, DataRow};
    }
    // No change of the selection is refused, so each press can get as far as its status.
    bool StartSelectionChange() override { return true; }
    LinesInView ViewOf(TtsSelectType Kind) override
    {
        return LinesInView{1, 1, Kind == stColSelect ? Cols - 1 : Rows - 1};
    }

    // ---- The rest answers as a grid without buttons, editor or events ----
    void TakeFocus() override {}
    uint32_t EndsRefused() const override { return 0; }
    void SpendPress() override {}
    bool DragDropRunning() const override { return false; }
    bool InDesignMode() const override { return false; }
    void StartHoverTimer() override {}
    bool StopHoverTimer() override { return false; }
    void EndAutoScroll() override {}
    void BaseMouseDown(TMouseButton, TShiftState, int32_t, int32_t) override {}
    void BaseMouseMove(TShiftState, int32_t, int32_t) override {}
    void BaseMouseUp(TMouseButton, TShiftState, int32_t, int32_t) override {}
    void BaseClick() override {}
    bool BaseMouseWheel(bool, TShiftState, TPoint) override { return false; }
    void ScrollLine(bool) override {}
    void EndScroll() override {}
    int32_t WheelRest() const override { return 0; }
    int32_t RowsInView() override { return 0; }
    void ClearCurrentFocusRect() override {}
    void DrawCurrentFocusRect() override {}
    void OfferDragStart() override {}
    bool ColumnReadOnly(int32_t) override { return false; }
    void RedisplayControl(bool) override {}
    void DropSelection() override {}
    void RepaintRow(int32_t) override {}
    void FollowCurrentRow(bool) override {}
    void ReportSelectionChange() override {}
    void ReportGridStatus() override {}
    // Nothing is found to size under a moving mouse; sizing starts through PressOnBorder and
    // Border alone.
    TtsMouseStatus SizingStateAt(int32_t, int32_t, int32_t, int32_t) override { return msNormal; }
    // No control inside a cell takes the press away from the mouse.
    bool PassPressToControl(int32_t, int32_t, uint32_t, uint32_t) override { return false; }
    bool CellEditOpen() override { return false; }
    bool ComboTakesDrag() const override { return false; }
    void HandDragToCombo() override {}
    bool IsComboList() const override { return false; }
    void FireDblClick() override {}
    void DblClickCell(int32_t, int32_t) override {}
    int32_t LastColInView() override { return 0; }
    int32_t LastRowInView() override { return 0; }
    TtsPressSettings PressSettings() const override { return TtsPressSettings{}; }
    bool ButtonsReact() override { return false; }
    // Without a button in the cells, a press there is left to selecting and to moving the current
    // cell.
    TtsButtonType CellButtonType(int32_t, int32_t) override { return btNone; }
    TtsDropDownStyle CellDropDownStyle(int32_t, int32_t) override { return TtsDropDownStyle{}; }
    bool CellReadOnly(int32_t, int32_t) override { return false; }
    TtsSpinOptions CellSpinOptions(int32_t, int32_t) override { return TtsSpinOptions{}; }
    double CellSpinIncrement(int32_t, int32_t) override { return 0.0; }
    TtsControlType CellControlType(int32_t, int32_t) override { return TtsControlType{}; }
    TtsMaskItem *CellMask(int32_t, int32_t) override { return nullptr; }
    TtsCustomButton *CellButtonObject(int32_t, TtsButtonType) override { return nullptr; }
    int32_t SpinHalfAt(int32_t, int32_t, int32_t, int32_t) override { return 0; }
    TRect HeadingButtonRect(int32_t) override { return TRect{}; }
    TtsImageList *PictureList() override { return nullptr; }
    TtsDropDownForm *OpenDropDownForm() override { return nullptr; }
    TPoint ScreenPoint(TPoint) override { return TPoint{}; }
    bool PressConsumed() const override { return false; }
    void RedrawCell(int32_t, int32_t) override {}
    void RedrawRect(const TRect &) override {}
    void StartSpinSteps(bool) override {}
    void StopSpinSteps() override {}
    bool SpinStepsRunning() const override { return false; }
    bool SpinStepDue() override { return false; }
    bool MouseOverCombo(int32_t, int32_t) override { return false; }
    bool CanMoveToPos(int32_t, int32_t) override { return false; }
    void ButtonClick(int32_t, int32_t) override {}
    void ButtonDown(int32_t, int32_t) override {}
    void ButtonUp(int32_t, int32_t) override {}
    void SpinButtonClick(int32_t, int32_t, TtsSpinButton) override {}
    void SpinButtonDown(int32_t, int32_t, TtsSpinButton) override {}
    void SpinButtonUp(int32_t, int32_t, TtsSpinButton) override {}
    void SpinRepeat(int32_t, int32_t, int32_t, TtsSpinButton) override {}
    void ComboButtonDown(int32_t, int32_t) override {}
    void DateTimeDropDownButton(int32_t, int32_t) override {}
    void DateTimePopupButton(int32_t, int32_t) override {}
    void OpenDateTimePopup(int32_t, int32_t) override {}
    // The value and the limits passed by reference keep what the caller put in.
    void FireSpinIncrement(int32_t, int32_t, TtsSpinButton, Variant &, int32_t &, int32_t &,
                           bool &) override
    {
    }
    void SelectRowsByMouse(int32_t, int32_t, int32_t, int32_t) override {}
    bool CellShownSelected(int32_t, int32_t) override { return false; }
    bool AnySelected() const override { return false; }
    void ReportCurrentCellMoves() override {}
    bool EditorOpen() override { return false; }
    bool EditBoxActive() override { return false; }
    // No editor and no current cell buffer exist, which fits EditorOpen and EditBoxActive
    // answering false.
    TtsGridEditBox *CellEditBox() override { return nullptr; }
    TtsCurrentCell *CurrentCellBuffer() override { return nullptr; }
    bool OpenEditor(TtsTextSelectMode, bool) override { return false; }
    bool StartEditorEdit(bool) override { return false; }
    Variant TypeValue(TtsControlType, const Variant &) override { return Variant{}; }
};

// Where a press lands, as a client point of the fake grid.
struct PressPoint
{
    int32_t X;
    int32_t Y;
};
constexpr PressPoint RowBar{5, 25};        // row 2
constexpr PressPoint Heading{35, 5};       // column 3
constexpr PressPoint HeadingButton{45, 5}; // column 4
// Column 2 starts at 20, so X 21 is one pixel inside; CellMiddle is the same cell five pixels from
// its edge, where a press starts no range.
constexpr PressPoint CellLeftEdge{21, 35}; // cell (2, 3), on its left edge
constexpr PressPoint CellMiddle{25, 35};   // cell (2, 3)
constexpr PressPoint Corner{5, 5};

} // namespace

// Every arrow of the chart: the press leaves its status (held while the
// grid has the capture), a drag continues it, and the release completes
// it, or a cancel drops it, back to msNormal with the capture given up.
TEST(GridMouseState, EveryPressArrowIsHeldDraggedAndEnded)
{
    struct Case
    {
        const char *Name;
        PressPoint At;
        // Runs on a fresh grid before the press, to put a border under the mouse, select a line or
        // allow cell ranges.
        std::function<void(FakeGrid &)> Setup;
        TtsMouseStatus Held; // the status after the press
        // A null pointer here, or in the two fields below, means that no entry is expected; the
        // status and the capture are checked all the same.
        const char *Drag;    // what a drag asks of the grid
        const char *Release; // what the release completes
        const char *Cancel;  // what a cancel drops
        bool Click;          // the release reports a click
    };
    // Makes a setup that puts the given border under the press. The inner function copies S, since
    // the parameter is gone by the time the setup runs.
    auto Edge = [](TtsMouseStatus S) { return [S](FakeGrid &G) { G.Border = S; }; };
    auto Nothing = [](FakeGrid &) {};
    // The same point can lead to different statuses: RowBar gives a border sizing, a row selection
    // or, when row 2 is already selected, a row move.
    const Case Cases[] = {
        {"a column's border", CellMiddle, Edge(msColResize), msColResize, "sizing line",
         "end col sizing", "end col sizing dropped", false},
        {"a row's border", CellMiddle, Edge(msRowResize), msRowResize, "sizing line",
         "end row sizing", "end row sizing dropped", false},
        {"the row bar's border", RowBar, Edge(msRowBarResize), msRowBarResize, "sizing line",
         "end col sizing", "end col sizing dropped", false},
        {"the heading's border", Heading, Edge(msHeadingResize), msHeadingResize, "sizing line",
         "end row sizing", "end row sizing dropped", false},
        {"the row bar", RowBar, Nothing, msRowSelect, "drag RowSelect", "end row select",
         "end row select dropped", true},
        {"the row bar on a selected row", RowBar,
         [](FakeGrid &G) { G.Selection.AddRowSelection(2, 2); }, msRowMove, "drag rows",
         "end row move", "end row move dropped", false},
        {"a heading", Heading, Nothing, msColSelect, "drag ColSelect", "end col select",
         "end col select dropped", true},
        {"a heading of a selected column", Heading,
         [](FakeGrid &G) { G.Selection.AddColSelection(3, 3); }, msColMove, "drag cols",
         "end col move", "end col move dropped", false},
        {"a cell's left edge", CellLeftEdge,
         [](FakeGrid &G) { G.Settings.CellSelectMode = cmRange; }, msCellSelect, "drag CellSelect",
         nullptr, nullptr, true},
        {"a heading button", HeadingButton, Nothing, msHeadingDown, nullptr, "heading click 4",
         nullptr, true},
    };
    for (const Case &C : Cases) {
        // Release and cancel both end the press, so each case runs twice, on a new grid each time.
        for (bool Released : {true, false}) {
            SCOPED_TRACE(std::string(C.Name) + (Released ? ", released" : ", cancelled"));
            FakeGrid G;
            C.Setup(G);
            G.Mouse.MouseDown(mbLeft, TShiftState(ssLeft), C.At.X, C.At.Y);
            // Compared by name, so a failure prints "RowSelect" and not a number.
            EXPECT_STREQ(StatusName(G.Mouse.Status()), StatusName(C.Held));
            EXPECT_TRUE(G.IsCaptured);
            EXPECT_TRUE(G.Mouse.Dragging());

            // With the border gone, the sizing can go on only because the status is held, not
            // because the mouse still finds a border.
            G.Border = msNormal;
            // Four pixels keep each point inside its cell, for instance 25 to 29 and 21 to 25, so
            // the release ends where the press began and a heading button still gets its click.
            G.Mouse.MouseMove(TShiftState(ssLeft), C.At.X + 4, C.At.Y + 4);
            if (C.Drag) {
                EXPECT_TRUE(G.Logged(C.Drag)) << C.Drag;
            }
            EXPECT_STREQ(StatusName(G.Mouse.Status()), StatusName(C.Held)) << "after the drag";

            // The release comes without ssLeft, as the button is up by then.
            if (Released)
                G.Mouse.MouseUp(mbLeft, TShiftState(), C.At.X + 4, C.At.Y + 4);
            else
                G.Mouse.CancelMouseAction();
            const char *Ended = Released ? C.Release : C.Cancel;
            if (Ended) {
                EXPECT_TRUE(G.Logged(Ended)) << Ended;
            }
            EXPECT_STREQ(StatusName(G.Mouse.Status()), "Normal");
            EXPECT_FALSE(G.IsCaptured);
            EXPECT_FALSE(G.Mouse.Dragging());
            // The text must be at the very start of the entry, so "heading click 4" does not count
            // as a click in a cell.
            const bool Clicked = std::any_of(G.Log.begin(), G.Log.end(), [](const auto &E) {
                return E.rfind("click ", 0) == 0;
            });
            // A cancel reports no click, and neither does a press that sized or moved something,
            // even when it is released.
            EXPECT_EQ(Clicked, Released && C.Click);
            // A sizing line's last image is painted away at once.
            EXPECT_EQ(G.Logged("paint"), TtsGridMouse::IsSizing(C.Held));
        }
    }
}

// The presses that hold nothing: the corner selects all rows for as long
// as the press is handled, and a press in a cell only makes it current.
TEST(GridMouseState, PressesThatHoldNothingEndAtOnce)
{
    struct Case
    {
        const char *Name;
        PressPoint At;
        // Compared as a whole, so an additional request fails the test as much as a missing one.
        std::vector<std::string> Log; // what the grid is asked, in order
        TGridCoord Current;
    };
    // The corner's status comes and goes within the one MouseDown call. The press in cell (2, 3)
    // logs nothing, as moving the current cell is seen in Current instead.
    const Case Cases[] = {
        {"the corner", Corner, {"status AllRowSelect", "all rows", "status Normal"}, {1, 1}},
        {"a cell", CellMiddle, {}, {2, 3}},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        FakeGrid G;
        G.Mouse.MouseDown(mbLeft, TShiftState(ssLeft), C.At.X, C.At.Y);
        // Checked before the release, which shows that the press alone did all of this.
        EXPECT_EQ(G.Log, C.Log);
        EXPECT_STREQ(StatusName(G.Mouse.Status()), "Normal");
        EXPECT_FALSE(G.IsCaptured);
        EXPECT_EQ(G.Current.X, C.Current.X);
        EXPECT_EQ(G.Current.Y, C.Current.Y);
        // Emptied so that the click found below must come from the release.
        G.Log.clear();
        G.Mouse.MouseUp(mbLeft, TShiftState(), C.At.X, C.At.Y);
        // Cells are 10 pixels wide and high: the corner gives "click 0,0 0,0" and the cell "click
        // 2,3 2,3". The click is reported although the press held nothing.
        const int32_t Col = C.At.X / 10, Row = C.At.Y / 10;
        const std::string Click = "click " + std::to_string(Col) + "," + std::to_string(Row) + " " +
                                  std::to_string(Col) + "," + std::to_string(Row);
        EXPECT_TRUE(G.Logged(Click)) << Click;
    }
}

// The grid hears of a status once, however often the same one is set.
TEST(GridMouseState, ReportsEachChangeOnce)
{
    // The statuses are set on the mouse directly, past ChangeMouseStatus, so Report is asked here
    // by the test itself and the log plays no part.
    FakeGrid G;
    // Starts with a status this test never sets, so finding msNormal in it later proves that
    // Report wrote the old status there.
    TtsMouseStatus Old = msColMove;
    // A new mouse is already at msNormal, so there is no change to tell.
    EXPECT_FALSE(G.Mouse.Report(Old));
    G.Mouse.SetStatus(msRowSelect);
    ASSERT_TRUE(G.Mouse.Report(Old));
    EXPECT_EQ(Old, msNormal);
    // The same status again is no change: it was reported just before, so the next question gets
    // false.
    G.Mouse.SetStatus(msRowSelect);
    EXPECT_FALSE(G.Mouse.Report(Old));
    G.Mouse.SetStatus(msNormal);
    ASSERT_TRUE(G.Mouse.Report(Old));
    // The old status is the one reported last, msRowSelect; setting it twice did not add a step
    // between.
    EXPECT_EQ(Old, msRowSelect);
}
