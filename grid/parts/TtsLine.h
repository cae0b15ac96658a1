// What a column and a row have alike: a line of the grid that gives its
// cells a look (TtsLook), a font, combo settings and a date-time definition
// of its own instead of the grid's. The column or row says which cells are
// its own (InvalidateCells), whether the current cell lies on it, and what
// follows a change of its font or its read-only setting.
#pragma once

#include "grid/parts/TtsGridTypes.h"
#include "grid/parts/TtsLook.h"
#include "platform/vcl/AnsiString.h"
#include "platform/vcl/TColor.h"
#include "platform/vcl/TFont.h"
#include "platform/vcl/TPersistent.h"

#include <cstdint>
#include <memory>

class TtsBaseGrid;
class TtsCombo;
class TtsGridPartsLink;
class TtsIntegerList;
class TComponent;

class TtsLine : public TPersistent
{
public:
    ~TtsLine() override;

    TtsBaseGrid *Grid() const { return FGrid; }

    TColor Color() const { return FLook.Color; }
    void SetColor(TColor Value);

    // The own font, or none when the line follows the grid's font.
    TFont *GetFont();
    TFont *OwnFont() const { return FFont.get(); }
    void SetFont(const TFont *Value);
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool Value);
    bool AutoCreateFont() const { return FAutoCreateFont; }
    virtual void SetAutoCreateFont(bool Value);
    // The grid's font changed: an own font that follows it is refreshed.
    void CheckFont();
    // Drops own fonts that merely follow the grid.
    virtual void RemoveFonts();

    virtual void SetAlignment(TAlignment Value);
    virtual void SetAlign(bool Value);
    virtual void SetHorzAlignment(TtsHorzAlignment Value);
    TtsVertAlignment VertAlignment() const { return FLook.VertAlignment; }
    virtual void SetVertAlignment(TtsVertAlignment Value);
    TtsWordWrap WordWrap() const { return FLook.WordWrap; }
    void SetWordWrap(TtsWordWrap Value);
    bool Is3D() const { return FLook.Is3D; }
    void SetIs3D(bool Value);
    void SetReadOnly(bool Value);
    AnsiString MaskName() const { return FLook.MaskName; }
    virtual void SetMaskName(const AnsiString &Value);
    TtsControlType ControlType() const { return FLook.ControlType; }
    virtual void SetControlType(TtsControlType Value);

    TtsButtonType ButtonType() const { return FLook.ButtonType; }
    void SetButtonType(TtsButtonType Value);
    TtsDropDownStyle GetDropDownStyle() const;
    void SetDropDownStyle(TtsDropDownStyle Value);

    // The line's own combo settings; none while it uses the grid's.
    TtsCombo *Combo() const { return FCombo.get(); }
    TtsCombo *GetCombo() const { return FCombo.get(); }
    // Copies the settings into the own combo; none goes back to the grid's.
    void SetCombo(const TtsCombo *Value);
    // Gives the line combo settings of its own.
    virtual void AssignCombo() = 0;
    virtual void ResetCombo() = 0;
    bool ParentCombo() const { return FParentCombo; }
    void SetParentCombo(bool Value);

    TtsDrawOption StretchPicture() const { return FLook.StretchPicture; }
    void SetStretchPicture(TtsDrawOption Value);
    TtsDrawOption ShrinkPicture() const { return FLook.ShrinkPicture; }
    void SetShrinkPicture(TtsDrawOption Value);
    TtsDrawOption CenterPicture() const { return FLook.CenterPicture; }
    void SetCenterPicture(TtsDrawOption Value);
    TtsDrawOption KeepAspectRatio() const { return FLook.KeepAspectRatio; }
    void SetKeepAspectRatio(TtsDrawOption Value);

    TtsSpinOptions SpinOptions() const { return FLook.SpinOptions; }
    void SetSpinOptions(TtsSpinOptions Value) { FLook.SpinOptions = Value; }
    double SpinIncrement() const { return FLook.SpinIncrement; }
    void SetSpinIncrement(double Value) { FLook.SpinIncrement = Value; }

    TComponent *DateTimeDef() const { return FDateTimeDef; }
    void SetDateTimeDef(TComponent *Value);
    // The definition went: forgotten without unlinking.
    void ClearDateTimeDef() { FDateTimeDef = nullptr; }

protected:
    explicit TtsLine(TtsBaseGrid *AGrid);

    // Marks the line's cells for drawing; answers whether any is shown.
    virtual bool InvalidateCells() = 0;
    virtual bool IsCurrent() const = 0;
    // The line's own cells changed the kind of value they hold.
    virtual void CheckCellData() = 0;
    // The read-only setting changed.
    virtual void ReadOnlyChanged() = 0;
    // Whether the line's own font stopped or started following the grid's.
    virtual void ParentFontChanged() {}
    // The grid's list of lines that keep a font of their own, and this
    // line's number in it.
    virtual TtsIntegerList &FontList() = 0;
    virtual int32_t FontListIndex() const = 0;

    void Redraw(bool Control);
    void MakeOwnFont(const TFont *From);
    void FontChange();
    // Whether the look, the font, the combo and the date-time definition
    // are all the line's initial ones.
    bool LineDefault() const;
    // The look, the font, the combo and the date-time definition of another
    // line.
    void AssignLine(const TtsLine &Source);
    // Returns each named property of the look, the font, the combo and the
    // date-time definition to its initial value.
    void ResetLine(TtsProperties Props);

    // The grid as the line reaches it.
    TtsGridPartsLink &Link() const;

    TtsBaseGrid *FGrid;
    TtsLook FLook;
    std::unique_ptr<TFont> FFont;
    bool FParentFont = true;
    bool FAutoCreateFont = false;
    int32_t FChangeFontLock = 0;
    std::unique_ptr<TtsCombo> FCombo;
    bool FParentCombo = true;
    TComponent *FDateTimeDef = nullptr;
};
