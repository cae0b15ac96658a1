// Scroll bars, sizing and moving columns and rows, drag selection and
// automatic scrolling past an edge, given as a user gives them with the
// layer's clock.
#include "grid/control/TtsGrid.h"
#include "platform/vcl/TBitmap.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/testing/DialogScript.h"
#include "platform/vcl/KeyStates.h"
#include "platform/vcl/Messages.h"
#include "platform/vcl/testing/SimulatedInput.h"
#include "platform/vcl/TMouse.h"
#include "platform/vcl/TScreen.h"
#include "platform/vcl/VirtualKeys.h"
#include "tests/grid/control/GridFixture.h"
#include "tests/grid/control/TtsBaseGridTestAccess.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using GridFixture::ColW;
using GridFixture::HeadH;
using GridFixture::RowBarW;
using GridFixture::RowH;

// A grid of 8 columns and 40 rows, 5 columns and 10 rows in view and some
// pixels more, with scroll bars, focused on a form; the clock stopped.
class GridMouse : public ::testing::Test
{
protected:
    GridMouse()
    {
        KeyStates::Reset();
        Clock::Set(10000);
        Form.SetBounds(0, 0, 400, 300);
        GridFixture::Place(Grid, Form, {8, 40, 5, 10, RowH, 30, 20, false, ssBoth});
        GridFixture::ShowFocused(Form, Grid);
    }
    ~GridMouse() override
    {
        KeyStates::Reset();
        Clock::Release();
    }

    // A press of the left button with the keys of Shift held; presses come
    // further apart than a double click unless Double.
    void Down(int32_t X, int32_t Y, TShiftState Shift = {}, bool Double = false)
    {
        Clock::Advance(Double ? 1 : GetDoubleClickTime() + 1);
        SimulatedInput::MouseDown(&Grid, X, Y, false, Shift);
    }
    void Move(int32_t X, int32_t Y) { SimulatedInput::MouseMove(&Grid, X, Y, true); }
    void Up(int32_t X, int32_t Y) { SimulatedInput::MouseUp(&Grid, X, Y); }
    void Key(uint16_t Vk) { GridFixture::Key(Form, Vk); }
    // The left edge of display column C, the top of display row R.
    static int32_t ColX(int32_t C) { return RowBarW + (C - 1) * ColW; }
    static int32_t RowY(int32_t R) { return HeadH + (R - 1) * RowH; }

    std::vector<int32_t> Selected(bool Cols)
    {
        std::vector<int32_t> Out;
        TtsSelection &S = Cols ? Grid.ColSelection() : Grid.RowSelection();
        for (int32_t P = S.First(); P != -1; P = S.Next(P))
            Out.push_back(P);
        return Out;
    }

    TForm Form{nullptr};
    TtsGrid Grid{nullptr};
};

// What a scroll bar's part gives: a click on an arrow, the track or an end,
// or the thumb dragged to Pos and let go (SB_THUMBPOSITION) or still held
// (SB_THUMBTRACK).
void ScrollBarGives(TCustomControl &C, int32_t Bar, int32_t Code, int32_t Pos = 0)
{
    if (Code == SB_THUMBPOSITION || Code == SB_THUMBTRACK)
        SimulatedInput::ScrollBarThumb(&C, Bar, Pos, Code == SB_THUMBTRACK);
    else
        SimulatedInput::ScrollBarClick(&C, Bar, Code);
}

} // namespace

// ---- Scroll bars ----

