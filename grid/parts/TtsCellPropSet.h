// The properties of single cells: one element per cell that has at least
// one property of its own, in an ordered set keyed by (data column, data
// row), rows first. Properties are addressed by their TtsProperty number and
// travel as Variants; an element comes with its cell's first non-default
// property and goes when the last one returns to its default.
#pragma once

#include "grid/parts/TtsGridTypes.h"
#include "grid/parts/TtsLook.h"
#include "grid/support/TtsObjectSet.h"
#include "platform/vcl/TColor.h"
#include "platform/vcl/TFont.h"
#include "platform/vcl/Variant.h"

#include <memory>

class TtsBaseGrid;
class TtsGridPartsLink;
class TtsCombo;
class TComponent;

class TtsCustomPropElement : public TtsSetElement, public TtsLook
{
public:
    explicit TtsCustomPropElement(TtsBaseGrid *AGrid);
    ~TtsCustomPropElement() override;

    TtsBaseGrid *Grid() const { return FGrid; }

    // The held field as a Variant; empty for numbers not held here.
    virtual Variant GetPropValue(TtsProperty Prop, int32_t SubProp) const;
    virtual void SetPropValue(const Variant &Value, TtsProperty Prop, int32_t SubProp);
    virtual void AssignProperties(const TtsCustomPropElement &Source);
    virtual void Assign(const TtsCustomPropElement &Source);
    virtual bool Empty() const;
    virtual void FontChange();
    virtual void SetFont(const TFont *Value);
    virtual void SetParentFont(bool Value);
    virtual void CheckFont();
    // Gives the element combo settings of its own.
    virtual void AssignCombo();
    // Copies the settings into the own combo; none goes back to the grid's.
    void SetCombo(const TtsCombo *Value);
    void ResetCombo();
    void SetParentCombo(bool Value);
    void SetDropDownStyle(TtsDropDownStyle Value);
    void SetDateTimeDef(TComponent *Value);

    // The look is the TtsLook fields the element inherits.
    TtsReadOnly CellReadOnly = roDefault;
    int32_t ChangeFontLock = 0;
    bool AutoCreateFont = false;
    bool ParentCombo = true;
    TComponent *DateTimeDef = nullptr;
    int32_t Tag = 0;
    TObject *Data = nullptr;

    TFont *Font() const { return FFont.get(); }
    bool ParentFont() const { return FParentFont; }
    TtsCombo *Combo() const { return FCombo.get(); }

protected:
    void MakeOwnFont(const TFont *From);
    void DropFont() { FFont.reset(); }
    // The grid as the element reaches it.
    TtsGridPartsLink &Link() const;

    TtsBaseGrid *FGrid;
    std::unique_ptr<TFont> FFont;
    bool FParentFont = true;
    std::unique_ptr<TtsCombo> FCombo;
};

class TtsCellElement : public TtsCustomPropElement
{
public:
    TtsCellElement(TtsBaseGrid *AGrid, int32_t ACol, int32_t ARow)
        : TtsCustomPropElement(AGrid), DataCol(ACol), DataRow(ARow)
    {
    }

    TtsSetOrder Compare(TtsCustomSet *Set, const TtsSetElement *Other) const override;
    TtsSetOrder CompareKey(TtsCustomSet *Set, TtsConstArray Key) const override;
    void Assign(const TtsCustomPropElement &Source) override;
    void FontChange() override;
    void SetParentFont(bool Value) override;
    void CheckFont() override;
    void AssignCombo() override;
    void SetKey(int32_t ACol, int32_t ARow)
    {
        DataCol = ACol;
        DataRow = ARow;
    }
    void RemoveFonts();

    int32_t DataCol;
    int32_t DataRow;
};

class TtsCellPropSet : public TtsObjectSet
{
public:
    explicit TtsCellPropSet(TtsBaseGrid *AGrid) : FGrid(AGrid) {}

    TtsBaseGrid *Grid() const { return FGrid; }
    TtsCellElement *Find(int32_t DataCol, int32_t DataRow);

    virtual TtsCellElement *CreateElement(int32_t DataCol, int32_t DataRow);
    virtual void AddElement(TtsCellElement *Element);
    virtual void DeleteElement(TtsCellElement *Element);
    // Deletes the element when it is empty; answers whether it did.
    virtual bool CheckDelete(TtsCellElement *Element);
    // Sets one property of the cell, making or dropping its element;
    // answers whether anything changed. Element follows the cell's element.
    virtual bool SetProperty(int32_t DataCol, int32_t DataRow, TtsCellElement *&Element,
                             const Variant &Value, TtsProperty Prop, int32_t SubProp, bool Redraw);
    virtual void SetAutoCreateFont(int32_t DataCol, int32_t DataRow, TtsCellElement *&Element,
                                   bool Value);
    void ResetElement(TtsCellElement *&Element, TtsProperties Props, bool Redraw);
    void ResetProperties(TtsProperties Props, bool Redraw);
    // Every element in key order.
    std::vector<TtsCellElement *> Elements() const;

protected:
    TtsSetNode *NewNode(const void *Key) override;

private:
    void CheckRedraw(int32_t DataCol, int32_t DataRow, bool VisibleOnly);
    TtsGridPartsLink &Link() const;

    TtsBaseGrid *FGrid;
};
