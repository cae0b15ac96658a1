// Cell buttons, spin buttons, headings and double clicks through the
// grid's real mouse messages: which events fire in which order, what the
// mouse status is while a button is held, how a held spin button repeats
// by the layer's clock, how a heading shows pressed only while the mouse
// stays on it, and how the wheel scrolls.
#include "grid/control/TtsCurrentCell.h"
#include "grid/control/TtsGrid.h"
#include "grid/parts/TtsCol.h"
#include "grid/support/TSMask.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/KeyStates.h"
#include "platform/vcl/Messages.h"
#include "platform/vcl/testing/SimulatedInput.h"
#include "platform/vcl/TBitmap.h"
#include "platform/vcl/TForm.h"
#include "platform/vcl/TMouse.h"
#include "platform/vcl/VirtualKeys.h"
#include "tests/support/EventLog.h"
#include "tests/grid/control/TtsBaseGridTestAccess.h"
#include "tests/grid/control/GridFixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using GridFixture::ColW;
using GridFixture::HeadH;
using GridFixture::RowBarW;
using GridFixture::RowH;

using GridFixture::Rgb;

// Five columns, twelve rows on a focused form, in edit mode: column 2 has a
// normal button, 3 a vertical spin button that repeats, 4 a combo button,
// 5 none. Every button, heading, click and spin event is logged.
class GridButtons : public ::testing::Test
{
protected:
    GridButtons()
    {
        KeyStates::Reset();
        Clock::Set(10000);
        Form.SetBounds(0, 0, 420, 300);
        GridFixture::Place(Grid, Form, {5, 12, 5, 8});
        Grid.Col(2)->SetButtonType(btNormal);
        Grid.Col(3)->SetButtonType(btVertSpin);
        Grid.Col(3)->SetSpinOptions(SpinOptionBit(spoAutoRepeat));
        Grid.Col(4)->SetButtonType(btCombo);
        GridFixture::ShowFocused(Form, Grid);
        Grid.OnButtonDown = [this](TObject *, int32_t C, int32_t R) {
            Log.push_back(Str("ButtonDown", {C, R}));
        };
        Grid.OnButtonClick = [this](TObject *, int32_t C, int32_t R) {
            Log.push_back(Str("ButtonClick", {C, R}));
        };
        Grid.OnButtonUp = [this](TObject *, int32_t C, int32_t R) {
            Log.push_back(Str("ButtonUp", {C, R}));
        };
        Grid.OnSpinButtonDown = [this](TObject *, int32_t C, int32_t R, TtsSpinButton B) {
            Log.push_back(Str("SpinDown", {C, R, B}));
        };
        Grid.OnSpinButtonClick = [this](TObject *, int32_t C, int32_t R, TtsSpinButton B) {
            Log.push_back(Str("SpinClick", {C, R, B}));
        };
        Grid.OnSpinButtonUp = [this](TObject *, int32_t C, int32_t R, TtsSpinButton B) {
            Log.push_back(Str("SpinUp", {C, R, B}));
        };
        Grid.OnSpinRepeat = [this](TObject *, int32_t C, int32_t R, int32_t N, TtsSpinButton B) {
            Log.push_back(Str("SpinRepeat", {C, R, N, B}));
        };
        Grid.OnHeadingDown = [this](TObject *, int32_t C) {
            Log.push_back(Str("HeadingDown", {C}));
        };
        Grid.OnHeadingUp = [this](TObject *, int32_t C) { Log.push_back(Str("HeadingUp", {C})); };
        Grid.OnHeadingClick = [this](TObject *, int32_t C) {
            Log.push_back(Str("HeadingClick", {C}));
        };
        Grid.OnClick = [this](TObject *) { Log.push_back("Click"); };
        Grid.OnDblClick = [this](TObject *) { Log.push_back("DblClick"); };
        Grid.OnDblClickCell = [this](TObject *, int32_t C, int32_t R, TtsClickPosition P) {
            Log.push_back(Str("DblClickCell", {C, R, P}));
        };
        Grid.OnClickCell = [this](TObject *, int32_t DC, int32_t DR, int32_t UC, int32_t UR,
                                  TtsClickPosition DP, TtsClickPosition UP) {
            Log.push_back(Str("ClickCell", {DC, DR, UC, UR, DP, UP}));
        };
    }
    ~GridButtons() override
    {
        Clock::Release();
        KeyStates::Reset();
    }

