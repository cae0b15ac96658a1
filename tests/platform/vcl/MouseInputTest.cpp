// Mouse input as the window system gives it: a disabled control hears none
// of it, the widget that took the press hears its release unless a control
// took the mouse since, a drop-down over a modal window takes clicks, and a
// list's lines are clicked where they are drawn, and a click where a list
// has no line changes nothing.
#include "platform/vcl/testing/DialogScript.h"
#include "platform/vcl/KeyStates.h"
#include "platform/vcl/testing/SimulatedInput.h"
#include "platform/vcl/TCustomControl.h"
#include "platform/vcl/TForm.h"
#include "platform/vcl/TListBox.h"
#include "platform/vcl/TListView.h"
#include "platform/vcl/TPanel.h"
#include "platform/vcl/ThreadHooks.h"
#include "platform/vcl/VirtualKeys.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A control that logs the mouse and key messages it is handed.
class Logged : public TCustomControl
{
public:
    explicit Logged(TComponent *Owner, std::vector<std::string> &Log)
        : TCustomControl(Owner), FLog(Log)
    {
    }

protected:
    void MouseDown(TMouseButton, TShiftState, int X, int Y) override
    {
        FLog.push_back("down " + std::to_string(X) + "," + std::to_string(Y));
    }
    void MouseUp(TMouseButton, TShiftState, int X, int Y) override
    {
        FLog.push_back("up " + std::to_string(X) + "," + std::to_string(Y));
    }
    void MouseMove(TShiftState, int X, int Y) override
    {
        FLog.push_back("move " + std::to_string(X) + "," + std::to_string(Y));
    }
    void KeyDown(uint16_t &Key, TShiftState) override
    {
        FLog.push_back("key " + std::to_string(Key));
    }

private:
    std::vector<std::string> &FLog;
};

std::vector<int32_t> SelectedLines(const TListBox &L)
{
    std::vector<int32_t> V;
    for (int32_t I = 0; I < L.Count(); ++I)
        if (L.Selected(I))
            V.push_back(I);
    return V;
}

} // namespace

TEST(MouseInput, ADisabledControlRunsNoHandlerOfAnInput)
{
    TForm Form(nullptr);
    Form.SetBounds(0, 0, 400, 300);
    int FormClicks = 0;
    Form.OnClick = [&](TObject *) { ++FormClicks; };
    auto *List = new TListBox(&Form);
    List->SetParent(&Form);
    List->SetBounds(10, 10, 120, 100);
    for (const char *Line : {"one", "two", "three"})
        List->Add(Line);
    auto *Panel = new TPanel(&Form);
    Panel->SetParent(&Form);
    Panel->SetBounds(150, 10, 100, 100);
    std::vector<std::string> Log;
    auto *Own = new Logged(&Form, Log);
    Own->SetParent(&Form);
    Own->SetBounds(270, 10, 100, 100);
    std::vector<std::string> Clicks;
    List->OnClick = [&](TObject *) { Clicks.push_back("list"); };
    Panel->OnClick = [&](TObject *) { Clicks.push_back("panel"); };
    Own->OnClick = [&](TObject *) { Clicks.push_back("own"); };
    Form.Show();
    SimulatedInput::ActivateAndWait(&Form);

    // Enabled, each hears its click.
    SimulatedInput::ClickAt(List, 20, 8);
    SimulatedInput::Click(Panel);
    SimulatedInput::ClickAt(Own, 30, 30);
    EXPECT_EQ(Clicks, (std::vector<std::string>{"list", "panel", "own"}));
    EXPECT_EQ(Log, (std::vector<std::string>{"down 30,30", "up 30,30"}));

    Clicks.clear();
    Log.clear();
    for (TControl *C : std::vector<TControl *>{List, Panel, Own})
        C->SetEnabled(false);
    const int Selected = List->ItemIndex();
    SimulatedInput::ClickAt(List, 20, 24);
    SimulatedInput::MouseDown(List, 20, 40);
    SimulatedInput::MouseUp(List, 20, 40);
    SimulatedInput::Click(Panel);
    SimulatedInput::MouseDown(Own, 30, 30);
    SimulatedInput::MouseMove(Own, 35, 35, true);
    SimulatedInput::MouseUp(Own, 35, 35);
    SimulatedInput::Wheel(Own, 30, 30, -120);
    EXPECT_TRUE(Clicks.empty()) << Clicks.front();
    EXPECT_TRUE(Log.empty()) << Log.front();
    EXPECT_EQ(List->ItemIndex(), Selected);
}

