/*
 * Holds the settings of single cells in a sorted set that has an element just for cells that
 * differ from the defaults. A change enters through SetProperty, which compares it with the
 * current value, creates the element when needed, stores the value through SetPropValue and drops
 * the element once Empty says nothing is left. ResetElement and ResetProperties go the same way
 * with default values. Elements own their font and combo, and tell the grid through its link when
 * combos, date-time definitions or drawn settings change.
 */
#include "grid/parts/TtsCellPropSet.h"

#include "grid/parts/TtsGridPartsLink.h"
#include "grid/parts/TSGridHelpers.h"
#include "grid/parts/TtsCombo.h"
#include "grid/support/TSCommon.h"
#include "grid/parts/TtsCol.h"
#include "grid/parts/TtsCoordList.h"
#include "platform/vcl/TComponent.h"

namespace {

template <class E> E AsEnum(const Variant &V) { return static_cast<E>(V.AsInteger()); }

// Packs a pointer as an integer, so a null object equals the 0 that DefaultPropValue gives for
// object properties. Ownership does not travel with it.
Variant ObjectValue(const void *P)
{
    return Variant(static_cast<long long>(reinterpret_cast<intptr_t>(P)));
}

} // namespace

// ---- Elements ----

TtsCustomPropElement::TtsCustomPropElement(TtsBaseGrid *AGrid) : FGrid(AGrid) {}

TtsGridPartsLink &TtsCustomPropElement::Link() const { return PartsLinkOf(*FGrid); }

TtsGridPartsLink &TtsCellPropSet::Link() const { return PartsLinkOf(*FGrid); }

TtsCustomPropElement::~TtsCustomPropElement()
{
    // The grid hears of the combo and the date-time definition while both pointers are still held;
    // FCombo itself goes only after this body has run.
    if (FCombo)
        Link().CheckResetComboInit(FCombo.get(), false);
    if (DateTimeDef) {
        Link().CheckResetDateTimeInit(DateTimeDef);
        Link().RemoveDateTime(DateTimeDef);
    }
}

// Gives the element a combo of its own, once: an existing combo is kept as it is. Having one means
// no longer following the grid's, and the new combo takes over the drop-down style the element
// already had.
void TtsCustomPropElement::AssignCombo()
{
    if (FCombo)
        return;
    FCombo.reset(Link().CreateCombo());
    ParentCombo = false;
    FCombo->SetDropDownStyle(DropDownStyle);
}

void TtsCustomPropElement::SetCombo(const TtsCombo *Value)
{
    // While the link reports a combo list nothing changes here, not even for a null Value.
    if (Link().IsComboList())
        return;
    if (!Value) {
        ResetCombo();
        return;
    }
    AssignCombo();
    // Value may be this element's own combo, as when a value read by GetPropValue is written back.
    if (Value != FCombo.get())
        FCombo->Assign(Value);
    // The copied combo brings its own style, so the element's field is brought into line with it.
    DropDownStyle = FCombo->GetDropDownStyle();
    Link().CheckResetComboInit(FCombo.get(), false);
}

void TtsCustomPropElement::ResetCombo()
{
    // A cell without a combo of its own follows the grid's.
    ParentCombo = true;
    if (!FCombo)
        return;
    // Both calls need the live pointer, so they come before the reset.
    Link().CheckResetComboInit(FCombo.get(), false);
    Link().CheckLastUsedCombo(FCombo.get());
    FCombo.reset();
}

// True drops the element's combo; false only clears the flag and makes no combo, so an element can
// have ParentCombo off and FCombo null. Empty counts such an element as still in use.
void TtsCustomPropElement::SetParentCombo(bool Value)
{
    if (Value)
        ResetCombo();
    else
        ParentCombo = false;
}

void TtsCustomPropElement::SetDropDownStyle(TtsDropDownStyle Value)
{
    DropDownStyle = Value;
    if (FCombo)
        FCombo->SetDropDownStyle(Value);
}

