// The properties one data row gives to all its cells. A row has this
// object only while one of its properties differs from the initial value
// (the heading row always has one); its place in the display order, its id,
// its changed mark and its selection live in the row table and the grid, so
// they exist for rows without an object too.
#pragma once

#include "grid/parts/TtsGridTypes.h"
#include "platform/vcl/AnsiString.h"
#include "platform/vcl/TColor.h"
#include "platform/vcl/TFont.h"
#include "platform/vcl/TPersistent.h"

#include <cstdint>
#include <memory>

class TtsBaseGrid;
class TtsCombo;
class TComponent;

class TtsRow : public TPersistent
{
public:
    explicit TtsRow(TtsBaseGrid *AGrid);
    ~TtsRow() override;

    TtsBaseGrid *Grid() const { return FGrid; }
    int32_t DataRow() const { return FDataRow; }
    void SetDataRow(int32_t Value) { FDataRow = Value; }
    int32_t GetDisplayRow() const;
    void SetDisplayRow(int32_t Value);
    int32_t GetId() const;
    bool GetFixed() const;

    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TFont *GetFont();
    TFont *OwnFont() const { return FFont.get(); }
    void SetFont(const TFont *Value);
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool Value);
    bool AutoCreateFont() const { return FAutoCreateFont; }
    virtual void SetAutoCreateFont(bool Value);
    void CheckFont();
    void RemoveFonts();

    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    bool Align() const { return FAlign; }
    void SetAlign(bool Value);
    TtsHorzAlignment HorzAlignment() const { return FHorzAlignment; }
    void SetHorzAlignment(TtsHorzAlignment Value);
    TtsVertAlignment VertAlignment() const { return FVertAlignment; }
    void SetVertAlignment(TtsVertAlignment Value);
    TtsWordWrap WordWrap() const { return FWordWrap; }
    void SetWordWrap(TtsWordWrap Value);

    int32_t Height() const { return FHeight; }
    void SetHeight(int32_t Value);
    int32_t OldHeight() const { return FOldHeight; }
    void SetOldHeight(int32_t Value) { FOldHeight = Value; }
    void CopyHeight(int32_t Value);
    void CheckHeight(int32_t Previous);
    void InitHeight(int32_t Value)
    {
        FHeight = Value;
        FOldHeight = Value;
    }

    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value);
    bool Is3D() const { return FIs3D; }
    void SetIs3D(bool Value);
    AnsiString MaskName() const { return FMaskName; }
    void SetMaskName(const AnsiString &Value);
    TtsButtonType ButtonType() const { return FButtonType; }
    void SetButtonType(TtsButtonType Value);
    TtsDropDownStyle GetDropDownStyle() const;
    void SetDropDownStyle(TtsDropDownStyle Value);
    // The row's own combo settings; none while it uses the grid's.
    TtsCombo *Combo() const { return FCombo.get(); }
    TtsCombo *GetCombo() const { return FCombo.get(); }
    // Copies the settings into the own combo; none goes back to the grid's.
    void SetCombo(const TtsCombo *Value);
    void AssignCombo();
    void ResetCombo();
    bool ParentCombo() const { return FParentCombo; }
    void SetParentCombo(bool Value);

    TtsDrawOption StretchPicture() const { return FStretchPicture; }
    void SetStretchPicture(TtsDrawOption Value);
    TtsDrawOption ShrinkPicture() const { return FShrinkPicture; }
    void SetShrinkPicture(TtsDrawOption Value);
    TtsDrawOption CenterPicture() const { return FCenterPicture; }
    void SetCenterPicture(TtsDrawOption Value);
    TtsDrawOption KeepAspectRatio() const { return FKeepAspectRatio; }
    void SetKeepAspectRatio(TtsDrawOption Value);
    TtsControlType ControlType() const { return FControlType; }
    void SetControlType(TtsControlType Value);
    TtsSpinOptions SpinOptions() const { return FSpinOptions; }
    void SetSpinOptions(TtsSpinOptions Value) { FSpinOptions = Value; }
    double SpinIncrement() const { return FSpinIncrement; }
    void SetSpinIncrement(double Value) { FSpinIncrement = Value; }
    TComponent *DateTimeDef() const { return FDateTimeDef; }
    void SetDateTimeDef(TComponent *Value);
    // The definition went: forgotten without unlinking.
    void ClearDateTimeDef() { FDateTimeDef = nullptr; }

    virtual bool DefaultProps() const;
    virtual bool Empty() const { return DefaultProps(); }
    virtual void AssignProperties(const TtsRow &Source);
    void Assign(const TPersistent *Source) override;
    const TPropTable *PublishedProps() const override;
    void DefineProperties(TFiler &Filer) override;
    virtual void Reset(TtsProperties Props);

private:
    void Redraw(bool Control);
    void FontChange();
    void MakeOwnFont(const TFont *From);
    bool IsCurrentRow() const;

    TtsBaseGrid *FGrid;
    int32_t FDataRow = 0;
    TColor FColor = clNone;
    std::unique_ptr<TFont> FFont;
    bool FParentFont = true;
    TAlignment FAlignment = taLeftJustify;
    bool FAlign = false;
    TtsHorzAlignment FHorzAlignment = htaDefault;
    TtsVertAlignment FVertAlignment = vtaDefault;
    TtsWordWrap FWordWrap = wwDefault;
    int32_t FHeight = 0;
    int32_t FOldHeight = 0;
    bool FVisible = true;
    bool FReadOnly = false;
    bool FIs3D = false;
    AnsiString FMaskName;
    bool FAutoCreateFont = false;
    int32_t FChangeFontLock = 0;
    TtsButtonType FButtonType = btDefault;
    TtsDropDownStyle FDropDownStyle = ddDropDown;
    std::unique_ptr<TtsCombo> FCombo;
    bool FParentCombo = true;
    TtsDrawOption FStretchPicture = dopDefault;
    TtsDrawOption FShrinkPicture = dopDefault;
    TtsDrawOption FCenterPicture = dopDefault;
    TtsDrawOption FKeepAspectRatio = dopDefault;
    TtsControlType FControlType = ctDefault;
    TtsSpinOptions FSpinOptions = AllSpinOptions;
    double FSpinIncrement = 1.0;
    TComponent *FDateTimeDef = nullptr;
};