TEST(MouseInput, TheReleaseGoesToTheWidgetThatTookThePress)
{
    TForm Form(nullptr);
    Form.SetBounds(0, 0, 300, 200);
    std::vector<std::string> Log, Other;
    auto *Own = new Logged(&Form, Log);
    Own->SetParent(&Form);
    Own->SetBounds(10, 10, 100, 100);
    auto *Beside = new Logged(&Form, Other);
    Beside->SetParent(&Form);
    Beside->SetBounds(120, 10, 100, 100);
    Form.Show();
    SimulatedInput::ActivateAndWait(&Form);
    // Pressed on the first control, dragged and let go over the second:
    // the first hears the move and the release, at points of its own.
    SimulatedInput::MouseDown(&Form, 40, 40);
    SimulatedInput::MouseMove(&Form, 150, 40, true);
    SimulatedInput::MouseUp(&Form, 150, 40);
    EXPECT_EQ(Log, (std::vector<std::string>{"down 30,30", "move 140,30", "up 140,30"}));
    EXPECT_TRUE(Other.empty()) << Other.front();
    // With no button held, a move goes to the control under the mouse.
    SimulatedInput::MouseMove(&Form, 150, 40, false);
    EXPECT_EQ(Other, (std::vector<std::string>{"move 30,30"}));
}

// The simulated mouse and the window system's own (through Qt's delivery)
// must agree: a control handed the press hears the drag and the release.
TEST(MouseInput, TheControlThatTookTheMouseHearsTheDragAndTheRelease)
{
    struct Source
    {
        const char *Name;
        std::function<void(TControl *, int, int)> Down, Drag, Up;
    };
    const Source Sources[] = {
        {"simulated", [](TControl *C, int X, int Y) { SimulatedInput::MouseDown(C, X, Y); },
         [](TControl *C, int X, int Y) { SimulatedInput::MouseMove(C, X, Y, true); },
         [](TControl *C, int X, int Y) { SimulatedInput::MouseUp(C, X, Y); }},
        {"window system",
         [](TControl *C, int X, int Y) { SimulatedInput::SystemMouseDown(C, X, Y); },
         [](TControl *C, int X, int Y) { SimulatedInput::SystemMouseMove(C, X, Y, true); },
         [](TControl *C, int X, int Y) { SimulatedInput::SystemMouseUp(C, X, Y); }},
    };
    for (const Source &S : Sources) {
        TForm Form(nullptr);
        Form.SetBounds(0, 0, 300, 200);
        std::vector<std::string> Pressed, Holder;
        auto *Own = new Logged(&Form, Pressed);
        Own->SetParent(&Form);
        Own->SetBounds(10, 10, 100, 100);
        auto *Taker = new Logged(&Form, Holder);
        Taker->SetParent(&Form);
        Taker->SetBounds(120, 10, 100, 100);
        Form.Show();
        SimulatedInput::ActivateAndWait(&Form);
        // The hand over the control first: the window system reports a
        // move before a press elsewhere.
        SimulatedInput::SystemMouseMove(&Form, 40, 40, false);
        Pressed.clear();
        S.Down(&Form, 40, 40);
        // As a grid hands a press to the editor over the cell.
        Taker->SetMouseCapture(true);
        S.Drag(&Form, 60, 40);
        S.Up(&Form, 60, 40);
        Taker->SetMouseCapture(false);
        EXPECT_EQ(Pressed, (std::vector<std::string>{"down 30,30"})) << S.Name;
        EXPECT_EQ(Holder, (std::vector<std::string>{"move -60,30", "up -60,30"})) << S.Name;
    }
}