void TtsCustomPropElement::SetDateTimeDef(TComponent *Value)
{
    // Setting the same definition again must not run the remove and add below. Each AddDateTime
    // made here is matched by one RemoveDateTime, from a later change or from the destructor.
    if (Value == DateTimeDef)
        return;
    TComponent *Old = DateTimeDef;
    DateTimeDef = Value;
    if (Old) {
        Link().CheckResetDateTimeInit(Old);
        Link().RemoveDateTime(Old);
    }
    if (Value)
        Link().AddDateTime(Value);
}

// Reads a property in the form SetProperty compares with DefaultPropValue. SubProp matters for
// prPicture alone, where it picks one of four draw options; an unknown number gives an empty
// Variant.
Variant TtsCustomPropElement::GetPropValue(TtsProperty Prop, int32_t SubProp) const
{
    switch (Prop) {
    case prColor:
        return Variant(static_cast<int32_t>(Color));
    case prFont:
        return ObjectValue(FFont.get());
    case prReadOnly:
        return Variant(ReadOnly);
    case prAlign:
        return Variant(Align);
    case prAlignment:
        return Variant(static_cast<int32_t>(Alignment));
    case prIs3D:
        return Variant(Is3D);
    case prWordWrap:
        return Variant(static_cast<int32_t>(WordWrap));
    case prButtonType:
        return Variant(static_cast<int32_t>(ButtonType));
    case prDropDownStyle:
        return Variant(static_cast<int32_t>(DropDownStyle));
    case prCellReadOnly:
        return Variant(static_cast<int32_t>(CellReadOnly));
    case prParentFont:
        return Variant(FParentFont);
    case prMask:
        return Variant(MaskName);
    case prCombo:
        return ObjectValue(FCombo.get());
    case prParentCombo:
        return Variant(ParentCombo);
    case prPicture:
        switch (SubProp) {
        case poStretchPicture:
            return Variant(static_cast<int32_t>(StretchPicture));
        case poShrinkPicture:
            return Variant(static_cast<int32_t>(ShrinkPicture));
        case poCenterPicture:
            return Variant(static_cast<int32_t>(CenterPicture));
        case poKeepAspectRatio:
            return Variant(static_cast<int32_t>(KeepAspectRatio));
        default:
            return Variant();
        }
    case prControlType:
        return Variant(static_cast<int32_t>(ControlType));
    case prSpinOptions:
        return Variant(static_cast<int32_t>(SpinOptions));
    case prSpinIncrement:
        return Variant(SpinIncrement);
    case prHorzAlignment:
        return Variant(static_cast<int32_t>(HorzAlignment));
    case prVertAlignment:
        return Variant(static_cast<int32_t>(VertAlignment));
    case prDateTime:
        return ObjectValue(DateTimeDef);
    case prTag:
        return Variant(Tag);
    case prData:
        return ObjectValue(Data);
    default:
        return Variant();
    }
}