    static int32_t ColX(int32_t Col) { return RowBarW + (Col - 1) * ColW; }
    static int32_t RowY(int32_t Row) { return HeadH + (Row - 1) * RowH; }
    // A point on a cell's button: the last pixels left of its line; for a
    // spin button the upper (increment) or lower half.
    static int32_t ButtonX(int32_t Col) { return ColX(Col) + ColW - 6; }
    static int32_t UpperY(int32_t Row) { return RowY(Row) + 2; }
    static int32_t LowerY(int32_t Row) { return RowY(Row) + 9; }

    // A press after a pause; a second press at once is a double click, by
    // the window layer's own clock.
    void Down(int32_t X, int32_t Y, bool Double = false)
    {
        if (!Double)
            Clock::Advance(Clock::DoubleClickTime() + 1);
        SimulatedInput::MouseDown(&Grid, X, Y);
    }
    void Move(int32_t X, int32_t Y) { SimulatedInput::MouseMove(&Grid, X, Y, true); }
    void Up(int32_t X, int32_t Y) { SimulatedInput::MouseUp(&Grid, X, Y); }

    TForm Form{nullptr};
    TtsGrid Grid{nullptr};
    std::vector<std::string> Log;
};

} // namespace

TEST_F(GridButtons, PressesAndReleasesReportTheButtonEventsInOrder)
{
    const int32_t Cell = cpCell;
    struct Case
    {
        const char *Name;
        TtsGridMode Mode;
        bool AlwaysDetect;
        bool ReadOnly; // column 2 read-only
        int32_t DownX, DownY, UpX, UpY;
        std::vector<std::string> Want;
    };
    const std::vector<Case> Cases{
        {"a normal button released on it",
         gmEdit,
         false,
         false,
         ButtonX(2),
         UpperY(3),
         ButtonX(2),
         UpperY(3),
         {"ButtonDown 2 3", "ButtonClick 2 3", "ButtonUp 2 3"}},
        {"a normal button released elsewhere: no click",
         gmEdit,
         false,
         false,
         ButtonX(2),
         UpperY(3),
         ColX(5) + 5,
         UpperY(3),
         {"ButtonDown 2 3"}},
        {"the text part of a button cell is a cell click",
         gmEdit,
         false,
         false,
         ColX(2) + 10,
         UpperY(3),
         ColX(2) + 10,
         UpperY(3),
         {"Click", Str("ClickCell", {2, 3, 2, 3, Cell, Cell})}},
        {"browse mode has no buttons to hit",
         gmBrowse,
         false,
         false,
         ButtonX(2),
         UpperY(3),
         ButtonX(2),
         UpperY(3),
         {"Click", Str("ClickCell", {2, 3, 2, 3, Cell, Cell})}},
        {"unless the grid detects them always",
         gmBrowse,
         true,
         false,
         ButtonX(2),
         UpperY(3),
         ButtonX(2),
         UpperY(3),
         {"ButtonDown 2 3", "ButtonClick 2 3", "ButtonUp 2 3"}},
        {"a read-only cell has none",
         gmEdit,
         false,
         true,
         ButtonX(2),
         UpperY(3),
         ButtonX(2),
         UpperY(3),
         {"Click", Str("ClickCell", {2, 3, 2, 3, Cell, Cell})}},
        {"the upper spin half increments",
         gmEdit,
         false,
         false,
         ButtonX(3),
         UpperY(4),
         ButtonX(3),
         UpperY(4),
         {"SpinDown 3 4 1", "SpinRepeat 3 4 1 1", "SpinClick 3 4 1", "SpinUp 3 4 1"}},
        {"the lower half decrements",
         gmEdit,
         false,
         false,
         ButtonX(3),
         LowerY(4),
         ButtonX(3),
         LowerY(4),
         {"SpinDown 3 4 2", "SpinRepeat 3 4 1 2", "SpinClick 3 4 2", "SpinUp 3 4 2"}},
    };
    for (const Case &C : Cases) {
        Grid.SetGridMode(C.Mode);
        Grid.AlwaysDetectButton = C.AlwaysDetect;
        Grid.Col(2)->SetReadOnly(C.ReadOnly);
        Grid.SetCurrentCell(1, 1);
        Log.clear();
        Down(C.DownX, C.DownY);
        bool IsButton = !C.Want.empty() && C.Want.front() != "Click";
        EXPECT_EQ(Grid.MouseStatus(), IsButton ? msButtonDown : msNormal) << C.Name;
        if (C.UpX != C.DownX)
            Move(C.UpX, C.UpY);
        Up(C.UpX, C.UpY);
        EXPECT_EQ(Log, C.Want) << C.Name;
        EXPECT_EQ(Grid.MouseStatus(), msNormal) << C.Name;
        EXPECT_EQ(TtsBaseGridTestAccess::ButtonDownCell(Grid).X, -1) << C.Name;
        EXPECT_FALSE(Grid.TimerRunning(SpinTimerId)) << C.Name;
    }
    // A combo button pressed while its list is open closes the list; no
    // list is there to take the mouse on the move, so the button clicks
    // wherever released. (Pressed with the list closed, the list opens and
    // a move with the button held hands it the mouse.)
    Grid.SetGridMode(gmEdit);
    Grid.SetCurrentCell(4, 2);
    Down(ButtonX(4), UpperY(2));
    Up(ButtonX(4), UpperY(2));
    ASSERT_TRUE(Grid.ComboVisible());
    Log.clear();
    Down(ButtonX(4), UpperY(2));
    EXPECT_FALSE(Grid.ComboVisible());
    Move(ColX(4) + 5, UpperY(2));
    Up(ColX(4) + 5, UpperY(2));
    EXPECT_EQ(Log, (std::vector<std::string>{"ButtonClick 4 2", "ButtonUp 4 2"}));
    EXPECT_EQ(Grid.MouseStatus(), msNormal);
    EXPECT_EQ(TtsBaseGridTestAccess::ButtonDownCell(Grid).X, -1);
}

