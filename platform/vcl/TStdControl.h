#pragma once
// The base of the standard controls (buttons, labels, edits, check boxes,
// lists...): a windowed control whose face is a ready-made widget of the
// platform filling it. Keys typed into that widget reach KeyDown and
// KeyPress first, and through them OnKeyDown and OnKeyPress (a handler that
// clears the key drops it), once each; and its focus changes arrive as
// OnEnter and OnExit. The keys a dialog uses for itself are the window's
// unless the control wants them (WantsDialogKey), so that a handler that
// lets only some characters through never keeps the focus in the control
// nor the window's buttons from their keys: its handlers never hear Tab and
// Shift+Tab, which move the focus, and hear Enter and Escape only when the
// window has no default or cancel button to press with them.
#include "platform/vcl/AnsiString.h"
#include "platform/vcl/TWinControl.h"

class TStdControlInner;

class TStdControl : public TWinControl
{
public:
    explicit TStdControl(TComponent *AOwner);
    ~TStdControl() override;

    // The caption of buttons, labels and boxes; the text of edits.
    AnsiString Caption() const { return GetText(); }
    void SetCaption(const AnsiString &Value) { SetText(Value); }
    AnsiString Text() const { return GetText(); }
    void SetText(const AnsiString &Value);

    void SetFocus() override;
    bool Focused() const;

    // The colour of the text; the background is Color.
    void SetFontColor(TColor Value);

    TStdControlInner *Inner() const { return FInner; }

    // Called by the inner widget's filter; true drops the key.
    bool InnerKeyDown(uint16_t Key, TShiftState Shift, char Char);
    void InnerKeyUp(uint16_t Key, TShiftState Shift);
    void InnerFocus(bool In, TWinControl *Other);
    // A press of the left button on the inner widget (Double: the second
    // press of a double click), in client coordinates with MK_ flags; true
    // keeps it from the widget. Nothing is done with it here.
    virtual bool InnerButtonDown(bool Double, int32_t X, int32_t Y, uint32_t Keys);

protected:
    bool KeysHeardFromFace() const override { return FInner != nullptr; }
    virtual AnsiString GetText() const;
    virtual void TextChanged();
    void CMColorChanged(TMessage &Message) override;

    AnsiString FText;
    TColor FFontColor = clWindowText;

private:
    friend class TStdControlInner;
    void ApplyPalette();
    TStdControlInner *FInner = nullptr;
};