TEST(GridScrollBars, RangePageAndPositionCountVisibleScrollingRows)
{
    TtsGrid G(nullptr);
    G.SetBorderStyle(bsNone);
    G.SetCols(2);
    G.SetRows(100);
    G.SetDefaultRowHeight(10);
    G.SetRowHeights(0, 15);
    // The heading and twenty rows fit under a horizontal bar that is not
    // needed.
    G.SetBounds(0, 0, RowBarW + 2 * ColW + GetSystemMetrics(SM_CXVSCROLL), 15 + 20 * 10);
    G.Show();
    G.Update();
    ASSERT_TRUE(TtsBaseGridTestAccess::VertScrollBarShown(G));
    EXPECT_FALSE(TtsBaseGridTestAccess::HorzScrollBarShown(G));
    TScrollInfo Info;
    Info.fMask = SIF_ALL;
    G.GetScrollInfo(SB_VERT, Info);
    EXPECT_EQ(Info.nMin, 1);
    EXPECT_EQ(Info.nMax, 100);
    EXPECT_EQ(Info.nPage, 20u);
    EXPECT_EQ(Info.nPos, 1);

    struct Case
    {
        const char *Name;
        int32_t Code, Pos, WantTop;
    };
    const std::vector<Case> Cases{
        {"bottom", SB_BOTTOM, 0, 81},
        {"line up", SB_LINEUP, 0, 80},
        {"page up", SB_PAGEUP, 0, 60},
        {"top", SB_TOP, 0, 1},
        {"line down", SB_LINEDOWN, 0, 2},
        {"page down", SB_PAGEDOWN, 0, 22},
        {"thumb", SB_THUMBPOSITION, 50, 50},
        {"thumb track ignored", SB_THUMBTRACK, 10, 50},
        {"thumb past the end", SB_THUMBPOSITION, 99, 81},
    };
    for (const Case &K : Cases) {
        ScrollBarGives(G, SB_VERT, K.Code, K.Pos);
        EXPECT_EQ(G.TopRow(), K.WantTop) << K.Name;
        EXPECT_EQ(G.GetScrollPos(SB_VERT), K.WantTop) << K.Name;
    }
    G.SetThumbTracking(true);
    ScrollBarGives(G, SB_VERT, SB_THUMBTRACK, 10);
    EXPECT_EQ(G.TopRow(), 10);
    ScrollBarGives(G, SB_VERT, SB_THUMBPOSITION, 10);

    // Hidden rows count neither in the range nor in the position.
    ScrollBarGives(G, SB_VERT, SB_TOP);
    for (int32_t R = 2; R <= 11; ++R)
        G.SetRowVisible(R, false);
    G.UpdateScrollRange();
    G.GetScrollInfo(SB_VERT, Info);
    EXPECT_EQ(Info.nMax, 90);
    ScrollBarGives(G, SB_VERT, SB_LINEDOWN);
    EXPECT_EQ(G.TopRow(), 12);
    EXPECT_EQ(G.GetScrollPos(SB_VERT), 2);
}

TEST(GridScrollBars, ManyRowsMapInProportion)
{
    TtsGrid G(nullptr);
    G.SetBorderStyle(bsNone);
    G.SetCols(2);
    G.SetRows(40000);
    G.SetBounds(0, 0, 200, 200);
    G.Show();
    G.Update();
    TScrollInfo Info;
    Info.fMask = SIF_ALL;
    G.GetScrollInfo(SB_VERT, Info);
    EXPECT_EQ(Info.nMin, 0);
    EXPECT_EQ(Info.nMax, 32767);
    EXPECT_EQ(Info.nPage, 1u);
    int32_t Range = G.GetMaxScrollRow() - 1;
    for (int32_t Thumb : {0, 1, 16384, 32767}) {
        ScrollBarGives(G, SB_VERT, SB_THUMBPOSITION, Thumb);
        int32_t Want = std::min(
            static_cast<int32_t>(std::nearbyint(static_cast<double>(Range) / 32767 * Thumb)) + 1,
            G.GetMaxTopRow());
        EXPECT_EQ(G.TopRow(), Want) << Thumb;
        // The position read back maps to the same row.
        EXPECT_NEAR(G.GetScrollPos(SB_VERT), Thumb, 1) << Thumb;
    }
}

TEST(GridScrollBars, AlwaysShownBarIsDisabledWhenNothingScrolls)
{
    struct Case
    {
        TScrollStyle Bars, Always;
        bool WantShown, WantEnabled;
    };
    for (const Case &K : std::vector<Case>{{ssBoth, ssVertical, true, false},
                                           {ssHorizontal, ssVertical, false, false},
                                           {ssBoth, ssNone, false, false}}) {
        TtsGrid G(nullptr);
        G.SetBorderStyle(bsNone);
        G.SetCols(2);
        G.SetRows(3);
        G.SetBounds(0, 0, 300, 200);
        G.SetScrollBars(K.Bars);
        G.SetAlwaysShowScrollBar(K.Always);
        G.Show();
        G.Update();
        G.UpdateScrollRange();
        EXPECT_EQ(G.ScrollBarVisible(SB_VERT), K.WantShown) << int(K.Bars) << int(K.Always);
        if (K.WantShown) {
            EXPECT_EQ(G.ScrollBarEnabled(SB_VERT), K.WantEnabled);
        }
    }
}