// Writes without asking whether the value differs; SetProperty has done that before. Fonts,
// combos, the date-time definition and the drop-down style go through their setters, because they
// must copy objects, keep flags in step or tell the grid.
void TtsCustomPropElement::SetPropValue(const Variant &Value, TtsProperty Prop, int32_t SubProp)
{
    switch (Prop) {
    case prColor:
        Color = Value.AsInteger();
        break;
    case prFont:
        SetFont(static_cast<const TFont *>(VariantToObject(Value)));
        break;
    case prReadOnly:
        ReadOnly = Value.AsBoolean();
        break;
    case prAlign:
        SetAlign(Value.AsBoolean());
        break;
    case prAlignment:
        SetAlignment(AsEnum<TAlignment>(Value));
        break;
    case prIs3D:
        Is3D = Value.AsBoolean();
        break;
    case prWordWrap:
        WordWrap = AsEnum<TtsWordWrap>(Value);
        break;
    case prButtonType: {
        auto Type = AsEnum<TtsButtonType>(Value);
        // Worked out before ButtonType is overwritten, so that InitDateTime runs only on a real
        // change to one of the two date-time types.
        bool DateTime =
            Type != ButtonType && (Type == btDateTimeDropDown || Type == btDateTimePopup);
        ButtonType = Type;
        if (DateTime)
            Link().InitDateTime();
        break;
    }
    case prDropDownStyle:
        SetDropDownStyle(AsEnum<TtsDropDownStyle>(Value));
        break;
    case prCellReadOnly:
        CellReadOnly = AsEnum<TtsReadOnly>(Value);
        break;
    case prParentFont:
        SetParentFont(Value.AsBoolean());
        break;
    case prMask:
        MaskName = Value.AsString();
        break;
    case prCombo:
        SetCombo(static_cast<const TtsCombo *>(VariantToObject(Value)));
        break;
    case prParentCombo:
        SetParentCombo(Value.AsBoolean());
        break;
    case prPicture:
        switch (SubProp) {
        case poStretchPicture:
            StretchPicture = AsEnum<TtsDrawOption>(Value);
            break;
        case poShrinkPicture:
            ShrinkPicture = AsEnum<TtsDrawOption>(Value);
            break;
        case poCenterPicture:
            CenterPicture = AsEnum<TtsDrawOption>(Value);
            break;
        case poKeepAspectRatio:
            KeepAspectRatio = AsEnum<TtsDrawOption>(Value);
            break;
        default:
            break;
        }
        break;
    case prControlType:
        ControlType = AsEnum<TtsControlType>(Value);
        break;
    case prSpinOptions:
        SpinOptions = static_cast<TtsSpinOptions>(Value.AsInteger());
        break;
    case prSpinIncrement:
        SpinIncrement = Value.AsDouble();
        break;
    case prHorzAlignment:
        SetHorzAlignment(AsEnum<TtsHorzAlignment>(Value));
        break;
    case prVertAlignment:
        VertAlignment = AsEnum<TtsVertAlignment>(Value);
        break;
    case prDateTime:
        SetDateTimeDef(static_cast<TComponent *>(VariantToObject(Value)));
        break;
    case prTag:
        Tag = Value.AsInteger();
        break;
    case prData:
        Data = VariantToObject(Value);
        break;
    default:
        // The numbers no element holds.
        break;
    }
}

// True when the element says nothing the defaults do not say, which lets CheckDelete remove it.
// One leftover is enough to keep it: a Tag of 5, or AutoCreateFont on with no font made yet.
bool TtsCustomPropElement::Empty() const
{
    return IsDefault() && !FFont && FParentFont && CellReadOnly == roDefault && !AutoCreateFont &&
           !FCombo && ParentCombo && !DateTimeDef && Tag == 0 && !Data;
}

void TtsCustomPropElement::MakeOwnFont(const TFont *From)
{
    if (!FFont) {
        FFont = std::make_unique<TFont>();
        // The handler captures this element, so the font has to stay with it; NewNode therefore
        // builds a fresh element instead of sharing the font.
        FFont->OnChange = [this](TObject *) { FontChange(); };
    }
    // Assign fires OnChange. Without the lock FontChange would take the copy for a user's change
    // and clear FParentFont, which CheckFont relies on keeping.
    ++ChangeFontLock;
    FFont->Assign(From);
    --ChangeFontLock;
}

void TtsCustomPropElement::SetFont(const TFont *Value)
{
    if (Value)
        MakeOwnFont(Value);
    else
        FFont.reset();
    // The flag follows from the font: a null Value drops the font and returns the element to the
    // parent's.
    FParentFont = FFont == nullptr;
}

void TtsCustomPropElement::SetParentFont(bool Value)
{
    FParentFont = Value;
    if (Value) {
        // A font that only mirrors the grid's is dropped, unless AutoCreateFont asks for the
        // object to stay; then it is refilled with the grid's font.
        if (!AutoCreateFont)
            FFont.reset();
        else if (FFont)
            MakeOwnFont(Link().GridFont());
    } else {
        MakeOwnFont(Link().GridFont());
    }
}

// Reached when someone edits the font object directly: from then on the font is the element's own.
void TtsCustomPropElement::FontChange()
{
    if (ChangeFontLock == 0)
        FParentFont = false;
}

