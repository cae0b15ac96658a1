#pragma once
// A one-line text edit. Its selection is counted in bytes of the text, as
// the platform's edit messages count it (EM_GETSEL, EM_SETSEL); the user's
// changes of the text are told to the parent as WM_COMMAND with EN_CHANGE.
#include "platform/vcl/TStdControl.h"

class TEdit : public TStdControl
{
public:
    explicit TEdit(TComponent *AOwner);

    bool ReadOnly() const;
    void SetReadOnly(bool Value);
    // Without a border the edit is flat.
    void SetBorder(bool Value);
    int32_t SelLength() const;
    void SelectAll();

    // The selection from Start to just before Stop, the caret at Stop.
    void GetSel(int32_t &Start, int32_t &Stop) const;
    // Positions are clamped to the text; a negative Stop is the text's end,
    // a Start of -1 drops the selection and leaves the caret.
    void SetSel(int32_t Start, int32_t Stop);
    // The longest text the user may type, in characters; 0 is no limit.
    int32_t MaxLength() const { return FMaxLength; }
    void SetMaxLength(int32_t Value);

    void WndProc(TMessage &Message) override;

    TNotifyEvent OnChange;

protected:
    AnsiString GetText() const override;
    void TextChanged() override;
    // The clipboard messages: each does what the user's own key would.
    virtual void WMPaste(TWMPaste &Message);
    virtual void WMCut(TWMCut &Message);
    virtual void WMClear(TWMNoParams &Message);

private:
    int32_t FMaxLength = 0;
};
