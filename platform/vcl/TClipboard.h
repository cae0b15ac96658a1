#pragma once
// The system clipboard, as text.
#include "platform/vcl/AnsiString.h"

class TClipboard
{
public:
    // Puts the text on the clipboard in place of whatever was there.
    void SetTextBuf(const char *Buffer);
    void SetAsText(const AnsiString &Value);
    // The clipboard's text, up to a NUL it may hold; empty when it holds
    // none.
    AnsiString AsText() const;
};

// The one clipboard of the program.
TClipboard *Clipboard();
