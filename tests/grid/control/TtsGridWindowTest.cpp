// The grid's window side: its timers, the dialog codes it asks for, the
// picture mask and the shared canvas it borrows for one cell.
#include "grid/control/TtsGrid.h"
#include "grid/support/TtsMemoryCanvas.h"
#include "platform/vcl/KeyStates.h"
#include "platform/vcl/TBitmap.h"
#include "platform/vcl/TCanvas.h"
#include "platform/vcl/TFont.h"
#include "platform/vcl/VirtualKeys.h"
#include "tests/grid/control/TtsBaseGridTestAccess.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class EditingGrid : public TtsGrid
{
public:
    EditingGrid() : TtsGrid(nullptr) {}
    int SpinSteps = 0;

protected:
    void SpinTimerEvent() override
    {
        ++SpinSteps;
        TtsGrid::SpinTimerEvent();
    }
};

// The spin timer starts with the start delay; a tick that finds no spin
// button held stops it (the held button's repeats are shown with the
// button presses).
TEST(GridWindow, SpinTimerStartsSlowAndStopsWithNothingHeld)
{
    EditingGrid Grid;
    Grid.HandleNeeded();
    Grid.StartSpinTimer(true);
    EXPECT_TRUE(Grid.TimerRunning(SpinTimerId));
    EXPECT_EQ(TtsBaseGridTestAccess::SpinTimerInterval(Grid), 500u);
    // The timer's tick itself, which this test is about.
    Grid.Perform(WM_TIMER, SpinTimerId);
    EXPECT_EQ(Grid.SpinSteps, 1);
    EXPECT_FALSE(Grid.TimerRunning(SpinTimerId));
    EXPECT_EQ(TtsBaseGridTestAccess::SpinTimer(Grid), 0u);
    Grid.StartButtonTimer();
    EXPECT_TRUE(Grid.TimerRunning(ButtonTimerId));
}

TEST(GridWindow, TabsAreWantedWhileEditingOrFramedUnlessCtrlIsHeld)
{
    EditingGrid Grid;
    KeyStates::Reset();
    // The answer to the dialog-code message is what this test is about.
    auto Code = [&] { return Grid.Perform(WM_GETDLGCODE); };
    // Without an edit or a focus frame Tab is the dialog's.
    Grid.SetFocusBorder(fbNone);
    EXPECT_EQ(Code() & DLGC_WANTTAB, 0);
    EXPECT_NE(Code() & DLGC_WANTCHARS, 0);
    // The focus frame goes from cell to cell as the editor does.
    Grid.SetFocusBorder(fbDot);
    EXPECT_NE(Code() & DLGC_WANTTAB, 0);
    Grid.SetFocusBorder(fbNone);
    TtsBaseGridTestAccess::Editing(Grid).CellChanged();
    EXPECT_NE(Code() & DLGC_WANTTAB, 0);
    KeyStates::SetDown(VK_CONTROL, true);
    EXPECT_EQ(Code() & DLGC_WANTTAB, 0);
    KeyStates::Reset();
    Grid.WantTabs = false;
    EXPECT_EQ(Code() & DLGC_WANTTAB, 0);
}

TEST(GridWindow, PictureMaskIsACheckerOfTheColourAndBlack)
{
    TtsGrid Grid(nullptr);
    EXPECT_NE(Grid.GetPictureColorMask(), nullptr) << "the selection colour is set";
    Grid.InitPictureMaskColor(clRed);
    TBitmap *Mask = Grid.GetPictureColorMask();
    ASSERT_EQ(Mask->Width(), 8);
    ASSERT_EQ(Mask->Height(), 8);
    for (int32_t Y = 0; Y < 8; ++Y)
        for (int32_t X = 0; X < 8; ++X)
            EXPECT_EQ(Mask->Canvas()->Pixel(X, Y), (X + Y) % 2 ? clBlack : clRed) << X << Y;
}

TEST(GridWindow, PictureMaskGoesWithoutSelectionAndFocusColours)
{
    TtsGrid Grid(nullptr);
    Grid.InitPictureMaskColor(clRed);
    Grid.SetSelectionColor(clNone);
    EXPECT_EQ(Grid.GetPictureColorMask(), nullptr);
}

