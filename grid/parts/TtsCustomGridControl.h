// The grid drives its in-cell controls only through adapters: each owns one
// control window and answers for its place, visibility, focus, look, value,
// selection, clipboard and mask, and binds the control's events. The plain
// adapter edits nothing; the text adapter wraps the grid's edit box, the
// check-box adapter the grid's check box.
#pragma once

#include "grid/parts/TtsGridCheckBox.h"
#include "grid/parts/TtsGridControl.h"
#include "grid/parts/TtsGridEditBox.h"
#include "platform/vcl/Variant.h"

#include <memory>

// The base forwards to the control whatever each kind of control has in common, and answers with
// do-nothing defaults for what only text has. Colour, font, value, drawing and IsEditControl are
// left pure, so each adapter must decide them. Nearly every method uses Control without a test, so
// an adapter must be given a control when it is made and keep it for life.
class TtsCustomGridControl : public TObject
{
public:
    // Takes ownership: AControl must be non-null, made with new and deleted by nobody else.
    explicit TtsCustomGridControl(TtsGridControl *AControl) : Control(AControl) {}
    ~TtsCustomGridControl() override;

    // Lends the window; it is deleted with the adapter, so the pointer must not outlive it.
    TtsGridControl *ControlWindow() const { return Control.get(); }

    // The control's link back to its grid, kept apart from Parent: setting one here doesn't set
    // the other.
    virtual TWinControl *GetGrid() const { return Control->Grid; }
    virtual void SetGrid(TWinControl *Value) { Control->Grid = Value; }
    virtual TColor GetColor() const = 0;
    virtual void SetColor(TColor Value) = 0;
    virtual TFont *GetFont() const = 0;
    virtual void SetFont(const TFont *Value) = 0;
    virtual bool GetVisible() const { return Control->Visible(); }
    // Passed on only when it differs, so repeated calls from the grid don't reach the control's
    // own SetVisible again.
    virtual void SetVisible(bool Value)
    {
        if (Control->Visible() != Value)
            Control->SetVisible(Value);
    }
    virtual void SetMouseCapture(bool Value) { Control->SetMouseCapture(Value); }
    virtual bool GetMouseCapture() const { return Control->MouseCapture(); }

    // Without an override the selection setters drop their value and the getters answer 0 or an
    // empty string, so the grid can call them on whichever adapter it holds without asking its
    // kind first.
    virtual void SetSelStart(int32_t) {}
    virtual void SetSelLength(int32_t) {}
    virtual void SetSelText(const AnsiString &) {}
    virtual int32_t GetSelStart() { return 0; }
    virtual int32_t GetSelLength() { return 0; }
    virtual AnsiString GetSelText() { return AnsiString(); }
    virtual Variant GetValue() = 0;
    virtual void SetValue(const Variant &Value) = 0;
    // Kept apart from SetValue because the text and check-box adapters send the two to different
    // methods of their control, and only this one carries ByKey along.
    virtual void SetEditValue(const Variant &Value, bool ByKey) = 0;
    virtual void SetKeyEdit(bool Value) { Control->KeyEdit = Value; }
    virtual bool GetKeyEdit() const { return Control->KeyEdit; }
    virtual void SetMouseSelect(bool Value) { Control->MouseSelect = Value; }
    virtual bool GetMouseSelect() const { return Control->MouseSelect; }
    virtual void SetCursor(TCursor Value) { Control->SetCursor(Value); }
    virtual TCursor GetCursor() const { return Control->Cursor(); }
    // Dropped here, with 0 read back; the text adapter passes both to its edit box.
    virtual void SetMaxLength(int32_t) {}
    virtual int32_t GetMaxLength() const { return 0; }
    virtual void SetWantTabs(bool Value) { Control->WantTabs = Value; }
    virtual bool GetWantTabs() const { return Control->WantTabs; }
    // Masks apply to text only: the base forgets the definitions and the name, and reads back null
    // and an empty name.
    virtual void SetMaskDefs(TtsMaskDefsComponent *) {}
    virtual TtsMaskDefsComponent *GetMaskDefs() const { return nullptr; }
    virtual void SetMaskName(const AnsiString &) {}
    virtual AnsiString GetMaskName() const { return AnsiString(); }
    virtual void SetAlwaysShowFocus(bool Value) { Control->AlwaysShowFocus = Value; }
    virtual bool GetAlwaysShowFocus() const { return Control->AlwaysShowFocus; }

