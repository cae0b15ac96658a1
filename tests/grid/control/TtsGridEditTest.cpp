// Editing in cells as a user does it: keys typed into the grid's edit box
// and into a grid in edit mode, through the same key and mouse messages
// real input sends. The edit box is checked as a key table (text, caret,
// selection, whether the key was used); the grid as event logs of the
// edit transactions with the value left in the cell.
#include "grid/control/TtsCurrentCell.h"
#include "grid/control/TtsGrid.h"
#include "grid/parts/TtsCol.h"
#include "grid/parts/TtsCustomGridControl.h"
#include "grid/parts/TtsGridEditBox.h"
#include "grid/support/TSCommon.h"
#include "grid/support/TSMask.h"
#include "grid/support/Tsglib.h"
#include "grid/support/TtsTextDevice.h"
#include "platform/vcl/Caret.h"
#include "platform/vcl/TBitmap.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/KeyStates.h"
#include "platform/vcl/Messages.h"
#include "platform/vcl/testing/SimulatedInput.h"
#include "platform/vcl/TClipboard.h"
#include "platform/vcl/TForm.h"
#include "platform/vcl/VirtualKeys.h"
#include "tests/platform/vcl/WindowTestSupport.h"
#include "tests/support/EventLog.h"
#include "tests/grid/control/GridFixture.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// One key as its messages: key down, its character unless the key-down was
// taken, key up; the modifiers held meanwhile. Answers whether the key-down
// was taken, which the keyboard's own path does not give back; for the
// tests that read that answer or see an exception leave the handler.
bool Press(TWinControl *Target, uint16_t Vk, TShiftState Shift = {}, char Ch = '\0',
           bool Release = true)
{
    KeyStates::SetDown(VK_SHIFT, Shift.Contains(ssShift));
    KeyStates::SetDown(VK_CONTROL, Shift.Contains(ssCtrl));
    bool Taken = Target->Perform(WM_KEYDOWN, Vk, 0) != 0;
    if (!Taken && Ch != '\0')
        Target->Perform(WM_CHAR, static_cast<uint8_t>(Ch), 0);
    if (Release)
        Target->Perform(WM_KEYUP, Vk, 0);
    KeyStates::Reset();
    return Taken;
}

using GridFixture::CtrlKey;
using GridFixture::NoKeys;
using GridFixture::ShiftKey;

// An edit box on a form, focused, 120 × 18 pixels.
class EditBox : public ::testing::Test
{
protected:
    EditBox()
    {
        KeyStates::Reset();
        Form.SetBounds(0, 0, 200, 100);
        Box->SetParent(&Form);
        Box->SetBounds(10, 10, 120, 18);
        Form.Show();
        Box->SetFocus();
        SimulatedInput::Settle();
    }
    ~EditBox() override { KeyStates::Reset(); }

    TForm Form{nullptr};
    TtsGridEditBox *Box = new TtsGridEditBox(&Form);
};

struct KeyStep
{
    uint16_t Vk;
    TShiftState Shift;
    char Ch;
    bool Release;
};

struct BoxCase
{
    const char *Name;
    std::string Start; // the text given as a plain value
    int32_t MaxLength; // 0: no limit
    int32_t SelStart;  // bytes, -1: leave as set
    int32_t SelLength;
    std::vector<KeyStep> Keys;
    std::string Want;
    int32_t WantCaret;
    int32_t WantSelStart;
    int32_t WantSelLength;
    bool LastTaken; // whether the last key-down was used by the box
};

} // namespace

TEST_F(EditBox, KeysEditTheTextByWholeCharacters)
{
    const std::string Smile = "\xF0\x9F\x98\x80"; // four bytes
    const std::string E = "\xC3\xA9";             // two bytes
    const std::vector<BoxCase> Cases{
        {"typing appends",
         "",
         0,
         0,
         0,
         {{'A', NoKeys, 'a', true}, {'B', NoKeys, 'b', true}},
         "ab",
         2,
         2,
         0,
         false},
        {"a typed key replaces the selection",
         "xyz",
         0,
         0,
         3,
         {{'Q', NoKeys, 'q', true}},
         "q",
         1,
         1,
         0,
         false},
        {"backspace removes a whole line break",
         "ab\r\ncd",
         0,
         4,
         0,
         {{VK_BACK, NoKeys, '\b', true}},
         "abcd",
         2,
         2,
         0,
         true},
        {"backspace removes a whole character",
         "a" + E,
         0,
         3,
         0,
         {{VK_BACK, NoKeys, '\b', true}},
         "a",
         1,
         1,
         0,
         true},
        {"delete removes a whole character",
         E + "b",
         0,
         0,
         0,
         {{VK_DELETE, NoKeys, 0, true}},
         "b",
         0,
         0,
         0,
         true},
        {"maximum length refuses a fourth character",
         "abc",
         3,
         3,
         0,
         {{'X', NoKeys, 'x', true}},
         "abc",
         3,
         3,
         0,
         false},
        {"maximum length lets a character replace one",
         "abc",
         3,
         1,
         1,
         {{'X', NoKeys, 'x', true}},
         "axc",
         2,
         2,
         0,
         false},
        {"Ctrl+Enter is a line break counting two",
         "ab",
         3,
         2,
         0,
         {{VK_RETURN, CtrlKey, 0, true}},
         "ab",
         2,
         2,
         0,
         true},
        {"Ctrl+Enter inserts CR LF",
         "ab",
         0,
         2,
         0,
         {{VK_RETURN, CtrlKey, 0, true}},
         "ab\r\n",
         4,
         4,
         0,
         true},
        {"a four-byte character typed one byte a message",
         "",
         0,
         0,
         0,
         {{0, NoKeys, Smile[0], true},
          {0, NoKeys, Smile[1], true},
          {0, NoKeys, Smile[2], true},
          {0, NoKeys, Smile[3], true}},
         Smile,
         4,
         4,
         0,
         false},
        {"left steps over a whole character",
         "a" + Smile,
         0,
         5,
         0,
         {{VK_LEFT, NoKeys, 0, true}},
         "a" + Smile,
         1,
         1,
         0,
         true},
        {"left at the start goes to the grid once",
         "ab",
         0,
         0,
         0,
         {{VK_LEFT, NoKeys, 0, true}},
         "ab",
         0,
         0,
         0,
         false},
        {"left at the start is kept while repeating",
         "ab",
         0,
         0,
         0,
         {{VK_LEFT, NoKeys, 0, false}, {VK_LEFT, NoKeys, 0, true}},
         "ab",
         0,
         0,
         0,
         true},
        {"left with all selected goes to the grid",
         "ab",
         0,
         0,
         2,
         {{VK_LEFT, NoKeys, 0, true}},
         "ab",
         0,
         0,
         2,
         false},
        {"ctrl+left goes to the start of the word",
         "one two" + E + "x",
         0,
         10,
         0,
         {{VK_LEFT, CtrlKey, 0, true}},
         "one two" + E + "x",
         4,
         4,
         0,
         true},
        {"ctrl+right goes to the start of the next word",
         "one two",
         0,
         0,
         0,
         {{VK_RIGHT, CtrlKey, 0, true}},
         "one two",
         4,
         4,
         0,
         true},
        {"shift+left selects a character",
         "abc",
         0,
         3,
         0,
         {{VK_LEFT, ShiftKey, 0, true}},
         "abc",
         2,
         2,
         1,
         true},
        {"shift+home selects to the start",
         "abc",
         0,
         2,
         0,
         {{VK_HOME, ShiftKey, 0, true}},
         "abc",
         0,
         0,
         2,
         true},
        {"Ctrl+A selects everything",
         "abc",
         0,
         1,
         0,
         {{'A', CtrlKey, '\x01', true}},
         "abc",
         0,
         0,
         3,
         true},
        {"escape undoes to the text before the first change",
         "old",
         0,
         3,
         0,
         {{'X', NoKeys, 'x', true}, {'Y', NoKeys, 'y', true}, {VK_ESCAPE, NoKeys, '\x1b', true}},
         "old",
         0,
         0,
         0,
         true},
        {"a second escape has nothing to undo",
         "old",
         0,
         3,
         0,
         {{'X', NoKeys, 'x', true},
          {VK_ESCAPE, NoKeys, '\x1b', true},
          {VK_ESCAPE, NoKeys, '\x1b', true}},
         "old",
         0,
         0,
         0,
         false},
        {"escape without a change goes to the grid",
         "old",
         0,
         3,
         0,
         {{VK_ESCAPE, NoKeys, '\x1b', true}},
         "old",
         3,
         3,
         0,
         false},
    };
    // Each case runs twice: as the keyboard gives the keys, and as their
    // messages, whose key-down answer (whether the box used the key) the
    // grid and the form read; the keyboard's path gives no answer back.
    for (const bool ByMessages : {false, true})
        for (const BoxCase &C : Cases) {
            const std::string Name = std::string(C.Name) + (ByMessages ? ", by messages" : "");
            Box->SetMaxLength(C.MaxLength);
            Box->SetText(C.Start);
            Box->SetSelByteStart(C.SelStart);
            Box->SetSelByteLength(C.SelLength);
            // The caret stands where the selection begins.
            Box->TextPosToSelStart();
            if (C.SelLength == 0 && C.SelStart == 0)
                Box->TextPosToSelStart();
            bool Taken = false;
            uint16_t Held = 0;
            std::string Bytes;
            for (const KeyStep &K : C.Keys) {
                if (ByMessages) {
                    if (K.Vk == 0)
                        Box->Perform(WM_CHAR, static_cast<uint8_t>(K.Ch), 0);
                    else
                        Taken = Press(Box, K.Vk, K.Shift, K.Ch, K.Release);
                } else if (K.Vk == 0) {
                    // The bytes of one character, typed as one key.
                    Bytes += K.Ch;
                } else if (!K.Release) {
                    SimulatedInput::KeyDown(&Form, K.Vk, K.Ch, Held == K.Vk);
                    Held = K.Vk;
                } else if (Held == K.Vk) {
                    // The repeat of the key held, and its release.
                    SimulatedInput::KeyDown(&Form, K.Vk, K.Ch, true);
                    SimulatedInput::KeyUp(&Form, K.Vk);
                    Held = 0;
                } else {
                    SimulatedInput::KeyWith(&Form, K.Shift, K.Vk, K.Ch);
                }
            }
            if (!Bytes.empty())
                SimulatedInput::Text(&Form, Bytes);
            EXPECT_EQ(Box->Text(), C.Want) << Name;
            EXPECT_EQ(Box->CaretPos(), C.WantCaret) << Name;
            EXPECT_EQ(Box->SelByteStart(), C.WantSelStart) << Name;
            EXPECT_EQ(Box->SelByteLength(), C.WantSelLength) << Name;
            if (ByMessages) {
                EXPECT_EQ(Taken, C.LastTaken) << Name;
            }
        }
}

