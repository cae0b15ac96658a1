// The keys a dialog uses for itself, typed into a standard control: Tab
// and Shift+Tab move the focus one control on or back, Enter and Escape
// press the default and cancel buttons, and Alt with a letter is an
// accelerator, whatever the control's key handlers let through, and those
// handlers never hear them; Enter on a focused button presses that button;
// a memo the user writes in takes Enter for a new line. A group of radio buttons is one Tab stop, its checked button, and
// the arrow keys move within it, checking the button they reach.
#include "WindowTestSupport.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TCheckBox.h"
#include "platform/vcl/TComboBox.h"
#include "platform/vcl/TEdit.h"
#include "platform/vcl/TForm.h"
#include "platform/vcl/TGroupBox.h"
#include "platform/vcl/TListBox.h"
#include "platform/vcl/TMaskEdit.h"
#include "platform/vcl/TMemo.h"
#include "platform/vcl/TRadioButton.h"
#include "platform/vcl/TRadioGroup.h"
#include "platform/vcl/VirtualKeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using SimulatedInput::HasFocus;

// A dialog with an edit before and after the control under test, and its
// "&OK" (default) and "&Cancel" buttons, which count their presses.
struct Dialog
{
    TForm Form{nullptr};
    TEdit *Before = nullptr;
    TEdit *After = nullptr;
    TButton *Ok = nullptr;
    TButton *Cancel = nullptr;
    int Oks = 0;
    int Cancels = 0;

    explicit Dialog(const std::function<void(TForm *)> &AddControls)
    {
        Form.SetBounds(0, 0, 420, 320);
        Before = Add<TEdit>(10, 10, 100, 22);
        AddControls(&Form);
        After = Add<TEdit>(10, 230, 100, 22);
        Ok = Add<TButton>(230, 270, 80, 25);
        Ok->SetCaption("&OK");
        Ok->SetDefault(true);
        Ok->OnClick = [this](TObject *) { ++Oks; };
        Cancel = Add<TButton>(320, 270, 80, 25);
        Cancel->SetCaption("&Cancel");
        Cancel->SetCancel(true);
        Cancel->OnClick = [this](TObject *) { ++Cancels; };
        Form.Show();
        EXPECT_TRUE(SimulatedInput::ActivateAndWait(&Form));
    }

    template <class C> C *Add(int32_t Left, int32_t Top, int32_t Width, int32_t Height)
    {
        auto *Control = new C(&Form);
        Control->SetParent(&Form);
        Control->SetBounds(Left, Top, Width, Height);
        return Control;
    }

    void Focus(TWinControl *Control)
    {
        Control->SetFocus();
        SimulatedInput::Settle();
        ASSERT_TRUE(HasFocus(Control));
    }
};

// A control of the dialog, between its two edits.
template <class C> C *Make(TForm *F)
{
    auto *Control = new C(F);
    Control->SetParent(F);
    Control->SetBounds(10, 60, 150, 60);
    return Control;
}

// Whether the focus is on the button captioned so.
bool FocusOnButton(const std::string &Caption)
{
    auto *B = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
    return B && B->text().toStdString() == Caption;
}

// Each kind of standard control a handler may filter the keys of.
struct FilteredKind
{
    const char *Name;
    std::function<TWinControl *(TForm *)> Make;
};

const std::vector<FilteredKind> &FilteredKinds()
{
    static const std::vector<FilteredKind> Kinds = {
        {"edit", [](TForm *F) { return Make<TEdit>(F); }},
        {"masked edit",
         [](TForm *F) {
             auto *E = Make<TMaskEdit>(F);
             E->SetEditMask("999;0; ");
             return E;
         }},
        {"combo box",
         [](TForm *F) {
             auto *C = Make<TComboBox>(F);
             C->Items()->Add("1");
             return C;
         }},
        {"list box",
         [](TForm *F) {
             auto *L = Make<TListBox>(F);
             L->Add("1");
             return L;
         }},
        {"check box", [](TForm *F) { return Make<TCheckBox>(F); }},
        {"read-only memo",
         [](TForm *F) {
             auto *M = Make<TMemo>(F);
             M->SetReadOnly(true);
             return M;
         }},
    };
    return Kinds;
}