// ---- Sizing ----

TEST_F(GridMouse, BorderZonesOfColumnsAndRows)
{
    // Column 2's last pixel is at x = ColX(3) - 1; rows reach one more.
    int32_t Edge = ColX(3) - 1;
    struct Case
    {
        int32_t X, Y;
        TtsMouseStatus Want;
        int32_t Index;
    };
    int32_t RowEdge = RowY(3) - 1;
    const std::vector<Case> Cases{
        {Edge - 3, 5, msNormal, 0},
        {Edge - 2, 5, msColResize, 2},
        {Edge + 1, 5, msColResize, 2},
        {Edge + 2, 5, msNormal, 0},
        {Edge, 40, msNormal, 0}, // inside the data rows: not in the grid
        {RowBarW - 1, 5, msRowBarResize, 0},
        {5, RowEdge - 2, msRowResize, 2},
        {5, RowEdge + 2, msRowResize, 2},
        {5, RowEdge - 3, msNormal, 0},
        {5, RowEdge + 3, msNormal, 0},
        {5, HeadH - 1, msHeadingResize, 0},
    };
    for (const Case &K : Cases) {
        int32_t Col = -1;
        int32_t Row = -1;
        Grid.CellFromXY(K.X, K.Y, Col, Row);
        EXPECT_EQ(Grid.GetSizingState(K.X, K.Y, Col, Row), K.Want) << K.X << "," << K.Y;
        if (K.Want != msNormal) {
            EXPECT_EQ(TtsBaseGridTestAccess::GridSizingIndex(Grid), K.Index) << K.X << "," << K.Y;
        }
    }
    Grid.ResizeColsInGrid = true;
    int32_t Col = -1;
    int32_t Row = -1;
    Grid.CellFromXY(Edge, 40, Col, Row);
    EXPECT_EQ(Grid.GetSizingState(Edge, 40, Col, Row), msColResize);
}

TEST_F(GridMouse, DraggingABorderSizesTheColumnAndADoubleClickRestoresIt)
{
    int32_t Edge = ColX(3) - 1;
    const std::unique_ptr<TBitmap> Clean = Grid.CopyWindowImage();
    Down(Edge, 5);
    EXPECT_EQ(Grid.MouseStatus(), msColResize);
    EXPECT_TRUE(Grid.MouseCapture());
    // The dotted line: every other pixel of the column at the line is
    // inverted, and drawing it again (as the next move does) gives them back.
    auto Inverted = [](TColor P) { return P ^ 0x00FFFFFFu; };
    const std::unique_ptr<TBitmap> Drawn = Grid.CopyWindowImage();
    EXPECT_EQ(Drawn->Pixel(Edge, 40), Inverted(Clean->Pixel(Edge, 40)));
    EXPECT_EQ(Drawn->Pixel(Edge, 41), Clean->Pixel(Edge, 41));
    Move(Edge + 30, 5);
    const std::unique_ptr<TBitmap> After = Grid.CopyWindowImage();
    int32_t Line = Edge + 30;
    EXPECT_EQ(After->Pixel(Line, 40), Inverted(Clean->Pixel(Line, 40)));
    EXPECT_EQ(After->Pixel(Line, 41), Clean->Pixel(Line, 41));
    EXPECT_EQ(After->Pixel(Edge, 40), Clean->Pixel(Edge, 40)) << "the old line is erased";
    Up(Edge + 30, 5);
    EXPECT_EQ(Grid.MouseStatus(), msNormal);
    EXPECT_FALSE(Grid.MouseCapture());
    EXPECT_EQ(Grid.Col(2)->Width(), ColW + 30);
    EXPECT_EQ(Grid.GetColWidths(2), ColW + 30);

    // A double click on the border without moving restores the width set
    // by the property, not the one set by the mouse.
    int32_t NewEdge = Edge + 30;
    Down(NewEdge, 5);
    Up(NewEdge, 5);
    Down(NewEdge, 5, {}, true);
    Up(NewEdge, 5);
    EXPECT_EQ(Grid.Col(2)->Width(), ColW);

    // Too far left changes nothing; a cancel erases the line only.
    Down(Edge, 5);
    Move(ColX(2) - 10, 5);
    Up(ColX(2) - 10, 5);
    EXPECT_EQ(Grid.Col(2)->Width(), ColW);
    Down(Edge, 5);
    Move(Edge + 40, 5);
    // A modal window opening (a message box, say) takes the mouse.
    DialogScript::Install();
    {
        TForm Dialog(nullptr);
        DialogScript::QueueModal([](TForm *) {});
        Dialog.ShowModal();
    }
    DialogScript::Remove();
    EXPECT_EQ(Grid.MouseStatus(), msNormal);
    Up(Edge + 40, 5);
    EXPECT_EQ(Grid.Col(2)->Width(), ColW);
}

