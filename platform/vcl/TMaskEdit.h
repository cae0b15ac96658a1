#pragma once
// An edit that takes its text through a mask: "<mask>;<keep literals>;
// <blank>". In the mask a 9 is an optional digit and "\" makes the next
// character a literal. Text gives what was typed with the literals and
// without the blanks.
#include "platform/vcl/TEdit.h"

class TMaskEdit : public TEdit
{
public:
    explicit TMaskEdit(TComponent *AOwner);

    const AnsiString &EditMask() const { return FEditMask; }
    void SetEditMask(const AnsiString &Value);

protected:
    AnsiString GetText() const override;

private:
    AnsiString FEditMask;
};