// A handler that lets through only digits, as the age boxes' do, and one
// that takes every key-down: neither keeps the window's keys from it.
TEST(DialogKeys, NoKeyHandlerOfAStandardControlKeepsTheWindowsKeys)
{
    struct Key
    {
        const char *Name;
        TShiftState Shift;
        uint16_t Vk;
        char Char;
        // What the key does: where the focus goes, what is pressed.
        bool ToAfter, ToBefore;
        int Oks, Cancels;
    };
    const Key Keys[] = {
        {"Tab", {}, VK_TAB, '\t', true, false, 0, 0},
        {"Shift+Tab", ssShift, VK_TAB, '\0', false, true, 0, 0},
        {"Enter", {}, VK_RETURN, '\r', false, false, 1, 0},
        {"Escape", {}, VK_ESCAPE, '\x1b', false, false, 0, 1},
        {"Alt+O", ssAlt, 'O', 'o', false, false, 1, 0},
        {"Alt+C", ssAlt, 'C', 'c', false, false, 0, 1},
    };
    for (const FilteredKind &Kind : FilteredKinds())
        for (const Key &K : Keys) {
            SCOPED_TRACE(std::string(Kind.Name) + ", " + K.Name);
            TWinControl *Control = nullptr;
            std::vector<std::string> Heard;
            Dialog D([&](TForm *F) { Control = Kind.Make(F); });
            Control->OnKeyPress = [&](TObject *, char &Ch) {
                Heard.push_back("press " + std::to_string(static_cast<unsigned char>(Ch)));
                if (Ch < '0' || Ch > '9')
                    Ch = 0;
            };
            Control->OnKeyDown = [&](TObject *, uint16_t &Vk, TShiftState) {
                Heard.push_back("down " + std::to_string(Vk));
                Vk = 0;
            };
            D.Focus(Control);
            SimulatedInput::KeyWith(&D.Form, K.Shift, K.Vk, K.Char);
            // An accelerator shows its button pressed a moment first.
            const auto Until = std::chrono::steady_clock::now() +
                               std::chrono::milliseconds(K.Shift.Contains(ssAlt) ? 150 : 0);
            do
                SimulatedInput::Settle();
            while (std::chrono::steady_clock::now() < Until && D.Oks + D.Cancels == 0);
            EXPECT_EQ(HasFocus(D.After), K.ToAfter);
            EXPECT_EQ(HasFocus(D.Before), K.ToBefore);
            EXPECT_EQ(D.Oks, K.Oks);
            EXPECT_EQ(D.Cancels, K.Cancels);
            // The modifier's own key is the handler's; the key itself not.
            for (const std::string &H : Heard)
                EXPECT_TRUE(H == "down 16" || H == "down 18") << H;
        }
}

// A key the face leaves (F5 in an edit) reaches the control's handlers
// once, not again from the control's own window.
TEST(DialogKeys, AKeyTheFaceLeavesIsHeardOnce)
{
    for (const FilteredKind &Kind : FilteredKinds()) {
        SCOPED_TRACE(Kind.Name);
        TWinControl *Control = nullptr;
        Dialog D([&](TForm *F) { Control = Kind.Make(F); });
        int Downs = 0, Ups = 0;
        Control->OnKeyDown = [&](TObject *, uint16_t &Vk, TShiftState) { Downs += Vk == VK_F5; };
        Control->OnKeyUp = [&](TObject *, uint16_t &Vk, TShiftState) { Ups += Vk == VK_F5; };
        D.Focus(Control);
        SimulatedInput::Key(&D.Form, VK_F5);
        EXPECT_EQ(Downs, 1);
        EXPECT_EQ(Ups, 1);
    }
}

