#include "platform/vcl/TMaskEdit.h"

#include "platform/vcl/private/StdControlInner.h"

#include <QLineEdit>

TMaskEdit::TMaskEdit(TComponent *AOwner) : TEdit(AOwner) {}

void TMaskEdit::SetEditMask(const AnsiString &Value)
{
    FEditMask = Value;
    const size_t End = Value.find(';');
    const AnsiString Mask = Value.substr(0, End);
    char Blank = '_';
    const size_t Last = Value.rfind(';');
    if (End != AnsiString::npos && Last != End && Last + 1 < Value.size())
        Blank = Value[Last + 1];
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

AnsiString TMaskEdit::GetText() const
{
    QString T = Inner()->As<QLineEdit>()->text();
    return T.remove(' ').toStdString();
}
