#pragma once
// A box of formatted text: here plain text that can be selected and copied
// to the clipboard.
#include "platform/vcl/TStdControl.h"

class TRichEdit : public TStdControl
{
public:
    explicit TRichEdit(TComponent *AOwner);

    void SetReadOnly(bool Value);
    void SetBorder(bool Value);
    int32_t SelLength() const;
    void SelectAll();
    // Nothing selected, the caret at the start.
    void ClearSelection();
    void CopyToClipboard();
    // The clipboard's text, for whoever pastes it.
    static AnsiString ClipboardText();

protected:
    AnsiString GetText() const override;
    void TextChanged() override;
};
