/*
 * Keeps the settings a column or row may hold instead of the grid's, and passes each change on to
 * the grid. A typical setter stores into FLook through ChangeField and, only on a real change,
 * calls Redraw, which marks the line's cells and, when the current cell lies on the line,
 * redisplays the control. The own font and combo are paired with FParentFont and FParentCombo,
 * which say whether the line follows the grid. The derived class answers which cells are the
 * line's, and calls to the grid go through Link.
 */
#include "grid/parts/TtsLine.h"

#include "grid/parts/TtsCombo.h"
#include "grid/parts/TtsGridPartsLink.h"
#include "grid/parts/TtsLineSettings.h"

TtsLine::TtsLine(TtsBaseGrid *AGrid) : FGrid(AGrid) {}

TtsGridPartsLink &TtsLine::Link() const { return PartsLinkOf(*FGrid); }

TtsLine::~TtsLine()
{
    // FCombo is freed only after this body ends, so the grid hears of it while the object still
    // exists.
    if (FCombo)
        Link().CheckResetComboInit(FCombo.get(), false);
    // The definition is not freed here; the grid only stops using and watching it.
    if (FDateTimeDef) {
        Link().CheckResetDateTimeInit(FDateTimeDef);
        Link().RemoveDateTime(FDateTimeDef);
    }
}

void TtsLine::Redraw(bool Control)
{
    // The cells are marked whatever Control says; the answer then tells RedisplayControl whether
    // any of them is shown.
    bool Drawn = InvalidateCells();
    if (Control && IsCurrent())
        Link().RedisplayControl(Drawn);
}

// ---- Look ----

void TtsLine::SetColor(TColor Value)
{
    if (ChangeField(FLook.Color, Value))
        Redraw(true);
}

void TtsLine::SetAlignment(TAlignment Value)
{
    if (FLook.SetAlignment(Value))
        Redraw(true);
}

void TtsLine::SetAlign(bool Value)
{
    if (FLook.SetAlign(Value))
        Redraw(true);
}

void TtsLine::SetHorzAlignment(TtsHorzAlignment Value)
{
    if (FLook.SetHorzAlignment(Value))
        Redraw(true);
}

void TtsLine::SetVertAlignment(TtsVertAlignment Value)
{
    if (ChangeField(FLook.VertAlignment, Value))
        Redraw(true);
}

void TtsLine::SetWordWrap(TtsWordWrap Value)
{
    if (ChangeField(FLook.WordWrap, Value))
        Redraw(true);
}

void TtsLine::SetIs3D(bool Value)
{
    if (ChangeField(FLook.Is3D, Value))
        Redraw(true);
}

void TtsLine::SetStretchPicture(TtsDrawOption Value)
{
    if (ChangeField(FLook.StretchPicture, Value))
        Redraw(false);
}

void TtsLine::SetShrinkPicture(TtsDrawOption Value)
{
    if (ChangeField(FLook.ShrinkPicture, Value))
        Redraw(false);
}

void TtsLine::SetCenterPicture(TtsDrawOption Value)
{
    if (ChangeField(FLook.CenterPicture, Value))
        Redraw(false);
}

void TtsLine::SetKeepAspectRatio(TtsDrawOption Value)
{
    if (ChangeField(FLook.KeepAspectRatio, Value))
        Redraw(false);
}

void TtsLine::SetReadOnly(bool Value)
{
    if (!ChangeField(FLook.ReadOnly, Value))
        return;
    Redraw(false);
    ReadOnlyChanged();
}

void TtsLine::SetControlType(TtsControlType Value)
{
    if (Value == FLook.ControlType)
        return;
    // The focus rectangle is cleared while the old type still holds, and drawn again only after
    // the cell is reloaded and its control redisplayed under the new type.
    bool Current = IsCurrent();
    if (Current)
        Link().ClearCurrentFocusRect();
    FLook.ControlType = Value;
    Link().ShownChanged();
    bool Drawn = InvalidateCells();
    // Values that no longer fit go before the current cell shows again, and
    // its own copy goes with them: a check state kept for a cell that now
    // shows pictures would be taken for a picture.
    CheckCellData();
    if (Current) {
        Link().ReloadCurrentCell();
        Link().RedisplayControl(Drawn);
        Link().DrawCurrentFocusRect();
    }
}

