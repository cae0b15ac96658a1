// A grid that refuses to end its cell edit spends the click that asked for
// the focus, and nothing after it: once the edit is given up, the very next
// click on any control acts. Every kind of control the window layer offers
// is swept as the control the refused click went to and as the control
// clicked next, through the window system's own mouse: the standard
// controls, whose press Qt gives the focus to before anyone hears it, and
// the controls that draw themselves and ask for the focus as they hear the
// press (a second grid, a base grid); the tool buttons and the tabs take
// no focus for a click and act at once. And every kind of gesture is
// spent whole and asks once: the presses of each button, a double click,
// a press dragged away, on the grid itself, a second grid or a button, and
// the keys that leave the cell, whether the refusal is told in a window of
// its own or not.
#include "grid/base/TDrawGrid_ts.h"
#include "grid/control/TtsGrid.h"
#include "tests/grid/control/GridFixture.h"
#include "tests/support/FaultSweep.h"
#include "platform/vcl/KeyStates.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TCheckBox.h"
#include "platform/vcl/TComboBox.h"
#include "platform/vcl/TEdit.h"
#include "platform/vcl/TForm.h"
#include "platform/vcl/TListBox.h"
#include "platform/vcl/TListView.h"
#include "platform/vcl/TMemo.h"
#include "platform/vcl/TPageControl.h"
#include "platform/vcl/TRadioButton.h"
#include "platform/vcl/TScreen.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TTabControl.h"
#include "platform/vcl/VirtualKeys.h"
#include "platform/vcl/testing/SimulatedInput.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A form with a grid that refuses to end a cell edit while Refusing, and
// one control of every kind, each noting what a click on it did.
struct EveryControl
{
    // With Few, only the refusing grid, a button and a second grid are
    // placed on the form.
    explicit EveryControl(bool Few = false)
    {
        KeyStates::Reset();
        Screen->SetWorkAreaRect(TRect{});
        Form.SetBounds(60, 60, 900, 420);
        Place(&Refuser, 10, 10, 200, 90);
        Refuser.SetStoreData(true);
        Refuser.SetCols(2);
        Refuser.SetRows(3);
        Refuser.OnEndCellEdit = [this](TObject *, int32_t, int32_t, bool &Cancel) {
            if (Refusing) {
                ++Refusals;
                Cancel = true;
                if (ToldInAWindow)
                    TellInAWindow();
            }
        };
        Watch(Refuser, "refusing grid");
        Place(&Button, 220, 10, 90, 24);
        Button.SetCaption("&Go");
        Button.OnClick = [this](TObject *) { ++Clicks; };
        Place(&Other, 10, 220, 200, 90);
        Other.SetStoreData(true);
        Other.SetCols(2);
        Other.SetRows(3);
        Watch(Other, "second grid");
        if (!Few)
            PlaceTheOtherKinds();
        Form.Show();
        SimulatedInput::ActivateAndWait(&Form);
    }
    ~EveryControl() { KeyStates::Reset(); }

    void PlaceTheOtherKinds()
    {
        Place(&Speed, 320, 10, 60, 24);
        Speed.SetCaption("Tool");
        Speed.OnClick = [this](TObject *) { ++Clicks; };
        Place(&Edit, 390, 10, 100, 24);
        Edit.OnEnter = [this](TObject *) { ++Entered; };
        Place(&Memo, 500, 10, 100, 50);
        Memo.OnEnter = [this](TObject *) { ++Entered; };
        Place(&Check, 220, 40, 90, 24);
        Check.SetCaption("Check");
        Place(&RadioA, 320, 40, 60, 24);
        RadioA.SetCaption("A");
        RadioA.SetChecked(true);
        Place(&RadioB, 390, 40, 60, 24);
        RadioB.SetCaption("B");
        Place(&List, 10, 110, 120, 60);
        List.Add("One");
        List.Add("Two");
        List.SetItemIndex(0);
        Place(&View, 140, 110, 160, 80);
        GridFixture::FillOneTwo(View);
        Place(&Combo, 310, 110, 120, 24);
        Combo.SetStyle(csDropDown);
        Combo.Items()->Add("One");
        Combo.OnEnter = [this](TObject *) { ++Entered; };
        Place(&Pages, 440, 110, 200, 100);
        PageOne.SetCaption("One");
        PageOne.SetPageControl(&Pages);
        PageTwo.SetCaption("Two");
        PageTwo.SetPageControl(&Pages);
        Place(&Tabs, 650, 110, 200, 60);
        Tabs.Tabs()->Add("One");
        Tabs.Tabs()->Add("Two");
        Place(&Base, 220, 220, 200, 90);
        Base.SetColCount(3);
        Base.SetRowCount(4);
    }

