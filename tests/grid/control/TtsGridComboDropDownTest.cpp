// A combo cell's list through the messages real input sends: it opens by
// F4, Alt+Down and the combo button, fills in OnComboDropDown, is picked
// by a click, Enter or a drag from the button, and closes on an outside
// press of either button, on a modal dialog and with its grid; it is
// placed under its cell inside the work area.
#include "TtsBaseGridTestAccess.h"
#include "grid/control/TtsDropDownForm.h"
#include "grid/control/TtsGrid.h"
#include "grid/parts/TtsCol.h"
#include "grid/control/TtsComboGrid.h"
#include "platform/vcl/testing/DialogScript.h"
#include "platform/vcl/KeyStates.h"
#include "platform/vcl/Messages.h"
#include "platform/vcl/testing/SimulatedInput.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TBitmap.h"
#include "platform/vcl/TForm.h"
#include "platform/vcl/TScreen.h"
#include "platform/vcl/ThreadHooks.h"
#include "platform/vcl/VirtualKeys.h"
#include "tests/platform/vcl/WindowTestSupport.h"
#include "tests/grid/control/GridFixture.h"

#include <algorithm>
#include <functional>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using GridFixture::ColW;
using GridFixture::HeadH;
using GridFixture::RowBarW;
using GridFixture::RowH;

const std::vector<std::string> Fruit{"Apple", "Apricot", "Banana", "Cherry", "Damson", "Fig"};

// A form with a grid whose first column is a combo column that takes
// values from its list only, and a button beside the grid.
class ComboCycle : public ::testing::Test
{
public:
    ComboCycle()
    {
        KeyStates::Reset();
        Screen->SetWorkAreaRect(TRect{});
        Form.SetBounds(100, 100, 400, 300);
        GridFixture::Place(*Grid, Form, {2, 5, 2, 6});
        Grid->SetName("Grid1");
        Grid->SetStoreData(true);
        Grid->Col(1)->SetButtonType(btCombo);
        Grid->Col(1)->SetDropDownStyle(ddDropDownList);
        Outside.SetParent(&Form);
        Outside.SetBounds(250, 200, 80, 24);
        Grid->OnComboInit = [this](TObject *, TtsComboGrid *Combo, int32_t Col, int32_t Row) {
            Log.push_back("init " + std::to_string(Col) + "," + std::to_string(Row) +
                          (Combo ? "" : " without list"));
        };
        Grid->OnComboDropDown = [this](TObject *, TtsComboGrid *Combo, int32_t Col, int32_t Row) {
            Log.push_back("drop " + std::to_string(Col) + "," + std::to_string(Row));
            // The list is filled each time it opens, as the program does.
            Combo->SetStoreData(true);
            Combo->SetRows(static_cast<int32_t>(Fruit.size()));
            for (size_t R = 0; R < Fruit.size(); ++R)
                Combo->SetCellValue(1, static_cast<int32_t>(R + 1), Variant(Fruit[R]));
        };
        Grid->OnComboRollUp = [this](TObject *, TtsComboGrid *, int32_t Col, int32_t Row) {
            Log.push_back("rollup " + std::to_string(Col) + "," + std::to_string(Row));
        };
        Form.Show();
        // The window system's activation of the form arrives before a list
        // opens, so that it is not taken for a change of activation.
        SimulatedInput::ActivateAndWait(&Form);
        Grid->SetFocus();
        Grid->SetCurrentCell(1, 2);
    }
    ~ComboCycle() override
    {
        Grid.reset();
        KeyStates::Reset();
        DialogScript::Remove();
    }

    TtsComboGrid *List() { return Grid->GetCombo()->GetGrid(); }
    bool Shown() { return Grid->HasCombo() && Grid->ComboVisible(); }