// The caret stands right after the text typed, one pixel wide and a line
// tall, shown over the box's image and never drawn into it; it goes with
// the focus. The selection is counted in characters outside.
TEST_F(EditBox, CaretAndSelectionInPixelsAndCharacters)
{
    Box->SetText("");
    SimulatedInput::Text(&Form, "ab");
    Box->Update();
    TCanvas Probe;
    Probe.Font()->Assign(Box->Font());
    const int32_t Top = TextLineSpacing(TtsCanvasDevice(Probe).GetTextMetrics());
    const int32_t X = Probe.TextWidth("ab");
    const TRect Caret = ShownCaretRect(Box);
    EXPECT_EQ(Caret, Rect(X, Top, X + 1, Top + Probe.GetTextMetrics().tmHeight));
    // The image has no caret pixels: the shown picture differs from it
    // exactly by the caret's rectangle, inverted.
    auto Image = Box->CopyWindowImage();
    auto Shown = Box->CopyShownImage();
    int Differ = 0;
    for (int32_t Y = 0; Y < Image->Height(); ++Y)
        for (int32_t Col = 0; Col < Image->Width(); ++Col) {
            bool In = Col >= Caret.Left && Col < Caret.Right && Y >= Caret.Top && Y < Caret.Bottom;
            TColor Want =
                In ? static_cast<TColor>(Image->Pixel(Col, Y) ^ 0x00FFFFFF) : Image->Pixel(Col, Y);
            Differ += Shown->Pixel(Col, Y) != Want;
        }
    EXPECT_EQ(Differ, 0);
    // One caret: the focused box's.
    auto *Other = new TtsGridEditBox(&Form);
    Other->SetParent(&Form);
    Other->SetBounds(10, 40, 120, 18);
    Other->SetFocus();
    SimulatedInput::Settle();
    EXPECT_EQ(CaretOwner(), Other);
    EXPECT_EQ(ShownCaretRect(Box), TRect{});
    EXPECT_EQ(ShownCaretRect(Other).Left, 0);
    Box->SetFocus();
    SimulatedInput::Settle();
    EXPECT_EQ(ShownCaretRect(Box).Width(), 1);
    Box->SetText("\xC3\xA9\xC3\xA9x");
    Box->SetSelStart(1);
    Box->SetSelLength(2);
    EXPECT_EQ(Box->SelByteStart(), 2);
    EXPECT_EQ(Box->SelByteLength(), 3);
    EXPECT_EQ(Box->GetSelStart(), 1);
    EXPECT_EQ(Box->GetSelLength(), 2);
    EXPECT_EQ(Box->GetSelText(), "\xC3\xA9x");
}