TEST_F(GridButtons, AHeldButtonShowsPressedAndRaisedAfterItsRelease)
{
    Grid.SetCurrentCell(1, 1);
    const int32_t X = ButtonX(2);
    const int32_t Y = UpperY(2);
    Down(X, Y);
    EXPECT_EQ(TtsBaseGridTestAccess::ButtonDownCell(Grid), (TGridCoord{2, 2}));
    Grid.Update();
    // Pressed: the sunken look has its dark edge at the button's left,
    // right of the separator.
    const int32_t Left = ColX(2) + ColW - 1 - 15 + 1;
    EXPECT_NE(Grid.CopyWindowImage()->Pixel(Left, RowY(2) + 6), Rgb(clBtnHighlight));
    // Sliding off lets it go without a click; back on, it is pressed again.
    Move(ColX(5) + 5, Y);
    EXPECT_EQ(TtsBaseGridTestAccess::ButtonDownCell(Grid).X, -1);
    EXPECT_EQ(Grid.MouseStatus(), msButtonDown);
    Move(X, Y);
    EXPECT_EQ(TtsBaseGridTestAccess::ButtonDownCell(Grid), (TGridCoord{2, 2}));
    Up(X, Y);
    EXPECT_EQ(Log, (std::vector<std::string>{"ButtonDown 2 2", "ButtonClick 2 2", "ButtonUp 2 2"}));
    // Released over it, the button is the hot one, drawn raised.
    EXPECT_EQ(TtsBaseGridTestAccess::ButtonUpCell(Grid), (TGridCoord{2, 2}));
    Grid.Update();
    EXPECT_EQ(Grid.CopyWindowImage()->Pixel(Left, RowY(2) + 6), Rgb(clBtnHighlight));
    // The button timer notices the mouse gone and lays it flat.
    TMouse::SetCursorPos(Grid.ClientToScreen(TPoint{ColX(5) + 5, Y}));
    EXPECT_TRUE(Grid.TimerRunning(ButtonTimerId));
    // The timer's tick, when the test says: no input stands for it.
    Grid.Perform(WM_TIMER, ButtonTimerId);
    EXPECT_EQ(TtsBaseGridTestAccess::ButtonUpCell(Grid).X, -1);
    EXPECT_FALSE(Grid.TimerRunning(ButtonTimerId));
}

