// Combo boxes, radio buttons, tab controls and the clipboard: what code
// sets runs no user event (except a radio button's OnClick), what the user
// does runs the events in the order the callers rely on.
#include "platform/vcl/Exception.h"
#include "platform/vcl/testing/SimulatedInput.h"
#include "platform/vcl/TClipboard.h"
#include "platform/vcl/TComboBox.h"
#include "platform/vcl/TForm.h"
#include "platform/vcl/TRadioButton.h"
#include "platform/vcl/TTabControl.h"
#include "platform/vcl/TUpDown.h"
#include "platform/vcl/private/StdControlInner.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QToolButton>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Each control is worked in two ways, by its setters as program code would and by simulated user
// actions, and the events that ran are compared with an expected list. The form owns the controls
// made on it, so the tests delete none of them. Note gives a handler that appends a fixed label to
// the shared Log, so the order of the labels is the order in which the events ran. The handlers
// keep the address of their Host, which must therefore stay in place while they can run. The
// clipboard test needs no form and compares text put in with text read back.
struct Host
{
    TForm Form{nullptr};
    std::vector<std::string> Log;
    Host() { Form.SetBounds(0, 0, 400, 300); }
    TNotifyEvent Note(const std::string &What)
    {
        return [this, What](TObject *) { Log.push_back(What); };
    }
};

TEST(ComboBox, ItemsChooseNothingUntilChosenAndCodeRunsNoEvent)
{
    Host H;
    auto *C = new TComboBox(&H.Form);
    C->SetParent(&H.Form);
    C->SetStyle(csDropDownList);
    C->OnChange = H.Note("change");
    C->OnClick = H.Note("click");
    C->Items()->Add("0");
    C->Items()->Add("5");
    C->Items()->Add("10");
    EXPECT_EQ(C->Items()->Count(), 3);
    EXPECT_EQ(C->ItemIndex(), -1);
    EXPECT_EQ(C->Text(), "");
    C->SetItemIndex(1);
    EXPECT_EQ(C->Text(), "5");
    C->Items()->Insert(0, "first");
    EXPECT_EQ(C->ItemIndex(), 2) << "the chosen item stays chosen";
    // The list is now first, 0, 5, 10, so index 2 is the chosen "5" itself; deleting it leaves no
    // choice instead of moving to a neighbour.
    C->Items()->Delete(2);
    EXPECT_EQ(C->ItemIndex(), -1);
    C->SetText("10");
    EXPECT_EQ(C->ItemIndex(), 2);
    C->SetText("not there");
    EXPECT_EQ(C->ItemIndex(), 2) << "a fixed list shows only its items";
    // An index past the end clears the choice without throwing, unlike ChooseItem and Get below,
    // which throw for index 3 in a list of three.
    C->SetItemIndex(7);
    EXPECT_EQ(C->ItemIndex(), -1);
    EXPECT_TRUE(H.Log.empty());

    // The list is first, 0, 10 here, so index 1 is "0". By the time the user's choice is made the
    // log is still empty, so both entries come from it, OnClick before OnChange.
    SimulatedInput::ChooseItem(C, 1);
    EXPECT_EQ(C->ItemIndex(), 1);
    EXPECT_EQ(C->Text(), "0");
    EXPECT_EQ(H.Log, (std::vector<std::string>{"click", "change"}));
    EXPECT_THROW(SimulatedInput::ChooseItem(C, 3), EListError);
    EXPECT_THROW(C->Items()->Get(3), EListError);
    C->Items()->Clear();
    EXPECT_EQ(C->ItemIndex(), -1);
}

TEST(ComboBox, DropDownKeepsTypedTextAndTypingRunsOnChange)
{
    Host H;
    auto *C = new TComboBox(&H.Form);
    C->SetParent(&H.Form);
    EXPECT_EQ(C->Style(), csDropDown);
    C->OnChange = H.Note("change");
    C->SetText("typed");
    C->Items()->Add("a");
    C->Items()->Add("b");
    EXPECT_EQ(C->Text(), "typed") << "adding items leaves the typed text";
    EXPECT_EQ(C->ItemIndex(), -1);
    C->SetText("b");
    EXPECT_EQ(C->ItemIndex(), 1);
    EXPECT_TRUE(H.Log.empty());
    // The typed text replaces "b" and is matched against the items, so the index follows the
    // typing: "a" is item 0, while "zz" matches none and gives -1.
    SimulatedInput::TypeText(C, "a");
    EXPECT_EQ(C->ItemIndex(), 0);
    SimulatedInput::TypeText(C, "zz");
    EXPECT_EQ(C->ItemIndex(), -1);
    EXPECT_EQ(C->Text(), "zz");
    // One OnChange for each TypeText call: "zz" has two letters but adds a single entry.
    EXPECT_EQ(H.Log.size(), 2u);
}