// Enter on the button with the focus presses that button and no other
// (not the default one): a plain button, the default one, the cancel one;
// typed on the main keyboard, on the keypad, or ahead, waiting in the key
// queue meanwhile. On a check box or a radio button it presses the default
// button, as from any other control, and checks nothing.
TEST(DialogKeys, EnterPressesTheFocusedButtonAndNoOther)
{
    struct Way
    {
        const char *Name;
        std::function<void(TForm *)> Type;
    };
    const Way Ways[] = {
        {"Enter", [](TForm *F) { SimulatedInput::Key(F, VK_RETURN, '\r'); }},
        {"keypad Enter",
         [](TForm *) {
             for (const QEvent::Type Type : {QEvent::KeyPress, QEvent::KeyRelease}) {
                 QKeyEvent E(Type, Qt::Key_Enter, Qt::KeypadModifier, QStringLiteral("\r"));
                 QApplication::sendEvent(QApplication::focusWidget(), &E);
             }
         }},
        {"Enter typed ahead",
         [](TForm *F) {
             SimulatedInput::QueueKeys(F, {{{}, VK_RETURN, '\r'}});
             for (int I = 0; I < 20; ++I)
                 SimulatedInput::Settle();
         }},
    };
    enum Target { ApplyButton, OkButton, CancelButton, CheckBox, RadioButton };
    struct Case
    {
        const char *Name;
        Target Focus;
        int Applies, Oks, Cancels;
    };
    const Case Cases[] = {
        {"a plain button", ApplyButton, 1, 0, 0},     {"the default button", OkButton, 0, 1, 0},
        {"the cancel button", CancelButton, 0, 0, 1}, {"a check box", CheckBox, 0, 1, 0},
        {"a radio button", RadioButton, 0, 1, 0},
    };
    for (const Way &W : Ways)
        for (const Case &C : Cases) {
            SCOPED_TRACE(std::string(W.Name) + " on " + C.Name);
            TButton *Apply = nullptr;
            TCheckBox *Check = nullptr;
            TRadioButton *Radio = nullptr;
            int Applies = 0;
            Dialog D([&](TForm *F) {
                Apply = Make<TButton>(F);
                Apply->SetBounds(10, 40, 80, 25);
                Apply->SetCaption("&Apply");
                Apply->OnClick = [&](TObject *) { ++Applies; };
                Check = Make<TCheckBox>(F);
                Check->SetBounds(10, 80, 120, 20);
                Radio = Make<TRadioButton>(F);
                Radio->SetBounds(10, 110, 120, 20);
            });
            TWinControl *const Focus[] = {Apply, D.Ok, D.Cancel, Check, Radio};
            D.Focus(Focus[C.Focus]);
            const bool Checked = Check->Checked(), RadioChecked = Radio->Checked();
            W.Type(&D.Form);
            EXPECT_EQ(Applies, C.Applies);
            EXPECT_EQ(D.Oks, C.Oks);
            EXPECT_EQ(D.Cancels, C.Cancels);
            EXPECT_TRUE(HasFocus(Focus[C.Focus])) << "the focus stays";
            EXPECT_EQ(Check->Checked(), Checked);
            EXPECT_EQ(Radio->Checked(), RadioChecked);
        }
}

// A memo the user writes in takes Enter as a new line and leaves the
// default button alone; Tab, Shift+Tab and Escape stay the window's.
TEST(DialogKeys, AMemoTakesEnterForANewLine)
{
    TMemo *Memo = nullptr;
    Dialog D([&](TForm *F) { Memo = Make<TMemo>(F); });
    D.Focus(Memo);
    SimulatedInput::Text(&D.Form, "a");
    SimulatedInput::Key(&D.Form, VK_RETURN, '\r');
    SimulatedInput::Text(&D.Form, "b");
    EXPECT_EQ(Memo->Text(), "a\r\nb");
    EXPECT_EQ(D.Oks, 0);
    SimulatedInput::Key(&D.Form, VK_TAB, '\t');
    EXPECT_TRUE(HasFocus(D.After));
    EXPECT_EQ(Memo->Text(), "a\r\nb");
    D.Focus(Memo);
    SimulatedInput::KeyWith(&D.Form, ssShift, VK_TAB);
    EXPECT_TRUE(HasFocus(D.Before));
    D.Focus(Memo);
    SimulatedInput::Key(&D.Form, VK_ESCAPE, '\x1b');
    EXPECT_EQ(D.Cancels, 1);
}