TEST_F(GridButtons, AHeldSpinButtonRepeatsByTheClock)
{
    Grid.SetCurrentCell(3, 5);
    const int32_t X = ButtonX(3);
    // The timer's ticks, by the stopped clock: no input stands for them.
    auto Tick = [&](uint32_t After) {
        Clock::Advance(After);
        Grid.Perform(WM_TIMER, SpinTimerId);
    };
    auto Counts = [&] {
        std::vector<int32_t> N;
        for (const std::string &S : Log)
            if (S.rfind("SpinRepeat", 0) == 0)
                N.push_back(std::stoi(S.substr(S.size() - 3, 1)));
        return N;
    };
    Down(X, UpperY(5));
    EXPECT_EQ(Counts(), (std::vector<int32_t>{1})) << "count 1 at once";
    EXPECT_EQ(TtsBaseGridTestAccess::SpinTimerInterval(Grid), 500u);
    Tick(499);
    EXPECT_EQ(Counts(), (std::vector<int32_t>{1})) << "an early tick steps nothing";
    Tick(1);
    EXPECT_EQ(Counts(), (std::vector<int32_t>{1, 2})) << "count 2 after 500 ms";
    EXPECT_EQ(TtsBaseGridTestAccess::SpinTimerInterval(Grid), 80u);
    Tick(79);
    Tick(1);
    Tick(80);
    EXPECT_EQ(Counts(), (std::vector<int32_t>{1, 2, 3, 4})) << "then every 80 ms";
    // Sliding onto the other half lets go and does not switch halves; back
    // on the pressed half the repeats go on.
    Move(X, LowerY(5));
    EXPECT_FALSE(Grid.TimerRunning(SpinTimerId));
    Tick(200);
    EXPECT_EQ(Counts().size(), 4u);
    Move(X, UpperY(5));
    EXPECT_TRUE(Grid.TimerRunning(SpinTimerId));
    EXPECT_EQ(TtsBaseGridTestAccess::SpinTimerInterval(Grid), 80u);
    Tick(80);
    EXPECT_EQ(Counts(), (std::vector<int32_t>{1, 2, 3, 4, 5}));
    Up(X, UpperY(5));
    EXPECT_FALSE(Grid.TimerRunning(SpinTimerId));
    EXPECT_EQ(Log.back(), "SpinUp 3 5 1");

    // Without repeating, only the first step happens.
    Grid.Col(3)->SetSpinOptions(0);
    Log.clear();
    Down(X, LowerY(5));
    EXPECT_FALSE(Grid.TimerRunning(SpinTimerId));
    Up(X, LowerY(5));
    EXPECT_EQ(Log, (std::vector<std::string>{"SpinDown 3 5 2", "SpinRepeat 3 5 1 2",
                                             "SpinClick 3 5 2", "SpinUp 3 5 2"}));
}