void TtsCustomPropElement::CheckFont()
{
    if (FFont && FParentFont)
        MakeOwnFont(Link().GridFont());
}

void TtsCustomPropElement::AssignProperties(const TtsCustomPropElement &Source)
{
    // Copies just the plain TtsLook part. The owned combo and font and the registered date-time
    // definition each need their own step below.
    static_cast<TtsLook &>(*this) = Source;
    CellReadOnly = Source.CellReadOnly;
    SetCombo(Source.FCombo.get());
    // Set after SetCombo, which changes the flag itself: a source with no combo but ParentCombo
    // off would otherwise arrive with it on.
    ParentCombo = Source.ParentCombo;
    SetDateTimeDef(Source.DateTimeDef);
    if (Source.FParentFont) {
        FParentFont = true;
        CheckFont();
    } else {
        FParentFont = false;
        // A source that has left the parent font but holds none is read as using its own grid's
        // font.
        MakeOwnFont(Source.FFont ? Source.FFont.get() : Source.Link().GridFont());
    }
}

void TtsCustomPropElement::Assign(const TtsCustomPropElement &Source) { AssignProperties(Source); }

// Orders by row, then by column, and the answer describes Other as seen from this element. For
// this at column 2, row 5 and Other at column 9, row 4, the row decides and the result is
// ordSmaller.
TtsSetOrder TtsCellElement::Compare(TtsCustomSet *, const TtsSetElement *Other) const
{
    auto O = static_cast<const TtsCellElement *>(Other);
    if (O->DataRow != DataRow)
        return O->DataRow < DataRow ? ordSmaller : ordLarger;
    if (O->DataCol != DataCol)
        return O->DataCol < DataCol ? ordSmaller : ordLarger;
    return ordEqual;
}

// Must give the same order as Compare, or lookups would miss stored elements. The key holds the
// column first and the row second, though the row is compared first.
TtsSetOrder TtsCellElement::CompareKey(TtsCustomSet *, TtsConstArray Key) const
{
    int32_t Col = std::get<int32_t>(Key[0]);
    int32_t Row = std::get<int32_t>(Key[1]);
    if (Row != DataRow)
        return Row < DataRow ? ordSmaller : ordLarger;
    if (Col != DataCol)
        return Col < DataCol ? ordSmaller : ordLarger;
    return ordEqual;
}

void TtsCellElement::Assign(const TtsCustomPropElement &Source)
{
    TtsCustomPropElement::Assign(Source);
    if (auto Cell = dynamic_cast<const TtsCellElement *>(&Source))
        SetKey(Cell->DataCol, Cell->DataRow);
}

void TtsCellElement::FontChange()
{
    if (ChangeFontLock != 0)
        return;
    FParentFont = false;
    // Elements are kept by data position, so the address is turned into a display position before
    // the cell is marked.
    Link().CheckInvalidateCell(Link().GetDisplayCol(DataCol), Link().GetDisplayRow(DataRow));
}

void TtsCellElement::SetParentFont(bool Value)
{
    FParentFont = Value;
    if (Value) {
        if (!AutoCreateFont)
            DropFont();
        else if (FFont) {
            // Locked so that refilling the font neither clears the flag just set nor marks the
            // cell for repainting.
            ++ChangeFontLock;
            FFont->Assign(Link().GridFont());
            --ChangeFontLock;
        }
    } else {
        MakeOwnFont(Link().GridFont());
    }
}

void TtsCellElement::CheckFont()
{
    if (FFont && FParentFont) {
        ++ChangeFontLock;
        // Unlike the base version this asks for the font the grid gives this very cell, not the
        // plain grid font.
        FFont->Assign(Link().GiveCellFont(DataCol, DataRow));
        --ChangeFontLock;
    }
}

void TtsCellElement::AssignCombo()
{
    if (FCombo)
        return;
    TtsCustomPropElement::AssignCombo();
    // Columns run from 1 to Cols(). A cell outside them, such as column 0, keeps the new combo's
    // own default width.
    if (DataCol >= 1 && DataCol <= Link().Cols())
        FCombo->SetDefaultColWidth(Link().Col(DataCol)->Width());
}