    // A key typed into whatever has the focus in the form.
    void Key(uint16_t Vk, bool Alt = false)
    {
        SimulatedInput::KeyWith(&Form, Alt ? TShiftState(ssAlt) : TShiftState(), Vk);
        SimulatedInput::Settle();
    }
    // A press on the combo button of the current cell (display column 1).
    void PressButton()
    {
        TRect R = Grid->CellRect(1, Grid->CurDisplayRow());
        SimulatedInput::MouseDown(Grid.get(), R.Right - 3, (R.Top + R.Bottom) / 2);
        SimulatedInput::MouseUp(Grid.get(), R.Right - 3, (R.Top + R.Bottom) / 2);
        SimulatedInput::Settle();
    }
    TPoint ListRow(int32_t Row)
    {
        TRect R = List()->CellRect(1, List()->GetDisplayRownr(Row));
        return TPoint{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2};
    }
    void ClickList(int32_t Row)
    {
        TPoint P = ListRow(Row);
        SimulatedInput::MouseDown(List(), P.X, P.Y);
        SimulatedInput::MouseUp(List(), P.X, P.Y);
        SimulatedInput::Settle();
    }
    AnsiString Cell(int32_t Row) { return VarToStr(Grid->GetCellValue(1, Row)); }

    TForm Form{nullptr};
    std::unique_ptr<TtsGrid> Grid = std::make_unique<TtsGrid>(nullptr);
    TButton Outside{nullptr};
    std::vector<std::string> Log;
};

} // namespace

TEST_F(ComboCycle, TheListOpensByKeysAndButtonAndIsPickedByClickEnterAndDrag)
{
    struct Case
    {
        const char *Name;
        std::function<void(ComboCycle &)> Open;
        std::function<void(ComboCycle &)> Pick;
        const char *Want;
    };
    const std::vector<Case> Cases{
        {"F4, then a click on the third row", [](ComboCycle &T) { T.Key(VK_F4); },
         [](ComboCycle &T) { T.ClickList(3); }, "Banana"},
        {"Alt+Down, Down three times, Up and Enter", [](ComboCycle &T) { T.Key(VK_DOWN, true); },
         [](ComboCycle &T) {
             T.Key(VK_DOWN);
             T.Key(VK_DOWN);
             T.Key(VK_DOWN);
             T.Key(VK_UP);
             T.Key(VK_RETURN);
         },
         "Banana"},
        {"the button, then a click on the fourth row", [](ComboCycle &T) { T.PressButton(); },
         [](ComboCycle &T) { T.ClickList(4); }, "Cherry"},
        // The list opens on the button's press; the pointer, still held,
        // moves into the list, which takes the mouse, and the release there
        // picks the row under it.
        {"a drag from the button",
         [](ComboCycle &T) {
             TRect R = T.Grid->CellRect(1, T.Grid->CurDisplayRow());
             SimulatedInput::MouseDown(T.Grid.get(), R.Right - 3, (R.Top + R.Bottom) / 2);
         },
         [](ComboCycle &T) {
             TRect R = T.Grid->CellRect(1, T.Grid->CurDisplayRow());
             SimulatedInput::MouseMove(T.Grid.get(), R.Right - 3, R.Bottom + 5, true);
             EXPECT_TRUE(T.List()->MouseCapture());
             TPoint P = T.ListRow(2);
             SimulatedInput::MouseMove(T.List(), P.X, P.Y, true);
             SimulatedInput::MouseUp(T.List(), P.X, P.Y);
             SimulatedInput::Settle();
         },
         "Apricot"},
    };
    int32_t Row = 1;
    for (const Case &C : Cases) {
        ++Row;
        if (Row > 5)
            Row = 2;
        Grid->SetCurrentCell(1, Row);
        Log.clear();
        C.Open(*this);
        ASSERT_TRUE(Shown()) << C.Name;
        EXPECT_EQ(Grid->ComboDataCol(), 1) << C.Name;
        EXPECT_EQ(Grid->ComboDataRow(), Row) << C.Name;
        EXPECT_EQ(InstalledHookCount(), 2) << C.Name;
        C.Pick(*this);
        EXPECT_FALSE(Shown()) << C.Name;
        EXPECT_EQ(Cell(Row), AnsiString(C.Want)) << C.Name;
        EXPECT_EQ(Grid->ComboDataRow(), -1) << C.Name;
        EXPECT_EQ(InstalledHookCount(), 0) << C.Name;
        // The grid's own press is over: its button is drawn flat again.
        EXPECT_EQ(Grid->MouseStatus(), msNormal) << C.Name;
        EXPECT_EQ(TtsBaseGridTestAccess::ButtonDownCell(*Grid).X, -1) << C.Name;
        const std::string R = "1," + std::to_string(Row);
        EXPECT_EQ(Log, (std::vector<std::string>{"init " + R, "drop " + R, "rollup " + R}))
            << C.Name;
    }
}

