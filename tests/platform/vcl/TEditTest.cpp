// The edit's selection and messages as the grid's editor uses them: byte
// positions clamped to the text, the length limit, the clipboard messages,
// characters sent as messages, and the parent hearing the user's changes.
#include "platform/vcl/Messages.h"
#include "platform/vcl/testing/SimulatedInput.h"
#include "platform/vcl/TClipboard.h"
#include "platform/vcl/TCustomControl.h"
#include "platform/vcl/TForm.h"
#include "platform/vcl/TMaskEdit.h"
#include "platform/vcl/VirtualKeys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A parent that logs the WM_COMMAND notifications it gets.
class Listener : public TCustomControl
{
public:
    using TCustomControl::TCustomControl;
    std::vector<std::pair<uint16_t, const void *>> Commands;

protected:
    void WMCommand(TWMCommand &Message) override
    {
        Commands.emplace_back(Message.NotifyCode, static_cast<const void *>(Message.Ctl));
    }
};

} // namespace

TEST(EditSelection, PositionsAreClampedBytesOfTheText)
{
    TEdit E(nullptr);
    E.SetText("hello");
    struct Case
    {
        const char *Name;
        int32_t Start, Stop; // given
        int32_t WantStart, WantStop;
    };
    const std::vector<Case> Cases{
        {"all", 0, -1, 0, 5},
        {"a part", 1, 3, 1, 3},
        {"the ends swapped", 4, 2, 2, 4},
        {"past the end", 2, 100, 2, 5},
        {"caret at the end", 2147483647, -1, 5, 5},
        {"caret inside", 3, 3, 3, 3},
        {"negative start", -5, 2, 0, 2},
    };
    for (const Case &C : Cases) {
        E.Perform(EM_SETSEL, C.Start, C.Stop);
        int32_t Start = -1, Stop = -1;
        const intptr_t Packed = E.Perform(EM_GETSEL, reinterpret_cast<intptr_t>(&Start),
                                          reinterpret_cast<intptr_t>(&Stop));
        EXPECT_EQ(Start, C.WantStart) << C.Name;
        EXPECT_EQ(Stop, C.WantStop) << C.Name;
        EXPECT_EQ(Packed, C.WantStart | (C.WantStop << 16)) << C.Name;
    }
    // A start of -1 drops the selection and keeps the caret where it was.
    E.SetSel(1, 4);
    E.SetSel(-1, 0);
    int32_t Start = 0, Stop = 0;
    E.GetSel(Start, Stop);
    EXPECT_EQ(Start, Stop);
    // Positions count bytes: "é" is two.
    E.SetText("caf\xC3\xA9!");
    E.SetSel(3, 5);
    E.GetSel(Start, Stop);
    EXPECT_EQ(Start, 3);
    EXPECT_EQ(Stop, 5);
    E.Perform(EM_SETSEL, 0, -1);
    E.GetSel(Start, Stop);
    EXPECT_EQ(Stop, 6);
}

TEST(EditSelection, NoLimitKeepsLongTextsAndALimitStopsTyping)
{
    TEdit E(nullptr);
    EXPECT_EQ(E.MaxLength(), 0);
    const std::string Long(40000, 'x');
    E.SetText(Long);
    EXPECT_EQ(E.Text().size(), Long.size());
    TForm Form(nullptr);
    Form.SetBounds(0, 0, 200, 100);
    auto *Short = new TEdit(&Form);
    Short->SetParent(&Form);
    Short->SetMaxLength(3);
    Form.Show();
    Short->SetFocus();
    SimulatedInput::Text(&Form, "abcde");
    EXPECT_EQ(Short->Text(), "abc");
}

TEST(EditMessages, TheParentHearsTheUsersChangesOnly)
{
    TForm Form(nullptr);
    Form.SetBounds(0, 0, 300, 200);
    auto *Parent = new Listener(&Form);
    Parent->SetParent(&Form);
    Parent->SetBounds(0, 0, 300, 200);
    auto *E = new TMaskEdit(Parent);
    E->SetParent(Parent);
    Form.Show();
    E->SetFocus();
    SimulatedInput::Settle();
    E->SetText("set by the program");
    EXPECT_TRUE(Parent->Commands.empty());
    E->SetText("");
    SimulatedInput::Text(&Form, "ab");
    ASSERT_EQ(Parent->Commands.size(), 2u);
    EXPECT_EQ(Parent->Commands[0].first, EN_CHANGE);
    EXPECT_EQ(Parent->Commands[0].second, static_cast<const void *>(static_cast<TWinControl *>(E)));
    // The messages themselves are what this test is about, as the program
    // sends them. A character sent as a message is typed as a key would
    // type it.
    E->PostMessage(WM_CHAR, 'c');
    SimulatedInput::Settle();
    EXPECT_EQ(E->Text(), "abc");
    E->Perform(WM_CHAR, '\b');
    EXPECT_EQ(E->Text(), "ab");
    EXPECT_EQ(Parent->Commands.size(), 4u);
    // The clipboard messages act on the selection.
    Clipboard()->SetAsText("XY");
    E->SetSel(0, 1);
    E->Perform(WM_PASTE);
    EXPECT_EQ(E->Text(), "XYb");
    E->SetSel(1, 2);
    E->Perform(WM_CUT);
    EXPECT_EQ(E->Text(), "Xb");
    EXPECT_EQ(Clipboard()->AsText(), "Y");
    E->SetSel(0, 1);
    E->Perform(WM_CLEAR);
    EXPECT_EQ(E->Text(), "b");
    // The formatting rectangle moves the text in from the edges.
    TRect R = Rect(2, 2, E->Width() - 2, E->Height());
    E->Perform(EM_SETRECTNP, 0, reinterpret_cast<intptr_t>(&R));
    EXPECT_EQ(E->Text(), "b");
}