// Right and centred text stands where it is drawn, pixel for pixel as the
// canvas writes it at that place, and the caret stands at the text's edge:
// after the end for right alignment (the last column but one), before the
// start otherwise; a right-aligned text too long for the box shows its end.
TEST_F(EditBox, AlignedTextAndCaretInExactPixels)
{
    struct Case
    {
        TAlignment Align;
        const char *Text;
    };
    const Case Cases[] = {{taRightJustify, "12.5"},
                          {taCenter, "12.5"},
                          {taCenter, "centred text"},
                          {taRightJustify, "a text much longer than the box is wide"},
                          {taLeftJustify, "12.5"}};
    TCanvas Probe;
    Probe.Font()->Assign(Box->Font());
    const int32_t Top = TextLineSpacing(TtsCanvasDevice(Probe).GetTextMetrics());
    const int32_t H = Probe.GetTextMetrics().tmHeight;
    Box->SetWordWrap(wwOff);
    for (const Case &C : Cases) {
        const std::string Name = std::to_string(C.Align) + " " + C.Text;
        Box->SetAlignment(C.Align);
        Box->SetText(C.Text);
        Box->Update();
        const int32_t W = Probe.TextWidth(C.Text);
        const int32_t X = C.Align == taRightJustify ? 120 - 1 - W
                          : C.Align == taCenter     ? (120 - W) / 2
                                                    : 0;
        TBitmap Want(120, 18);
        TCanvas *Paper = Want.Canvas();
        Paper->Brush()->SetColor(Box->Color());
        Paper->FillRect(Rect(0, 0, 120, 18));
        Paper->Font()->Assign(Box->Font());
        Paper->SetBkMode(TRANSPARENT);
        Paper->TextOut(X, Top, C.Text);
        auto Image = Box->CopyWindowImage();
        EXPECT_TRUE(Image->SamePixels(Want)) << Name;
        if (!Image->SamePixels(Want))
            Image->SaveToPng(
                ("edit_box_align_" + std::to_string(C.Align) + "_" + std::to_string(W) + ".png")
                    .c_str());
        const int32_t CaretX = C.Align == taRightJustify ? X + W : X;
        EXPECT_EQ(ShownCaretRect(Box), Rect(CaretX, Top, CaretX + 1, Top + H)) << Name;
    }
    // Typing at the end of a right-aligned text keeps the caret at the
    // right edge and the text ending before it.
    Box->SetAlignment(taRightJustify);
    Box->SetText("12");
    SimulatedInput::Text(&Form, "34");
    Box->Update();
    EXPECT_EQ(Box->Text(), "1234");
    EXPECT_EQ(ShownCaretRect(Box).Left, 119);
    // A click between two characters puts the caret between them.
    const int32_t Between = 119 - Probe.TextWidth("34");
    SimulatedInput::ClickAt(Box, Between, 5);
    EXPECT_EQ(Box->CaretPos(), 2);
    EXPECT_EQ(ShownCaretRect(Box).Left, Between);
    Box->SetAlignment(taLeftJustify);
    Box->SetWordWrap(wwOn);
}

// The selection is highlighted over exactly its characters' columns, a
// multibyte character whole, and not at all once the focus is elsewhere.
TEST_F(EditBox, TheSelectionIsHighlightedOverItsCharacters)
{
    const std::string Text = "ab\xC3\xA9"
                             "def";
    Box->SetWordWrap(wwOff);
    Box->SetText(Text);
    Box->SetSelByteStart(1);
    Box->SetSelByteLength(4);
    Box->Update();
    TCanvas Probe;
    Probe.Font()->Assign(Box->Font());
    const TColor Highlight = ColorToRGB(clHighlight);
    auto Columns = [&](TRect &Found) {
        auto Image = Box->CopyWindowImage();
        Found = TRect{Image->Width(), Image->Height(), -1, -1};
        for (int32_t Y = 0; Y < Image->Height(); ++Y)
            for (int32_t X = 0; X < Image->Width(); ++X)
                if (Image->Pixel(X, Y) == Highlight) {
                    Found.Left = std::min(Found.Left, X);
                    Found.Right = std::max(Found.Right, X + 1);
                }
        return Found.Right > Found.Left;
    };
    TRect Found;
    ASSERT_TRUE(Columns(Found));
    EXPECT_EQ(Found.Left, Probe.TextWidth("a"));
    EXPECT_EQ(Found.Right, Probe.TextWidth(Text.substr(0, 5).c_str()));
    auto *Other = new TtsGridEditBox(&Form);
    Other->SetParent(&Form);
    Other->SetBounds(10, 40, 120, 18);
    Other->SetFocus();
    SimulatedInput::Settle();
    Box->Update();
    EXPECT_FALSE(Columns(Found));
    Box->SetWordWrap(wwOn);
}

// Backspace at the start of a wrapped line takes the upper line's last
// character, never more.
TEST_F(EditBox, BackspaceAtTheStartOfAWrappedLine)
{
    Box->SetBounds(10, 10, 60, 60);
    Box->SetWordWrap(wwOn);
    // As the keyboard gives the key, and as its messages, whose key-down
    // answer says the box used it.
    for (const bool ByMessages : {false, true}) {
        Box->SetText("abcdef ghijkl");
        ASSERT_GE(Box->LineCount(), 2);
        Box->SetSelByteStart(7);
        Box->TextPosToSelStart();
        ASSERT_EQ(Box->CaretPos(), 7);
        if (ByMessages) {
            EXPECT_TRUE(Press(Box, VK_BACK, NoKeys, '\b'));
        } else {
            SimulatedInput::Key(&Form, VK_BACK, '\b');
        }
        EXPECT_EQ(Box->Text(), "abcdefghijkl") << ByMessages;
        EXPECT_EQ(Box->CaretPos(), 6) << ByMessages;
    }
}

// Cut, copy and paste through the clipboard keys; a paste longer than the
// limit is refused whole.
TEST_F(EditBox, ClipboardKeys)
{
    Box->SetText("hello");
    Box->SelectAll();
    SimulatedInput::KeyWith(&Form, CtrlKey, 'C');
    EXPECT_EQ(Clipboard()->AsText(), "hello");
    Box->SetSelByteStart(5);
    Box->TextPosToSelStart();
    SimulatedInput::KeyWith(&Form, CtrlKey, 'V');
    EXPECT_EQ(Box->Text(), "hellohello");
    Box->SetMaxLength(12);
    SimulatedInput::KeyWith(&Form, CtrlKey, 'V');
    EXPECT_EQ(Box->Text(), "hellohello");
    Box->SelectAll();
    SimulatedInput::KeyWith(&Form, CtrlKey, 'X');
    EXPECT_EQ(Box->Text(), "");
    EXPECT_EQ(Clipboard()->AsText(), "hellohello");
    // Lines break with LF on the clipboard and with CR LF in the box; a
    // break already whole stays one.
    Box->SetMaxLength(0);
    Clipboard()->SetAsText("a\nb\r\nc\n");
    SimulatedInput::KeyWith(&Form, CtrlKey, 'V');
    EXPECT_EQ(Box->Text(), "a\r\nb\r\nc\r\n");
    Box->SelectAll();
    SimulatedInput::KeyWith(&Form, CtrlKey, 'C');
    EXPECT_EQ(Clipboard()->AsText(), "a\nb\nc\n");
}

// A press and a second press at the same point within the double-click
// time form a double click, which selects the whole text; a press one
// pixel away does not.
TEST_F(EditBox, TwoPressesAtOnePointAreADoubleClick)
{
    Box->SetText("some text");
    int DblClicks = 0;
    Box->OnDblClick = [&](TObject *) { ++DblClicks; };
    struct ClockRelease
    {
        ~ClockRelease() { Clock::Release(); }
    } Restore;
    auto PressAt = [&](int X, int Y) { SimulatedInput::ClickAt(Box, X, Y); };
    Clock::Set(100000);
    PressAt(5, 5);
    EXPECT_EQ(Box->SelByteLength(), 0);
    Clock::Set(100100);
    PressAt(6, 5);
    EXPECT_EQ(DblClicks, 0);
    Clock::Set(100200);
    PressAt(6, 5);
    EXPECT_EQ(DblClicks, 1);
    EXPECT_TRUE(Box->AllSelected());
    Clock::Set(100300 + GetDoubleClickTime());
    PressAt(6, 5);
    Clock::Set(100400 + 3 * GetDoubleClickTime());
    PressAt(6, 5);
    EXPECT_EQ(DblClicks, 1);
}

