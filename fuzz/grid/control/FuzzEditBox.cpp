// Feeds the grid's edit box untrusted input: keys with their modifiers,
// character messages byte by byte (so characters of several bytes arrive
// split, truncated or malformed), pastes, clicks and drags, and changes of
// alignment, wrapping, size and length limit. (A selection set from outside
// counts a CR LF break as two characters and may end between them, as the
// adapter's callers count; it is not fed here.) After every step the caret
// and both ends of the selection must stand on whole characters of the
// text, and the text must keep within its limit once one is set.
#include "grid/parts/TtsGridEditBox.h"
#include "grid/support/Tsmbcs.h"
#include "platform/vcl/KeyStates.h"
#include "platform/vcl/Messages.h"
#include "platform/vcl/testing/OffscreenApp.h"
#include "platform/vcl/TClipboard.h"
#include "platform/vcl/TForm.h"
#include "platform/vcl/VirtualKeys.h"

#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <set>

namespace {

struct Input
{
    const uint8_t *Data;
    size_t Size;
    size_t At = 0;
    bool More() const { return At < Size; }
    uint8_t Next() { return At < Size ? Data[At++] : 0; }
};

const uint16_t Keys[] = {VK_BACK, VK_DELETE, VK_LEFT, VK_RIGHT,  VK_UP, VK_DOWN,   VK_HOME,
                         VK_END,  VK_PRIOR,  VK_NEXT, VK_ESCAPE, VK_F2, VK_INSERT, VK_RETURN,
                         'A',     'C',       'V',     'X',       'Z'};

void Check(const TtsGridEditBox &Box, int32_t MaxLength)
{
    const AnsiString &Text = Box.Text();
    const char *S = Text.c_str();
    std::set<int32_t> Whole{0};
    int32_t I = 0;
    while (I < static_cast<int32_t>(Text.size())) {
        int32_t Step = NextCharCount(S, I);
        if (Step <= 0) {
            std::fprintf(stderr, "a NUL inside the text at %d\n", I);
            std::abort();
        }
        I += Step;
        Whole.insert(I);
    }
    const int32_t Start = Box.SelByteStart();
    const int32_t End = Start + Box.SelByteLength();
    if (!Whole.count(Box.CaretPos()) || !Whole.count(Start) || !Whole.count(End)) {
        std::fprintf(stderr,
                     "split character: caret %d selection %d..%d in %zu bytes:", Box.CaretPos(),
                     Start, End, Text.size());
        for (unsigned char C : Text)
            std::fprintf(stderr, " %02x", C);
        std::fprintf(stderr, "\n");
        std::abort();
    }
    // Characters count a line break's two bytes as two.
    int32_t Chars = 0;
    for (I = 0; I < static_cast<int32_t>(Text.size()); I += CharLengthAt(S, I))
        ++Chars;
    if (MaxLength > 0 && Chars > MaxLength) {
        std::fprintf(stderr, "%d characters over a limit of %d\n", Chars, MaxLength);
        std::abort();
    }
}

void Step(TtsGridEditBox &Box, Input &In, int32_t &MaxLength)
{
    const uint8_t Op = In.Next();
    switch (Op % 8) {
    case 0:
    case 1: { // a key, with Shift and Ctrl as the next byte says
        const uint16_t Key = Keys[In.Next() % (sizeof Keys / sizeof Keys[0])];
        const uint8_t Mods = In.Next();
        KeyStates::SetDown(VK_SHIFT, Mods & 1);
        KeyStates::SetDown(VK_CONTROL, Mods & 2);
        Box.Perform(WM_KEYDOWN, Key, 0);
        if (Mods & 4)
            Box.Perform(WM_KEYUP, Key, 0);
        KeyStates::Reset();
        break;
    }
    case 2:
    case 3: // a character message of one byte
        Box.Perform(WM_CHAR, In.Next(), 0);
        break;
    case 4: { // a paste of the next few bytes
        AnsiString Paste;
        for (uint8_t N = In.Next() % 16; N > 0 && In.More(); --N)
            Paste += static_cast<char>(In.Next());
        Clipboard()->SetAsText(Paste);
        Box.PasteFromClipboard(true);
        break;
    }
    case 5: { // a press, a drag and a release
        const intptr_t Down = (In.Next() % 140) | ((In.Next() % 70) << 16);
        const intptr_t Up = (In.Next() % 140) | ((In.Next() % 70) << 16);
        Box.Perform(WM_LBUTTONDOWN, MK_LBUTTON, Down);
        Box.Perform(WM_MOUSEMOVE, MK_LBUTTON, Up);
        Box.Perform(WM_LBUTTONUP, 0, Up);
        break;
    }
    case 6: { // the layout changes
        const uint8_t How = In.Next();
        Box.SetAlignment(static_cast<TAlignment>(How % 3));
        Box.SetWordWrap((How & 4) ? wwOn : wwOff);
        Box.SetBounds(0, 0, 20 + In.Next() % 120, (How & 8) ? 60 : 18);
        break;
    }
    default: // a limit on the number of characters
        MaxLength = In.Next() % 24;
        Box.SetMaxLength(MaxLength);
        // The limit binds what is added from now on.
        Box.SetText("");
        break;
    }
}

} // namespace

// The font library keeps its configuration for the life of the process and
// Qt never releases it: that is not a leak of ours.
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    if (Size > 4096)
        return 0;
    EnsureOffscreenApplication();
    static TForm *Form = [] {
        auto *F = new TForm(nullptr);
        F->SetBounds(0, 0, 200, 120);
        F->Show();
        return F;
    }();
    auto *Box = new TtsGridEditBox(Form);
    Box->SetParent(Form);
    Box->SetBounds(0, 0, 120, 18);
    Box->SetFocus();
    Input In{Data, Size};
    int32_t MaxLength = 0;
    while (In.More()) {
        Step(*Box, In, MaxLength);
        Check(*Box, MaxLength);
    }
    delete Box;
    KeyStates::Reset();
    return 0;
}
