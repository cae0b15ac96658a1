// One data column of a grid: its place in the display order, its width and
// visibility, the properties its cells take unless a row or a cell says
// otherwise, and the properties of its heading. Not-set values (clNone, the
// Default members, no font) pass the question on to the grid.
#pragma once

#include "grid/parts/TtsGridTypes.h"
#include "platform/vcl/AnsiString.h"
#include "platform/vcl/TColor.h"
#include "platform/vcl/TFont.h"
#include "platform/vcl/TPersistent.h"

#include <cstdint>
#include <memory>

class TtsBaseGrid;
class TBitmap;
class TtsCombo;
class TtsCustomButton;
class TComponent;

class TtsCol : public TPersistent
{
public:
    explicit TtsCol(TtsBaseGrid *AGrid);
    ~TtsCol() override;

    TtsBaseGrid *Grid() const { return FGrid; }
    int32_t Id() const { return FId; }
    void SetId(int32_t Value) { FId = Value; }

    // The data column shown at this column's display position.
    int32_t GetDataCol() const;
    bool GetFixed() const;
    int32_t DisplayCol() const { return FDisplayCol; }
    // Moves the column in the display order; 0 or less, past the last
    // column or the present place leave the order alone.
    void SetDisplayCol(int32_t Value);
    // Stores the place only, as the column table and the grid's maps do.
    void StoreDisplayCol(int32_t Value) { FDisplayCol = Value; }

    TColor Color() const { return FColor; }
    void SetColor(TColor Value);

    // The own font, or none when the column follows the grid's font.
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
    void RemoveFonts();

    virtual TAlignment GetAlignment() const { return FAlignment; }
    virtual void SetAlignment(TAlignment Value);
    virtual bool GetAlign() const { return FAlign; }
    virtual void SetAlign(bool Value);
    virtual TtsHorzAlignment GetHorzAlignment() const { return FHorzAlignment; }
    virtual void SetHorzAlignment(TtsHorzAlignment Value);
    TtsVertAlignment VertAlignment() const { return FVertAlignment; }
    virtual void SetVertAlignment(TtsVertAlignment Value);
    TtsWordWrap WordWrap() const { return FWordWrap; }
    void SetWordWrap(TtsWordWrap Value);

    // The heading text with its accelerator marks; empty gives FieldName.
    virtual AnsiString GetHeading() const;
    void SetHeading(const AnsiString &Value);
    int32_t AccelPos() const { return FAccelPos; }
    virtual bool StoreHeading() const { return !FHeading.empty(); }

    TtsControlType ControlType() const { return FControlType; }
    virtual void SetControlType(TtsControlType Value);

    int32_t Width() const { return FWidth; }
    virtual void SetWidth(int32_t Value);
    int32_t OldWidth() const { return FOldWidth; }
    // Stores the width without remembering it as the one to reset to.
    void CopyWidth(int32_t Value);
    void CheckWidth(int32_t Previous);
    // The column table's first values, without redraws.
    void InitWidth(int32_t Value)
    {
        FWidth = Value;
        FOldWidth = Value;
    }