// Opening, moving in and closing the list, by keys and by the mouse, is
// silent: a program started from a terminal prints nothing there.
TEST_F(ComboCycle, TheListWritesNothingToTheTerminal)
{
    const std::vector<std::pair<const char *, std::function<void(ComboCycle &)>>> Cases{
        {"F4, Down and Enter",
         [](ComboCycle &T) {
             T.Key(VK_F4);
             T.Key(VK_DOWN);
             T.Key(VK_RETURN);
         }},
        {"Alt+Down and Escape",
         [](ComboCycle &T) {
             T.Key(VK_DOWN, true);
             T.Key(VK_ESCAPE);
         }},
        {"the button and a click on a row",
         [](ComboCycle &T) {
             T.PressButton();
             T.ClickList(3);
         }},
        {"the button twice", [](ComboCycle &T) {
             T.PressButton();
             T.PressButton();
         }}};
    for (const auto &[Name, Act] : Cases) {
        // What reaches the error stream, where the terminal shows it.
        testing::internal::CaptureStderr();
        Act(*this);
        SimulatedInput::Settle();
        std::istringstream Lines(testing::internal::GetCapturedStderr());
        std::vector<std::string> Written;
        // The stand-in display of the tests says it cannot raise windows;
        // a real display has no such line.
        for (std::string Line; std::getline(Lines, Line);)
            if (Line.rfind("This plugin does not support", 0) != 0)
                Written.push_back(Line);
        EXPECT_FALSE(Shown()) << Name;
        EXPECT_EQ(Written, std::vector<std::string>()) << Name;
    }
}

TEST_F(ComboCycle, InitFiresOnceForTwoOpeningsOfACellAndDropDownEachTime)
{
    Key(VK_F4);
    Key(VK_ESCAPE);
    Key(VK_F4);
    // A second press of the button closes the list without a value.
    PressButton();
    EXPECT_FALSE(Shown());
    EXPECT_EQ(Cell(2), AnsiString());
    EXPECT_EQ(Log, (std::vector<std::string>{"init 1,2", "drop 1,2", "rollup 1,2", "drop 1,2",
                                             "rollup 1,2"}));
    // Another cell applies its settings again.
    Grid->SetCurrentCell(1, 3);
    Grid->ResetComboInit(false);
    Log.clear();
    Key(VK_F4);
    EXPECT_EQ(Log, (std::vector<std::string>{"init 1,3", "drop 1,3"}));
}