    virtual void Hide() { Control->Hide(); }
    virtual void Show() { Control->Show(); }
    virtual void Repaint() { Control->Repaint(); }
    virtual void Invalidate() { Control->Invalidate(); }
    // Draws the control's look into another canvas: the grid paints the
    // current cell with it.
    virtual void DrawControl(TCanvas *Canvas, int32_t Height, const TRect &R, int32_t X, int32_t Y,
                             bool Flag) = 0;
    virtual void SetFocus() { Control->SetFocus(); }
    virtual bool CanFocus() const { return Control->CanFocus(); }
    virtual TPoint ScreenToClient(TPoint P) const { return Control->ScreenToClient(P); }
    // Nothing to do unless the control has a selection; the text adapter overrides it.
    virtual void SaveCurrentState() {}
    // The grid ended the edit without moving on: the value shown is kept,
    // and an undo of the next edit goes back to it.
    virtual void KeepValue() {}
    virtual bool Focused() const { return Control->Focused(); }
    // True only for the text adapter. The check-box adapter answers false although it holds a
    // value that can be edited, so this can't be used to ask whether an adapter has a value.
    virtual bool IsEditControl() const = 0;
    virtual bool IsEditKey(char Key) { return Control->IsEditKey(Key); }
    virtual bool MultiLine() { return false; }
    // The clipboard calls and SelectAll do nothing unless the adapter has text.
    virtual void CutToClipboard(bool) {}
    virtual void CopyToClipboard() {}
    virtual void PasteFromClipboard(bool) {}
    virtual void SelectAll() {}
    virtual void DblClick() { Control->DblClick(); }

    // Place and parent change the control only when they differ. The place
    // is in the grid's client area, where its cells are: a child window
    // lies in its parent's bounds, the grid's frame included, so a grid
    // with a border holds the control that far further in.
    int32_t GetLeft() const { return Control->Left() - GridClientOffset().X; }
    // Subtracts what SetBounds adds, so a place read here can be handed back to SetBounds
    // unchanged.
    int32_t GetTop() const { return Control->Top() - GridClientOffset().Y; }
    int32_t GetWidth() const { return Control->Width(); }
    int32_t GetHeight() const { return Control->Height(); }
    // In the grid's client coordinates like GetLeft and GetTop, not in those of the control's own
    // bounds.
    TRect GetBoundsRect() const;
    void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight);
    // Compares in client coordinates. With an offset of 2 and the window at 12, GetLeft is 10:
    // SetLeft(10) does nothing, while SetLeft(15) moves the window to 17 and hands the other three
    // values back as read.
    void SetLeft(int32_t Value)
    {
        if (Value != GetLeft())
            SetBounds(Value, GetTop(), GetWidth(), GetHeight());
    }
    void SetTop(int32_t Value)
    {
        if (Value != GetTop())
            SetBounds(GetLeft(), Value, GetWidth(), GetHeight());
    }
    // A size is the same in both coordinate systems, so it goes to the control without the offset.
    void SetWidth(int32_t Value)
    {
        if (Value != Control->Width())
            Control->SetWidth(Value);
    }
    void SetHeight(int32_t Value)
    {
        if (Value != Control->Height())
            Control->SetHeight(Value);
    }
    TWinControl *GetParent() const { return Control->Parent(); }
    // GetLeft and GetTop depend on the parent's offset, so the same window position may read
    // differently after a change of parent. Set the place after the parent, not before.
    void SetParent(TWinControl *Value)
    {
        if (Value != Control->Parent())
            Control->SetParent(Value);
    }
    // The window, or none while the control has no parent (asking never
    // makes a window).
    bool GetHandle() const { return Control->Parent() && Control->HandleAllocated(); }
    bool GetCtl3D() const { return Control->Ctl3D(); }
    void SetCtl3D(bool Value) { Control->SetCtl3D(Value); }
    TAlignment GetAlignment() const { return Control->Alignment; }
    void SetAlignment(TAlignment Value) { Control->SetAlignment(Value); }
    TtsVertAlignment GetVertAlignment() const { return Control->VertAlignment; }
    void SetVertAlignment(TtsVertAlignment Value) { Control->SetVertAlignment(Value); }
    TtsWordWrap GetWordWrap() const { return Control->WordWrap; }
    void SetWordWrap(TtsWordWrap Value) { Control->SetWordWrap(Value); }
    // Written straight to the field, unlike the alignment and wrap setters above, which go through
    // methods of the control.
    void SetLeftMargin(int32_t Value) { Control->LeftMargin = Value; }

protected:
    // The sole owner of the control. The derived adapters cast it back to the type their
    // constructor made, so it must never be replaced by a control of another type.
    std::unique_ptr<TtsGridControl> Control;

private:
    // Where the grid's client area begins inside its bounds.
    TPoint GridClientOffset() const;
};

