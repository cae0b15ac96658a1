// Main menus, actions and the controls linked to them, splitters and
// status bars: linked items show the action's state and run it, shortcuts
// find the enabled entry, a gone action leaves its clients usable, and a
// splitter resizes its control only within the limits it is given.
#include "platform/vcl/Exception.h"
#include "platform/vcl/testing/SimulatedInput.h"
#include "platform/vcl/TAction.h"
#include "platform/vcl/TBitmap.h"
#include "platform/vcl/TForm.h"
#include "platform/vcl/TImageList.h"
#include "platform/vcl/TMainMenu.h"
#include "platform/vcl/TPanel.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TSplitter.h"
#include "platform/vcl/TStatusBar.h"
#include "platform/vcl/TToolBar.h"
#include "platform/vcl/VirtualKeys.h"
#include "platform/vcl/private/TControlWidget.h"

#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Gives each test a form of its own and a log in which event handlers leave their names, so that a
// test can check what ran, how often and in what order. Items, buttons, bars and actions are
// created with the form as owner and then joined by parent, action list or menu. Tests act through
// the controls' own calls; the menu opening test instead reaches into the Qt widgets behind the
// form. State carries over from step to step within a test, so the expected log sizes count the
// earlier clicks too.
struct MenuHost
{
    TForm Form{nullptr};
    std::vector<std::string> Log;
    MenuHost() { Form.SetBounds(0, 0, 400, 300); }
    // The handler keeps its own copy of What but only a pointer to this host, so it must not run
    // once the host is gone.
    TNotifyEvent Note(const std::string &What)
    {
        return [this, What](TObject *) { Log.push_back(What); };
    }
};

TEST(Action, LinkedItemAndButtonShowItsStateAndRunIt)
{
    MenuHost H;
    auto *List = new TActionList(&H.Form);
    auto *A = new TAction(&H.Form);
    A->SetActionList(List);
    A->SetCaption("Execute");
    A->SetHint("Execute Session");
    A->OnExecute = H.Note("execute");
    auto *Item = new TMenuItem(&H.Form);
    // This caption is hidden while an action is linked, not lost: it is expected back at the end,
    // when the action has been deleted.
    Item->SetCaption("ignored");
    Item->SetAction(A);
    auto *Button = new TSpeedButton(&H.Form);
    Button->SetParent(&H.Form);
    Button->SetAction(A);

    EXPECT_EQ(Item->Caption(), "Execute");
    EXPECT_EQ(Button->Hint(), "Execute Session");
    Item->Click();
    Button->Click();
    EXPECT_EQ(H.Log, (std::vector<std::string>{"execute", "execute"}));

    A->SetEnabled(false);
    EXPECT_FALSE(Item->Enabled());
    EXPECT_FALSE(Button->Enabled());
    Item->Click();
    Button->Click();
    // A disabled action refuses a direct Execute as well as its clients' clicks, so the log keeps
    // the two entries from before.
    EXPECT_FALSE(A->Execute());
    EXPECT_EQ(H.Log.size(), 2u);

    // An update handler sets the picture from the state.
    A->Tag = 10;
    // Tag holds the first of two picture indexes: 10 + 0 while disabled, 10 + 1 once enabled.
    // UpdateActions runs this handler, and the linked item and button take over the new index.
    A->OnUpdate = [A](TObject *) { A->SetImageIndex(A->Tag + (A->Enabled() ? 1 : 0)); };
    List->UpdateActions();
    EXPECT_EQ(Button->ImageIndex(), 10);
    A->SetEnabled(true);
    List->UpdateActions();
    EXPECT_EQ(Item->ImageIndex(), 11);
    EXPECT_TRUE(Button->Enabled());

    // Gone, the action leaves its clients to themselves.
    delete A;
    EXPECT_EQ(Item->Action(), nullptr);
    EXPECT_EQ(Button->Action(), nullptr);
    EXPECT_EQ(Item->Caption(), "ignored");
    EXPECT_EQ(List->ActionCount(), 0);
    Button->Click();
}

TEST(MainMenu, ShortcutsReachTheEnabledEntryOrAction)
{
    MenuHost H;
    auto *Menu = new TMainMenu(&H.Form);
    auto *File = new TMenuItem(&H.Form);
    File->SetCaption("&File");
    Menu->Items()->Add(File);
    auto *Open = new TMenuItem(&H.Form);
    Open->SetCaption("&Open");
    Open->SetShortCut(scCtrl | 'O');
    Open->OnClick = H.Note("open");
    File->Add(Open);
    Menu->Attach(&H.Form);
    EXPECT_GT(Menu->Height(), 0);
    EXPECT_EQ(Menu->BarCaption(0), "&File");

    auto *List = new TActionList(&H.Form);
    auto *Run = new TAction(&H.Form);
    Run->SetActionList(List);
    Run->SetShortCut(VK_F9);
    Run->OnExecute = H.Note("run");

    struct Case
    {
        uint16_t Key;
        TShiftState Shift;
        bool Menu, Action;
    };
    // The modifiers must match exactly: the entry set to Ctrl+O answers neither to O alone nor to
    // Ctrl+Shift+O.
    const Case Cases[] = {
        {'O', TShiftState(ssCtrl), true, false},
        {'O', TShiftState(), false, false},
        {'O', TShiftState(ssCtrl) + ssShift, false, false},
        {VK_F9, TShiftState(), false, true},
    };
    for (const Case &C : Cases) {
        // IsShortCut does more than ask: on a match it also runs the entry or action. These calls
        // alone fill the log checked below, once for each true in the table.
        EXPECT_EQ(Menu->IsShortCut(C.Key, C.Shift), C.Menu);
        EXPECT_EQ(List->IsShortCut(C.Key, C.Shift), C.Action);
    }
    EXPECT_EQ(H.Log, (std::vector<std::string>{"open", "run"}));
    Open->SetEnabled(false);
    EXPECT_FALSE(Menu->IsShortCut('O', TShiftState(ssCtrl)));
}