// Called after AutoCreateFont is switched off: a font that merely mirrored the parent goes, one
// the cell set for itself stays.
void TtsCellElement::RemoveFonts()
{
    if (FParentFont && !AutoCreateFont)
        DropFont();
}

// ---- The set ----

TtsCellElement *TtsCellPropSet::Find(int32_t DataCol, int32_t DataRow)
{
    const TtsConst Key[2] = {DataCol, DataRow};
    return static_cast<TtsCellElement *>(Get(Key));
}

TtsSetNode *TtsCellPropSet::NewNode(const void *Key)
{
    if (!GetAssigning())
        return TtsObjectSet::NewNode(Key);
    // A copied element is a new element of this set's grid: two sets never
    // share fonts, combos or grids.
    auto Source = static_cast<const TtsCellElement *>(Key);
    auto Copy = new TtsCellElement(FGrid, Source->DataCol, Source->DataRow);
    Copy->Assign(*Source);
    // Assign leaves out these three fields. Data is copied as a bare pointer, so both elements
    // refer to the same object.
    Copy->Tag = Source->Tag;
    Copy->Data = Source->Data;
    Copy->AutoCreateFont = Source->AutoCreateFont;
    return TtsObjectSet::NewNode(Copy);
}

TtsCellElement *TtsCellPropSet::CreateElement(int32_t DataCol, int32_t DataRow)
{
    return new TtsCellElement(FGrid, DataCol, DataRow);
}

void TtsCellPropSet::AddElement(TtsCellElement *Element)
{
    Add(Element);
    Link().AddToPropList(Element);
    Link().ResetLastCell();
}

void TtsCellPropSet::DeleteElement(TtsCellElement *Element)
{
    // Leaves the property list while the element is still in the set. Callers must treat the
    // pointer as gone afterwards; SetProperty and SetAutoCreateFont set theirs to null.
    Link().DeleteFromPropList(Element);
    Link().ResetLastCell();
    const TtsConst Key[2] = {Element->DataCol, Element->DataRow};
    Remove(Key);
}

bool TtsCellPropSet::CheckDelete(TtsCellElement *Element)
{
    if (!Element->Empty())
        return false;
    DeleteElement(Element);
    return true;
}

// Returns whether anything changed, and leaves Element pointing at the cell's element or null. On
// a cell without one, setting prReadOnly to false does nothing, true creates an element, and false
// again removes it if nothing else is set.
bool TtsCellPropSet::SetProperty(int32_t DataCol, int32_t DataRow, TtsCellElement *&Element,
                                 const Variant &Value, TtsProperty Prop, int32_t SubProp,
                                 bool Redraw)
{
    // The element's own address wins over the one passed in.
    if (Element) {
        DataCol = Element->DataCol;
        DataRow = Element->DataRow;
    }
    Variant Default;
    DefaultPropValue(Prop, Default);
    Variant Current = Element ? Element->GetPropValue(Prop, SubProp) : Default;
    if (EqualPropValue(Current, Value))
        return false;
    if (Element) {
        Element->SetPropValue(Value, Prop, SubProp);
        // Only a return to the default can leave an element empty, so other values skip the check.
        if (EqualPropValue(Value, Default) && CheckDelete(Element))
            Element = nullptr;
    } else {
        Element = CreateElement(DataCol, DataRow);
        Element->SetPropValue(Value, Prop, SubProp);
        AddElement(Element);
    }
    // A mask goes to CheckSetMask whatever Redraw says.
    if (Prop == prMask)
        Link().CheckSetMask(DataCol, DataRow);
    else if (Redraw)
        CheckRedraw(DataCol, DataRow, Link().IsDrawnProperty(Prop));
    return true;
}