    void Place(TControl *C, int32_t Left, int32_t Top, int32_t Width, int32_t Height)
    {
        C->SetParent(&Form);
        C->SetBounds(Left, Top, Width, Height);
    }

    // Notes each click a grid reports.
    void Watch(TtsGrid &Grid, const std::string &Name)
    {
        Grid.OnClick = [this, Name](TObject *) { Acts.push_back(Name + " click"); };
        Grid.OnDblClick = [this, Name](TObject *) { Acts.push_back(Name + " double click"); };
        Grid.OnClickCell = [this, Name](TObject *, int32_t, int32_t, int32_t, int32_t,
                                        TtsClickPosition,
                                        TtsClickPosition) { Acts.push_back(Name + " click cell"); };
        Grid.OnDblClickCell = [this, Name](TObject *, int32_t, int32_t, TtsClickPosition) {
            Acts.push_back(Name + " double click cell");
        };
    }

    void TellInAWindow() { GridFixture::TellInAWindow(); }
    void GiveBackTheKeys() { GridFixture::GiveBackTheKeys(Form, ToldInAWindow); }

    // A cell of the refusing grid edited as a user starts to.
    void EditRefuser(int32_t Col = 1, int32_t Row = 1)
    {
        const TRect R = Refuser.CellRect(Col, Row);
        SimulatedInput::ClickAt(&Refuser, R.Left + 10, (R.Top + R.Bottom) / 2);
        SimulatedInput::Settle();
        SimulatedInput::Text(&Form, "Pear");
        SimulatedInput::Settle();
    }

    TForm Form{nullptr};
    TtsGrid Refuser{nullptr};
    TButton Button{nullptr};
    TSpeedButton Speed{nullptr};
    TEdit Edit{nullptr};
    TMemo Memo{nullptr};
    TCheckBox Check{nullptr};
    TRadioButton RadioA{nullptr};
    TRadioButton RadioB{nullptr};
    TListBox List{nullptr};
    TListView View{nullptr};
    TComboBox Combo{nullptr};
    TPageControl Pages{nullptr};
    TTabSheet PageOne{nullptr};
    TTabSheet PageTwo{nullptr};
    TTabControl Tabs{nullptr};
    TtsGrid Other{nullptr};
    TDrawGrid_ts Base{nullptr};
    bool Refusing = true;
    bool ToldInAWindow = false;
    int Refusals = 0;
    int Clicks = 0;
    int Entered = 0;
    std::vector<std::string> Acts;
};