namespace {

using GridFixture::ColW;
using GridFixture::HeadH;
using GridFixture::RowBarW;
constexpr int32_t EditRowH = 18;

// A grid in edit mode of 3 columns and 5 rows that keeps its values, on a
// form, with every edit event logged.
class GridEdit : public ::testing::Test
{
public:
    GridEdit()
    {
        KeyStates::Reset();
        Form.SetBounds(0, 0, 400, 300);
        GridFixture::Place(Grid, Form, {3, 5, 3, 5, EditRowH, 4, 4, true});
        Grid.SetStoreData(true);
        Grid.SetCellValue(1, 1, Variant(AnsiString("one")));
        Grid.SetCellValue(2, 1, Variant(AnsiString("two")));
        GridFixture::ShowFocused(Form, Grid);
        Grid.OnStartCellEdit = [this](TObject *, int32_t C, int32_t R, bool &Cancel) {
            Log.push_back(Str("StartCellEdit", {C, R}));
            Cancel = RefuseStartCell;
        };
        Grid.OnStartRowEdit = [this](TObject *, int32_t R, bool &) {
            Log.push_back(Str("StartRowEdit", {R}));
        };
        Grid.OnCellEdit = [this](TObject *, int32_t C, int32_t R, bool ByUser) {
            Log.push_back(Str("CellEdit", {C, R, ByUser}));
        };
        Grid.OnEndCellEdit = [this](TObject *, int32_t C, int32_t R, bool &Cancel) {
            Log.push_back(Str("EndCellEdit", {C, R}));
            if (ThrowInEndCell)
                throw std::runtime_error("no");
            Cancel = RefuseEndCell;
        };
        Grid.OnEndRowEdit = [this](TObject *, int32_t R, bool &Cancel) {
            Log.push_back(Str("EndRowEdit", {R}));
            Cancel = RefuseEndRow;
        };
        Grid.OnUndoCellEdit = [this](TObject *, int32_t C, int32_t R, bool ByUser, bool &) {
            Log.push_back(Str("UndoCellEdit", {C, R, ByUser}));
        };
        Grid.OnUndoRowEdit = [this](TObject *, int32_t R, bool ByUser, bool &) {
            Log.push_back(Str("UndoRowEdit", {R, ByUser}));
        };
        Grid.OnShowEditor = [this](TObject *, int32_t C, int32_t R, bool &) {
            Log.push_back(Str("ShowEditor", {C, R}));
        };
        Grid.OnInvalidMaskValue = [this](TObject *, int32_t C, int32_t R, bool &Accept) {
            Log.push_back(Str("InvalidMaskValue", {C, R}));
            Accept = AcceptMask;
        };
        Grid.OnColChanged = [this](TObject *, int32_t Old, int32_t New) {
            Log.push_back(Str("ColChanged", {Old, New}));
        };
        Grid.OnRowChanged = [this](TObject *, int32_t Old, int32_t New) {
            Log.push_back(Str("RowChanged", {Old, New}));
        };
    }
    ~GridEdit() override { KeyStates::Reset(); }

    // Whatever has the focus in the form: the edit box over the cell, or
    // the grid.
    TWinControl *Focus()
    {
        TWinControl *F = TWinControl::FocusedControl();
        return F ? F : &Grid;
    }

    // Keys typed as a user types them, into whatever has the focus.
    void Key(uint16_t Vk, TShiftState Shift = {}) { SimulatedInput::KeyWith(&Form, Shift, Vk); }
    void TypeText(const std::string &Chars) { SimulatedInput::Text(&Form, Chars.c_str()); }

    std::string Text(int32_t Col, int32_t Row) { return VarToStr(Grid.GetCellValue(Col, Row)); }

    TForm Form{nullptr};
    TtsGrid Grid{nullptr};
    std::vector<std::string> Log;
    bool RefuseStartCell = false;
    bool RefuseEndCell = false;
    bool RefuseEndRow = false;
    bool ThrowInEndCell = false;
    bool AcceptMask = false;
};

} // namespace

// The editor stands over the current cell, 3 pixels in, narrower by the
// grid line, and shows the cell's text selected.
TEST_F(GridEdit, TheEditorStandsOverTheCurrentCell)
{
    TtsCustomGridControl *A = Grid.ActiveControl();
    ASSERT_TRUE(A->IsEditControl());
    EXPECT_TRUE(A->GetVisible());
    TRect Cell = Grid.CellRect(1, 1);
    EXPECT_EQ(A->GetLeft(), Cell.Left + 3);
    EXPECT_EQ(A->GetTop(), Cell.Top);
    EXPECT_EQ(A->GetWidth(), Grid.GetColWidths(1) - 1 - 3);
    EXPECT_EQ(A->GetHeight(), Grid.GetRowHeights(1) - 1);
    EXPECT_EQ(VarToStr(A->GetValue()), "one");
    EXPECT_EQ(A->GetSelLength(), 3);
    EXPECT_TRUE(A->Focused());
    // In browse mode the control is parked off-screen.
    Grid.SetGridMode(gmBrowse);
    Grid.SetCurrentCell(2, 2);
    EXPECT_LT(Grid.ActiveControl()->GetLeft(), 0);
}

struct LifeCase
{
    const char *Name;
    std::function<void(GridEdit &)> Setup;
    std::function<void(GridEdit &)> Act;
    std::vector<std::string> Want;
    std::string WantCell11; // the value of cell (1, 1) afterwards
    int32_t WantCol;        // current display cell afterwards
    int32_t WantRow;
};