void TtsLine::SetButtonType(TtsButtonType Value)
{
    if (Value == FLook.ButtonType || Link().IsComboList())
        return;
    FLook.ButtonType = Value;
    Redraw(true);
    if (Value == btDateTimeDropDown || Value == btDateTimePopup)
        Link().InitDateTime();
}

TtsDropDownStyle TtsLine::GetDropDownStyle() const
{
    return FCombo ? FCombo->GetDropDownStyle() : FLook.DropDownStyle;
}

void TtsLine::SetDropDownStyle(TtsDropDownStyle Value)
{
    // The style is held twice, in the look and in the own combo. With ddDropDownList in the combo
    // but ddDropDown in the look, setting ddDropDownList must still go on, to bring the look into
    // step.
    if (Value == GetDropDownStyle() && Value == FLook.DropDownStyle)
        return;
    FLook.DropDownStyle = Value;
    if (FCombo)
        FCombo->SetDropDownStyle(Value);
    if (IsCurrent())
        Link().RedisplayControl(true);
}

void TtsLine::SetMaskName(const AnsiString &Value)
{
    if (ChangeField(FLook.MaskName, Value) && IsCurrent())
        Link().SetControlMask();
}

// ---- Combo and date-time definition ----

void TtsLine::SetCombo(const TtsCombo *Value)
{
    if (Link().IsComboList())
        return;
    if (!Value) {
        ResetCombo();
        return;
    }
    // AssignCombo comes first because FCombo may still be empty. When Value is the line's own
    // combo there is nothing to copy.
    AssignCombo();
    if (Value != FCombo.get())
        FCombo->Assign(Value);
    FLook.DropDownStyle = FCombo->GetDropDownStyle();
    OwnComboChanged(Link(), *FCombo, IsCurrent());
}

void TtsLine::SetParentCombo(bool Value)
{
    if (Value == FParentCombo)
        return;
    // Turning this on gives up the own combo; turning it off only clears the flag and creates no
    // combo.
    if (Value)
        ResetCombo();
    else
        FParentCombo = false;
}

void TtsLine::SetDateTimeDef(TComponent *Value)
{
    SetOwnDateTimeDef(Link(), FDateTimeDef, Value, IsCurrent());
}

// ---- Fonts ----

void TtsLine::MakeOwnFont(const TFont *From)
{
    if (!FFont) {
        FFont = std::make_unique<TFont>();
        FFont->OnChange = [this](TObject *) { FontChange(); };
    }
    // Assign fires OnChange, and FontChange would take the copy for an edit of the font and clear
    // FParentFont. The lock keeps it quiet.
    ++FChangeFontLock;
    FFont->Assign(From);
    --FChangeFontLock;
}

TFont *TtsLine::GetFont()
{
    // While the grid is being written, a line that follows the grid's font reports none, even if
    // it holds a copy.
    if (FParentFont && Link().GridWriting())
        return nullptr;
    // During reading, or with FAutoCreateFont set, the caller gets a copy of the grid's font to
    // work on. FParentFont stays as it is until that copy is edited.
    if (!FFont && (Link().GridReading() || FAutoCreateFont)) {
        MakeOwnFont(Link().GridFont());
        return FFont.get();
    }
    // A copy that merely follows the grid is dropped once neither reading nor FAutoCreateFont
    // calls for it.
    if (FFont && FParentFont && !FAutoCreateFont && !Link().GridReading()) {
        FFont.reset();
        return nullptr;
    }
    return FFont.get();
}

void TtsLine::SetFont(const TFont *Value)
{
    if (Value)
        MakeOwnFont(Value);
    else
        FFont.reset();
    // Giving a font ends the following and giving none restores it; ParentFontChanged is called
    // only when the flag turns.
    if (ChangeField(FParentFont, FFont == nullptr))
        ParentFontChanged();
    Redraw(true);
}

void TtsLine::FontChange()
{
    if (FChangeFontLock != 0)
        return;
    FParentFont = false;
    Redraw(true);
    Link().UpdateCellFonts();
}