TEST_F(GridMouse, SizingRowsAllAtOnceAndTheHeading)
{
    Down(5, RowY(3) - 1);
    EXPECT_EQ(Grid.MouseStatus(), msRowResize);
    Move(5, RowY(3) + 5);
    Up(5, RowY(3) + 5);
    // Rows size all together by default.
    for (int32_t R : {1, 2, 20})
        EXPECT_EQ(Grid.GetRowHeights(Grid.GetDisplayRow(R)), RowH + 6) << R;
    Down(5, HeadH - 1);
    EXPECT_EQ(Grid.MouseStatus(), msHeadingResize);
    Move(5, HeadH + 9);
    Up(5, HeadH + 9);
    EXPECT_EQ(Grid.GetRowHeights(0), HeadH + 10);
    EXPECT_EQ(Grid.GetRowHeights(Grid.GetDisplayRow(1)), RowH + 6);
}

// ---- Selecting ----

TEST_F(GridMouse, RowBarClicksSelectByShiftState)
{
    struct Case
    {
        const char *Name;
        int32_t Row;
        TShiftState Shift;
        std::vector<int32_t> Want;
        int32_t WantCurrent;
    };
    const std::vector<Case> Cases{
        {"plain", 3, {}, {3}, 3},
        {"shift", 6, ssShift, {3, 4, 5, 6}, 3},
        {"ctrl deselects", 5, ssCtrl, {3, 4, 6}, 5},
        {"ctrl adds", 9, ssCtrl, {3, 4, 6, 9}, 9},
        {"shift ctrl adds a range",
         7,
         TShiftState(ssShift) + TShiftState(ssCtrl),
         {3, 4, 6, 7, 8, 9},
         7},
    };
    Grid.SetRowMoving(false);
    for (const Case &K : Cases) {
        Down(3, RowY(K.Row) + 5, K.Shift);
        Up(3, RowY(K.Row) + 5);
        EXPECT_EQ(Selected(false), K.Want) << K.Name;
        EXPECT_EQ(Grid.CurDisplayRow(), K.WantCurrent) << K.Name;
        EXPECT_EQ(Grid.GridStatus(), grRowSelect) << K.Name;
    }
    // The corner selects all rows, and again deselects them.
    Down(3, 3);
    Up(3, 3);
    EXPECT_EQ(Grid.RowSelection().Count(), 40);
    Down(3, 3);
    Up(3, 3);
    EXPECT_EQ(Grid.RowSelection().Count(), 0);
}

