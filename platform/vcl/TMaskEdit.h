#pragma once
// An edit that takes its text through a mask: "<mask>;<keep literals>;
// <blank>". In the mask a 9 is an optional digit and "\" makes the next
// character a literal. Text gives what was typed with the literals and
// without the blanks.
//
// Characters sent to it as WM_CHAR messages are typed as the user's would
// be, and a left press on it arrives as WM_LBUTTONDOWN (or WM_LBUTTONDBLCLK)
// before the edit places its caret.
#include "platform/vcl/TEdit.h"

class TCustomMaskEdit : public TEdit
{
public:
    explicit TCustomMaskEdit(TComponent *AOwner);

    const AnsiString &EditMask() const { return FEditMask; }
    void SetEditMask(const AnsiString &Value);

    bool InnerButtonDown(bool Double, int32_t X, int32_t Y, uint32_t Keys) override;

protected:
    AnsiString GetText() const override;
    // Whether the text may be changed now.
    virtual bool EditCanModify();
    void WMChar(TWMChar &Message) override;

private:
    AnsiString FEditMask;
};

class TMaskEdit : public TCustomMaskEdit
{
public:
    explicit TMaskEdit(TComponent *AOwner) : TCustomMaskEdit(AOwner) {}
};