TEST_F(ComboCycle, OutsidePressesModalDialogsAndDestructionCloseTheListButAListClickDoesNot)
{
    struct Case
    {
        const char *Name;
        std::function<void(ComboCycle &)> Act;
        bool Closes;
    };
    const std::vector<Case> Cases{
        {"left press on another control",
         [](ComboCycle &T) { SimulatedInput::MouseDown(&T.Outside, 5, 5); }, true},
        {"right press on another control",
         [](ComboCycle &T) { SimulatedInput::MouseDown(&T.Outside, 5, 5, true); }, true},
        {"right press on the form",
         [](ComboCycle &T) { SimulatedInput::MouseDown(&T.Form, 390, 5, true); }, true},
        {"press on the grid's heading",
         [](ComboCycle &T) {
             SimulatedInput::MouseDown(T.Grid.get(), RowBarW + ColW + 5, 5);
             SimulatedInput::MouseUp(T.Grid.get(), RowBarW + ColW + 5, 5);
         },
         false},
        {"right press on the list",
         [](ComboCycle &T) {
             TPoint P = T.ListRow(2);
             SimulatedInput::MouseDown(T.List(), P.X, P.Y, true);
         },
         false},
        {"a modal dialog",
         [](ComboCycle &) {
             DialogScript::Install();
             DialogScript::QueueModal([](TForm *F) { F->SetModalResult(mrOk); });
             TForm Dialog(nullptr);
             Dialog.SetBounds(10, 10, 100, 80);
             Dialog.ShowModal();
         },
         true},
    };
    for (const Case &C : Cases) {
        Log.clear();
        Key(VK_F4);
        ASSERT_TRUE(Shown()) << C.Name;
        C.Act(*this);
        SimulatedInput::Settle();
        EXPECT_EQ(Shown(), !C.Closes) << C.Name;
        if (C.Closes) {
            ASSERT_GE(Log.size(), 2u) << C.Name;
            EXPECT_EQ(std::vector<std::string>(Log.end() - 2, Log.end()),
                      (std::vector<std::string>{"drop 1,2", "rollup 1,2"}))
                << C.Name;
        }
        EXPECT_EQ(Cell(2), AnsiString()) << C.Name;
        Grid->HideCombo();
        EXPECT_EQ(InstalledHookCount(), 0) << C.Name;
        Grid->SetFocus();
        // A heading click selects its column and moves there.
        Grid->SetCurrentCell(1, 2);
    }
    // The grid goes with its list open: the hooks forget it.
    Key(VK_F4);
    ASSERT_TRUE(Shown());
    EXPECT_EQ(DropDownGrids().size(), 1u);
    Grid.reset();
    EXPECT_TRUE(DropDownGrids().empty());
    EXPECT_EQ(InstalledHookCount(), 0);
    SimulatedInput::MouseDown(&Outside, 5, 5);
}

TEST_F(ComboCycle, TwoGridsOpenListsAndAPressInTheFirstListClosesOnlyTheLaterOnes)
{
    TtsGrid Second(nullptr);
    Second.SetParent(&Form);
    Second.SetBounds(200, 0, 150, 100);
    Second.SetCols(1);
    Second.SetRows(3);
    Second.Col(1)->SetButtonType(btCombo);
    Second.SetCurrentCell(1, 1);
    Key(VK_F4);
    ASSERT_TRUE(Shown());
    // The second list opens by code, as a program may: both stay listed.
    Second.DisplayCombo(1, 1);
    EXPECT_TRUE(Second.ComboVisible());
    EXPECT_EQ(DropDownGrids().size(), 2u);
    TPoint P = ListRow(1);
    SimulatedInput::MouseDown(List(), P.X, P.Y, true);
    EXPECT_TRUE(Shown());
    EXPECT_FALSE(Second.ComboVisible());
    EXPECT_EQ(DropDownGrids().size(), 1u);
    Grid->HideCombo();
}

TEST_F(ComboCycle, TheListIsPlacedUnderItsCellInsideTheWorkArea)
{
    Key(VK_F4);
    ASSERT_TRUE(Shown());
    TtsDropDownForm *F = Grid->GetComboForm();
    TRect Cell = Grid->CellRect(1, 2);
    TPoint Under = Grid->ClientToScreen(TPoint{Cell.Left, Cell.Bottom});
    // The list is as wide as its column (the cell's width + 10) with its
    // border and scroll bar, so it starts at the cell's left edge.
    EXPECT_EQ(F->Left(), Under.X);
    EXPECT_EQ(F->Top(), Under.Y);
    EXPECT_EQ(F->Width(), List()->Width());
    EXPECT_EQ(F->Height(), List()->Height());
    Grid->HideCombo();

    struct Case
    {
        const char *Name;
        TRect Work;
        TPoint At, Size;
        TPoint Want;
    };
    // Cell row 2 is RowH high; the vertical lines are 1 wide.
    const std::vector<Case> Cases{
        {"inside", {0, 0, 800, 600}, {100, 100}, {80, 60}, {100, 100}},
        {"past the right edge moves left", {0, 0, 800, 600}, {760, 100}, {80, 60}, {720, 100}},
        {"never past the left edge", {50, 0, 120, 600}, {60, 100}, {200, 60}, {50, 100}},
        {"past the bottom opens above",
         {0, 0, 800, 600},
         {100, 570},
         {80, 60},
         {100, 570 - RowH + 1 - 60}},
        {"above, never past the top", {0, 20, 800, 100}, {100, 70}, {80, 60}, {100, 20}},
        // The tests compare with the work area's size, not its far edges.
        {"an offset work area", {100, 0, 500, 600}, {420, 100}, {80, 60}, {320, 100}},
    };
    for (const Case &C : Cases) {
        Screen->SetWorkAreaRect(C.Work);
        TPoint P = C.At;
        Grid->PositionDropDownForm(1, 2, P, C.Size);
        EXPECT_EQ(P.X, C.Want.X) << C.Name;
        EXPECT_EQ(P.Y, C.Want.Y) << C.Name;
    }
    Screen->SetWorkAreaRect(TRect{});
}