TEST_F(GridMouse, DraggingOverHeadingsAndCellsExtendsTheSelection)
{
    Down(ColX(2) + 10, 5);
    EXPECT_EQ(Grid.MouseStatus(), msColSelect);
    Move(ColX(4) + 10, 5);
    EXPECT_EQ(Selected(true), (std::vector<int32_t>{2, 3, 4}));
    Move(ColX(3) + 10, 5);
    EXPECT_EQ(Selected(true), (std::vector<int32_t>{2, 3}));
    Up(ColX(3) + 10, 5);
    EXPECT_EQ(Grid.GridStatus(), grColSelect);

    // A press at a cell's left edge starts a range; the drag spans it.
    Down(ColX(2) + 1, RowY(2) + 5);
    EXPECT_EQ(Grid.MouseStatus(), msCellSelect);
    EXPECT_EQ(Grid.ColSelection().Count(), 0);
    Move(ColX(3) + 20, RowY(5) + 5);
    Up(ColX(3) + 20, RowY(5) + 5);
    EXPECT_EQ(Grid.CellRange(), (TGridRect{2, 2, 3, 5}));
    // Shift extends it from its anchor.
    Down(ColX(4) + 20, RowY(3) + 5, ssShift);
    Up(ColX(4) + 20, RowY(3) + 5);
    EXPECT_EQ(Grid.CellRange(), (TGridRect{2, 2, 4, 3}));
    // Escape during a drag undoes it.
    Down(ColX(5) + 10, 5);
    Move(ColX(2) + 10, 5);
    EXPECT_EQ(Grid.ColSelection().Count(), 4);
    Key(VK_ESCAPE);
    EXPECT_EQ(Grid.MouseStatus(), msNormal);
    EXPECT_EQ(Selected(true), (std::vector<int32_t>{5}));
}

TEST_F(GridMouse, DraggingOverHeadingsOrTheRowBarMovesTheFarEndOfTheBlock)
{
    // Each step drags on from where the last one left off; the press was
    // on position 2, which stays in the block.
    struct Step
    {
        int32_t To;
        std::vector<int32_t> Want;
    };
    const std::vector<Step> Steps{
        {5, {2, 3, 4, 5}}, {3, {2, 3}}, {1, {1, 2}}, {4, {2, 3, 4}}, {2, {2}}};
    for (bool Cols : {true, false}) {
        auto At = [&](int32_t P) {
            return Cols ? TPoint{ColX(P) + 10, 5} : TPoint{3, RowY(P) + 5};
        };
        Down(At(2).X, At(2).Y);
        EXPECT_EQ(Grid.MouseStatus(), Cols ? msColSelect : msRowSelect);
        for (const Step &S : Steps) {
            Move(At(S.To).X, At(S.To).Y);
            EXPECT_EQ(Selected(Cols), S.Want) << (Cols ? "columns to " : "rows to ") << S.To;
        }
        Up(At(2).X, At(2).Y);
    }
}

// ---- Moving ----

TEST_F(GridMouse, DraggingSelectedColumnsMovesThemAsABlock)
{
    std::vector<std::pair<int32_t, int32_t>> Moved;
    Grid.OnColMoved = [&](TObject *, int32_t To, int32_t Count, bool ByUser) {
        Moved.push_back({To, ByUser ? Count : 0});
    };
    for (int32_t C = 1; C <= 8; ++C)
        Grid.Col(C)->SetHeading("c" + std::to_string(C));
    Grid.SelectCols(2, 3, true);
    Grid.SelectCols(7, 7, true);
    // A press on a selected heading starts the move.
    Down(ColX(3) + 10, 5);
    EXPECT_EQ(Grid.MouseStatus(), msColMove);
    EXPECT_EQ(TtsBaseGridTestAccess::MoveSource(Grid), 3);
    // Dragging onto a position inside the moved block changes nothing.
    Move(ColX(2) + 10, 5);
    EXPECT_FALSE(TtsBaseGridTestAccess::MoveMarkDrawn(Grid));
    Move(ColX(4) + 50, 5);
    EXPECT_EQ(TtsBaseGridTestAccess::MoveTarget(Grid), 4);
    EXPECT_TRUE(TtsBaseGridTestAccess::MoveMarkDrawn(Grid));
    // The two-pixel mark at the right edge of the target column.
    Move(ColX(5) + 30, 5);
    EXPECT_EQ(TtsBaseGridTestAccess::MoveTarget(Grid), 5);
    Up(ColX(5) + 30, 5);
    EXPECT_EQ(Grid.MouseStatus(), msNormal);
    std::vector<std::string> Order;
    for (int32_t P = 1; P <= 8; ++P)
        Order.push_back(Grid.Col(Grid.GetDataCol(P))->GetHeading());
    EXPECT_EQ(Order, (std::vector<std::string>{"c1", "c4", "c5", "c2", "c3", "c7", "c6", "c8"}));
    ASSERT_EQ(Moved.size(), 1u);
    EXPECT_EQ(Moved[0].first, 4);
    EXPECT_EQ(Moved[0].second, 3);
    EXPECT_EQ(TtsBaseGridTestAccess::LastMovedCount(Grid), 3);
    EXPECT_EQ(Selected(true), (std::vector<int32_t>{4, 5, 6}));
    EXPECT_EQ(Grid.GridStatus(), grColSelect);
}