TEST_F(GridEdit, EditLifeCycleAsEventLogs)
{
    const std::vector<LifeCase> Cases{
        {"typing starts the cell and row edits and stores every key",
         nullptr,
         [](GridEdit &G) { G.TypeText("ab"); },
         {"StartCellEdit 1 1", "StartRowEdit 1", "CellEdit 1 1 1", "CellEdit 1 1 1"},
         "ab",
         1,
         1},
        {"Enter ends the cell edit and moves on as Tab",
         nullptr,
         [](GridEdit &G) {
             G.TypeText("x");
             G.Key(VK_RETURN);
         },
         {"StartCellEdit 1 1", "StartRowEdit 1", "CellEdit 1 1 1", "EndCellEdit 1 1",
          "ColChanged 1 2"},
         "x",
         2,
         1},
        {"a move to another row ends the cell and then the row",
         nullptr,
         [](GridEdit &G) {
             G.TypeText("x");
             G.Key(VK_DOWN);
         },
         {"StartCellEdit 1 1", "StartRowEdit 1", "CellEdit 1 1 1", "EndCellEdit 1 1",
          "EndRowEdit 1", "RowChanged 1 2"},
         "x",
         1,
         2},
        {"a refused row end keeps the cell in its row",
         [](GridEdit &G) { G.RefuseEndRow = true; },
         [](GridEdit &G) {
             G.TypeText("x");
             G.Key(VK_DOWN);
         },
         {"StartCellEdit 1 1", "StartRowEdit 1", "CellEdit 1 1 1", "EndCellEdit 1 1",
          "EndRowEdit 1"},
         "x",
         1,
         1},
        {"a handler that raises at the cell end refuses the move",
         [](GridEdit &G) { G.ThrowInEndCell = true; },
         [](GridEdit &G) {
             G.TypeText("x");
             G.Key(VK_DOWN);
             G.ThrowInEndCell = false;
             G.Key(VK_DOWN);
         },
         {"StartCellEdit 1 1", "StartRowEdit 1", "CellEdit 1 1 1", "EndCellEdit 1 1",
          "EndCellEdit 1 1", "EndRowEdit 1", "RowChanged 1 2"},
         "x",
         1,
         2},
        {"escape undoes the only cell edit with its row",
         nullptr,
         [](GridEdit &G) {
             G.TypeText("xy");
             G.Key(VK_ESCAPE);
         },
         {"StartCellEdit 1 1", "StartRowEdit 1", "CellEdit 1 1 1", "CellEdit 1 1 1",
          "UndoCellEdit 1 1 1", "UndoRowEdit 1 1"},
         "one",
         1,
         1},
        {"two escapes: the cell, then the row",
         nullptr,
         [](GridEdit &G) {
             G.TypeText("x");
             G.Key(VK_TAB);
             G.TypeText("y");
             G.Key(VK_ESCAPE);
             G.Key(VK_ESCAPE);
         },
         {"StartCellEdit 1 1", "StartRowEdit 1", "CellEdit 1 1 1", "EndCellEdit 1 1",
          "ColChanged 1 2", "StartCellEdit 2 1", "CellEdit 2 1 1", "UndoCellEdit 2 1 1",
          "UndoRowEdit 1 1"},
         "one",
         2,
         1},
        {"EndEdit(true) undoes cell and row at once, not by the user",
         nullptr,
         [](GridEdit &G) {
             G.TypeText("x");
             G.Grid.EndEdit(true);
         },
         {"StartCellEdit 1 1", "StartRowEdit 1", "CellEdit 1 1 1", "UndoCellEdit 1 1 0",
          "UndoRowEdit 1 0"},
         "one",
         1,
         1},
        {"a refused start changes nothing",
         [](GridEdit &G) { G.RefuseStartCell = true; },
         [](GridEdit &G) { G.TypeText("x"); },
         {"StartCellEdit 1 1"},
         "one",
         1,
         1},
        {"a move within the row ends only the cell",
         nullptr,
         [](GridEdit &G) {
             G.TypeText("x");
             G.Key(VK_TAB);
             G.Key(VK_TAB);
         },
         {"StartCellEdit 1 1", "StartRowEdit 1", "CellEdit 1 1 1", "EndCellEdit 1 1",
          "ColChanged 1 2", "ColChanged 2 3"},
         "x",
         3,
         1},
        {"with the editor closed a key opens it: starts, then shows",
         [](GridEdit &G) {
             G.Grid.SetAlwaysShowEditor(false);
             G.Grid.SetCurrentCell(2, 2);
             G.Grid.SetCurrentCell(1, 1);
             G.Grid.SetFocus();
             G.Grid.Update();
         },
         [](GridEdit &G) { G.TypeText("z"); },
         {"StartCellEdit 1 1", "StartRowEdit 1", "ShowEditor 1 1", "CellEdit 1 1 1"},
         "z",
         1,
         1},
    };
    for (const LifeCase &C : Cases) {
        Grid.EndEdit(true);
        Grid.SetAlwaysShowEditor(true);
        Grid.SetCurrentCell(1, 1);
        Grid.SetCellValue(1, 1, Variant(AnsiString("one")));
        Grid.CurrentCell()->Refresh();
        RefuseStartCell = RefuseEndCell = RefuseEndRow = ThrowInEndCell = false;
        Grid.SetFocus();
        Grid.Update();
        if (C.Setup)
            C.Setup(*this);
        Log.clear();
        C.Act(*this);
        Grid.Update();
        EXPECT_EQ(Log, C.Want) << C.Name;
        EXPECT_EQ(Text(1, 1), C.WantCell11) << C.Name;
        EXPECT_EQ(Grid.CurDisplayCol(), C.WantCol) << C.Name;
        EXPECT_EQ(Grid.CurDisplayRow(), C.WantRow) << C.Name;
        RefuseEndRow = false;
        Grid.EndEdit(true);
    }
}

// Escape in the editor is the grid's while there is an edit to undo or an
// insertion row to leave; with nothing of the kind it goes on to the form,
// whose cancel button takes it.
TEST_F(GridEdit, EscapeReachesTheCancelButtonOnlyWithNothingToUndo)
{
    auto *Cancel = new TButton(&Form);
    Cancel->SetParent(&Form);
    Cancel->SetCancel(true);
    Cancel->SetBounds(300, 250, 80, 24);
    int32_t Pressed = 0;
    Cancel->OnClick = [&Pressed](TObject *) { ++Pressed; };
    struct EscapeCase
    {
        const char *Name;
        TtsGridMode Mode;
        std::vector<const char *> Typed; // each followed by an Escape
        int32_t WantPressed;
        std::string WantCell11;
    };
    const std::vector<EscapeCase> Cases{
        {"nothing edited", gmEdit, {""}, 1, "one"},
        {"a typed change is undone instead", gmEdit, {"x"}, 0, "one"},
        {"the escape after the undo", gmEdit, {"x", ""}, 1, "one"},
        {"an untouched insertion row is left instead", gmEditInsert, {""}, 0, "one"},
    };
    for (const EscapeCase &C : Cases) {
        Grid.SetGridMode(C.Mode);
        Grid.SetAlwaysShowEditor(true);
        Grid.SetCurrentCell(1, C.Mode == gmEditInsert ? Grid.RowCount() - 1 : 1);
        Grid.SetFocus();
        Grid.Update();
        ASSERT_TRUE(Grid.ActiveControl()->Focused()) << C.Name;
        Pressed = 0;
        for (const char *Chars : C.Typed) {
            TypeText(Chars);
            Key(VK_ESCAPE);
        }
        EXPECT_EQ(Pressed, C.WantPressed) << C.Name;
        EXPECT_EQ(Text(1, 1), C.WantCell11) << C.Name;
        Grid.EndEdit(true);
    }
}

