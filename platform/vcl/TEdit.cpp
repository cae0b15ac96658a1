/*
 * Puts a QLineEdit behind the platform's edit control: the text and the selection live in the Qt
 * widget, and the methods here read and change them there. Qt's signals carry changes out to
 * OnChange and to the parent, while edit messages come in through WndProc and mostly end in the
 * same methods a program can call directly. Program offsets in bytes and Qt positions in
 * characters meet in GetSel and SetSel, which convert through the two helpers below.
 */
#include "platform/vcl/TEdit.h"

#include "platform/vcl/private/StdControlInner.h"

#include <QLineEdit>
#include <algorithm>
#include <climits>

namespace {

// Byte offsets of the text as the program holds it (UTF-8) and character
// positions of the Qt text.
int32_t ByteOffset(const QString &Text, int Position)
{
    // Counts the UTF-8 bytes before the position: in "né!" position 2 gives 3, because é takes two
    // bytes.
    return static_cast<int32_t>(Text.left(Position).toUtf8().size());
}

// The inverse of ByteOffset. An offset inside a multi-byte character is rounded up to the
// character's end: in "é" offset 1 gives position 1. An offset past the text gives its length.
int PositionOf(const QString &Text, int32_t Offset)
{
    int32_t Bytes = 0;
    int P = 0;
    while (P < Text.size() && Bytes < Offset) {
        // A surrogate pair is two QString units but one character, so both are converted together;
        // either half alone would not give the character's four bytes.
        const int Step = Text.at(P).isHighSurrogate() && P + 1 < Text.size() ? 2 : 1;
        Bytes += static_cast<int32_t>(Text.mid(P, Step).toUtf8().size());
        P += Step;
    }
    return P;
}

} // namespace

TEdit::TEdit(TComponent *AOwner) : TStdControl(AOwner)
{
    auto *E = new QLineEdit;
    TStdControlInner::Embed(this, E);
    // textChanged also fires when the program sets the text, so OnChange reports both sources.
    QObject::connect(E, &QLineEdit::textChanged, [this](const QString &) {
        if (OnChange)
            OnChange(this);
    });
    // Only what the user does to the text is told to the parent.
    QObject::connect(E, &QLineEdit::textEdited, [this](const QString &) {
        // The low word of WParam stays 0. The cast to TWinControl fixes which base's address goes
        // into LParam, so the receiver must cast back to that same type.
        if (Parent())
            Parent()->Perform(WM_COMMAND, static_cast<intptr_t>(EN_CHANGE) << 16,
                              reinterpret_cast<intptr_t>(static_cast<TWinControl *>(this)));
    });
    // Qt's own limit would cut longer texts.
    E->setMaxLength(INT_MAX);
    SetBounds(0, 0, 121, 21);
}

AnsiString TEdit::GetText() const { return Inner()->As<QLineEdit>()->text().toStdString(); }

// setText also drops the selection, puts the caret at the end and clears the undo history.
void TEdit::TextChanged() { Inner()->As<QLineEdit>()->setText(QString::fromStdString(FText)); }

bool TEdit::ReadOnly() const { return Inner()->As<QLineEdit>()->isReadOnly(); }
void TEdit::SetReadOnly(bool Value) { Inner()->As<QLineEdit>()->setReadOnly(Value); }
void TEdit::SetBorder(bool Value) { Inner()->As<QLineEdit>()->setFrame(Value); }

int32_t TEdit::SelLength() const
{
    return static_cast<int32_t>(Inner()->As<QLineEdit>()->selectedText().size());
}

void TEdit::SelectAll() { Inner()->As<QLineEdit>()->selectAll(); }

void TEdit::GetSel(int32_t &Start, int32_t &Stop) const
{
    const auto *E = Inner()->As<QLineEdit>();
    const QString Text = E->text();
    if (E->hasSelectedText()) {
        const int From = E->selectionStart();
        Start = ByteOffset(Text, From);
        Stop = ByteOffset(Text, From + static_cast<int>(E->selectedText().size()));
    } else {
        Start = Stop = ByteOffset(Text, E->cursorPosition());
    }
}

void TEdit::SetSel(int32_t Start, int32_t Stop)
{
    auto *E = Inner()->As<QLineEdit>();
    const QString Text = E->text();
    const int32_t Length = static_cast<int32_t>(Text.toUtf8().size());
    // Tested before the clamping below, which would turn -1 into 0 and select from the start.
    if (Start == -1) {
        E->deselect();
        return;
    }
    if (Stop < 0)
        Stop = Length;
    Start = std::clamp(Start, 0, Length);
    Stop = std::clamp(Stop, 0, Length);
    // Either order of the two offsets selects the same text. In "né!" offsets 1 and 3 become
    // positions 1 and 2, which selects é.
    const int From = PositionOf(Text, std::min(Start, Stop));
    const int To = PositionOf(Text, std::max(Start, Stop));
    if (From == To) {
        E->deselect();
        E->setCursorPosition(To);
    } else {
        E->setSelection(From, To - From);
    }
}

void TEdit::SetMaxLength(int32_t Value)
{
    FMaxLength = Value;
    // Zero and negative values lift the limit. QLineEdit cuts a text already longer than a new
    // limit.
    Inner()->As<QLineEdit>()->setMaxLength(Value > 0 ? Value : INT_MAX);
}

void TEdit::WndProc(TMessage &Message)
{
    switch (Message.Msg) {
    case EM_GETSEL: {
        int32_t Start = 0, Stop = 0;
        GetSel(Start, Stop);
        if (Message.WParam)
            *reinterpret_cast<int32_t *>(Message.WParam) = Start;
        if (Message.LParam)
            *reinterpret_cast<int32_t *>(Message.LParam) = Stop;
        // The result holds only the low 16 bits of each offset, Start 1 and Stop 3 giving 0x30001;
        // the pointers receive the full values.
        Message.Result = (Start & 0xFFFF) | (static_cast<intptr_t>(Stop & 0xFFFF) << 16);
        return;
    }
    case EM_SETSEL:
        SetSel(static_cast<int32_t>(Message.WParam), static_cast<int32_t>(Message.LParam));
        return;
    case EM_SETRECTNP: {
        // The formatting rectangle, in client coordinates, becomes the text
        // margins of the face.
        if (const auto *R = reinterpret_cast<const TRect *>(Message.LParam))
            Inner()->As<QLineEdit>()->setTextMargins(std::max(0, R->Left), std::max(0, R->Top),
                                                     std::max(0, ClientWidth() - R->Right),
                                                     std::max(0, ClientHeight() - R->Bottom));
        return;
    }
    case EM_SCROLLCARET:
        // The face keeps its caret in view by itself.
        return;
    case WM_PASTE:
    case WM_CUT:
    // Goes through the virtual handlers, so a descendant that overrides WMPaste, WMCut or WMClear
    // also handles the message.
    case WM_CLEAR: {
        TWMNoParams M{Message.Msg, 0};
        if (Message.Msg == WM_PASTE)
            WMPaste(M);
        else if (Message.Msg == WM_CUT)
            WMCut(M);
        else
            WMClear(M);
        Message.Result = M.Result;
        return;
    }
    default:
        TStdControl::WndProc(Message);
        return;
    }
}

void TEdit::WMPaste(TWMPaste &) { Inner()->As<QLineEdit>()->paste(); }
void TEdit::WMCut(TWMCut &) { Inner()->As<QLineEdit>()->cut(); }

void TEdit::WMClear(TWMNoParams &)
{
    auto *E = Inner()->As<QLineEdit>();
    // Without a selection del() would remove the character after the caret.
    if (E->hasSelectedText())
        E->del();
}