void TtsCellPropSet::CheckRedraw(int32_t DataCol, int32_t DataRow, bool VisibleOnly)
{
    if (Link().FastAssign() || Link().Destroying())
        return;
    if (DataCol < 0 || DataCol >= Link().DisplayColCount() || DataRow < 0 ||
        DataRow >= Link().DisplayRowCount())
        return;
    int32_t Col = Link().GetDisplayCol(DataCol);
    int32_t Row = Link().GetDisplayRow(DataRow);
    (void)VisibleOnly; // both forms mark the cell; painting skips what is off screen
    Link().CheckInvalidateCell(Col, Row);
    // The current cell may have a control and a focus rectangle over it, which marking the cell
    // alone would not renew.
    if (Col == Link().CurDisplayCol() && Row == Link().CurDisplayRow()) {
        Link().RedisplayControl(true);
        Link().DrawCurrentFocusRect();
    }
}

void TtsCellPropSet::SetAutoCreateFont(int32_t DataCol, int32_t DataRow, TtsCellElement *&Element,
                                       bool Value)
{
    bool Current = Element ? Element->AutoCreateFont : false;
    if (Current == Value)
        return;
    if (Element) {
        Element->AutoCreateFont = Value;
        if (!Value) {
            Element->RemoveFonts();
            if (CheckDelete(Element))
                Element = nullptr;
        }
    } else {
        // With no element Current is false, so Value can only be true here.
        Element = CreateElement(DataCol, DataRow);
        Element->AutoCreateFont = true;
        AddElement(Element);
    }
    // Removed first in either case, so that switching on cannot list the cell twice.
    Link().CellFontList().RemoveCoord(DataCol, DataRow);
    if (Element && Element->AutoCreateFont)
        Link().CellFontList().AddCoord(DataCol, DataRow);
}

void TtsCellPropSet::ResetElement(TtsCellElement *&Element, TtsProperties Props, bool Redraw)
{
    static constexpr TtsProperty Order[] = {
        prColor,         prFont,     prIs3D,        prAlign,      prAlignment,     prHorzAlignment,
        prVertAlignment, prReadOnly, prWordWrap,    prButtonType, prDropDownStyle, prCellReadOnly,
        prParentFont,    prCombo,    prParentCombo, prPicture,    prControlType,   prSpinOptions,
        prSpinIncrement, prDateTime, prMask,        prSelected,   prTag,           prData};
    // SetProperty may delete the element at any step, so it is tested before each property. prFont
    // comes before prParentFont: dropping the font already turns the parent flag on, and the later
    // step then finds nothing to change.
    for (TtsProperty Prop : Order) {
        if (!Element)
            return;
        if (!Props.Contains(Prop))
            continue;
        Variant Default;
        DefaultPropValue(Prop, Default);
        int32_t Col = Element->DataCol;
        int32_t Row = Element->DataRow;
        // The four picture options are numbered 1 to 4 and reset one by one; other properties run
        // once with sub-number 0.
        int32_t Subs = Prop == prPicture ? 4 : 1;
        for (int32_t Sub = 1; Sub <= Subs && Element; ++Sub) {
            bool Draw = Prop == prMask ? true : Prop == prDateTime ? false : Redraw;
            // The first property that really changes uses up the redraw. If colour and read-only
            // both change, colour passes Redraw on and read-only passes false, so the cell is not
            // marked again.
            if (SetProperty(Col, Row, Element, Default, Prop, Prop == prPicture ? Sub : 0, Draw))
                Redraw = false;
        }
    }
}

void TtsCellPropSet::ResetProperties(TtsProperties Props, bool Redraw)
{
    if (Props.Empty())
        return;
    // Elements() is a separate list of pointers, so elements may leave the set during the loop.
    // Each pointer is used once, before its own element can go.
    for (TtsCellElement *Element : Elements())
        ResetElement(Element, Props, Redraw);
}

std::vector<TtsCellElement *> TtsCellPropSet::Elements() const
{
    // List() hands over a list that has to be freed here; the elements in it still belong to the
    // set. Its items are numbered from 1.
    std::unique_ptr<TtsSetList> List(this->List());
    std::vector<TtsCellElement *> Result;
    Result.reserve(static_cast<size_t>(List->ItemCount()));
    for (int32_t I = 1; I <= List->ItemCount(); ++I)
        Result.push_back(static_cast<TtsCellElement *>(List->GetItems(I)));
    return Result;
}