// The clipboard keys in the grid's editor: copy takes the cell's selected
// text and starts no edit; cut and paste are edits of the cell, which open
// its edit before the cell hears of the change.
TEST_F(GridEdit, ClipboardKeysCopyCutAndPasteTheCurrentCell)
{
    const TShiftState CtrlKey(ssCtrl);
    const TShiftState ShiftKey(ssShift);
    struct ClipCase
    {
        const char *Name;
        TShiftState Shift;
        uint16_t Vk;
        bool Edits;
        std::string WantCell11;
        std::string WantClipboard;
    };
    const std::vector<ClipCase> Cases{
        {"Ctrl+C copies", CtrlKey, 'C', false, "one", "one"},
        {"Ctrl+Insert copies", CtrlKey, VK_INSERT, false, "one", "one"},
        {"Ctrl+V pastes over the selection", CtrlKey, 'V', true, "pasted", "pasted"},
        {"Shift+Insert pastes", ShiftKey, VK_INSERT, true, "pasted", "pasted"},
        {"Ctrl+X cuts", CtrlKey, 'X', true, "", "one"},
        {"Shift+Delete cuts", ShiftKey, VK_DELETE, true, "", "one"},
    };
    // With the editor open the keys reach the editor; closed, the grid,
    // which opens the editor for a cut or a paste.
    for (const bool EditorOpen : {true, false})
        for (const ClipCase &C : Cases) {
            const std::string Name = std::string(C.Name) + (EditorOpen ? "" : ", editor closed");
            Grid.EndEdit(true);
            Grid.SetAlwaysShowEditor(EditorOpen);
            Grid.SetCellValue(1, 1, Variant(AnsiString("one")));
            Grid.SetCurrentCell(2, 1);
            Grid.SetCurrentCell(1, 1);
            Grid.SetFocus();
            Grid.Update();
            Clipboard()->SetAsText("pasted");
            Log.clear();
            Key(C.Vk, C.Shift);
            Grid.Update();
            EXPECT_EQ(Text(1, 1), C.WantCell11) << Name;
            EXPECT_EQ(Clipboard()->AsText(), C.WantClipboard) << Name;
            if (C.Edits) {
                // The edit opens (the editor shows when it was closed)
                // before the cell hears of its change.
                ASSERT_GE(Log.size(), 3u) << Name;
                EXPECT_EQ(Log[0], "StartCellEdit 1 1") << Name;
                EXPECT_EQ(Log[1], "StartRowEdit 1") << Name;
                EXPECT_NE(std::find(Log.begin(), Log.end(), "CellEdit 1 1 1"), Log.end()) << Name;
            } else {
                EXPECT_TRUE(Log.empty()) << Name;
            }
        }
    Grid.EndEdit(true);
    Grid.SetAlwaysShowEditor(true);
}

// A handler that answers the undo of a row by shortening the grid below
// that row: the edit being undone is not asked to end first (its end would
// be refused here and take the row count change with it), and the undone
// row's stored values go back to that row, not to the one current after.
TEST_F(GridEdit, AnUndoHandlerMayShortenTheGridBelowTheRowItUndoes)
{
    Grid.SetCellValue(1, 2, Variant(AnsiString("second")));
    Grid.SetCellValue(1, 3, Variant(AnsiString("third")));
    Key(VK_DOWN);
    Key(VK_DOWN);
    ASSERT_EQ(Grid.GetCurrentDataRow(), 3);
    RefuseEndRow = true;
    Grid.OnUndoRowEdit = [this](TObject *, int32_t R, bool ByUser, bool &) {
        Log.push_back(Str("UndoRowEdit", {R, ByUser}));
        Grid.SetRows(2);
    };
    Log.clear();
    TypeText("x");
    Key(VK_ESCAPE);
    EXPECT_EQ(Grid.Rows(), 2);
    EXPECT_EQ(Log,
              (std::vector<std::string>{"StartCellEdit 1 3", "StartRowEdit 3", "CellEdit 1 3 1",
                                        "UndoCellEdit 1 3 1", "UndoRowEdit 3 1"}));
    EXPECT_EQ(Text(1, 1), "one");
    EXPECT_EQ(Text(1, 2), "second");
}

// Picture masks: typing is checked as it goes; leaving the cell checks the
// whole value, refusing an incomplete one unless the application accepts
// it, and completing literals the mask fills in.
TEST_F(GridEdit, MasksAreCheckedWhenTheCellIsLeft)
{
    TtsMaskDefs Defs{nullptr};
    TtsMask *Decimal = Defs.Masks().Add();
    Decimal->SetName("Decimal");
    Decimal->SetPicture("#.*8#");
    TtsMask *Code = Defs.Masks().Add();
    Code->SetName("Code");
    Code->SetPicture("##-");
    Grid.SetMaskDefs(&Defs);
    Grid.Col(1)->SetMaskName("Decimal");
    Grid.Col(2)->SetMaskName("Code");
    Grid.SetCellValue(1, 1, Variant(AnsiString("")));
    Grid.SetCellValue(2, 1, Variant(AnsiString("")));
    Grid.SetCurrentCell(2, 1);
    Grid.SetCurrentCell(1, 1);
    Grid.Update();

    TypeText("1x");
    EXPECT_EQ(Text(1, 1), "1") << "a letter is refused while typing";
    Key(VK_TAB);
    EXPECT_EQ(Grid.CurDisplayCol(), 1) << "an incomplete value keeps the cell";
    EXPECT_EQ(Log.back(), "InvalidMaskValue 1 1");
    AcceptMask = true;
    Key(VK_TAB);
    EXPECT_EQ(Grid.CurDisplayCol(), 2) << "accepted by the application";

    TypeText("12");
    Key(VK_TAB);
    EXPECT_EQ(Text(2, 1), "12-") << "the literal is filled in";
    EXPECT_EQ(Grid.CurDisplayCol(), 3);
    Grid.SetMaskDefs(nullptr);
}

// A click on another cell moves the editor there; the press lands in it.
TEST_F(GridEdit, AClickMovesTheEditorAndTypingGoesThere)
{
    int32_t X = RowBarW + ColW + 20;
    int32_t Y = HeadH + EditRowH + 5;
    SimulatedInput::MouseDown(&Grid, X, Y);
    SimulatedInput::MouseUp(&Grid, X, Y);
    Grid.Update();
    EXPECT_EQ(Grid.CurDisplayCol(), 2);
    EXPECT_EQ(Grid.CurDisplayRow(), 2);
    TtsCustomGridControl *A = Grid.ActiveControl();
    EXPECT_TRUE(A->GetVisible());
    EXPECT_EQ(A->GetTop(), Grid.CellRect(2, 2).Top);
    TypeText("new");
    Grid.Update();
    EXPECT_EQ(Text(2, 2), "new");
    Screenshot(&Form, "grid_editor_open");
}

// The current cell answers the application: SetValue in browse mode
// changes nothing; in edit mode it starts the edits without the editor.
TEST_F(GridEdit, TheCurrentCellTakesValuesFromTheApplication)
{
    TtsCurrentCell *Cell = Grid.CurrentCell();
    EXPECT_EQ(VarToStr(Cell->GetValue()), "one");
    EXPECT_EQ(Cell->GetDataCol(), 1);
    Grid.SetGridMode(gmBrowse);
    EXPECT_FALSE(Cell->SetEditValue(Variant(AnsiString("b")), false, true));
    Grid.SetGridMode(gmEdit);
    Log.clear();
    Cell->SetValue(Variant(AnsiString("set")));
    EXPECT_EQ((std::vector<std::string>{Log.begin(), Log.begin() + 2}),
              (std::vector<std::string>{"StartCellEdit 1 1", "StartRowEdit 1"}));
    EXPECT_EQ(Text(1, 1), "set");
    EXPECT_TRUE(Grid.CellEditing());
    Grid.EndEdit(false);
    // The cell's text counts against the column's limit: "set" and "ab"
    // make five characters of four.
    Grid.Col(1)->SetMaxLength(4);
    Cell->Refresh();
    Cell->SetSelStart(3);
    Clipboard()->SetAsText("ab");
    Log.clear();
    EXPECT_FALSE(Cell->PasteFromClipboard());
    EXPECT_EQ(Text(1, 1), "set");
    EXPECT_TRUE(Log.empty()) << "no edit starts";
}

