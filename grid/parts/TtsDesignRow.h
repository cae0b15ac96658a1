#pragma once
// A stand-in for one data row that holds only its number and passes every
// property to the grid's row accessors: reading a property never makes a
// row object, and setting one makes or drops it as the grid does. Design
// work and the streamed row properties go through it.
#include "grid/parts/TtsGridTypes.h"
#include "platform/vcl/AnsiString.h"
#include "platform/vcl/TColor.h"
#include "platform/vcl/TPersistent.h"
#include "platform/vcl/Variant.h"

#include <cstdint>

class TComponent;
class TFont;
class TtsBaseGrid;
class TtsCombo;
class TtsGridPartsLink;

class TtsDesignRow : public TPersistent
{
public:
    TtsDesignRow(TtsBaseGrid *AGrid, int32_t ADataRow) : FGrid(AGrid), FRowNumber(ADataRow) {}

    TtsBaseGrid *Grid() const { return FGrid; }
    int32_t RowNumber() const { return FRowNumber.AsInteger(); }
    void SetRowNumber(int32_t Value) { FRowNumber = Variant(Value); }

    const TPropTable *PublishedProps() const override;
    // "Alignment" and "Align" of older streams, and "Combo".
    void DefineProperties(TFiler &Filer) override;
    // From another design row: the row object is copied, or, where the
    // source row has none, this row goes back to its defaults.
    void Assign(const TPersistent *Source) override;

    virtual bool GetAlign() const;
    virtual void SetAlign(bool Value);
    virtual TAlignment GetAlignment() const;
    virtual void SetAlignment(TAlignment Value);
    virtual TtsHorzAlignment GetHorzAlignment() const;
    virtual void SetHorzAlignment(TtsHorzAlignment Value);
    virtual TtsVertAlignment GetVertAlignment() const;
    virtual void SetVertAlignment(TtsVertAlignment Value);
    virtual bool GetChanged() const;
    virtual void SetChanged(bool Value);
    virtual TColor GetColor() const;
    virtual void SetColor(TColor Value);
    virtual int32_t GetDisplayRow() const;
    virtual void SetDisplayRow(int32_t Value);
    virtual TFont *GetFont() const;
    virtual void SetFont(const TFont *Value);
    virtual TtsCombo *GetCombo() const;
    virtual void SetCombo(TtsCombo *Value);
    virtual bool GetParentCombo() const;
    virtual void SetParentCombo(bool Value);
    virtual void AssignCombo();
    virtual int32_t GetHeight() const;
    virtual void SetHeight(int32_t Value);
    virtual bool GetIs3D() const;
    virtual void SetIs3D(bool Value);
    virtual AnsiString GetMaskName() const;
    virtual void SetMaskName(const AnsiString &Value);
    virtual bool GetParentFont() const;
    virtual void SetParentFont(bool Value);
    virtual bool GetReadOnly() const;
    virtual void SetReadOnly(bool Value);
    virtual bool GetSelected() const;
    virtual void SetSelected(bool Value);
    virtual bool GetVisible() const;
    virtual void SetVisible(bool Value);
    virtual TtsWordWrap GetWordWrap() const;
    virtual void SetWordWrap(TtsWordWrap Value);
    virtual TtsButtonType GetButtonType() const;
    virtual void SetButtonType(TtsButtonType Value);
    virtual bool GetAutoCreateFont() const;
    virtual void SetAutoCreateFont(bool Value);
    virtual int32_t GetId() const;
    virtual TtsDrawOption GetStretchPicture() const;
    virtual void SetStretchPicture(TtsDrawOption Value);
    virtual TtsDrawOption GetShrinkPicture() const;
    virtual void SetShrinkPicture(TtsDrawOption Value);
    virtual TtsDrawOption GetCenterPicture() const;
    virtual void SetCenterPicture(TtsDrawOption Value);
    virtual TtsDrawOption GetKeepAspectRatio() const;
    virtual void SetKeepAspectRatio(TtsDrawOption Value);
    virtual TtsControlType GetControlType() const;
    virtual void SetControlType(TtsControlType Value);
    virtual TtsSpinOptions GetSpinOptions() const;
    virtual void SetSpinOptions(TtsSpinOptions Value);
    virtual double GetSpinIncrement() const;
    virtual void SetSpinIncrement(double Value);
    virtual TComponent *GetDateTimeDef() const;
    virtual void SetDateTimeDef(TComponent *Value);
    virtual TtsDropDownStyle GetDropDownStyle() const;
    virtual void SetDropDownStyle(TtsDropDownStyle Value);
    virtual bool StoreDisplayRow() const { return true; }
    virtual bool StoreHeight() const { return true; }

private:
    // The grid as the row reaches it.
    TtsGridPartsLink &Link() const;

    TtsBaseGrid *FGrid;
    Variant FRowNumber;
};