TEST_F(GridMouse, MovingARowKeepsTheCurrentCellOnItsDataRow)
{
    Grid.SetCurrentCell(2, 5);
    Grid.SelectRows(2, 2, true);
    Down(3, RowY(2) + 5);
    EXPECT_EQ(Grid.MouseStatus(), msRowMove);
    Move(3, RowY(6) + 5);
    Up(3, RowY(6) + 5);
    EXPECT_EQ(Grid.GetDataRow(6), 2);
    EXPECT_EQ(Grid.GetDataRow(2), 3);
    EXPECT_EQ(Grid.GetDataRow(Grid.CurDisplayRow()), 5);
    // The move mark never stays on screen.
    EXPECT_FALSE(TtsBaseGridTestAccess::MoveMarkDrawn(Grid));
}

TEST_F(GridMouse, MovingABlockOrdersColumnsAndRowsAlike)
{
    // The display order of positions 1..8 after the move, as data numbers.
    struct Case
    {
        const char *Name;
        std::vector<int32_t> Selected;
        int32_t From, To;
        std::vector<int32_t> Want;
    };
    const std::vector<Case> Cases{
        {"one, no selection", {}, 2, 6, {1, 3, 4, 5, 6, 2, 7, 8}},
        {"a split block right", {2, 3, 7}, 3, 5, {1, 4, 5, 2, 3, 7, 6, 8}},
        {"a block left", {5, 6}, 6, 2, {1, 5, 6, 2, 3, 4, 7, 8}},
        {"right, by the block's last before the target", {6, 7}, 6, 8, {1, 2, 3, 4, 5, 8, 6, 7}},
    };
    for (const Case &K : Cases) {
        for (bool Cols : {true, false}) {
            TtsGrid G{nullptr};
            G.SetCols(8);
            G.SetRows(40);
            for (int32_t P : K.Selected)
                Cols ? G.SelectCols(P, P, true) : G.SelectRows(P, P, true);
            Cols ? G.MoveColRange(K.From, K.To) : G.MoveRowRange(K.From, K.To);
            std::vector<int32_t> Order;
            for (int32_t P = 1; P <= 8; ++P)
                Order.push_back(Cols ? G.GetDataCol(P) : G.GetDataRow(P));
            EXPECT_EQ(Order, K.Want) << K.Name << (Cols ? ", columns" : ", rows");
            EXPECT_EQ(TtsBaseGridTestAccess::LastMovedCount(G),
                      std::max(static_cast<int32_t>(K.Selected.size()), 1))
                << K.Name;
        }
    }
}

// ---- Automatic scrolling ----