TEST_F(ComboCycle, TheListHeightFollowsItsRowsAndANarrowListIsRightAligned)
{
    TtsComboGrid *L = List();
    L->SetStoreData(true);
    L->SetBorderStyle(bsNone);
    L->SetScrollBars(ssNone);
    L->SetDefaultRowHeight(16);
    struct Case
    {
        int32_t Rows, DropDownRows, WantHeight;
    };
    for (const Case &C : std::vector<Case>{{10, 4, 64}, {2, 4, 32}, {0, 4, 16}, {3, 0, -1}}) {
        L->SetRows(C.Rows);
        int32_t Want = C.WantHeight < 0 ? L->Height() : C.WantHeight;
        EXPECT_EQ(Grid->ComboInitHeight(L, C.DropDownRows), Want) << C.Rows;
    }
    // A list narrower than its cell ends where the cell ends.
    Grid->SetCurrentCell(1, 3);
    Grid->SetComboFormGridExtents(L, 40, 50);
    TRect Cell = Grid->CellRect(1, 3);
    TPoint Under = Grid->ClientToScreen(TPoint{Cell.Left, Cell.Bottom});
    EXPECT_EQ(Grid->GetComboForm()->Left(), Under.X + ColW - 40);
    EXPECT_EQ(Grid->GetComboForm()->Left() + Grid->GetComboForm()->Width(), Under.X + ColW);
}