void TtsLine::SetParentFont(bool Value)
{
    if (Value == FParentFont)
        return;
    FParentFont = Value;
    if (Value) {
        // Without FAutoCreateFont the own font goes; with it, an existing font object is kept and
        // refilled from the grid's.
        if (!FAutoCreateFont)
            FFont.reset();
        else if (FFont)
            MakeOwnFont(Link().GridFont());
        Redraw(true);
    } else {
        // The line starts from a copy of the grid's font, so it looks the same and needs no
        // redraw.
        MakeOwnFont(Link().GridFont());
    }
    ParentFontChanged();
}

void TtsLine::SetAutoCreateFont(bool Value)
{
    if (Value == FAutoCreateFont)
        return;
    FAutoCreateFont = Value;
    if (Value)
        FontList().AddItem(FontListIndex());
    else {
        // FAutoCreateFont is already false here, which RemoveFonts needs to drop a font that
        // follows the grid.
        FontList().Remove(FontListIndex());
        RemoveFonts();
    }
}

void TtsLine::CheckFont()
{
    if (FFont && FParentFont)
        MakeOwnFont(Link().GridFont());
}

void TtsLine::RemoveFonts()
{
    if (FParentFont && !FAutoCreateFont)
        FFont.reset();
}

// ---- Copying and resetting ----

bool TtsLine::LineDefault() const
{
    return FLook.IsDefault() && !FFont && FParentFont && !FCombo && FParentCombo && !FDateTimeDef;
}

void TtsLine::AssignLine(const TtsLine &Source)
{
    // The button type goes through its setter, which readies the date-time
    // drop-down a new date-time button needs.
    TtsButtonType ButtonType = FLook.ButtonType;
    FLook = Source.FLook;
    // The look came over whole, button type included. Putting the old type back lets SetButtonType
    // see a difference; otherwise it would return at once and skip InitDateTime.
    FLook.ButtonType = ButtonType;
    FParentCombo = Source.FParentCombo;
    SetButtonType(Source.FLook.ButtonType);
    SetDateTimeDef(Source.FDateTimeDef);
    SetCombo(Source.FCombo.get());
    // SetCombo without a combo ends in ResetCombo, so the flag of a source that has left the
    // grid's combo but has none of its own is set again afterwards.
    if (!Source.FParentCombo && !Source.FCombo)
        FParentCombo = false;
    if (Source.FParentFont) {
        FParentFont = true;
        CheckFont();
        if (!FAutoCreateFont)
            FFont.reset();
    } else {
        FParentFont = false;
        MakeOwnFont(Source.FFont ? Source.FFont.get() : Source.Link().GridFont());
    }
}

// Works through the setters, so a real change also redraws and tells the grid. The spin fields
// have no such follow-up and are stored directly.
void TtsLine::ResetLine(TtsProperties Props)
{
    if (Props.Contains(prColor))
        SetColor(clNone);
    if (Props.Contains(prFont))
        SetFont(nullptr);
    if (Props.Contains(prIs3D))
        SetIs3D(false);
    if (Props.Contains(prAlign))
        SetAlign(false);
    if (Props.Contains(prAlignment))
        SetAlignment(taLeftJustify);
    if (Props.Contains(prHorzAlignment))
        SetHorzAlignment(htaDefault);
    if (Props.Contains(prVertAlignment))
        SetVertAlignment(vtaDefault);
    if (Props.Contains(prReadOnly))
        SetReadOnly(false);
    if (Props.Contains(prWordWrap))
        SetWordWrap(wwDefault);
    if (Props.Contains(prMask))
        SetMaskName("");
    if (Props.Contains(prButtonType))
        SetButtonType(btDefault);
    if (Props.Contains(prCombo))
        ResetCombo();
    if (Props.Contains(prParentCombo))
        SetParentCombo(true);
    if (Props.Contains(prPicture)) {
        SetStretchPicture(dopDefault);
        SetShrinkPicture(dopDefault);
        SetCenterPicture(dopDefault);
        SetKeepAspectRatio(dopDefault);
    }
    if (Props.Contains(prSpinOptions))
        FLook.SpinOptions = AllSpinOptions;
    if (Props.Contains(prSpinIncrement))
        FLook.SpinIncrement = 1.0;
    if (Props.Contains(prDateTime))
        SetDateTimeDef(nullptr);
}