    bool Visible() const { return FVisible; }
    virtual void SetVisible(bool Value);
    virtual bool GetReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value);
    bool Is3D() const { return FIs3D; }
    void SetIs3D(bool Value);
    TtsButtonType ButtonType() const { return FButtonType; }
    void SetButtonType(TtsButtonType Value);
    TtsDropDownStyle GetDropDownStyle() const;
    void SetDropDownStyle(TtsDropDownStyle Value);
    virtual bool GetAllowGrayed() const { return FAllowGrayed; }
    virtual void SetAllowGrayed(bool Value);

    TtsColHeadingButton HeadingButton() const { return FHeadingButton; }
    void SetHeadingButton(TtsColHeadingButton Value);
    TAlignment HeadingAlignment() const { return FHeadingAlignment; }
    void SetHeadingAlignment(TAlignment Value);
    bool HeadingAlign() const { return FHeadingAlign; }
    void SetHeadingAlign(bool Value);
    TtsHorzAlignment HeadingHorzAlignment() const { return FHeadingHorzAlignment; }
    void SetHeadingHorzAlignment(TtsHorzAlignment Value);
    TtsVertAlignment HeadingVertAlignment() const { return FHeadingVertAlignment; }
    void SetHeadingVertAlignment(TtsVertAlignment Value);
    TtsWordWrap HeadingWordWrap() const { return FHeadingWordWrap; }
    void SetHeadingWordWrap(TtsWordWrap Value);
    TFont *GetHeadingFont();
    TFont *OwnHeadingFont() const { return FHeadingFont.get(); }
    void SetHeadingFont(const TFont *Value);
    bool HeadingParentFont() const { return FHeadingParentFont; }
    void SetHeadingParentFont(bool Value);
    void CheckHeadingFont();
    TColor HeadingColor() const { return FHeadingColor; }
    void SetHeadingColor(TColor Value);
    TtsSortPicture SortPicture() const { return FSortPicture; }
    void SetSortPicture(TtsSortPicture Value);

    int32_t MaxLength() const { return FMaxLength; }
    virtual void SetMaxLength(int32_t Value);
    AnsiString FieldName() const { return FFieldName; }
    virtual void SetFieldName(const AnsiString &Value);
    AnsiString MaskName() const { return FMaskName; }
    virtual void SetMaskName(const AnsiString &Value);

    // The column's own combo settings; none while it uses the grid's.
    TtsCombo *Combo() const { return FCombo.get(); }
    TtsCombo *GetCombo() const { return FCombo.get(); }
    // Copies the settings into the own combo; none goes back to the grid's.
    void SetCombo(const TtsCombo *Value);
    // Gives the column combo settings of its own.
    void AssignCombo();
    void ResetCombo();
    bool ParentCombo() const { return FParentCombo; }
    void SetParentCombo(bool Value);

    // The column's own normal button, with a picture of the program's.
    TtsCustomButton *Button() const { return FButton.get(); }
    void SetButton(const TtsCustomButton *Value);
    void CreateButton(const TBitmap *Bitmap, TColor TransparentColor, int32_t Width,
                      int32_t Height);
    void DestroyButton();

    TtsDrawOption StretchPicture() const { return FStretchPicture; }
    void SetStretchPicture(TtsDrawOption Value);
    TtsDrawOption ShrinkPicture() const { return FShrinkPicture; }
    void SetShrinkPicture(TtsDrawOption Value);
    TtsDrawOption CenterPicture() const { return FCenterPicture; }
    void SetCenterPicture(TtsDrawOption Value);
    TtsDrawOption KeepAspectRatio() const { return FKeepAspectRatio; }
    void SetKeepAspectRatio(TtsDrawOption Value);

    TtsSpinOptions SpinOptions() const { return FSpinOptions; }
    void SetSpinOptions(TtsSpinOptions Value) { FSpinOptions = Value; }
    double SpinIncrement() const { return FSpinIncrement; }
    void SetSpinIncrement(double Value) { FSpinIncrement = Value; }

    TComponent *DateTimeDef() const { return FDateTimeDef; }
    void SetDateTimeDef(TComponent *Value);
    // The definition went: forgotten without unlinking.
    void ClearDateTimeDef() { FDateTimeDef = nullptr; }
    AnsiString CheckBoxValues() const { return FCheckBoxValues; }
    void SetCheckBoxValues(const AnsiString &Value);
    virtual bool UseCheckBoxValues() const { return true; }

    int32_t Data() const { return FData; }
    void SetData(int32_t Value) { FData = Value; }
    int32_t Tag() const { return FTag; }
    void SetTag(int32_t Value) { FTag = Value; }
    bool PrintTotals() const { return FPrintTotals; }
    void SetPrintTotals(bool Value) { FPrintTotals = Value; }

    bool GetSelected() const;

    // True when every field holds its initial value.
    virtual bool DefaultProps() const;
    virtual bool Empty() const { return DefaultProps() && !FButton; }
    virtual void AssignProperties(const TtsCol &Source);
    void Assign(const TPersistent *Source) override;
    const TPropTable *PublishedProps() const override;
    // Older streams: the alignment pairs, read but never written.
    void DefineProperties(TFiler &Filer) override;
    // Returns each named property to its initial value.
    virtual void Reset(TtsProperties Props);
    virtual AnsiString XMLHeading() const;

private:
    void Redraw(bool Control);
    void RedrawHeading();
    void FontChange();
    void HeadingFontChange();
    void MakeOwnFont(const TFont *From);
    void MakeOwnHeadingFont(const TFont *From);
    bool IsCurrentCol() const;

    TtsBaseGrid *FGrid;
    int32_t FDisplayCol = 0;
    TColor FColor = clNone;
    std::unique_ptr<TFont> FFont;
    bool FParentFont = true;
    TAlignment FAlignment = taLeftJustify;
    TtsHorzAlignment FHorzAlignment = htaDefault;
    TtsVertAlignment FVertAlignment = vtaDefault;
    TtsWordWrap FWordWrap = wwDefault;
    bool FAlign = false;
    AnsiString FHeading;
    TtsControlType FControlType = ctDefault;
    int32_t FWidth = 0;
    int32_t FOldWidth = 0;
    bool FVisible = true;
    bool FReadOnly = false;
    bool FIs3D = false;
    TtsButtonType FButtonType = btDefault;
    TtsDropDownStyle FDropDownStyle = ddDropDown;
    bool FAllowGrayed = false;
    TtsColHeadingButton FHeadingButton = cbGrid;
    TAlignment FHeadingAlignment = taLeftJustify;
    bool FHeadingAlign = false;
    TtsHorzAlignment FHeadingHorzAlignment = htaDefault;
    TtsVertAlignment FHeadingVertAlignment = vtaDefault;
    TtsWordWrap FHeadingWordWrap = wwDefault;
    std::unique_ptr<TFont> FHeadingFont;
    bool FHeadingParentFont = true;
    TColor FHeadingColor = clNone;
    TtsSortPicture FSortPicture = spNone;
    int32_t FMaxLength = 0;
    AnsiString FFieldName;
    int32_t FAccelPos = 0;
    AnsiString FMaskName;
    int32_t FId = 0;
    bool FAutoCreateFont = false;
    int32_t FChangeFontLock = 0;
    std::unique_ptr<TtsCombo> FCombo;
    std::unique_ptr<TtsCustomButton> FButton;
    bool FParentCombo = true;
    TtsDrawOption FStretchPicture = dopDefault;
    TtsDrawOption FShrinkPicture = dopDefault;
    TtsDrawOption FCenterPicture = dopDefault;
    TtsDrawOption FKeepAspectRatio = dopDefault;
    TtsSpinOptions FSpinOptions = AllSpinOptions;
    double FSpinIncrement = 1.0;
    TComponent *FDateTimeDef = nullptr;
    AnsiString FCheckBoxValues;
    int32_t FData = 0;
    int32_t FTag = 0;
    bool FPrintTotals = false;
};