TEST_F(GridMouse, HoldingTheMousePastAnEdgeScrollsOneStepPerDelay)
{
    Screen->SetWidth(4000);
    Screen->SetHeight(4000);
    Clock::Set(1000);
    Grid.ScrollSpeed = spLow;
    Down(ColX(2) + 10, 5);
    int32_t Right = Grid.ClientWidth() + 5;
    Move(Right, 5);
    EXPECT_TRUE(TtsBaseGridTestAccess::AutoScrolling(Grid));
    int32_t Left = Grid.LeftCol();
    // The timer's ticks come with the clock stopped, each when the test
    // says: no input stands for them.
    // Nothing before the slow delay has passed.
    Clock::Advance(199);
    Grid.Perform(WM_TIMER, 3);
    EXPECT_EQ(Grid.LeftCol(), Left);
    Clock::Advance(1);
    Grid.Perform(WM_TIMER, 3);
    EXPECT_EQ(Grid.LeftCol(), Left + 1);
    EXPECT_EQ(Grid.ColSelection().Last(), Grid.MaxVisibleCol());
    Clock::Advance(200);
    Grid.Perform(WM_TIMER, 3);
    EXPECT_EQ(Grid.LeftCol(), Left + 2);
    // Any mouse message ends the pass.
    Move(Right - 40, 5);
    EXPECT_FALSE(TtsBaseGridTestAccess::AutoScrolling(Grid));
    Clock::Advance(400);
    Grid.Perform(WM_TIMER, 3);
    EXPECT_EQ(Grid.LeftCol(), Left + 2);
    Up(Right - 40, 5);

    // Rows: down past the bottom, then Escape ends it.
    Grid.ScrollSpeed = spHigh;
    Grid.SetRowMoving(false);
    Down(3, RowY(2) + 5);
    Move(3, Grid.ClientHeight() + 40);
    int32_t Top = Grid.TopRow();
    Grid.Perform(WM_TIMER, 3);
    EXPECT_EQ(Grid.TopRow(), Top + 1);
    EXPECT_EQ(Grid.RowSelection().Last(), Grid.MaxVisibleRow());
    Key(VK_ESCAPE);
    EXPECT_FALSE(TtsBaseGridTestAccess::AutoScrolling(Grid));
    EXPECT_EQ(Grid.MouseStatus(), msNormal);
    Screen->SetWidth(0);
    Screen->SetHeight(0);
}

TEST_F(GridMouse, TheVariableDelayDependsOnTheDepthInTheZone)
{
    Screen->SetWidth(4000);
    Screen->SetHeight(4000);
    TPoint Origin = Grid.ClientToScreen(TPoint{0, 0});
    int32_t W = Grid.ClientWidth();
    struct Case
    {
        int32_t Beyond;
        uint32_t Want;
    };
    for (const Case &K : std::vector<Case>{{0, 200}, {14, 200}, {15, 0}, {29, 0}, {100, 0}})
        EXPECT_EQ(Grid.WaitingTime(Origin.X + W + K.Beyond, Origin.Y + 50, 0), K.Want) << K.Beyond;
    // A pointer at the screen's edge leaves no zone: the fast delay, not a
    // division by zero.
    Screen->SetWidth(Origin.X + W + 3);
    EXPECT_EQ(Grid.WaitingTime(Origin.X + W + 3, Origin.Y + 50, 0), 0u);
    Screen->SetWidth(Origin.X + W - 10);
    EXPECT_EQ(Grid.WaitingTime(Origin.X + W + 3, Origin.Y + 50, 0), 0u);
    Screen->SetWidth(0);
    Screen->SetHeight(0);
}

// ---- Window scrolling ----

TEST_F(GridMouse, EveryKindOfScrollLeavesTheImageOfAFullRepaint)
{
    Grid.SetStoreData(true);
    for (int32_t C = 1; C <= 8; ++C)
        for (int32_t R = 1; R <= 40; ++R)
            Grid.SetCellValue(C, R, Variant(AnsiString(std::to_string(C * 100 + R))));
    Grid.Update();
    struct Step
    {
        const char *Name;
        std::function<void()> Do;
    };
    const std::vector<Step> Steps{
        {"line down", [&] { ScrollBarGives(Grid, SB_VERT, SB_LINEDOWN); }},
        {"page down", [&] { ScrollBarGives(Grid, SB_VERT, SB_PAGEDOWN); }},
        {"line up", [&] { ScrollBarGives(Grid, SB_VERT, SB_LINEUP); }},
        {"right", [&] { ScrollBarGives(Grid, SB_HORZ, SB_LINEDOWN); }},
        {"left", [&] { ScrollBarGives(Grid, SB_HORZ, SB_LINEUP); }},
        {"diagonal", [&] { Grid.SetTopLeft(Grid.LeftCol() + 1, Grid.TopRow() + 2); }},
        {"row select mode",
         [&] { Grid.ScrollGrid(Grid.LeftCol(), Grid.TopRow() + 1, smRowSelect); }},
        {"far", [&] { ScrollBarGives(Grid, SB_VERT, SB_BOTTOM); }},
    };
    for (const Step &S : Steps) {
        S.Do();
        Grid.Update();
        const std::unique_ptr<TBitmap> Scrolled = Grid.CopyWindowImage();
        Grid.Invalidate();
        Grid.Update();
        EXPECT_TRUE(Scrolled->SamePixels(*Grid.CopyWindowImage())) << S.Name;
    }
    EXPECT_EQ(TtsBaseGridTestAccess::ScrollMode(Grid), smWindow);
    SimulatedInput::SaveScreenshot(&Grid, "grid_scrolled.png");
}

