#include "platform/vcl/TClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <cstring>

void TClipboard::SetTextBuf(const char *Buffer) { SetAsText(Buffer ? Buffer : ""); }

// Clipboard text ends at its first NUL, both ways: what another program
// put there past a NUL never reaches a caller's text.
void TClipboard::SetAsText(const AnsiString &Value)
{
    QGuiApplication::clipboard()->setText(QString::fromUtf8(Value.c_str()));
}

AnsiString TClipboard::AsText() const
{
    AnsiString Text = QGuiApplication::clipboard()->text().toStdString();
    Text.resize(std::strlen(Text.c_str()));
    return Text;
}

TClipboard *Clipboard()
{
    static TClipboard TheClipboard;
    return &TheClipboard;
}
