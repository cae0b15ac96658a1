#include "platform/vcl/TClipboard.h"

#include <QClipboard>
#include <QGuiApplication>

void TClipboard::SetTextBuf(const char *Buffer) { SetAsText(Buffer ? Buffer : ""); }

void TClipboard::SetAsText(const AnsiString &Value)
{
    QGuiApplication::clipboard()->setText(QString::fromStdString(Value));
}

AnsiString TClipboard::AsText() const { return QGuiApplication::clipboard()->text().toStdString(); }

TClipboard *Clipboard()
{
    static TClipboard TheClipboard;
    return &TheClipboard;
}