// A menu's own click runs as the menu opens, so that it can enable its
// entries first (Copy only with something to copy).
TEST(MainMenu, AMenusClickRunsAsItOpensAndSetsItsEntries)
{
    MenuHost H;
    auto *Menu = new TMainMenu(&H.Form);
    auto *Edit = new TMenuItem(&H.Form);
    Edit->SetCaption("&Edit");
    Menu->Items()->Add(Edit);
    auto *Copy = new TMenuItem(&H.Form);
    Copy->SetCaption("&Copy");
    Edit->Add(Copy);
    bool CanCopy = false;
    // CanCopy is captured by reference, so the value set in the loop counts at the next opening.
    Edit->OnClick = [&](TObject *) { Copy->SetEnabled(CanCopy); };
    Menu->Attach(&H.Form);

    QMenuBar *Bar = H.Form.Widget()->findChild<QMenuBar *>();
    ASSERT_NE(Bar, nullptr);
    QMenu *Drop = Bar->actions().at(0)->menu();
    ASSERT_NE(Drop, nullptr);
    for (bool Can : {false, true, false}) {
        CanCopy = Can;
        // Emitting the signal stands for the user opening the menu, without a popup on the screen.
        // The entry count is checked at each round, so repeated openings must not add Copy again.
        emit Drop->aboutToShow();
        ASSERT_EQ(Drop->actions().size(), 1);
        EXPECT_EQ(Drop->actions().at(0)->isEnabled(), Can);
    }
}

TEST(Splitter, ResizesItsControlWithinTheLimits)
{
    MenuHost H;
    auto *Left = new TPanel(&H.Form);
    Left->SetParent(&H.Form);
    Left->SetBounds(0, 0, 100, 300);
    auto *Bar = new TSplitter(&H.Form);
    Bar->SetParent(&H.Form);
    Bar->SetBounds(100, 0, 4, 300);
    Bar->SetControl(Left);
    Bar->SetMinSize(50);
    Bar->OnCanResize = [](TObject *, int32_t &NewSize, bool &Accept) { Accept = NewSize <= 250; };
    Bar->OnMoved = H.Note("moved");

    struct Case
    {
        int32_t Asked, Width;
        bool Moved;
    };
    // The cases run in order, each from the width the one before left. 150 is accepted; 300 is
    // over the handler's 250, so 150 stays; 10 is raised to the minimum of 50; the last asks for
    // the width already there, so nothing moves. OnMoved therefore runs twice.
    const Case Cases[] = {{150, 150, true}, {300, 150, false}, {10, 50, true}, {50, 50, false}};
    for (const Case &C : Cases) {
        EXPECT_EQ(Bar->MoveTo(C.Asked), C.Moved) << C.Asked;
        EXPECT_EQ(Left->Width(), C.Width);
        EXPECT_EQ(Bar->Left(), C.Width);
    }
    EXPECT_EQ(H.Log.size(), 2u);
}

TEST(ToolBar, PlacesItsControlsSideBySide)
{
    MenuHost H;
    auto *Bar = new TToolBar(&H.Form);
    Bar->SetParent(&H.Form);
    Bar->SetBounds(0, 0, 400, 30);
    auto *A = new TSpeedButton(&H.Form);
    A->SetParent(Bar);
    auto *B = new TSpeedButton(&H.Form);
    B->SetParent(Bar);
    Bar->Arrange();
    EXPECT_EQ(A->Left(), Bar->Indent());
    EXPECT_EQ(B->Left(), A->Left() + A->Width() + Bar->Spacing());
    // A hidden control takes up no room, neither its width nor the spacing after it, so at the
    // next Arrange B moves to the start.
    A->SetVisible(false);
    Bar->Arrange();
    EXPECT_EQ(B->Left(), Bar->Indent());
}

TEST(StatusBar, PanelsHoldTheirTextsAndRefuseBadIndexes)
{
    MenuHost H;
    auto *Status = new TStatusBar(&H.Form);
    Status->SetParent(&H.Form);
    EXPECT_EQ(Status->AddPanel(100), 0);
    EXPECT_EQ(Status->AddPanel(50), 1);
    Status->SetPanelText(1, "Ready");
    EXPECT_EQ(Status->PanelText(1), "Ready");
    EXPECT_THROW(Status->PanelText(2), EListError);
    EXPECT_THROW(Status->SetPanelWidth(-1, 5), EListError);
    Status->SetSimplePanel(true);
    Status->SetSimpleText("Busy");
    EXPECT_EQ(Status->SimpleText(), "Busy");
}

TEST(ImageList, KeepsCopiesAtItsOwnSize)
{
    TImageList Images(nullptr);
    Images.SetSize(16, 16);
    // One side is larger than the list's 16 and the other smaller, so the stored picture must
    // change in both directions.
    TBitmap Big(32, 8);
    EXPECT_EQ(Images.Add(&Big), 0);
    ASSERT_NE(Images.Image(0), nullptr);
    EXPECT_EQ(Images.Image(0)->Width(), 16);
    EXPECT_EQ(Images.Image(0)->Height(), 16);
    // An index out of range gives null here, not an exception as with the status bar's panels.
    EXPECT_EQ(Images.Image(1), nullptr);
    EXPECT_EQ(Images.Image(-1), nullptr);
}

} // namespace