// A window shown without activation while a modal window runs is the modal
// window's own: the window system's clicks reach it, and the mouse hook
// hears each press once, as the press of the control under the mouse.
TEST(MouseInput, ADropDownOverAModalWindowTakesTheRealMouse)
{
    DialogScript::Install();
    std::vector<TWinControl *> Hooked;
    HHOOK Hook = SetMouseHook([&](uint32_t Message, const TMouseHookStruct &Data) {
        if (Message == WM_LBUTTONDOWN)
            Hooked.push_back(Data.Window);
    });
    TForm Dialog(nullptr);
    Dialog.SetBounds(0, 0, 300, 200);
    TForm DropDown(nullptr);
    DropDown.SetBorderStyle(bsNone);
    DropDown.SetShowWithoutActivation(true);
    DropDown.SetBounds(20, 60, 120, 100);
    std::vector<std::string> Log;
    auto *List = new Logged(&DropDown, Log);
    List->SetParent(&DropDown);
    List->SetBounds(0, 0, 120, 100);
    DialogScript::QueueModal([&](TForm *) {
        DropDown.Show();
        SimulatedInput::Settle();
        SimulatedInput::SystemMouseMove(List, 20, 30, false);
        SimulatedInput::SystemMouseDown(List, 20, 30);
        SimulatedInput::SystemMouseUp(List, 20, 30);
        DropDown.Hide();
    });
    Dialog.ShowModal();
    UnhookWindowsHookEx(Hook);
    DialogScript::Remove();
    EXPECT_EQ(Log, (std::vector<std::string>{"move 20,30", "down 20,30", "up 20,30"}));
    EXPECT_EQ(Hooked, (std::vector<TWinControl *>{List}));
}

TEST(MouseInput, ClickingListLinesSelectsAsTheMouseDoes)
{
    TForm Form(nullptr);
    Form.SetBounds(0, 0, 300, 300);
    auto *List = new TListBox(&Form);
    List->SetParent(&Form);
    List->SetBounds(10, 10, 150, 80);
    List->SetMultiSelect(true);
    for (int I = 0; I < 12; ++I)
        List->Add("line " + std::to_string(I));
    int Clicks = 0;
    List->OnClick = [&](TObject *) { ++Clicks; };
    Form.Show();
    SimulatedInput::ActivateAndWait(&Form);
    const TShiftState Shift(ssShift), Ctrl(ssCtrl);
    struct Step
    {
        int32_t Line;
        TShiftState Keys;
        std::vector<int32_t> Want;
    };
    // Shift extends from the line last clicked without it; a line out of
    // view is scrolled to first.
    const Step Steps[] = {
        {1, {}, {1}},      {4, Shift, {1, 2, 3, 4}}, {2, Shift, {1, 2}},     {6, Ctrl, {1, 2, 6}},
        {2, Ctrl, {1, 6}}, {10, {}, {10}},           {8, Shift, {8, 9, 10}},
    };
    int Count = 0;
    for (const Step &S : Steps) {
        SimulatedInput::ClickItem(List, S.Line, S.Keys);
        ++Count;
        EXPECT_EQ(SelectedLines(*List), S.Want) << "line " << S.Line;
        EXPECT_EQ(List->ItemIndex(), S.Line);
        EXPECT_EQ(Clicks, Count);
    }
    KeyStates::Reset();
}