TEST_F(GridMouse, TheCursorShowsTheSizingEdgeAndTheMove)
{
    auto Hover = [&](int32_t X, int32_t Y) {
        SimulatedInput::MouseMove(&Grid, X, Y, false);
        return Grid.WindowCursor();
    };
    int32_t Edge = ColX(3) - 1;
    EXPECT_EQ(Hover(Edge, 5), crHSplit);
    EXPECT_EQ(Hover(5, RowY(3) - 1), crVSplit);
    EXPECT_EQ(Hover(Edge - 10, 5), Grid.Cursor());
    // A press on a selected heading shows the drag cursor until the release.
    Grid.SelectCols(2, 2, true);
    Down(ColX(2) + 10, 5);
    EXPECT_EQ(Grid.WindowCursor(), Grid.DragCursor);
    Up(ColX(2) + 10, 5);
    EXPECT_EQ(Grid.WindowCursor(), Grid.Cursor());
}

// A fixed column cannot be dragged away: the press selects nothing and
// moves nothing.
TEST_F(GridMouse, FixedColumnsAreNotMoved)
{
    Grid.SetFixedColCount(1);
    Grid.SetColSelectMode(csNone);
    Down(ColX(1) + 10, 5);
    EXPECT_EQ(Grid.MouseStatus(), msNormal);
    Move(ColX(3) + 10, 5);
    Up(ColX(3) + 10, 5);
    EXPECT_EQ(Grid.GetDataCol(1), 1);
    // A scrolling one still moves alone, the fixed one staying first.
    Down(ColX(2) + 10, 5);
    EXPECT_EQ(Grid.MouseStatus(), msColMove);
    Move(ColX(4) + 10, 5);
    Up(ColX(4) + 10, 5);
    EXPECT_EQ(Grid.GetDataCol(1), 1);
    EXPECT_EQ(Grid.GetDataCol(4), 2);
    EXPECT_EQ(Grid.GetDataCol(2), 3);
}

// One tall scrolling row that does not fit is no reason for a bar: there
// is nothing to scroll to.
TEST(GridScrollBars, ASingleTallRowShowsNoBar)
{
    TtsGrid G(nullptr);
    G.SetBorderStyle(bsNone);
    G.SetCols(1);
    G.SetRows(1);
    G.SetBounds(0, 0, 200, 100);
    G.SetRowHeight(1, 300);
    G.Show();
    G.Update();
    G.UpdateScrollRange();
    EXPECT_FALSE(TtsBaseGridTestAccess::VertScrollBarShown(G));
    G.SetRows(2);
    G.UpdateScrollRange();
    EXPECT_TRUE(TtsBaseGridTestAccess::VertScrollBarShown(G));
}

// A top-left before the first scrolling column or row (the report grid asks
// for row -1) stops at the first one instead of reaching the geometry.
TEST(GridScrollBars, ATopLeftBeforeTheFirstCellStopsAtIt)
{
    TtsGrid G(nullptr);
    G.SetBorderStyle(bsNone);
    G.SetCols(10);
    G.SetRows(100);
    G.SetBounds(0, 0, 200, 200);
    G.Show();
    G.Update();
    G.SetTopLeft(5, 30);
    ASSERT_EQ(G.TopRow(), 30);
    struct Case
    {
        int32_t Left, Top;
    };
    for (Case C : {Case{5, -1}, Case{-3, 30}, Case{-3, -1}, Case{0, 0}}) {
        G.SetTopLeft(5, 30);
        G.SetTopLeft(C.Left, C.Top);
        EXPECT_EQ(G.TopRow(), C.Top < 1 ? 1 : C.Top) << C.Left << " " << C.Top;
        EXPECT_EQ(G.LeftCol(), C.Left < 1 ? 1 : 5) << C.Left << " " << C.Top;
    }
}