TEST(RadioButton, SiblingsFormAGroupAndCheckingInCodeRunsOnClick)
{
    Host H;
    auto *A = new TRadioButton(&H.Form);
    auto *B = new TRadioButton(&H.Form);
    A->SetParent(&H.Form);
    B->SetParent(&H.Form);
    B->SetTop(30);
    A->SetCaption("&Developing");
    A->OnClick = H.Note("A");
    B->OnClick = H.Note("B");
    A->SetChecked(true);
    EXPECT_TRUE(A->Checked());
    A->SetChecked(true); // no change, no click
    B->SetChecked(true);
    EXPECT_FALSE(A->Checked());
    EXPECT_TRUE(B->Checked());
    EXPECT_EQ(H.Log, (std::vector<std::string>{"A", "B"}));

    H.Form.Show();
    SimulatedInput::Click(A);
    EXPECT_TRUE(A->Checked());
    EXPECT_FALSE(B->Checked());
    SimulatedInput::Click(A); // the checked one stays checked
    EXPECT_TRUE(A->Checked());
    EXPECT_EQ(H.Log, (std::vector<std::string>{"A", "B", "A"}));
    B->SetChecked(false);
    EXPECT_FALSE(B->Checked());
    EXPECT_EQ(H.Log.size(), 3u) << "unchecking runs no click";
}

TEST(TabControl, UserChangeAsksOnChangingAndCodeRunsNoEvent)
{
    Host H;
    auto *T = new TTabControl(&H.Form);
    T->SetParent(&H.Form);
    T->SetBounds(0, 0, 300, 200);
    T->Tabs()->Add("One");
    T->Tabs()->Add("Two");
    T->Tabs()->Add("Three");
    EXPECT_EQ(T->Tabs()->Count(), 3);
    EXPECT_EQ(T->Tabs()->Get(1), "Two");
    // The first tab added becomes the current one, where a combo box would still have nothing
    // chosen.
    EXPECT_EQ(T->TabIndex(), 0);
    bool Allow = true;
    // Allow is captured by reference, so the test can turn later changes down without setting a
    // new handler.
    T->OnChanging = [&](TObject *, bool &AllowChange) {
        H.Log.push_back("changing");
        AllowChange = Allow;
    };
    T->OnChange = H.Note("change");
    T->SetTabIndex(2);
    EXPECT_EQ(T->TabIndex(), 2);
    EXPECT_TRUE(H.Log.empty());
    T->SelectTab(1);
    EXPECT_EQ(T->TabIndex(), 1);
    EXPECT_EQ(H.Log, (std::vector<std::string>{"changing", "change"}));
    Allow = false;
    T->SelectTab(0);
    EXPECT_EQ(T->TabIndex(), 1) << "a refused change keeps the tab";
    // The refused change adds "changing" but no "change", so the log grows from two entries to
    // three.
    EXPECT_EQ(H.Log.size(), 3u);
    EXPECT_THROW(T->SelectTab(3), EListError);

    T->SetTabHeight(30);
    T->SetTabWidth(80);
    // The tabs' height of 30 and a margin of 2 give 32; the same margin off the control's height
    // of 200 gives 198.
    EXPECT_EQ(T->DisplayRect().Top, 32);
    EXPECT_EQ(T->DisplayRect().Bottom, 198);
    T->Tabs()->Clear();
    EXPECT_EQ(T->TabIndex(), -1);
}

TEST(Clipboard, HoldsTheTextLastPut)
{
    Clipboard()->SetTextBuf("a\tb\r\nc");
    EXPECT_EQ(Clipboard()->AsText(), "a\tb\r\nc");
    // A null pointer empties the text.
    Clipboard()->SetTextBuf(nullptr);
    EXPECT_EQ(Clipboard()->AsText(), "");
    Clipboard()->SetAsText("x");
    EXPECT_EQ(Clipboard()->AsText(), "x");
    // Text ends at a NUL, put there by us or by another program.
    Clipboard()->SetAsText(AnsiString("ab\0cd", 5));
    EXPECT_EQ(Clipboard()->AsText(), "ab");
    // Set through Qt, past the wrapper, so the cut at the NUL has to happen when the text is read.
    // The length 11 takes in the NUL and "rest".
    QGuiApplication::clipboard()->setText(QString::fromUtf8("pasted\0rest", 11));
    EXPECT_EQ(Clipboard()->AsText(), "pasted");
}

} // namespace

TEST(UpDown, TheArrowsStepWithinTheRangeAndTellWhichWasPressed)
{
    Host H;
    auto *U = new TUpDown(&H.Form);
    U->SetParent(&H.Form);
    U->SetRange(-1, 1);
    std::vector<std::string> Log;
    U->OnClick = [&](TObject *, TUDBtnType B) {
        // The position is read inside the handler, which shows that the step is already taken when
        // OnClick runs.
        Log.push_back((B == btNext ? "up " : "down ") + std::to_string(U->Position()));
    };
    H.Form.Show();
    // The arrows are real buttons: a mouse click on one reaches OnClick.
    auto *Up = U->Inner()->Widget()->findChild<QToolButton *>("up");
    auto *Down = U->Inner()->Widget()->findChild<QToolButton *>("down");
    ASSERT_TRUE(Up && Down);
    // From 0 in the range -1 to 1, the five presses give 1, 1, 0, -1, -1.
    Up->click();
    Up->click();
    Down->click();
    Down->click();
    Down->click();
    // Without wrapping the position stops at either end; each press still
    // tells the caller, which moves its own items.
    EXPECT_EQ(Log, (std::vector<std::string>{"up 1", "up 1", "down 0", "down -1", "down -1"}));
    Log.clear();
    U->SetEnabled(false);
    // A disabled control ignores even a press made by code, so no event runs.
    U->ClickButton(btNext);
    EXPECT_TRUE(Log.empty());
}