// Copying to the screen undoes only what preparing did: a grid that never
// borrowed the shared canvas leaves another window's lock alone.
TEST(GridWindow, CanvasToScreenUndoesOnlyWhatPrepareDid)
{
    TtsGrid Grid(nullptr);
    Grid.SetBounds(0, 0, 200, 100);
    Grid.HandleNeeded();
    TtsMemoryCanvas &Shared = TtsMemoryCanvas::GridCanvas();
    TObject Other;
    Shared.Lock(&Other);
    Grid.CanvasToScreen(TRect{0, 0, 10, 10});
    EXPECT_EQ(Shared.Owner(), &Other);
    Shared.Unlock();
    EXPECT_FALSE(Grid.Painting());

    TRect Cell{20, 10, 40, 30};
    ASSERT_TRUE(Grid.PrepareCanvas(Cell));
    EXPECT_TRUE(Grid.Painting());
    TCanvas *Memory = Shared.MemoryContext();
    Memory->Brush()->SetColor(clRed);
    Memory->FillRect(Cell);
    Grid.CanvasToScreen(Cell);
    EXPECT_FALSE(Grid.Painting());
    EXPECT_EQ(Grid.Canvas()->Pixel(25, 15), clRed);
    EXPECT_NE(Grid.Canvas()->Pixel(45, 15), clRed);
}

// The region a setter leaves invalid covers the cells it changed and little
// more: one cell, one column or one row.
TEST(GridWindow, InvalidRegionAfterASetterIsTheCellColumnOrRow)
{
    TtsGrid Grid(nullptr);
    Grid.SetBounds(0, 0, 400, 200);
    Grid.Show();
    struct Case
    {
        const char *Name;
        std::function<void()> Set;
        TGridRect Cells;
    };
    const int32_t LastRow = Grid.RowCount() - 1;
    const int32_t LastCol = Grid.ColCount() - 1;
    const Case Cases[] = {
        {"cell", [&] { Grid.SetCellColor(2, 3, clRed); }, TGridRect{2, 3, 2, 3}},
        {"column", [&] { Grid.Col(3)->SetColor(clRed); }, TGridRect{3, 0, 3, LastRow}},
        {"row", [&] { Grid.SetRowColor(2, clRed); }, TGridRect{0, 2, LastCol, 2}},
    };
    for (const Case &C : Cases) {
        Grid.Update();
        C.Set();
        TRect Invalid;
        ASSERT_TRUE(Grid.GetUpdateRect(&Invalid)) << C.Name;
        TRect Expected;
        Grid.GridRectToScreenRect(C.Cells, Expected, true);
        EXPECT_LE(Invalid.Left, Expected.Left) << C.Name;
        EXPECT_LE(Invalid.Top, Expected.Top) << C.Name;
        EXPECT_GE(Invalid.Right, Expected.Right) << C.Name;
        EXPECT_GE(Invalid.Bottom, Expected.Bottom) << C.Name;
        EXPECT_LE(Invalid.Width(), Expected.Width() + 2) << C.Name;
        EXPECT_LE(Invalid.Height(), Expected.Height() + 2) << C.Name;
    }
    Grid.Hide();
}

} // namespace

namespace {

TEST(GridWindow, HeadingFollowsTheParentFontUntilGivenItsOwn)
{
    TWinControl Panel(nullptr);
    TtsGrid Grid(nullptr);
    Grid.SetParent(&Panel);
    Panel.Font()->SetName("Courier New");
    EXPECT_EQ(Grid.HeadingFont()->Name(), "Courier New");
    EXPECT_TRUE(Grid.HeadingParentFont());
    TFont Own;
    Own.SetName("Arial");
    Grid.SetHeadingFont(&Own);
    EXPECT_FALSE(Grid.HeadingParentFont());
    Panel.Font()->SetName("Verdana");
    EXPECT_EQ(Grid.HeadingFont()->Name(), "Arial");
    Grid.SetParent(nullptr);
}

} // namespace