// Keys reach the edit's own key handlers before its face types them.
TEST(EditMessages, KeysReachKeyDownAndKeyPressFirst)
{
    class Upper : public TEdit
    {
    public:
        using TEdit::TEdit;
        std::vector<uint16_t> Downs;

    protected:
        void KeyDown(uint16_t &Key, TShiftState Shift) override
        {
            Downs.push_back(Key);
            TEdit::KeyDown(Key, Shift);
        }
        void KeyPress(char &Key) override
        {
            if (Key == 'x')
                Key = 0;
        }
    };
    TForm Form(nullptr);
    Form.SetBounds(0, 0, 200, 100);
    auto *E = new Upper(&Form);
    E->SetParent(&Form);
    Form.Show();
    E->SetFocus();
    SimulatedInput::Text(&Form, "axb");
    EXPECT_EQ(E->Text(), "ab");
    EXPECT_EQ(E->Downs, (std::vector<uint16_t>{'A', 'X', 'B'}));
}

// A key typed with modifiers held reaches the focused control as a
// keyboard gives it: each modifier's own key first and last, the key with
// the shift state, Shift+Tab as Tab with Shift, and Ctrl with a letter as
// its control character.
TEST(EditMessages, KeysWithModifiersReachTheFocusedControl)
{
    class Logger : public TCustomControl
    {
    public:
        using TCustomControl::TCustomControl;
        std::vector<std::string> Log;

    protected:
        void WMGetDlgCode(TWMGetDlgCode &Message) override { Message.Result = DLGC_WANTALLKEYS; }
        void KeyDown(uint16_t &Key, TShiftState Shift) override
        {
            Log.push_back("down " + std::to_string(Key) + " " + std::to_string(Shift.Bits()));
        }
        void KeyPress(char &Key) override { Log.push_back("char " + std::to_string(Key)); }
        void KeyUp(uint16_t &Key, TShiftState Shift) override
        {
            Log.push_back("up " + std::to_string(Key) + " " + std::to_string(Shift.Bits()));
        }
    };
    struct Case
    {
        TShiftState Shift;
        uint16_t Key;
        std::vector<std::string> Want;
    };
    const std::vector<Case> Cases{
        {{}, VK_NEXT, {"down 34 0", "up 34 0"}},
        {{}, VK_INSERT, {"down 45 0", "up 45 0"}},
        {{}, VK_F5, {"down 116 0", "up 116 0"}},
        {ssShift, VK_PRIOR, {"down 16 1", "down 33 1", "up 33 1", "up 16 0"}},
        {ssShift, VK_TAB, {"down 16 1", "down 9 1", "char 9", "up 9 1", "up 16 0"}},
        {ssCtrl, VK_END, {"down 17 4", "down 35 4", "up 35 4", "up 17 0"}},
        {ssCtrl, 'C', {"down 17 4", "down 67 4", "char 3", "up 67 4", "up 17 0"}},
        {ssAlt, VK_DOWN, {"down 18 2", "down 40 2", "up 40 2", "up 18 0"}},
        {ssCtrl + ssShift,
         VK_HOME,
         {"down 16 1", "down 17 5", "down 36 5", "up 36 5", "up 17 1", "up 16 0"}},
    };
    TForm Form(nullptr);
    Form.SetBounds(0, 0, 200, 100);
    auto *L = new Logger(&Form);
    L->SetParent(&Form);
    L->SetBounds(0, 0, 100, 50);
    L->SetTabStop(true);
    Form.Show();
    L->SetFocus();
    for (const Case &C : Cases) {
        L->Log.clear();
        SimulatedInput::KeyWith(&Form, C.Shift, C.Key);
        EXPECT_EQ(L->Log, C.Want) << C.Key;
    }
}