void ClickIn(TControl *C, const TRect &R)
{
    SimulatedInput::SystemMouseDown(C, (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
    SimulatedInput::SystemMouseUp(C, (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
}

// One kind of control: a click on it as a user gives it (on the line, tab
// or cell it does not show as chosen now), what a user sees of it, and
// whether the click asks for the focus.
struct Kind
{
    const char *Name;
    bool AsksFocus;
    std::function<TControl *(EveryControl &)> Control;
    std::function<void(EveryControl &)> Click;
    std::function<std::string(EveryControl &)> Shows;
};

const std::vector<Kind> &Kinds()
{
    using T = EveryControl;
    static const std::vector<Kind> K{
        {"button", true, [](T &F) -> TControl * { return &F.Button; },
         [](T &F) { SimulatedInput::SystemClick(&F.Button); },
         [](T &F) { return std::to_string(F.Clicks); }},
        {"speed button", false, [](T &F) -> TControl * { return &F.Speed; },
         [](T &F) { SimulatedInput::SystemClick(&F.Speed); },
         [](T &F) { return std::to_string(F.Clicks); }},
        {"edit", true, [](T &F) -> TControl * { return &F.Edit; },
         [](T &F) { SimulatedInput::SystemClick(&F.Edit); },
         [](T &F) { return std::to_string(F.Entered); }},
        {"memo", true, [](T &F) -> TControl * { return &F.Memo; },
         [](T &F) { SimulatedInput::SystemClick(&F.Memo); },
         [](T &F) { return std::to_string(F.Entered); }},
        {"check box", true, [](T &F) -> TControl * { return &F.Check; },
         [](T &F) { SimulatedInput::SystemClick(&F.Check); },
         [](T &F) { return std::to_string(F.Check.Checked()); }},
        {"radio button", true,
         [](T &F) -> TControl * { return F.RadioA.Checked() ? &F.RadioA : &F.RadioB; },
         [](T &F) {
             // On its round button: the caption ends well before the middle.
             TControl *C = F.RadioA.Checked() ? &F.RadioB : &F.RadioA;
             SimulatedInput::SystemMouseDown(C, 8, C->Height() / 2);
             SimulatedInput::SystemMouseUp(C, 8, C->Height() / 2);
         },
         [](T &F) { return std::string(F.RadioA.Checked() ? "A" : "B"); }},
        {"list box", true, [](T &F) -> TControl * { return &F.List; },
         [](T &F) { SimulatedInput::SystemClickItem(&F.List, 1 - F.List.ItemIndex()); },
         [](T &F) { return std::to_string(F.List.ItemIndex()); }},
        {"list view", true, [](T &F) -> TControl * { return &F.View; },
         [](T &F) { SimulatedInput::SystemClickItem(&F.View, 1 - F.View.ItemIndex()); },
         [](T &F) { return std::to_string(F.View.ItemIndex()); }},
        {"combo box", true, [](T &F) -> TControl * { return &F.Combo; },
         [](T &F) {
             SimulatedInput::SystemMouseDown(&F.Combo, 20, 12);
             SimulatedInput::SystemMouseUp(&F.Combo, 20, 12);
         },
         [](T &F) { return std::to_string(F.Entered); }},
        {"page control's tab", false, [](T &F) -> TControl * { return &F.Pages; },
         [](T &F) {
             ClickIn(&F.Pages, F.Pages.TabRect(F.Pages.ActivePage() == &F.PageOne ? 1 : 0));
         },
         [](T &F) { return std::string(F.Pages.ActivePage() == &F.PageOne ? "one" : "two"); }},
        {"tab control's tab", false, [](T &F) -> TControl * { return &F.Tabs; },
         [](T &F) { ClickIn(&F.Tabs, F.Tabs.TabRect(1 - F.Tabs.TabIndex())); },
         [](T &F) { return std::to_string(F.Tabs.TabIndex()); }},
        {"second grid", true, [](T &F) -> TControl * { return &F.Other; },
         [](T &F) {
             ClickIn(&F.Other, F.Other.CellRect(1, F.Other.GetCurrentDataRow() == 1 ? 2 : 1));
         },
         [](T &F) { return std::to_string(F.Other.GetCurrentDataRow()); }},
        {"base grid", true, [](T &F) -> TControl * { return &F.Base; },
         [](T &F) { ClickIn(&F.Base, F.Base.CellRect(1, F.Base.Row() == 1 ? 2 : 1)); },
         [](T &F) { return std::to_string(F.Base.Row()); }},
    };
    return K;
}

} // namespace

TEST(RefusedGesture, TheRefusalSpendsItsClickAndTheNextClickActsOnEveryKindOfControl)
{
    int Cases = 0;
    for (const Kind &Refused : Kinds()) {
        // One form for all the clicks after a refusal on this kind, as a
        // user goes on in one window: a click left over from an earlier
        // round would show as a later click eaten.
        EveryControl F;
        for (const Kind &Next : Kinds()) {
            // Under the sanitizers: after each refusal, a click on the same
            // control, on a button and on a control that draws itself.
            if (ThinSweeps() && &Next != &Refused && std::string(Next.Name) != "button" &&
                std::string(Next.Name) != "second grid")
                continue;
            const std::string Name = std::string("refused ") + Refused.Name + ", then " + Next.Name;
            F.Refusing = true;
            F.EditRefuser();
            ASSERT_TRUE(F.Refuser.CellEditing()) << Name;
            F.Refusals = 0;
            const std::string Before = Refused.Shows(F);
            Refused.Click(F);
            SimulatedInput::Settle();
            if (Refused.AsksFocus) {
                EXPECT_EQ(F.Refusals, 1) << Name;
                EXPECT_EQ(Refused.Shows(F), Before) << Name << ": the refused click acted";
                EXPECT_TRUE(SimulatedInput::HasFocus(&F.Refuser)) << Name;
            } else {
                EXPECT_EQ(F.Refusals, 0) << Name;
                EXPECT_NE(Refused.Shows(F), Before) << Name << ": a click that asks no focus acts";
            }
            EXPECT_TRUE(F.Refuser.CellEditing()) << Name;
            // The user gives the edit up, and clicks the next control.
            SimulatedInput::Key(&F.Form, VK_ESCAPE);
            SimulatedInput::Settle();
            ASSERT_FALSE(F.Refuser.CellEditing()) << Name;
            const std::string Shown = Next.Shows(F);
            Next.Click(F);
            SimulatedInput::Settle();
            EXPECT_NE(Next.Shows(F), Shown) << Name << ": the click after the fix was eaten";
            if (Next.AsksFocus) {
                EXPECT_TRUE(SimulatedInput::HasFocus(Next.Control(F))) << Name;
            }
            EXPECT_EQ(F.Refusals, Refused.AsksFocus ? 1 : 0) << Name;
            ++Cases;
        }
    }
    EXPECT_EQ(Cases, ThinSweeps() ? 13 * 3 - 2 : 169);
}

namespace {

// Where a refused press lands: another cell of the grid being edited, a
// cell of a second grid, a button.
enum class Aim { SameGrid, RowBar, Heading, SecondGrid, Button };

struct Press
{
    const char *Name;
    // Whether a grid asks for the focus (or, on its own cells, to end the
    // edit) at this press; a control of the window system takes the focus
    // at a press of any button.
    bool GridAsks;
    std::function<void(TControl *, int32_t, int32_t)> Give;
};

const std::vector<Press> &Presses()
{
    using namespace SimulatedInput;
    static const std::vector<Press> P{
        {"click", true,
         [](TControl *C, int32_t X, int32_t Y) {
             SystemMouseDown(C, X, Y);
             SystemMouseUp(C, X, Y);
         }},
        {"double click", true,
         [](TControl *C, int32_t X, int32_t Y) { SystemDoubleClick(C, X, Y); }},
        {"right click", true,
         [](TControl *C, int32_t X, int32_t Y) {
             SystemMouseDown(C, X, Y, mbRight);
             SystemMouseUp(C, X, Y, mbRight);
         }},
        {"middle click", false,
         [](TControl *C, int32_t X, int32_t Y) {
             SystemMouseDown(C, X, Y, mbMiddle);
             SystemMouseUp(C, X, Y, mbMiddle);
         }},
        {"press dragged a row down and let go", true,
         [](TControl *C, int32_t X, int32_t Y) {
             SystemMouseDown(C, X, Y);
             SystemMouseMove(C, X, Y + 8, true);
             SystemMouseMove(C, X, Y + 16, true);
             SystemMouseUp(C, X, Y + 16);
         }},
    };
    return P;
}

struct Aimed
{
    const char *Name;
    Aim Where;
};

const std::vector<Aimed> Aims{
    {"another cell of the same grid", Aim::SameGrid},
    {"the same grid's row bar", Aim::RowBar},
    {"the same grid's heading", Aim::Heading},
    {"a second grid", Aim::SecondGrid},
    {"a button", Aim::Button},
};

// The keys that leave the edited cell, within the grid or, with WantTabs
// off, out of it.
struct LeavingKey
{
    const char *Name;
    uint16_t Vk;
    TShiftState Shift;
};

const std::vector<LeavingKey> LeavingKeys{
    {"Tab", VK_TAB, {}},      {"Shift+Tab", VK_TAB, TShiftState(ssShift)},
    {"Enter", VK_RETURN, {}}, {"Down", VK_DOWN, {}},
    {"Right", VK_RIGHT, {}},
};

// What a user sees of the grids and the button, and what they reported.
std::string Seen(EveryControl &F)
{
    std::string S = "refusing grid at " + std::to_string(F.Refuser.GetCurrentDataCol()) + "," +
                    std::to_string(F.Refuser.GetCurrentDataRow()) +
                    (SimulatedInput::HasFocus(&F.Refuser) ? " focused" : "") + ", selection " +
                    std::to_string(F.Refuser.GridStatus()) + "; second grid at row " +
                    std::to_string(F.Other.GetCurrentDataRow()) + ", selection " +
                    std::to_string(F.Other.GridStatus()) + "; button clicked " +
                    std::to_string(F.Clicks);
    for (const std::string &A : F.Acts)
        S += "; " + A;
    return S;
}

// One gesture of the family: what it is, how the window is set for it,
// the gesture itself, and whether it asks the edit to end.
struct Gesture
{
    std::string Name;
    bool WantTabs = true;
    bool Asks = true;
    std::function<void(EveryControl &)> Give;
};

// Every kind of press on every kind of place it may land, and every key
// that leaves the cell, within the grid or (tabs left to the window) out
// of it.
std::vector<Gesture> Family()
{
    std::vector<Gesture> All;
    for (const Press &P : Presses())
        for (const Aimed &A : Aims) {
            auto Give = [&P, Where = A.Where](EveryControl &F) {
                TControl *On = Where == Aim::SecondGrid ? static_cast<TControl *>(&F.Other)
                               : Where == Aim::Button   ? static_cast<TControl *>(&F.Button)
                                                        : static_cast<TControl *>(&F.Refuser);
                const TRect R = Where == Aim::SameGrid     ? F.Refuser.CellRect(1, 1)
                                : Where == Aim::RowBar     ? F.Refuser.CellRect(0, 1)
                                : Where == Aim::Heading    ? F.Refuser.CellRect(1, 0)
                                : Where == Aim::SecondGrid ? F.Other.CellRect(1, 2)
                                                           : TRect{0, 0, On->Width(), On->Height()};
                P.Give(On, (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
            };
            All.push_back({std::string(P.Name) + " on " + A.Name, true,
                           P.GridAsks || A.Where == Aim::Button, Give});
        }
    for (const bool WantTabs : {true, false})
        for (const LeavingKey &K : LeavingKeys)
            All.push_back({std::string(K.Name) +
                               (WantTabs ? ", tabs kept in the grid" : ", tabs left to the window"),
                           WantTabs, true, [K](EveryControl &F) {
                               SimulatedInput::KeyWith(&F.Form, K.Shift, K.Vk);
                           }});
    return All;
}

} // namespace

// A gesture that a refusal to end the edit stops is spent whole, whatever
// its kind: the second click of a double click, the moves and release of
// a held button, a key that leaves the cell; nothing of it acts anywhere,
// and the refusal is asked (and so told) once, whether it is told in a
// message of its own or not. Once the edit is given up, the same gesture
// acts.
TEST(RefusedGesture, ARefusedGestureIsSpentWholeAndAskedOnceWhateverItsKind)
{
    const std::vector<Gesture> Gestures = Family();
    int Cases = 0;
    for (const bool InAWindow : {false, true})
        for (const Gesture &G : Gestures) {
            // Under the sanitizers a refusal told in a window costs most:
            // there only the double clicks and the tabs left to the window
            // are told so.
            if (ThinSweeps() && InAWindow && G.Name.rfind("double click", 0) != 0 &&
                G.Name.find("tabs left to the window") == std::string::npos)
                continue;
            const std::string Name = G.Name + (InAWindow ? ", told in a window" : "");
            EveryControl F(true);
            F.Refuser.WantTabs = G.WantTabs;
            F.EditRefuser(2, 2);
            ASSERT_TRUE(F.Refuser.CellEditing()) << Name;
            const std::string Before = Seen(F);
            F.Refusals = 0;
            F.ToldInAWindow = InAWindow;
            G.Give(F);
            F.GiveBackTheKeys();
            EXPECT_EQ(F.Refusals, G.Asks ? 1 : 0) << Name;
            EXPECT_TRUE(F.Refuser.CellEditing()) << Name;
            EXPECT_EQ(VarToStr(F.Refuser.GetCellValue(2, 2)), AnsiString("Pear")) << Name;
            EXPECT_TRUE(SimulatedInput::HasFocus(&F.Refuser)) << Name;
            if (G.Asks) {
                EXPECT_EQ(Seen(F), Before) << Name << ": the refused gesture acted";
            }
            // The user gives the edit up; the same gesture is the user's
            // again.
            F.Refusing = false;
            SimulatedInput::Key(&F.Form, VK_ESCAPE);
            SimulatedInput::Settle();
            ASSERT_FALSE(F.Refuser.CellEditing()) << Name;
            const std::string Given = Seen(F);
            G.Give(F);
            SimulatedInput::Settle();
            EXPECT_NE(Seen(F), Given)
                << Name << ": the gesture after the edit was given up was eaten";
            ++Cases;
        }
    EXPECT_EQ(Cases, ThinSweeps() ? 5 * 5 + 5 * 2 + 5 + 5 : 2 * (5 * 5 + 5 * 2));
}