// The two kinds of radio group: buttons that share a parent, and a radio
// group's items; each with three buttons, the middle one checked or none.
struct RadioKind
{
    const char *Name;
    // Makes the group; Checked -1 for none.
    std::function<void(TForm *, int Checked)> Make;
    std::function<bool(int)> HasFocusAt;
    std::function<int()> CheckedAt;
};

TEST(DialogKeys, ARadioGroupIsOneTabStopAndTheArrowsMoveWithinIt)
{
    std::vector<TRadioButton *> Buttons;
    TRadioGroup *Group = nullptr;
    const RadioKind Kinds[] = {
        {"radio buttons sharing a group box",
         [&](TForm *F, int Checked) {
             auto *Box = Make<TGroupBox>(F);
             Box->SetHeight(100);
             Buttons.clear();
             for (int I = 0; I < 3; ++I) {
                 auto *R = new TRadioButton(F);
                 R->SetParent(Box);
                 R->SetBounds(10, 16 + 24 * I, 100, 18);
                 R->SetCaption("Button " + std::to_string(I));
                 Buttons.push_back(R);
             }
             if (Checked >= 0)
                 Buttons[static_cast<size_t>(Checked)]->SetChecked(true);
         },
         [&](int I) { return FocusOnButton("Button " + std::to_string(I)); },
         [&] {
             for (size_t I = 0; I < Buttons.size(); ++I)
                 if (Buttons[I]->Checked())
                     return static_cast<int>(I);
             return -1;
         }},
        {"radio group",
         [&](TForm *F, int Checked) {
             Group = Make<TRadioGroup>(F);
             Group->SetHeight(100);
             for (int I = 0; I < 3; ++I)
                 Group->AddItem("Item " + std::to_string(I));
             Group->SetItemIndex(Checked);
         },
         [&](int I) { return FocusOnButton("Item " + std::to_string(I)); },
         [&] { return Group->ItemIndex(); }},
    };
    for (const RadioKind &Kind : Kinds)
        for (const int Checked : {1, -1}) {
            SCOPED_TRACE(std::string(Kind.Name) + (Checked < 0 ? ", none checked" : ""));
            Dialog D([&](TForm *F) { Kind.Make(F, Checked); });
            const int Stop = Checked < 0 ? 0 : Checked;
            D.Focus(D.Before);
            SimulatedInput::Key(&D.Form, VK_TAB, '\t');
            EXPECT_TRUE(Kind.HasFocusAt(Stop));
            SimulatedInput::Key(&D.Form, VK_TAB, '\t');
            EXPECT_TRUE(HasFocus(D.After)) << "one stop";
            SimulatedInput::KeyWith(&D.Form, ssShift, VK_TAB);
            EXPECT_FALSE(HasFocus(D.After));
            SimulatedInput::KeyWith(&D.Form, ssShift, VK_TAB);
            EXPECT_TRUE(HasFocus(D.Before)) << "one stop back";
            D.Focus(D.Before);
            SimulatedInput::Key(&D.Form, VK_TAB, '\t');
            // Down and Right move on, Up and Left back, round the group;
            // each checks the button it reaches.
            struct Arrow
            {
                uint16_t Vk;
                int To;
            };
            const int S = Stop;
            for (const Arrow &A :
                 {Arrow{VK_DOWN, (S + 1) % 3}, Arrow{VK_RIGHT, (S + 2) % 3}, Arrow{VK_DOWN, S},
                  Arrow{VK_UP, (S + 2) % 3}, Arrow{VK_LEFT, (S + 1) % 3}}) {
                SimulatedInput::Key(&D.Form, A.Vk);
                EXPECT_EQ(Kind.CheckedAt(), A.To) << A.Vk;
                EXPECT_TRUE(Kind.HasFocusAt(A.To)) << A.Vk;
            }
            // The group's stop followed the check.
            SimulatedInput::Key(&D.Form, VK_TAB, '\t');
            EXPECT_TRUE(HasFocus(D.After));
            SimulatedInput::KeyWith(&D.Form, ssShift, VK_TAB);
            EXPECT_TRUE(Kind.HasFocusAt((S + 1) % 3));
            EXPECT_EQ(D.Oks + D.Cancels, 0);
        }
}

} // namespace
