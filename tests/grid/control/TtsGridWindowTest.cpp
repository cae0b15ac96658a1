// The grid's window side: its timers, the dialog codes it asks for, the
// picture mask and the shared canvas it borrows for one cell.
#include "grid/control/TtsGrid.h"
#include "grid/support/TtsMemoryCanvas.h"
#include "platform/vcl/KeyStates.h"
#include "platform/vcl/TBitmap.h"
#include "platform/vcl/TCanvas.h"
#include "platform/vcl/VirtualKeys.h"

#include <gtest/gtest.h>

namespace {

class EditingGrid : public TtsGrid
{
public:
    EditingGrid() : TtsGrid(nullptr) {}
    void SetEditing(bool Value) { FCellEditing = Value; }
    int SpinSteps = 0;

protected:
    void SpinTimerEvent() override
    {
        ++SpinSteps;
        TtsGrid::SpinTimerEvent();
    }
};

TEST(GridWindow, SpinTimerStartsSlowThenRepeatsFast)
{
    EditingGrid Grid;
    Grid.HandleNeeded();
    Grid.StartSpinTimer(true);
    EXPECT_TRUE(Grid.TimerRunning(SpinTimerId));
    EXPECT_EQ(Grid.SpinTimerInterval(), 500u);
    Grid.Perform(WM_TIMER, SpinTimerId);
    EXPECT_EQ(Grid.SpinSteps, 1);
    EXPECT_EQ(Grid.SpinTimerInterval(), 80u);
    Grid.Perform(WM_TIMER, SpinTimerId);
    EXPECT_EQ(Grid.SpinTimerInterval(), 80u);
    uint32_t Timer = Grid.SpinTimer();
    EXPECT_TRUE(Grid.StopTimer(Timer));
    Grid.StartButtonTimer();
    EXPECT_TRUE(Grid.TimerRunning(ButtonTimerId));
}

TEST(GridWindow, TabsAreWantedWhileEditingUnlessCtrlIsHeld)
{
    EditingGrid Grid;
    KeyStates::Reset();
    auto Code = [&] { return Grid.Perform(WM_GETDLGCODE); };
    EXPECT_EQ(Code() & DLGC_WANTTAB, 0);
    EXPECT_NE(Code() & DLGC_WANTCHARS, 0);
    Grid.SetEditing(true);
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

TEST(GridWindow, InvalidRegionAfterACellSetterIsTheCell)
{
    TtsGrid Grid(nullptr);
    Grid.SetBounds(0, 0, 400, 200);
    Grid.Show();
    Grid.Update();
    Grid.SetCellColor(2, 3, clRed);
    TRect Invalid;
    ASSERT_TRUE(Grid.GetUpdateRect(&Invalid));
    TRect Cell = Grid.CellRect(Grid.GetDisplayCol(2), Grid.GetDisplayRow(3));
    EXPECT_LE(Invalid.Left, Cell.Left);
    EXPECT_LE(Invalid.Top, Cell.Top);
    EXPECT_GE(Invalid.Right, Cell.Right);
    EXPECT_GE(Invalid.Bottom, Cell.Bottom);
    EXPECT_LE(Invalid.Width(), Cell.Width() + 2);
    EXPECT_LE(Invalid.Height(), Cell.Height() + 2);
    Grid.Hide();
}

} // namespace