TEST_F(ComboCycle, TheOpenListShowsItsRowsAndThePickedTextIsDrawnInTheCell)
{
    Grid->SetCurrentCell(1, 2);
    Grid->SetCellValue(1, 2, Variant("Banana"));
    Grid->GetCombo()->SetAutoSearch(asTop);
    Grid->OnComboInit = [](TObject *, TtsComboGrid *Combo, int32_t, int32_t) {
        Combo->SetAutoSearch(asTop);
    };
    Key(VK_F4);
    ASSERT_TRUE(Shown());
    // The list opens on the row of the cell's text, selected.
    EXPECT_EQ(List()->GetCurrentDataRow(), 3);
    EXPECT_TRUE(List()->IsRowSelected(3));
    SimulatedInput::Settle();
    List()->Update();
    Screenshot(List(), "grid_combo_list");
    const std::unique_ptr<TBitmap> ListImage = List()->CopyWindowImage();
    // The list's rows span its column: no row bar stands in front of them.
    EXPECT_EQ(List()->CellRect(1, List()->GetDisplayRownr(3)).Left, 0);
    TPoint Selected = ListRow(3);
    TPoint Plain = ListRow(4);
    // The selected row is drawn in the selection colour, the others not.
    TColor Sel = ListImage->Pixel(List()->CellRect(1, 3).Left + 2, Selected.Y);
    TColor Other = ListImage->Pixel(List()->CellRect(1, 4).Left + 2, Plain.Y);
    EXPECT_NE(Sel, Other);
    // Each shown row carries its text: dark pixels on a light row, light
    // ones on the selected row.
    auto Inked = [&](int32_t Row, bool OnSelection) {
        TRect R = List()->CellRect(1, List()->GetDisplayRownr(Row));
        const TColor Ground = ListImage->Pixel(R.Left + 1, R.Top + 1);
        int Count = 0;
        for (int X = R.Left + 2; X < R.Left + 40; ++X)
            for (int Y = R.Top + 2; Y < R.Bottom - 2; ++Y) {
                const TColor C = ListImage->Pixel(X, Y);
                const int Mean = ((C & 0xFF) + ((C >> 8) & 0xFF) + ((C >> 16) & 0xFF)) / 3;
                if (C != Ground && (OnSelection ? Mean > 160 : Mean < 100))
                    ++Count;
            }
        return Count;
    };
    EXPECT_GT(Inked(3, true), 10);
    for (int32_t Row : {4, 5, 6})
        EXPECT_GT(Inked(Row, false), 10) << Row;

    // Pictures of the form and of its list under the cell.
    Screenshot(&Form, "grid_combo_form");
    Screenshot(Grid->GetComboForm(), "grid_combo_dropdown");

    ClickList(5);
    EXPECT_EQ(Cell(2), AnsiString("Damson"));
    Grid->Update();
    const std::unique_ptr<TBitmap> After = Grid->CopyWindowImage();
    // The picked text is drawn: the cell is no longer blank.
    TRect R = Grid->CellRect(1, 2);
    int Dark = 0;
    for (int X = R.Left + 2; X < R.Left + 40; ++X)
        for (int Y = R.Top + 2; Y < R.Bottom - 2; ++Y) {
            const TColor C = After->Pixel(X, Y);
            const int Hi = std::max({C & 0xFF, (C >> 8) & 0xFF, (C >> 16) & 0xFF});
            const int Lo = std::min({C & 0xFF, (C >> 8) & 0xFF, (C >> 16) & 0xFF});
            if ((Hi + Lo) / 2 < 100)
                ++Dark;
        }
    EXPECT_GT(Dark, 10);
    Screenshot(&Form, "grid_combo_picked");
}

TEST_F(ComboCycle, APressOnTheHeadingOrWithoutASelectedRowTakesNothing)
{
    Key(VK_F4);
    ASSERT_TRUE(Shown());
    // A press that started on the heading row does nothing.
    Grid->ComboClickCell(List(), 1, 0, 1, 2);
    EXPECT_TRUE(Shown());
    // Without a selected row the list closes and the cell keeps its value.
    // A list keeps its current row selected against the program's
    // deselecting, so the selection is taken from under it.
    List()->DeleteAllRowSelection();
    Grid->ComboClickCell(List(), 1, 2, 1, 2);
    EXPECT_FALSE(Shown());
    EXPECT_EQ(Cell(2), AnsiString());
    // OnComboGetValue wins over the value column; with the value column
    // out of range only the event gives a value.
    Grid->OnComboGetValue = [](TObject *, TtsComboGrid *, int32_t, int32_t, int32_t ComboRow,
                               Variant &Value) {
        if (ComboRow == 2)
            Value = Variant("From the event");
    };
    Key(VK_F4);
    ClickList(2);
    EXPECT_EQ(Cell(2), AnsiString("From the event"));
    Grid->OnComboInit = [](TObject *, TtsComboGrid *Combo, int32_t, int32_t) {
        Combo->SetValueCol(5);
    };
    Grid->SetCurrentCell(1, 3);
    Grid->ResetComboInit(false);
    Key(VK_F4);
    ClickList(4);
    EXPECT_EQ(Cell(3), AnsiString());
}