// A spin press steps the number at the editor's caret by the cell's
// increment, through the editor as the user's edit, unless the cell asks
// for no stepping, the application refuses the step or the cell's mask
// cannot hold the result.
TEST_F(GridButtons, ASpinPressStepsTheNumberAtTheCaret)
{
    TtsMaskDefs Defs{nullptr};
    TtsMask *Two = Defs.Masks().Add();
    Two->SetName("Two");
    Two->SetPicture("##");
    Two->SetEvaluate(MaskCheckBit(mcOnEdit));
    Grid.SetMaskDefs(&Defs);
    Grid.SetStoreData(true);
    const TtsSpinOptions Step = SpinOptionBit(spoAutoIncrement);
    struct Case
    {
        const char *Name;
        const char *Start;
        double Increment;
        TtsSpinOptions Options;
        const char *Mask;
        bool Upper;
        int32_t Presses;
        const char *Want;
    };
    const std::vector<Case> Cases{
        {"an empty text steps from 0", "", 1, Step, "", true, 1, "1"},
        {"the lower half steps down", "5", 1, Step, "", false, 1, "4"},
        {"below zero", "0", 1, Step, "", false, 1, "-1"},
        {"the decimals stay", "1.50", 0.25, Step, "", true, 1, "1.75"},
        {"each press steps on from the caret after the number", "9", 1, Step, "", true, 2, "11"},
        {"a cell without stepping keeps its value", "5", 1, SpinOptionBit(spoAutoRepeat), "", true,
         1, "5"},
        {"the mask's width is kept", "05", 1, Step, "Two", true, 1, "06"},
        {"a step the mask cannot hold changes nothing", "99", 1, Step, "Two", true, 1, "99"},
    };
    int32_t Edits = 0;
    Grid.OnCellEdit = [&](TObject *, int32_t, int32_t, bool ByUser) {
        EXPECT_TRUE(ByUser);
        ++Edits;
    };
    for (const Case &C : Cases) {
        Grid.Col(3)->SetSpinIncrement(C.Increment);
        Grid.Col(3)->SetSpinOptions(C.Options);
        Grid.Col(3)->SetMaskName(C.Mask);
        Grid.SetCurrentCell(1, 1);
        Grid.SetCellValue(3, 5, Variant(AnsiString(C.Start)));
        Edits = 0;
        for (int32_t I = 0; I < C.Presses; ++I) {
            const int32_t Y = C.Upper ? UpperY(5) : LowerY(5);
            Down(ButtonX(3), Y);
            Up(ButtonX(3), Y);
        }
        bool Changed = std::string(C.Want) != C.Start;
        EXPECT_EQ(VarToStr(Grid.CurrentCell()->GetValue()), C.Want) << C.Name;
        EXPECT_EQ(VarToStr(Grid.GetCellValue(3, 5)), C.Want) << C.Name << ": stored";
        EXPECT_EQ(Edits, Changed ? C.Presses : 0) << C.Name;
    }

    // The application sees each step first and may change or refuse it.
    Grid.Col(3)->SetMaskName("");
    Grid.Col(3)->SetSpinOptions(Step);
    Grid.SetCurrentCell(1, 1);
    Grid.SetCellValue(3, 5, Variant(AnsiString("7")));
    std::vector<std::string> Seen;
    bool Refuse = false;
    Grid.OnSpinIncrement = [&](TObject *, int32_t, int32_t, TtsSpinButton, Variant &Value,
                               int32_t &Pos, int32_t &Len, bool &Accept) {
        Seen.push_back(VarToStr(Value) + " " + std::to_string(Pos) + " " + std::to_string(Len));
        if (Refuse)
            Accept = false;
        else
            Value = Variant(AnsiString("42"));
    };
    Down(ButtonX(3), UpperY(5));
    Up(ButtonX(3), UpperY(5));
    EXPECT_EQ(VarToStr(Grid.CurrentCell()->GetValue()), "42");
    Refuse = true;
    Down(ButtonX(3), UpperY(5));
    Up(ButtonX(3), UpperY(5));
    EXPECT_EQ(VarToStr(Grid.CurrentCell()->GetValue()), "42");
    EXPECT_EQ(Seen, (std::vector<std::string>{"8 0 1", "43 0 2"}));
    Grid.SetMaskDefs(nullptr);
}

TEST_F(GridButtons, AnExceptionInAButtonHandlerLetsTheButtonGo)
{
    Grid.SetCurrentCell(1, 1);
    Grid.OnButtonDown = [](TObject *, int32_t, int32_t) { throw Exception("refused"); };
    // The press goes to the grid's own message handler, which is what this
    // test is about: an exception thrown back through Qt's event delivery
    // would leave Qt's record of the pressed pointer behind.
    const int32_t X = ButtonX(2), Y = UpperY(2);
    TMouse::SetCursorPos(Grid.ClientToScreen(TPoint{X, Y}));
    EXPECT_THROW(Grid.Perform(WM_LBUTTONDOWN, MK_LBUTTON, static_cast<intptr_t>((Y << 16) | X)),
                 Exception);
    EXPECT_EQ(TtsBaseGridTestAccess::ButtonDownCell(Grid).X, -1);
    EXPECT_EQ(Grid.MouseStatus(), msNormal);
    Up(ButtonX(2), UpperY(2));
}