// Stands over cells without an editor: no colour, no value.
class TtsDefaultGridControl : public TtsCustomGridControl
{
public:
    // Makes a plain TtsGridControl, the base type itself, so this adapter needs no cast.
    explicit TtsDefaultGridControl(TComponent *AOwner);
    TColor GetColor() const override { return clNone; }
    void SetColor(TColor) override {}
    // The control's own font, which SetFont below leaves as it is.
    TFont *GetFont() const override { return Control->Font(); }
    void SetFont(const TFont *) override {}
    // An empty Variant, whatever was set before, since both value setters drop what they get.
    Variant GetValue() override { return Variant(); }
    void SetValue(const Variant &) override {}
    void SetEditValue(const Variant &, bool) override {}
    void DrawControl(TCanvas *, int32_t, const TRect &, int32_t, int32_t, bool) override {}
    bool IsEditControl() const override { return false; }
};

// The text adapter over the grid's edit box.
class TtsEditGridControl : public TtsCustomGridControl
{
public:
    explicit TtsEditGridControl(TComponent *AOwner);
    // The static_cast holds because the constructor always makes a TtsGridEditBox and Control
    // isn't replaced later.
    TtsGridEditBox *EditBox() const { return static_cast<TtsGridEditBox *>(Control.get()); }

    TColor GetColor() const override { return Control->Color(); }
    void SetColor(TColor Value) override { Control->SetColor(Value); }
    TFont *GetFont() const override { return Control->Font(); }
    void SetFont(const TFont *Value) override { Control->SetFont(Value); }
    // Always a string, whatever type was set: after SetValue with the number 12 this gives the
    // text "12", if the edit box keeps it as it came. Callers that need the original type must
    // convert it back.
    Variant GetValue() override { return Variant(EditBox()->Text()); }
    void SetValue(const Variant &Value) override { EditBox()->SetText(VarToStr(Value)); }
    // Converts as SetValue does, but goes through SetEditText, so the edit box can treat it as an
    // edit.
    void SetEditValue(const Variant &Value, bool ByKey) override
    {
        EditBox()->SetEditText(VarToStr(Value), ByKey);
    }
    // Hands the base's promise about undo to the edit box, which holds the text.
    void KeepValue() override { EditBox()->KeepText(); }
    void DrawControl(TCanvas *Canvas, int32_t Height, const TRect &R, int32_t X, int32_t Y,
                     bool) override
    {
        EditBox()->DrawControl(Canvas, Height, R, X, Y);
    }
    bool IsEditControl() const override { return true; }
    // Judged by the lines the edit box has now, not by a setting: one line gives false, two give
    // true, so the answer can change while the user types.
    bool MultiLine() override { return EditBox()->LineCount() > 1; }
    int32_t GetSelStart() override { return EditBox()->GetSelStart(); }
    // TextPosToSelStart must come second, as it works from the start just set. SaveCurrentState
    // relies on this pair too.
    void SetSelStart(int32_t Value) override
    {
        EditBox()->SetSelStart(Value);
        EditBox()->TextPosToSelStart();
    }
    int32_t GetSelLength() override { return EditBox()->GetSelLength(); }
    void SetSelLength(int32_t Value) override { EditBox()->SetSelLength(Value); }
    AnsiString GetSelText() override { return EditBox()->GetSelText(); }
    void SetSelText(const AnsiString &Value) override { EditBox()->SetSelText(Value); }
    int32_t GetMaxLength() const override { return EditBox()->GetMaxLength(); }
    void SetMaxLength(int32_t Value) override { EditBox()->SetMaxLength(Value); }
    TtsMaskDefsComponent *GetMaskDefs() const override { return EditBox()->GetMaskDefs(); }
    void SetMaskDefs(TtsMaskDefsComponent *Value) override { EditBox()->SetMaskDefs(Value); }
    AnsiString GetMaskName() const override { return EditBox()->GetMaskName(); }
    void SetMaskName(const AnsiString &Value) override { EditBox()->SetMaskName(Value); }
    void SelectAll() override { EditBox()->SelectAll(); }
    void CutToClipboard(bool ByUser) override { EditBox()->CutToClipboard(ByUser); }
    void CopyToClipboard() override { EditBox()->CopyToClipboard(); }
    void PasteFromClipboard(bool ByUser) override { EditBox()->PasteFromClipboard(ByUser); }
    // Sets the selection to what it already is, which makes the edit box run its setters and
    // TextPosToSelStart again. Both values are read before either is set, so if setting the start
    // disturbs the length, the old length is still put back.
    void SaveCurrentState() override
    {
        int32_t Start = GetSelStart();
        int32_t Len = GetSelLength();
        SetSelStart(Start);
        SetSelLength(Len);
    }
    AnsiString GetText() const { return EditBox()->Text(); }
    void SetText(const AnsiString &Value) { EditBox()->SetText(Value); }
    // The string form of SetEditValue, for callers that already have text and need no Variant.
    void SetEditText(const AnsiString &Value, bool ByKey) { EditBox()->SetEditText(Value, ByKey); }
};