TEST_F(ComboCycle, KeysWhileTheListIsOpenMoveItsRowOrCloseIt)
{
    struct Stroke
    {
        uint16_t Vk;
        TShiftState Shift;
    };
    struct Case
    {
        const char *Name;
        std::vector<Stroke> Keys;
        bool StaysOpen;
        const char *Want; // the cell's value after Enter, when still open
    };
    const std::vector<Case> Cases{
        {"Down twice", {{VK_DOWN, {}}, {VK_DOWN, {}}}, true, "Damson"},
        {"Ctrl+End goes to the last row", {{VK_END, TShiftState(ssCtrl)}}, true, "Fig"},
        {"Ctrl+Home goes to the first row", {{VK_HOME, TShiftState(ssCtrl)}}, true, "Apple"},
        // Nothing is being typed, so End and Home move the list.
        {"End goes to the last row", {{VK_END, {}}}, true, "Fig"},
        {"Home goes to the first row", {{VK_HOME, {}}}, true, "Apple"},
        {"Shift+Tab closes the list", {{VK_TAB, TShiftState(ssShift)}}, false, ""},
        {"Escape closes the list", {{VK_ESCAPE, {}}}, false, ""},
    };
    // The list opens on the row of the cell's text.
    Grid->OnComboInit = [](TObject *, TtsComboGrid *Combo, int32_t, int32_t) {
        Combo->SetAutoSearch(asTop);
    };
    for (const Case &C : Cases) {
        Grid->SetCurrentCell(1, 2);
        Grid->SetCellValue(1, 2, Variant("Banana"));
        Key(VK_F4);
        ASSERT_TRUE(Shown()) << C.Name;
        EXPECT_EQ(List()->GetCurrentDataRow(), 3) << C.Name;
        for (const Stroke &S : C.Keys) {
            SimulatedInput::KeyWith(&Form, S.Shift, S.Vk);
            SimulatedInput::Settle();
        }
        EXPECT_EQ(Shown(), C.StaysOpen) << C.Name;
        if (C.StaysOpen) {
            Key(VK_RETURN);
            EXPECT_FALSE(Shown()) << C.Name;
            EXPECT_EQ(Cell(2), AnsiString(C.Want)) << C.Name;
        } else {
            EXPECT_EQ(Cell(2), AnsiString("Banana")) << C.Name;
        }
    }
}

TEST_F(ComboCycle, TheGridKnowsWhenTheMouseIsOverItsOpenList)
{
    const TRect Cell = Grid->CellRect(2, 2);
    const TPoint OnGrid{(Cell.Left + Cell.Right) / 2, (Cell.Top + Cell.Bottom) / 2};
    EXPECT_FALSE(Grid->MouseOverCombo(OnGrid.X, OnGrid.Y));
    PressButton();
    ASSERT_TRUE(Shown());
    const TPoint OnList = Grid->ScreenToClient(List()->ClientToScreen(ListRow(2)));
    EXPECT_TRUE(Grid->MouseOverCombo(OnList.X, OnList.Y));
    EXPECT_FALSE(Grid->MouseOverCombo(OnGrid.X, OnGrid.Y));
    Key(VK_ESCAPE);
    EXPECT_FALSE(Grid->MouseOverCombo(OnList.X, OnList.Y));
}

TEST_F(ComboCycle, TheMouseMovedOverTheListMovesItsRowAndAClickThereTakesIt)
{
    for (const bool ByButton : {false, true}) {
        Grid->SetCurrentCell(1, ByButton ? 3 : 2);
        if (ByButton)
            PressButton();
        else
            Key(VK_F4);
        ASSERT_TRUE(Shown());
        // The mouse comes in over the list with no button held, as a hand
        // moves it, and stops over a row: the row under it is shown current.
        for (int32_t Row : {1, 2, ByButton ? 3 : 4}) {
            const TPoint P = ListRow(Row);
            SimulatedInput::MouseMove(List(), P.X, P.Y, false);
            SimulatedInput::Settle();
            EXPECT_EQ(List()->CurDisplayRow(), List()->GetDisplayRownr(Row)) << ByButton;
        }
        // (Each case clicks its own row: two presses at one point within
        // the double-click time would be a double click.)
        ClickList(ByButton ? 3 : 4);
        EXPECT_FALSE(Shown()) << ByButton;
        EXPECT_EQ(Cell(ByButton ? 3 : 2), AnsiString(ByButton ? "Banana" : "Cherry"));
    }
}