// A click on a list's blank part, below its last line, changes nothing:
// the lines the user chose stay chosen and no click is reported, whatever
// the button, the keys held or a second click, in a list box of one line
// or of several and in a list view.
TEST(MouseInput, AClickWhereAListHasNoLineChangesNothing)
{
    TForm Form(nullptr);
    Form.SetBounds(0, 0, 560, 300);
    auto *Multi = new TListBox(&Form);
    auto *Single = new TListBox(&Form);
    auto *View = new TListView(&Form);
    int Events = 0;
    int32_t Left = 10;
    for (TListBox *L : {Multi, Single}) {
        L->SetParent(&Form);
        L->SetBounds(Left, 10, 150, 120);
        Left += 170;
        for (int I = 0; I < 3; ++I)
            L->Add("line " + std::to_string(I));
        L->OnClick = [&](TObject *) { ++Events; };
    }
    Multi->SetMultiSelect(true);
    View->SetParent(&Form);
    View->SetBounds(Left, 10, 180, 120);
    View->AddColumn("Name", 120);
    for (int I = 0; I < 3; ++I) {
        View->AddItem()->Caption = "line " + std::to_string(I);
        View->ItemChanged(I);
    }
    View->OnClick = [&](TObject *) { ++Events; };
    View->OnSelectItem = [&](TObject *) { ++Events; };
    Form.Show();
    SimulatedInput::ActivateAndWait(&Form);
    // What the user chose: lines 0 and 2 of the multi-select list, line 1
    // of the others.
    auto Choose = [&] {
        SimulatedInput::ClickItem(Multi, 0);
        SimulatedInput::ClickItem(Multi, 2, TShiftState(ssCtrl));
        SimulatedInput::ClickItem(Single, 1);
        SimulatedInput::ClickItem(View, 1);
        SimulatedInput::Settle();
    };
    auto State = [&] {
        std::string S;
        for (int32_t I : SelectedLines(*Multi))
            S += std::to_string(I) + " ";
        return S + "/ " + std::to_string(Multi->ItemIndex()) + " / " +
               std::to_string(Single->ItemIndex()) + " " + std::to_string(Single->Selected(1)) +
               " / " + std::to_string(View->ItemIndex());
    };
    struct Way
    {
        const char *Name;
        std::function<void(TControl *, int32_t, int32_t)> Click;
    };
    const std::vector<Way> Ways{
        {"a click",
         [](TControl *C, int32_t X, int32_t Y) {
             SimulatedInput::SystemMouseDown(C, X, Y);
             SimulatedInput::SystemMouseUp(C, X, Y);
         }},
        {"a right click",
         [](TControl *C, int32_t X, int32_t Y) {
             SimulatedInput::MouseDown(C, X, Y, true);
             SimulatedInput::MouseUp(C, X, Y, true);
         }},
        {"a double click",
         [](TControl *C, int32_t X, int32_t Y) {
             for (int I = 0; I < 2; ++I) {
                 SimulatedInput::MouseDown(C, X, Y);
                 SimulatedInput::MouseUp(C, X, Y);
             }
         }},
        {"a click with Ctrl",
         [](TControl *C, int32_t X, int32_t Y) {
             SimulatedInput::MouseDown(C, X, Y, false, TShiftState(ssCtrl));
             SimulatedInput::MouseUp(C, X, Y, false, TShiftState(ssCtrl));
         }},
        {"a click with Shift",
         [](TControl *C, int32_t X, int32_t Y) {
             SimulatedInput::MouseDown(C, X, Y, false, TShiftState(ssShift));
             SimulatedInput::MouseUp(C, X, Y, false, TShiftState(ssShift));
         }},
        {"a drag from the blank part onto the lines",
         [](TControl *C, int32_t X, int32_t Y) {
             SimulatedInput::MouseDown(C, X, Y);
             SimulatedInput::MouseMove(C, X, 12, true);
             SimulatedInput::MouseUp(C, X, 12);
         }},
    };
    int Cases = 0;
    for (const Way &W : Ways)
        for (TControl *List : std::initializer_list<TControl *>{Multi, Single, View}) {
            Choose();
            const std::string Chosen = State();
            ASSERT_EQ(Chosen, "0 2 / 2 / 1 1 / 1");
            Events = 0;
            W.Click(List, 60, 105);
            SimulatedInput::Settle();
            EXPECT_EQ(State(), Chosen) << W.Name << " on list " << Cases % 3;
            EXPECT_EQ(Events, 0) << W.Name << " on list " << Cases % 3;
            ++Cases;
        }
    EXPECT_EQ(Cases, 18);
    KeyStates::Reset();
}