// Escape while a heading is held cancels the press: the heading goes back
// up and the application hears the release, but no click.
TEST_F(GridButtons, AHeadingHeldShowsPressedAndClicksOnlyWhenReleasedOnIt)
{
    Grid.SetHeadingButton(hbCell);
    auto Corner = [&] {
        Grid.Update();
        return Grid.CopyWindowImage()->Pixel(ColX(2) + 2, 0);
    };
    const TColor Raised = Corner();
    EXPECT_EQ(Raised, Rgb(clBtnHighlight));
    struct Case
    {
        const char *Name;
        int32_t UpX;
        std::vector<std::string> Want;
        bool Escape = false; // pressed while the heading is held
    };
    const int32_t Heading = cpHeading;
    const std::vector<Case> Cases{
        {"released on it",
         ColX(2) + 20,
         {"HeadingDown 2", "HeadingUp 2", "HeadingClick 2", "Click",
          Str("ClickCell", {2, 0, 2, 0, Heading, Heading})}},
        {"released on another heading",
         ColX(3) + 20,
         {"HeadingDown 2", "HeadingUp 2", "Click",
          Str("ClickCell", {2, 0, 3, 0, Heading, Heading})}},
        {"Escape while held", ColX(2) + 20, {"HeadingDown 2", "HeadingUp 2"}, true},
    };
    for (const Case &C : Cases) {
        Log.clear();
        Down(ColX(2) + 20, 5);
        EXPECT_EQ(Grid.MouseStatus(), msHeadingDown) << C.Name;
        EXPECT_TRUE(TtsBaseGridTestAccess::HeadingDrawnPressed(Grid)) << C.Name;
        EXPECT_NE(Corner(), Raised) << C.Name << ": sunken while held";
        Move(C.UpX, 5);
        if (C.Escape)
            GridFixture::Key(Form, VK_ESCAPE, '\x1b');
        else
            Up(C.UpX, 5);
        EXPECT_EQ(Log, C.Want) << C.Name;
        EXPECT_EQ(Grid.MouseStatus(), msNormal) << C.Name;
        EXPECT_EQ(TtsBaseGridTestAccess::HeadingDownCol(Grid), -1) << C.Name;
        EXPECT_EQ(Corner(), Raised) << C.Name;
        if (C.Escape)
            Up(C.UpX, 5);
    }
    // Sliding off and back shows it pressed again.
    Down(ColX(2) + 20, 5);
    Move(ColX(2) + 20, RowY(3));
    EXPECT_FALSE(TtsBaseGridTestAccess::HeadingDrawnPressed(Grid));
    Move(ColX(2) + 20, 5);
    EXPECT_TRUE(TtsBaseGridTestAccess::HeadingDrawnPressed(Grid));
    Up(ColX(2) + 20, 5);
    // Without heading buttons a heading press selects the column.
    Grid.SetHeadingButton(hbNone);
    Log.clear();
    Down(ColX(2) + 20, 5);
    Up(ColX(2) + 20, 5);
    EXPECT_TRUE(Grid.ColSelection().GetSelected(2));
    EXPECT_EQ(Log.front(), "Click");
}

TEST_F(GridButtons, ASmallHeadingButtonIsHitOnlyOnItsTop14Pixels)
{
    Grid.SetHeadingButton(hbButton);
    Grid.SetHeadingHeight(30);
    Grid.Update();
    TtsDrawData DD;
    Grid.GetDrawData(2, 0, false, DD);
    const int32_t X = DD.ButtonRect.Left + 3;
    EXPECT_TRUE(Grid.MouseOverHeadingButton(X, DD.ButtonRect.Top + 13, 2));
    EXPECT_FALSE(Grid.MouseOverHeadingButton(X, DD.ButtonRect.Top + 14, 2));
    EXPECT_FALSE(Grid.MouseOverHeadingButton(ColX(2) + 5, 5, 2)) << "the text part";
    EXPECT_TRUE(Grid.CanClickHeading(X, 5, 2));
    EXPECT_FALSE(Grid.CanClickHeading(ColX(2) + 5, 5, 2));
    // Held on its button, leaving the button shows it released.
    Down(X, 5);
    EXPECT_EQ(Grid.MouseStatus(), msHeadingDown);
    Move(ColX(2) + 5, 5);
    EXPECT_FALSE(TtsBaseGridTestAccess::HeadingDrawnPressed(Grid));
    Up(ColX(2) + 5, 5);
    EXPECT_EQ(Log.at(0), "HeadingDown 2");
    EXPECT_EQ(Log.at(1), "HeadingUp 2");
    EXPECT_NE(Log.at(2), "HeadingClick 2");
}