// A handler that raises while a row edit ends does not leave the grid
// refusing to end edits for good.
TEST_F(GridEdit, ARaisingRowEndLeavesNoEditLocked)
{
    bool Throw = true;
    Grid.OnEndRowEdit = [&](TObject *, int32_t R, bool &) {
        Log.push_back(Str("EndRowEdit", {R}));
        if (Throw)
            throw std::runtime_error("no");
    };
    TypeText("x");
    // The key's message: an exception thrown through Qt's event delivery
    // leaks.
    EXPECT_THROW(Press(Focus(), VK_DOWN), std::runtime_error);
    KeyStates::Reset();
    EXPECT_EQ(Grid.CurDisplayRow(), 1);
    Throw = false;
    Log.clear();
    Key(VK_DOWN);
    EXPECT_EQ(Log, (std::vector<std::string>{"EndRowEdit 1", "RowChanged 1 2"}));
    EXPECT_EQ(Grid.CurDisplayRow(), 2);
}

namespace {

// A picture that counts its own end.
class CountedBitmap : public TBitmap
{
public:
    explicit CountedBitmap(int &Freed) : FFreed(Freed) {}
    ~CountedBitmap() override { ++FFreed; }

private:
    int &FFreed;
};

} // namespace

// A picture handed to the current cell's buffer as its own is freed when
// the buffer is cleared or replaced, and when the grid goes; handing it the
// same picture again keeps it; a picture not handed over stays its owner's.
TEST_F(GridEdit, TheBufferFreesThePictureItOwns)
{
    int Freed = 0;
    TtsCurrentCell *Cell = Grid.CurrentCell();
    Cell->SetBuffer(BitmapToVariant(new CountedBitmap(Freed)), true);
    EXPECT_EQ(Freed, 0);
    Cell->ClearBuffer();
    EXPECT_EQ(Freed, 1);

    auto Kept = std::make_unique<CountedBitmap>(Freed);
    Cell->SetBuffer(BitmapToVariant(Kept.get()), false);
    Cell->SetBuffer(BitmapToVariant(new CountedBitmap(Freed)), true);
    EXPECT_EQ(Freed, 1);
    Cell->SetBuffer(Cell->BufferValue(), true);
    EXPECT_EQ(Freed, 1);
    Cell->SetBuffer(Variant(AnsiString("text")), false);
    EXPECT_EQ(Freed, 2);
    Kept.reset();
    EXPECT_EQ(Freed, 3);

    {
        TtsGrid Other(nullptr);
        Other.SetCols(1);
        Other.SetRows(1);
        Other.CurrentCell()->SetBuffer(BitmapToVariant(new CountedBitmap(Freed)), true);
        EXPECT_EQ(Freed, 3);
    }
    EXPECT_EQ(Freed, 4);
    // Outside grid state the buffer keeps nothing, and frees what it was
    // given to own.
    TtsGrid Empty(nullptr);
    Empty.SetRows(0);
    Empty.CurrentCell()->SetBuffer(BitmapToVariant(new CountedBitmap(Freed)), true);
    EXPECT_EQ(Freed, 5);
    EXPECT_TRUE(Empty.CurrentCell()->IsClear());
}

namespace {

// The grid of the edit fixture put back as it starts: three text columns,
// five rows, nothing read-only, the editor over cell (1, 1) with the focus.
void Restore(GridEdit &G, TtsControlType Type11)
{
    G.Grid.EndEdit(true);
    G.Grid.SetGridMode(gmEdit);
    G.Grid.SetCols(3);
    G.Grid.SetRows(5);
    G.Grid.SetStoreData(true);
    G.Grid.Col(1)->SetReadOnly(false);
    G.Grid.SetRowReadOnly(1, false);
    G.Grid.SetCellReadOnly(1, 1, roDefault);
    G.Grid.Col(1)->SetControlType(Type11);
    G.Grid.SetCurrentCell(1, 1);
    G.Grid.SetCellValue(1, 1, Type11 == ctCheck ? Variant(int32_t{cbChecked}) : Variant("one"));
    G.Grid.SetFocus();
    G.Grid.Update();
}

} // namespace

// A key that can edit nothing opens no edit. The editor may keep the focus
// where nothing is editable (parked over a read-only cell, or left over a
// grid whose last data column or row went); an edit opened there stores
// nothing, and no key or click could end it.
TEST_F(GridEdit, AKeyThatCannotEditOpensNoEdit)
{
    struct Where
    {
        const char *Name;
        TtsGridMode Mode;
        std::function<void(TtsGrid &)> Make;
        bool CellKept; // cell (1, 1) is still there to read
    };
    const std::vector<Where> Places{
        {"no data column", gmEdit, [](TtsGrid &G) { G.SetCols(0); }, false},
        {"no data column, insert mode", gmEditInsert, [](TtsGrid &G) { G.SetCols(0); }, false},
        {"no data row", gmEdit, [](TtsGrid &G) { G.SetRows(0); }, false},
        {"a read-only column", gmEdit, [](TtsGrid &G) { G.Col(1)->SetReadOnly(true); }, true},
        {"a read-only row", gmEdit, [](TtsGrid &G) { G.SetRowReadOnly(1, true); }, true},
        {"a read-only cell", gmEdit, [](TtsGrid &G) { G.SetCellReadOnly(1, 1, roOn); }, true},
    };
    struct Typed
    {
        const char *Name;
        uint16_t Vk;
        TShiftState Shift;
        const char *Chars; // typed instead of the key when set
    };
    const std::vector<Typed> Keys{
        {"a character", 0, {}, "a"},
        {"backspace", VK_BACK, {}, nullptr},
        {"delete", VK_DELETE, {}, nullptr},
        {"space", VK_SPACE, {}, nullptr},
        {"paste", 'V', TShiftState(ssCtrl), nullptr},
    };
    Clipboard()->SetAsText("pasted");
    for (const TtsControlType Type : {ctText, ctCheck})
        for (const Where &P : Places)
            for (const Typed &K : Keys) {
                const std::string Name =
                    std::string(Type == ctCheck ? "check, " : "text, ") + P.Name + ", " + K.Name;
                Restore(*this, Type);
                Grid.SetGridMode(P.Mode);
                Grid.SetCurrentCell(1, 1);
                Grid.Update();
                const std::string Before = Text(1, 1);
                P.Make(Grid);
                Grid.Update();
                Log.clear();
                if (K.Chars)
                    TypeText(K.Chars);
                else
                    Key(K.Vk, K.Shift);
                Grid.Update();
                EXPECT_FALSE(Grid.CellEditing()) << Name;
                EXPECT_FALSE(Grid.RowEditing()) << Name;
                EXPECT_EQ(Log, std::vector<std::string>{}) << Name;
                if (P.CellKept) {
                    EXPECT_EQ(Text(1, 1), Before) << Name;
                }
            }
    Restore(*this, ctText);
}

