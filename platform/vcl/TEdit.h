#pragma once
// A one-line text edit.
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

    TNotifyEvent OnChange;

protected:
    AnsiString GetText() const override;
    void TextChanged() override;
};