// The small heading button's frame: raised with a white top-left and a
// shadowed right edge, pressed with a black top-left while held on it.
TEST_F(GridButtons, ASmallHeadingButtonIsFramedRaisedAndPressed)
{
    Grid.SetHeadingButton(hbButton);
    Grid.SetHeadingHeight(30);
    TtsDrawData DD;
    Grid.GetDrawData(2, 0, false, DD);
    const int32_t L = DD.ButtonRect.Left;
    const int32_t T = DD.ButtonRect.Top;
    ASSERT_GE(DD.ButtonRect.Width(), 14);
    auto At = [&](int32_t X, int32_t Y) {
        Grid.Update();
        return Grid.CopyWindowImage()->Pixel(X, Y);
    };
    EXPECT_EQ(At(L, T + 5), Rgb(clWhite)) << "raised: white left edge";
    EXPECT_EQ(At(L + 5, T - 1), Rgb(clWhite)) << "raised: white top edge";
    EXPECT_EQ(At(L + 13, T + 5), Rgb(clBtnShadow)) << "raised: shadowed right edge";
    EXPECT_EQ(At(L + 5, T + 12), Rgb(clBtnShadow)) << "raised: shadowed bottom edge";
    Down(L + 5, T + 5);
    ASSERT_TRUE(TtsBaseGridTestAccess::HeadingDrawnPressed(Grid));
    EXPECT_EQ(At(L, T + 5), Rgb(clBlack)) << "pressed: black left edge";
    EXPECT_EQ(At(L + 5, T - 1), Rgb(clBlack)) << "pressed: black top edge";
    Up(L + 5, T + 5);
    EXPECT_EQ(At(L, T + 5), Rgb(clWhite)) << "raised again";
}

// A heading held down as a whole sinks its text by one pixel right and
// down, and lifts it back at the release.
TEST_F(GridButtons, AHeldHeadingSinksItsTextByOnePixel)
{
    Grid.SetHeadingButton(hbCell);
    Grid.SetHeadingHeight(20);
    Grid.Col(2)->SetHeading("Hg");
    struct Box
    {
        int32_t Left = 1 << 20, Top = 1 << 20, Right = -1, Bottom = -1;
        bool operator==(const Box &) const = default;
    };
    // The dark pixels of the text inside the heading cell, its edges left out.
    auto TextBox = [&] {
        Grid.Update();
        auto Image = Grid.CopyWindowImage();
        Box B;
        for (int32_t Y = 2; Y < 18; ++Y)
            for (int32_t X = ColX(2) + 2; X < ColX(2) + ColW - 3; ++X)
                if (Image->Pixel(X, Y) == Rgb(clBlack)) {
                    B.Left = std::min(B.Left, X);
                    B.Top = std::min(B.Top, Y);
                    B.Right = std::max(B.Right, X);
                    B.Bottom = std::max(B.Bottom, Y);
                }
        return B;
    };
    const Box Up1 = TextBox();
    ASSERT_GE(Up1.Right, Up1.Left) << "the heading shows its text";
    Down(ColX(2) + 30, 5);
    ASSERT_TRUE(TtsBaseGridTestAccess::HeadingDrawnPressed(Grid));
    const Box Held = TextBox();
    EXPECT_EQ(Held.Left, Up1.Left + 1);
    EXPECT_EQ(Held.Top, Up1.Top + 1);
    EXPECT_EQ(Held.Right, Up1.Right + 1);
    EXPECT_EQ(Held.Bottom, Up1.Bottom + 1);
    Up(ColX(2) + 30, 5);
    EXPECT_EQ(TextBox(), Up1);
}

TEST_F(GridButtons, DoubleClicksReportTheCellAndConsumeTheRelease)
{
    const int32_t Cell = cpCell;
    const int32_t RowBar = cpRowBar;
    struct Case
    {
        const char *Name;
        int32_t X, Y;
        std::vector<std::string> Want;
    };
    const std::vector<Case> Cases{
        {"a data cell",
         ColX(5) + 10,
         RowY(3) + 5,
         {"Click", Str("ClickCell", {5, 3, 5, 3, Cell, Cell}), "DblClick",
          Str("DblClickCell", {5, 3, Cell})}},
        {"the row bar",
         5,
         RowY(4) + 5,
         {"Click", Str("ClickCell", {0, 4, 0, 4, RowBar, RowBar}), "DblClick",
          Str("DblClickCell", {0, 4, RowBar})}},
        // A double click on a cell button is two presses of the button.
        {"a cell button",
         ButtonX(2),
         UpperY(3),
         {"ButtonDown 2 3", "ButtonClick 2 3", "ButtonUp 2 3", "ButtonDown 2 3", "ButtonClick 2 3",
          "ButtonUp 2 3"}},
    };
    for (const Case &C : Cases) {
        Grid.SetCurrentCell(1, 1);
        Log.clear();
        Down(C.X, C.Y);
        Up(C.X, C.Y);
        Down(C.X, C.Y, true);
        Up(C.X, C.Y);
        EXPECT_EQ(Log, C.Want) << C.Name;
    }
    // On a column's sizing edge a double click sizes, and reports nothing.
    Log.clear();
    const int32_t Edge = ColX(2) - 1;
    Down(Edge, 5);
    Up(Edge, 5);
    Log.clear();
    Down(Edge, 5, true);
    Up(Edge, 5);
    EXPECT_EQ(Log, std::vector<std::string>{});
}