// The check-box adapter over the grid's check box.
class TtsCheckGridControl : public TtsCustomGridControl
{
public:
    explicit TtsCheckGridControl(TComponent *AOwner);
    // Holds for the same reason as EditBox: the constructor makes a TtsGridCheckBox.
    TtsGridCheckBox *CheckBox() const { return static_cast<TtsGridCheckBox *>(Control.get()); }

    TColor GetColor() const override { return Control->Color(); }
    void SetColor(TColor Value) override { Control->SetColor(Value); }
    TFont *GetFont() const override { return Control->Font(); }
    void SetFont(const TFont *Value) override { Control->SetFont(Value); }
    // The check box chooses the Variant itself; unlike the text adapter, nothing is converted to a
    // string here.
    Variant GetValue() override { return CheckBox()->GetValue(); }
    void SetValue(const Variant &Value) override { CheckBox()->SetValue(Value); }
    void SetEditValue(const Variant &Value, bool ByKey) override
    {
        CheckBox()->SetEditValue(Value, ByKey);
    }
    void KeepValue() override { CheckBox()->KeepValue(); }
    // The check is drawn from the origin (X, Y) to the text rectangle's
    // far corner; the cell's height plays no part.
    void DrawControl(TCanvas *Canvas, int32_t, const TRect &R, int32_t X, int32_t Y,
                     bool Flag) override
    {
        // For an origin of (10, 5) and a rectangle ending at (60, 25) the check gets 50 by 20. The
        // rectangle's own left and top are not used.
        CheckBox()->DrawCheck(Canvas, Rect(X, Y, R.Right, R.Bottom), Flag);
    }
    bool IsEditControl() const override { return false; }
    // A press in progress ends with the capture, without toggling.
    void SetMouseCapture(bool Value) override
    {
        // The base call releases or takes the capture first; the press is dropped only on release,
        // so taking the capture leaves the state alone.
        TtsCustomGridControl::SetMouseCapture(Value);
        if (!Value)
            CheckBox()->ResetSelectState();
    }

    // State and value are two views of one check box: these pairs mirror GetValue, SetValue and
    // SetEditValue, but speak in TCheckBoxState.
    TCheckBoxState GetState() const { return CheckBox()->GetState(); }
    void SetState(TCheckBoxState Value) { CheckBox()->SetCheckBoxState(Value); }
    void SetEditState(TCheckBoxState Value, bool ByKey)
    {
        CheckBox()->SetEditCheckBoxState(Value, ByKey);
    }
    TtsGridCheckBoxStyle GetCheckBoxStyle() const { return CheckBox()->GetCheckBoxStyle(); }
    void SetCheckBoxStyle(TtsGridCheckBoxStyle Value) { CheckBox()->SetCheckBoxStyle(Value); }
    TColor GetCheckBoxMaskColor() const { return CheckBox()->GetCheckBoxMaskColor(); }
    void SetCheckBoxMaskColor(TColor Value) { CheckBox()->SetCheckBoxMaskColor(Value); }
    TColor GetCheckBoxMaskToColor() const { return CheckBox()->GetCheckBoxMaskToColor(); }
    void SetCheckBoxMaskToColor(TColor Value) { CheckBox()->SetCheckBoxMaskToColor(Value); }
    bool GetAllowGrayed() const { return CheckBox()->GetAllowGrayed(); }
    void SetAllowGrayed(bool Value) { CheckBox()->SetAllowGrayed(Value); }
    AnsiString GetCheckBoxValues() const { return CheckBox()->GetCheckBoxValues(); }
    void SetCheckBoxValues(const AnsiString &Value) { CheckBox()->SetCheckBoxValues(Value); }
    // CopyMode and SourceRect are passed by reference, so the check box can hand back how to draw
    // the picture along with the picture itself.
    TBitmap *GetCheckBoxBitmap(TCheckBoxState State, uint32_t &CopyMode, TRect &SourceRect,
                               bool Pressable)
    {
        return CheckBox()->GetCheckBoxBitmap(State, CopyMode, SourceRect, Pressable);
    }
    void SetCheckBoxBitmap(TCheckBoxState State, const TBitmap *Bitmap)
    {
        CheckBox()->SetCheckBoxBitmap(State, Bitmap);
    }
};