// Escape after the program ended the edit where the user stays, as the
// data windows do before Apply, and the user edited the cell again, goes
// back to the value kept then, not to the one from before the ended edit:
// in a text cell and in a check cell, with the store on and off.
TEST_F(GridEdit, EscapeAfterAKeptEditGoesBackToTheKeptValue)
{
    // The edit: text typed into the text cell, a space in the check cell.
    auto Edit = [this](TtsControlType Type, const char *Chars) {
        if (Type == ctCheck)
            Key(VK_SPACE);
        else
            TypeText(Chars);
    };
    auto Shown = [this] { return VarToStr(Grid.ActiveControl()->GetValue()); };
    for (const TtsControlType Type : {ctText, ctCheck})
        for (const bool Store : {true, false}) {
            const std::string Name = std::string(Type == ctCheck ? "check, " : "text, ") +
                                     (Store ? "store" : "no store");
            Restore(*this, Type);
            Grid.SetStoreData(Store);
            Grid.SetCurrentCell(1, 2);
            Grid.SetCurrentCell(1, 1);
            Grid.Update();
            ASSERT_TRUE(Grid.ActiveControl()->Focused()) << Name;
            Edit(Type, "x");
            const std::string Kept = Shown();
            Grid.EndEdit(false);
            EXPECT_FALSE(Grid.CellEditing()) << Name;
            EXPECT_EQ(Shown(), Kept) << Name;
            Edit(Type, "y");
            EXPECT_NE(Shown(), Kept) << Name;
            Key(VK_ESCAPE);
            Grid.Update();
            EXPECT_EQ(Shown(), Kept) << Name;
            EXPECT_EQ(Text(1, 1), Kept) << Name;
        }
    Restore(*this, ctText);
}

// Entering a mode without editing ends the open edit as the list box mode
// does: the value typed is kept and the edit events fire; an edit that
// refuses to end keeps the grid in edit mode.
TEST_F(GridEdit, ModesWithoutEditingEndTheOpenEdit)
{
    for (const TtsGridMode Mode : {gmBrowse, gmListBox})
        for (const bool Refuse : {false, true}) {
            const std::string Name = std::to_string(Mode) + (Refuse ? ", refused" : "");
            Restore(*this, ctText);
            TypeText("x");
            const std::string Typed = Text(1, 1);
            RefuseEndRow = Refuse;
            Log.clear();
            Grid.SetGridMode(Mode);
            RefuseEndRow = false;
            EXPECT_EQ(Log, (std::vector<std::string>{"EndCellEdit 1 1", "EndRowEdit 1"})) << Name;
            EXPECT_EQ(Grid.GridMode(), Refuse ? gmEdit : Mode) << Name;
            EXPECT_EQ(Grid.RowEditing(), Refuse) << Name;
            EXPECT_FALSE(Grid.CellEditing()) << Name;
            EXPECT_EQ(Text(1, 1), Typed) << Name;
        }
    Restore(*this, ctText);
}

// Every control type's empty value, and a stored text, met by every other
// type set at column, row and cell level, with the in-cell control over
// the cell and not: the cell paints, and what it shows is a value of a
// kind its type holds. A check box's grayed state taken for a picture
// crashed the painting of the cell.
TEST_F(GridEdit, AControlTypeChangeNeverPaintsAValueOfTheOldType)
{
    const TtsControlType Types[] = {ctText, ctCheck, ctPicture, ctNone, ctDefault};
    const char *Levels[] = {"column", "row", "cell"};
    auto SetType = [this](int Level, TtsControlType Type) {
        if (Level == 0)
            Grid.Col(1)->SetControlType(Type);
        else if (Level == 1)
            Grid.SetRowControlType(1, Type);
        else
            Grid.SetCellControlType(1, 1, Type);
    };
    // No picture is ever given here: a number in a picture cell would be
    // taken for one.
    auto Fits = [](TtsControlType Type, const Variant &V) {
        switch (Type) {
        case ctNone:
            return V.IsEmpty();
        case ctPicture:
            return !V.IsNumeric();
        case ctText:
        case ctDefault:
            return V.IsEmpty() || V.IsString();
        default:
            return true;
        }
    };
    for (const TtsControlType From : Types)
        for (const TtsControlType To : Types)
            for (int Level = 0; Level < 3; ++Level)
                for (const bool Over : {true, false})
                    for (const bool Store : {true, false}) {
                        const std::string Name = std::to_string(From) + " to " +
                                                 std::to_string(To) + " at " + Levels[Level] +
                                                 (Over ? ", under the control" : ", no control") +
                                                 (Store ? ", stored text" : ", no store");
                        Restore(*this, ctText);
                        Grid.SetRowControlType(1, ctDefault);
                        Grid.SetCellControlType(1, 1, ctDefault);
                        Grid.SetStoreData(Store);
                        if (Store)
                            Grid.SetCellValue(1, 1, Variant("a"));
                        if (!Over)
                            Grid.SetCurrentCell(2, 2);
                        SetType(Level, From);
                        Grid.Update();
                        SetType(Level, To);
                        Grid.Update();
                        // A click on the cell, and the cell painted again.
                        const TRect R = Grid.CellRect(1, 1);
                        GridFixture::Click(Grid, R.Left + 2, R.Top + 2);
                        Grid.Invalidate();
                        Grid.Update();
                        const TtsControlType Now = Grid.GiveCellControlType(1, 1);
                        EXPECT_TRUE(Fits(Now, Grid.GetCellValue(1, 1))) << Name;
                        if (Grid.CurDisplayCol() == 1 && Grid.CurDisplayRow() == 1) {
                            EXPECT_TRUE(Fits(Now, Grid.CurrentCell()->GetValue())) << Name;
                        }
                    }
    Restore(*this, ctText);
}

// Moving from a cell under its control onto a read-only cell of another
// type parks the new cell's control off-screen; the control left behind
// goes too, so that no key reaches it and hands its value (a check box's
// state, an edit box's text) to a cell of another type.
TEST_F(GridEdit, TheControlLeftForAReadOnlyCellOfAnotherTypeTakesNoInput)
{
    const TtsControlType Types[] = {ctText, ctCheck, ctPicture};
    for (const TtsControlType From : Types)
        for (const TtsControlType To : Types) {
            if (From == To)
                continue;
            const std::string Name = std::to_string(From) + " to " + std::to_string(To);
            Restore(*this, ctText);
            Grid.Col(1)->SetControlType(From);
            Grid.Col(2)->SetControlType(To);
            Grid.Col(2)->SetReadOnly(true);
            Grid.SetCurrentCell(1, 2);
            Grid.SetCurrentCell(1, 1);
            Grid.Update();
            TtsCustomGridControl *Left = Grid.ActiveControl();
            const std::string Before1 = VarToStr(Grid.GetCellValue(1, 1));
            const std::string Before2 = VarToStr(Grid.GetCellValue(2, 1));
            // The program moves on; keys cannot, past a read-only cell.
            Grid.SetCurrentCell(2, 1);
            Grid.Update();
            ASSERT_EQ(Grid.CurDisplayCol(), 2) << Name;
            EXPECT_TRUE(Left == Grid.ActiveControl() || !Left->GetVisible()) << Name;
            Key(VK_SPACE);
            TypeText("a");
            Grid.Update();
            EXPECT_FALSE(Grid.CellEditing()) << Name;
            EXPECT_EQ(VarToStr(Grid.GetCellValue(1, 1)), Before1) << Name;
            EXPECT_EQ(VarToStr(Grid.GetCellValue(2, 1)), Before2) << Name;
        }
    Grid.Col(2)->SetReadOnly(false);
    Restore(*this, ctText);
}