// As the mouse gives them, the second press and its release reach the
// editor the first press showed over the cell: it reports the double click
// once and its release is no click.
TEST_F(GridButtons, ADoubleClickOnTheEditorReportsNoClickOnItsRelease)
{
    Grid.SetCurrentCell(1, 1);
    const int32_t X = ColX(5) + 10;
    const int32_t Y = RowY(3) + 5;
    SimulatedInput::MouseDown(&Grid, X, Y);
    SimulatedInput::MouseUp(&Grid, X, Y);
    Clock::Advance(100);
    SimulatedInput::MouseDown(&Grid, X, Y);
    SimulatedInput::MouseUp(&Grid, X, Y);
    EXPECT_EQ(Log,
              (std::vector<std::string>{"Click", Str("ClickCell", {5, 3, 5, 3, cpCell, cpCell}),
                                        "DblClick", Str("DblClickCell", {5, 3, cpCell})}));
    // A press after the double-click time is a click again.
    Log.clear();
    Clock::Advance(GetDoubleClickTime() + 1);
    SimulatedInput::MouseDown(&Grid, X, Y);
    SimulatedInput::MouseUp(&Grid, X, Y);
    EXPECT_EQ(Log,
              (std::vector<std::string>{"Click", Str("ClickCell", {5, 3, 5, 3, cpCell, cpCell})}));
}

TEST_F(GridButtons, RightClicksMakeAnUnselectedCellCurrent)
{
    auto Right = [&](int32_t X, int32_t Y) {
        SimulatedInput::MouseDown(&Grid, X, Y, true);
        SimulatedInput::MouseUp(&Grid, X, Y, true);
    };
    Grid.SetCurrentCell(1, 1);
    Right(ColX(5) + 10, RowY(4) + 5);
    EXPECT_EQ(Grid.CurDisplayCol(), 5);
    EXPECT_EQ(Grid.CurDisplayRow(), 4);
    // A heading moves to its column in the current row.
    Right(ColX(2) + 10, 5);
    EXPECT_EQ(Grid.CurDisplayCol(), 2);
    EXPECT_EQ(Grid.CurDisplayRow(), 4);
    // A selected cell keeps the selection.
    Grid.SelectCells(3, 6, 4, 7);
    Right(ColX(4) + 10, RowY(7) + 5);
    EXPECT_EQ(Grid.CellRange(), (TGridRect{3, 6, 4, 7}));
}

TEST_F(GridButtons, TheWheelScrollsItsLinesUnlessAHandlerTakesIt)
{
    auto Wheel = [&](int Delta, TShiftState Shift) {
        SimulatedInput::Wheel(&Grid, 50, 50, Delta, Shift);
    };
    EXPECT_EQ(Grid.TopRow(), 1);
    Wheel(-120, {});
    EXPECT_EQ(Grid.TopRow(), 1 + TMouse::WheelScrollLines());
    Wheel(120, {});
    EXPECT_EQ(Grid.TopRow(), 1);
    Wheel(-120, ssCtrl);
    EXPECT_EQ(Grid.TopRow(), 1) << "Ctrl leaves the wheel to others";
    bool Heard = false;
    Grid.OnMouseWheelDown = [&](TObject *, TShiftState, TPoint, bool &Handled) {
        Heard = true;
        Handled = true;
    };
    Wheel(-120, {});
    EXPECT_TRUE(Heard);
    EXPECT_EQ(Grid.TopRow(), 1);
}
