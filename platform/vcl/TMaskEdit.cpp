/*
 * Puts a masked line edit on top of a QLineEdit. SetEditMask turns the program's mask into Qt's
 * input mask, and GetText reads the typed text back through it. Character messages go through the
 * inherited handler first, and what it leaves unhandled is typed into the inner edit. Mouse
 * presses on the inner edit are turned into window messages in client coordinates.
 */
#include "platform/vcl/TMaskEdit.h"

#include "platform/vcl/Clock.h"
#include "platform/vcl/private/StdControlInner.h"

#include <QLineEdit>

TCustomMaskEdit::TCustomMaskEdit(TComponent *AOwner) : TEdit(AOwner) {}

void TCustomMaskEdit::SetEditMask(const AnsiString &Value)
{
    FEditMask = Value;
    if (Value.empty()) {
        Inner()->As<QLineEdit>()->setInputMask(QString());
        return;
    }
    // The mask ends at the first semicolon. The blank is read only after a second one, so
    // "00/99;1;*" gives '*' while "00/99;1" keeps '_'.
    const size_t End = Value.find(';');
    const AnsiString Mask = Value.substr(0, End);
    char Blank = '_';
    const size_t Last = Value.rfind(';');
    if (End != AnsiString::npos && Last != End && Last + 1 < Value.size())
        Blank = Value[Last + 1];
    // Qt gives the two digit marks the opposite meanings, so they are swapped: "00/99" becomes
    // "99/00;_". An escaped character is copied with its backslash, so "\9" stays a literal 9.
    QString Qt;
    for (size_t I = 0; I < Mask.size(); ++I) {
        const char C = Mask[I];
        if (C == '\\' && I + 1 < Mask.size()) {
            Qt += '\\';
            Qt += QChar(Mask[++I]);
        } else if (C == '9') {
            Qt += '0'; // an optional digit
        } else if (C == '0') {
            Qt += '9'; // a required digit
        } else {
            Qt += QChar(C);
        }
    }
    Qt += ';';
    Qt += QChar(Blank);
    Inner()->As<QLineEdit>()->setInputMask(Qt);
}

AnsiString TCustomMaskEdit::GetText() const
{
    QString T = Inner()->As<QLineEdit>()->text();
    if (FEditMask.empty())
        return T.toStdString();
    return T.remove(' ').toStdString();
}

bool TCustomMaskEdit::EditCanModify() { return !ReadOnly(); }

void TCustomMaskEdit::WMChar(TWMChar &Message)
{
    TEdit::WMChar(Message);
    if (Message.Result != 0 || ReadOnly())
        return;
    // What the key handlers left of the character is typed.
    auto *E = Inner()->As<QLineEdit>();
    // The code is cut to one byte and read as Latin-1. Control characters other than backspace are
    // dropped.
    const auto Ch = static_cast<uint8_t>(Message.CharCode);
    if (Ch == '\b')
        E->backspace();
    else if (Ch >= 32)
        E->insert(QString::fromLatin1(reinterpret_cast<const char *>(&Ch), 1));
}

bool TCustomMaskEdit::InnerButtonDown(bool Double, int32_t X, int32_t Y, uint32_t Keys)
{
    Clock::SetMessageTime(Clock::TickCount());
    const TPoint O = ClientOffset();
    const int32_t CX = X - O.X, CY = Y - O.Y;
    // X goes in the low 16 bits and Y in the next 16. The masks keep a negative X out of Y's half:
    // (-1, 5) packs as 0x0005FFFF.
    Perform(Double ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, static_cast<intptr_t>(Keys),
            (CX & 0xFFFF) | (static_cast<intptr_t>(CY & 0xFFFF) << 16));
    return false;
}
