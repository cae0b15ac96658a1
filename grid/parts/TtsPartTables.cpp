// The published properties of columns, rows and cells, as layouts and form
// descriptions store them.
#include "grid/parts/TtsGridPartsLink.h"
#include "grid/parts/TtsCell.h"
#include "grid/parts/TtsCol.h"
#include "grid/parts/TtsComboStream.h"
#include "grid/parts/TtsDesignRow.h"
#include "grid/parts/TtsRow.h"
#include "platform/vcl/SysUtils.h"
#include "platform/vcl/TFiler.h"
#include "platform/vcl/TypInfo.h"

namespace {

using Names = std::vector<const char *>;
// These lists are indexed by ordinal, since the getters below hand out an enumeration value as its
// number. Each must keep the order of its enumeration: False is 0 and True is 1, as a bool
// converts.
const Names BoolNames{"False", "True"};
const Names ControlNames{"ctNone", "ctText", "ctCheck", "ctPicture", "ctDefault"};
// For example, btDateTimeDropDown has ordinal 6 and so stands seventh here. A member added to
// TtsButtonType needs its name at the same place in this list.
const Names ButtonNames{
    "btCombo",    "btNormal",           "btNone",         "btDefault", "btVertSpin",
    "btHorzSpin", "btDateTimeDropDown", "btDateTimePopup"};
const Names DropNames{"ddDropDown", "ddDropDownList"};
const Names HorzNames{"htaLeft", "htaRight", "htaCenter", "htaDefault"};
const Names VertNames{"vtaTop", "vtaBottom", "vtaCenter", "vtaDefault"};
const Names WrapNames{"wwOn", "wwOff", "wwDefault"};
const Names DrawNames{"dopOn", "dopOff", "dopDefault"};
const Names HeadingButtonNames{"cbCell", "cbButton", "cbGrid", "cbNone"};
const Names SortNames{"spUp", "spDown", "spBullet", "spNone"};
// SpinOptions is a set, so a name's place is its bit number: spoAutoRepeat is bit 0 and spoKeyEdit
// bit 2. A value of 5 (1 + 4) holds these two, and AllSpinOptions, 7, holds all three.
const Names SpinNames{"spoAutoRepeat", "spoAutoIncrement", "spoKeyEdit"};
// Used by the cell table alone; a column or row publishes ReadOnly as a plain bool, while a cell
// can also leave the question open with roDefault.
const Names ReadOnlyNames{"roOn", "roOff", "roDefault"};

// Packs a pointer into a Variant as an integer, so that objects travel through the same getters
// and setters as numbers. The Variant holds only the address: it owns nothing and does not keep
// the object alive. A null pointer becomes 0.
Variant Address(const void *P)
{
    return Variant(static_cast<long long>(reinterpret_cast<intptr_t>(P)));
}
// The reverse of Address for a font. 0 comes back as null, which TtsLine::SetFont takes as going
// back to the grid's font. The Variant must hold an address of a TFont, as nothing here can tell
// what type it points to.
const TFont *FontAt(const Variant &V)
{
    return reinterpret_cast<const TFont *>(static_cast<intptr_t>(V.AsInt64()));
}

// Builds the description of one property of class C. Get, Set and Stored are plain function
// pointers, so the lambdas the macros pass may capture nothing and reach the object only through
// their parameter. C has to be named by the caller, since a lambda is converted to a function
// pointer only once the parameter type is known.
template <class C>
TPropInfo Entry(const char *Name, TTypeKind Kind, const Names *Enum, Variant (*Get)(const C &),
                void (*Set)(C &, const Variant &), bool HasDefault, Variant Default,
                bool (*Stored)(const C &) = nullptr)
{
    TPropInfo Info;
    Info.Name = Name;
    Info.Kind = Kind;
    if (Enum)
        Info.EnumNames = *Enum;
    // The wrapper takes any TPersistent and casts it down to C without a check at run time, so a
    // table may be used only with objects of the class that published it.
    Info.Get = [Get](const TPersistent *O) { return Get(*static_cast<const C *>(O)); };
    if (Set)
        Info.Set = [Set](TPersistent *O, const Variant &V) { Set(*static_cast<C *>(O), V); };
    // When HasDefault is false, Default is just an empty Variant and says nothing about the
    // property.
    Info.HasDefault = HasDefault;
    Info.Default = std::move(Default);
    // Left unset when no function is given, so that a reader of the table can tell a property with
    // its own storing rule from one without.
    if (Stored)
        Info.Stored = [Stored](const TPersistent *O) { return Stored(*static_cast<const C *>(O)); };
    return Info;
}

// Stands for two arguments of Entry, HasDefault and Default, for a property without a fixed
// default. A storing rule may follow it as a third.
#define NONE false, Variant()
// The same two arguments for a property with a default. The value should have the type the getter
// packs, which is why the ordinals below are written as int32_t{...}; the braces also refuse a
// value that does not fit.
#define DEF(Value) true, Variant(Value)
// Describes a number, an enumeration value or a set, all of which travel as int32_t. GetExpr and
// SetStmt are pasted into lambdas and must call the object X and the new value V. A comma in
// either must stand inside parentheses, or it would split the macro's arguments. The trailing
// arguments are NONE or DEF, with an optional storing rule.
#define ORD(Class, Name, Kind, List, GetExpr, SetStmt, ...)                                        \
    Entry<Class>(                                                                                  \
        Name, Kind, List, [](const Class &X) { return Variant(static_cast<int32_t>(GetExpr)); },   \
        [](Class &X, const Variant &V) { SetStmt; }, __VA_ARGS__)
// Like ORD for a bool: the getter packs a real bool, so the default is DEF(true) or DEF(false) and
// not an ordinal.
#define BOOL(Class, Name, GetExpr, SetStmt, ...)                                                   \
    Entry<Class>(                                                                                  \
        Name, tkBool, &BoolNames, [](const Class &X) { return Variant(bool(GetExpr)); },           \
        [](Class &X, const Variant &V) { SetStmt; }, __VA_ARGS__)
// Like ORD for text; the getter converts to AnsiString, so an empty default is written
// DEF(AnsiString()).
#define TEXT(Class, Name, GetExpr, SetStmt, ...)                                                   \
    Entry<Class>(                                                                                  \
        Name, tkString, nullptr, [](const Class &X) { return Variant(AnsiString(GetExpr)); },      \
        [](Class &X, const Variant &V) { SetStmt; }, __VA_ARGS__)
// Like ORD for a floating-point value. Its uses below pass NONE with a storing rule that compares
// against 1.0, the increment a new look starts with.
#define FLOAT(Class, Name, GetExpr, SetStmt, ...)                                                  \
    Entry<Class>(                                                                                  \
        Name, tkFloat, nullptr, [](const Class &X) { return Variant(double(GetExpr)); },           \
        [](Class &X, const Variant &V) { SetStmt; }, __VA_ARGS__)
// Describes an object the owner holds, such as a font, by its address. It has no default, as an
// address is no value worth comparing; the setter is expected to copy from the object, as SetFont
// does.
#define OBJ(Class, Name, GetExpr, SetStmt)                                                         \
    Entry<Class>(                                                                                  \
        Name, tkClass, nullptr, [](Class const &X) { return Address(GetExpr); },                   \
        [](Class &X, const Variant &V) { SetStmt; }, NONE)
// A reference to another component, stored only when there is one.
#define REF(Class, Name, GetExpr, SetStmt)                                                         \
    Entry<Class>(                                                                                  \
        Name, tkClass, nullptr, [](Class const &X) { return Address(GetExpr); },                   \
        [](Class &X, const Variant &V) { SetStmt; }, DEF(int32_t{0}))
// Turns the ordinal in V back into the enumeration type T. It works only inside a SetStmt, where V
// is in scope.
#define E(T) static_cast<T>(V.AsInteger())
// The reverse of Address for a component. 0 comes back as null, which for a line's DateTimeDef
// means having no definition of its own.
TComponent *ComponentAt(const Variant &V)
{
    return reinterpret_cast<TComponent *>(static_cast<intptr_t>(V.AsInt64()));
}

} // namespace

// Reads and writes go through the column's public getters and setters, so setting a property from
// a layout has the same effects as setting it in code, redraws and calls to the grid included.
const TPropTable *TtsCol::PublishedProps() const
{
    using C = TtsCol;
    // Built on the first call and shared by all columns, since the entries hold no object and are
    // given one at each use. The name lists above are copied into it, so they must be constructed
    // before that call. The look defaults repeat the initial values in TtsLook (btDefault, clNone,
    // dopDefault and so on); change both together. DisplayCol is stored only where it differs from
    // the data column: column 4 shown at place 4 is left out, shown at place 2 it is kept. GetFont
    // may create or drop the own font and so is not const, hence the const_cast.
    static const TPropTable Table(
        "TtsCol", nullptr,
        {BOOL(C, "AllowGrayed", X.GetAllowGrayed(), X.SetAllowGrayed(V.AsBoolean()), DEF(false)),
         ORD(C, "ButtonType", tkEnumeration, &ButtonNames, X.ButtonType(),
             X.SetButtonType(E(TtsButtonType)), DEF(int32_t{btDefault})),
         TEXT(C, "CheckBoxValues", X.CheckBoxValues(), X.SetCheckBoxValues(V.AsString()),
              DEF(AnsiString())),
         REF(C, "DateTimeDef", X.DateTimeDef(), X.SetDateTimeDef(ComponentAt(V))),
         ORD(C, "CenterPicture", tkEnumeration, &DrawNames, X.CenterPicture(),
             X.SetCenterPicture(E(TtsDrawOption)), DEF(int32_t{dopDefault})),
         ORD(C, "Color", tkInteger, nullptr, X.Color(), X.SetColor(V.AsInteger()),
             DEF(int32_t{clNone})),
         ORD(C, "ControlType", tkEnumeration, &ControlNames, X.ControlType(),
             X.SetControlType(E(TtsControlType)), DEF(int32_t{ctDefault})),
         ORD(C, "DisplayCol", tkInteger, nullptr, X.DisplayCol(), X.SetDisplayCol(V.AsInteger()),
             NONE, [](const C &X) { return X.DisplayCol() != X.GetDataCol(); }),
         ORD(C, "DropDownStyle", tkEnumeration, &DropNames, X.GetDropDownStyle(),
             X.SetDropDownStyle(E(TtsDropDownStyle)), DEF(int32_t{ddDropDown})),
         TEXT(C, "FieldName", X.FieldName(), X.SetFieldName(V.AsString()), DEF(AnsiString())),
         OBJ(C, "Font", const_cast<C &>(X).GetFont(), X.SetFont(FontAt(V))),
         TEXT(C, "Heading", X.GetHeading(), X.SetHeading(V.AsString()), NONE,
              [](const C &X) { return X.StoreHeading(); }),
         ORD(C, "HeadingButton", tkEnumeration, &HeadingButtonNames, X.HeadingButton(),
             X.SetHeadingButton(E(TtsColHeadingButton)), DEF(int32_t{cbGrid})),
         OBJ(C, "HeadingFont", const_cast<C &>(X).GetHeadingFont(), X.SetHeadingFont(FontAt(V))),
         ORD(C, "HeadingHorzAlignment", tkEnumeration, &HorzNames, X.HeadingHorzAlignment(),
             X.SetHeadingHorzAlignment(E(TtsHorzAlignment)), DEF(int32_t{htaDefault})),
         BOOL(C, "HeadingParentFont", X.HeadingParentFont(), X.SetHeadingParentFont(V.AsBoolean()),
              DEF(true)),
         ORD(C, "HeadingVertAlignment", tkEnumeration, &VertNames, X.HeadingVertAlignment(),
             X.SetHeadingVertAlignment(E(TtsVertAlignment)), DEF(int32_t{vtaDefault})),
         ORD(C, "HeadingWordWrap", tkEnumeration, &WrapNames, X.HeadingWordWrap(),
             X.SetHeadingWordWrap(E(TtsWordWrap)), DEF(int32_t{wwDefault})),
         ORD(C, "HeadingColor", tkInteger, nullptr, X.HeadingColor(),
             X.SetHeadingColor(V.AsInteger()), DEF(int32_t{clNone})),
         BOOL(C, "Is3D", X.Is3D(), X.SetIs3D(V.AsBoolean()), DEF(false)),
         ORD(C, "KeepAspectRatio", tkEnumeration, &DrawNames, X.KeepAspectRatio(),
             X.SetKeepAspectRatio(E(TtsDrawOption)), DEF(int32_t{dopDefault})),
         TEXT(C, "MaskName", X.MaskName(), X.SetMaskName(V.AsString()), DEF(AnsiString())),
         ORD(C, "MaxLength", tkInteger, nullptr, X.MaxLength(), X.SetMaxLength(V.AsInteger()),
             DEF(int32_t{0})),
         BOOL(C, "ParentCombo", X.ParentCombo(), X.SetParentCombo(V.AsBoolean()), DEF(true)),
         BOOL(C, "ParentFont", X.ParentFont(), X.SetParentFont(V.AsBoolean()), DEF(true)),
         BOOL(C, "ReadOnly", X.GetReadOnly(), X.SetReadOnly(V.AsBoolean()), DEF(false)),
         ORD(C, "ShrinkPicture", tkEnumeration, &DrawNames, X.ShrinkPicture(),
             X.SetShrinkPicture(E(TtsDrawOption)), DEF(int32_t{dopDefault})),
         ORD(C, "SortPicture", tkEnumeration, &SortNames, X.SortPicture(),
             X.SetSortPicture(E(TtsSortPicture)), DEF(int32_t{spNone})),
         FLOAT(C, "SpinIncrement", X.SpinIncrement(), X.SetSpinIncrement(V.AsDouble()), NONE,
               [](const C &X) { return X.SpinIncrement() != 1.0; }),
         ORD(C, "SpinOptions", tkSet, &SpinNames, X.SpinOptions(),
             X.SetSpinOptions(static_cast<TtsSpinOptions>(V.AsInteger())),
             DEF(int32_t{AllSpinOptions})),
         ORD(C, "StretchPicture", tkEnumeration, &DrawNames, X.StretchPicture(),
             X.SetStretchPicture(E(TtsDrawOption)), DEF(int32_t{dopDefault})),
         ORD(C, "HorzAlignment", tkEnumeration, &HorzNames, X.GetHorzAlignment(),
             X.SetHorzAlignment(E(TtsHorzAlignment)), DEF(int32_t{htaDefault})),
         ORD(C, "VertAlignment", tkEnumeration, &VertNames, X.VertAlignment(),
             X.SetVertAlignment(E(TtsVertAlignment)), DEF(int32_t{vtaDefault})),
         BOOL(C, "Visible", X.Visible(), X.SetVisible(V.AsBoolean()), DEF(true)),
         ORD(C, "Width", tkInteger, nullptr, X.Width(), X.SetWidth(V.AsInteger()),
             DEF(int32_t{64})),
         ORD(C, "WordWrap", tkEnumeration, &WrapNames, X.WordWrap(), X.SetWordWrap(E(TtsWordWrap)),
             DEF(int32_t{wwDefault})),
         BOOL(C, "PrintTotals", X.PrintTotals(), X.SetPrintTotals(V.AsBoolean()), DEF(false))});
    // The table is a static local, so the pointer stays valid after the call and must not be freed
    // by the caller.
    return &Table;
}

// Publishes what a row shares with a column under the same property names, with DisplayRow and
// Height in place of DisplayCol and Width. Headings, check box values, field name and sort picture
// belong to columns only.
const TPropTable *TtsRow::PublishedProps() const
{
    using C = TtsRow;
    // DisplayRow follows the rule of DisplayCol: it is stored only when the row is shown at a
    // place other than its data row. Height instead has the fixed default 14. GetFont returns none
    // for a row that follows the grid's font while the grid is being written, so Font then reads
    // as address 0.
    static const TPropTable Table(
        "TtsRow", nullptr,
        {ORD(C, "ButtonType", tkEnumeration, &ButtonNames, X.ButtonType(),
             X.SetButtonType(E(TtsButtonType)), DEF(int32_t{btDefault})),
         REF(C, "DateTimeDef", X.DateTimeDef(), X.SetDateTimeDef(ComponentAt(V))),
         ORD(C, "CenterPicture", tkEnumeration, &DrawNames, X.CenterPicture(),
             X.SetCenterPicture(E(TtsDrawOption)), DEF(int32_t{dopDefault})),
         ORD(C, "Color", tkInteger, nullptr, X.Color(), X.SetColor(V.AsInteger()),
             DEF(int32_t{clNone})),
         ORD(C, "ControlType", tkEnumeration, &ControlNames, X.ControlType(),
             X.SetControlType(E(TtsControlType)), DEF(int32_t{ctDefault})),
         ORD(C, "DisplayRow", tkInteger, nullptr, X.GetDisplayRow(), X.SetDisplayRow(V.AsInteger()),
             NONE, [](const C &X) { return X.GetDisplayRow() != X.DataRow(); }),
         ORD(C, "DropDownStyle", tkEnumeration, &DropNames, X.GetDropDownStyle(),
             X.SetDropDownStyle(E(TtsDropDownStyle)), DEF(int32_t{ddDropDown})),
         OBJ(C, "Font", const_cast<C &>(X).GetFont(), X.SetFont(FontAt(V))),
         ORD(C, "Height", tkInteger, nullptr, X.Height(), X.SetHeight(V.AsInteger()),
             DEF(int32_t{14})),
         ORD(C, "HorzAlignment", tkEnumeration, &HorzNames, X.HorzAlignment(),
             X.SetHorzAlignment(E(TtsHorzAlignment)), DEF(int32_t{htaDefault})),
         BOOL(C, "Is3D", X.Is3D(), X.SetIs3D(V.AsBoolean()), DEF(false)),
         ORD(C, "KeepAspectRatio", tkEnumeration, &DrawNames, X.KeepAspectRatio(),
             X.SetKeepAspectRatio(E(TtsDrawOption)), DEF(int32_t{dopDefault})),
         TEXT(C, "MaskName", X.MaskName(), X.SetMaskName(V.AsString()), DEF(AnsiString())),
         BOOL(C, "ParentCombo", X.ParentCombo(), X.SetParentCombo(V.AsBoolean()), DEF(true)),
         BOOL(C, "ParentFont", X.ParentFont(), X.SetParentFont(V.AsBoolean()), DEF(true)),
         BOOL(C, "ReadOnly", X.ReadOnly(), X.SetReadOnly(V.AsBoolean()), DEF(false)),
         ORD(C, "ShrinkPicture", tkEnumeration, &DrawNames, X.ShrinkPicture(),
             X.SetShrinkPicture(E(TtsDrawOption)), DEF(int32_t{dopDefault})),
         FLOAT(C, "SpinIncrement", X.SpinIncrement(), X.SetSpinIncrement(V.AsDouble()), NONE,
               [](const C &X) { return X.SpinIncrement() != 1.0; }),
         ORD(C, "SpinOptions", tkSet, &SpinNames, X.SpinOptions(),
             X.SetSpinOptions(static_cast<TtsSpinOptions>(V.AsInteger())),
             DEF(int32_t{AllSpinOptions})),
         ORD(C, "StretchPicture", tkEnumeration, &DrawNames, X.StretchPicture(),
             X.SetStretchPicture(E(TtsDrawOption)), DEF(int32_t{dopDefault})),
         ORD(C, "VertAlignment", tkEnumeration, &VertNames, X.VertAlignment(),
             X.SetVertAlignment(E(TtsVertAlignment)), DEF(int32_t{vtaDefault})),
         BOOL(C, "Visible", X.Visible(), X.SetVisible(V.AsBoolean()), DEF(true)),
         ORD(C, "WordWrap", tkEnumeration, &WrapNames, X.WordWrap(), X.SetWordWrap(E(TtsWordWrap)),
             DEF(int32_t{wwDefault}))});
    return &Table;
}

// For these properties a cell object supplies only its grid and its data column and row. Each
// getter and setter goes to the grid with that position, so the values read are those the grid
// keeps for the cell.
const TPropTable *TtsCell::PublishedProps() const
{
    using C = TtsCell;
// Gives the grid's link as a pointer. It relies on a lambda parameter named X, which the storing
// rule of SpinIncrement therefore uses too.
#define G (&PartsLinkOf(*X.Grid))
// Expands to two arguments, column before row. It can be passed inside a macro argument because it
// always stands within the parentheses of a call.
#define AT X.DataCol, X.DataRow
    // The defaults stand for a cell that says nothing of its own, as in the row table. ReadOnly
    // differs: it is an enumeration of three with roDefault as the default, so a cell can be
    // marked on, off or undecided. There is no Visible, size or display position, which belong to
    // whole rows and columns.
    static const TPropTable Table(
        "TtsCell", nullptr,
        {ORD(C, "ButtonType", tkEnumeration, &ButtonNames, G->GetCellButtonType(AT),
             G->SetCellButtonType(AT, E(TtsButtonType)), DEF(int32_t{btDefault})),
         REF(C, "DateTimeDef", G->GetCellDateTimeDef(AT),
             G->SetCellDateTimeDef(AT, ComponentAt(V))),
         ORD(C, "CenterPicture", tkEnumeration, &DrawNames, G->GetCellCenterPicture(AT),
             G->SetCellCenterPicture(AT, E(TtsDrawOption)), DEF(int32_t{dopDefault})),
         ORD(C, "Color", tkInteger, nullptr, G->GetCellColor(AT),
             G->SetCellColor(AT, V.AsInteger()), DEF(int32_t{clNone})),
         ORD(C, "ControlType", tkEnumeration, &ControlNames, G->GetCellControlType(AT),
             G->SetCellControlType(AT, E(TtsControlType)), DEF(int32_t{ctDefault})),
         ORD(C, "DropDownStyle", tkEnumeration, &DropNames, G->GetCellDropDownStyle(AT),
             G->SetCellDropDownStyle(AT, E(TtsDropDownStyle)), DEF(int32_t{ddDropDown})),
         OBJ(C, "Font", G->GetCellFont(AT), G->SetCellFont(AT, FontAt(V))),
         ORD(C, "HorzAlignment", tkEnumeration, &HorzNames, G->GetCellHorzAlignment(AT),
             G->SetCellHorzAlignment(AT, E(TtsHorzAlignment)), DEF(int32_t{htaDefault})),
         BOOL(C, "Is3D", G->GetCellIs3D(AT), G->SetCellIs3D(AT, V.AsBoolean()), DEF(false)),
         ORD(C, "KeepAspectRatio", tkEnumeration, &DrawNames, G->GetCellKeepAspectRatio(AT),
             G->SetCellKeepAspectRatio(AT, E(TtsDrawOption)), DEF(int32_t{dopDefault})),
         TEXT(C, "MaskName", G->GetCellMaskName(AT), G->SetCellMaskName(AT, V.AsString()),
              DEF(AnsiString())),
         BOOL(C, "ParentCombo", G->GetCellParentCombo(AT), G->SetCellParentCombo(AT, V.AsBoolean()),
              DEF(true)),
         BOOL(C, "ParentFont", G->GetCellParentFont(AT), G->SetCellParentFont(AT, V.AsBoolean()),
              DEF(true)),
         ORD(C, "ReadOnly", tkEnumeration, &ReadOnlyNames, G->IsCellReadOnly(AT),
             G->SetCellReadOnly(AT, E(TtsReadOnly)), DEF(int32_t{roDefault})),
         ORD(C, "ShrinkPicture", tkEnumeration, &DrawNames, G->GetCellShrinkPicture(AT),
             G->SetCellShrinkPicture(AT, E(TtsDrawOption)), DEF(int32_t{dopDefault})),
         FLOAT(C, "SpinIncrement", G->GetCellSpinIncrement(AT),
               G->SetCellSpinIncrement(AT, V.AsDouble()), NONE,
               [](const C &X) { return G->GetCellSpinIncrement(AT) != 1.0; }),
         ORD(C, "SpinOptions", tkSet, &SpinNames, G->GetCellSpinOptions(AT),
             G->SetCellSpinOptions(AT, static_cast<TtsSpinOptions>(V.AsInteger())),
             DEF(int32_t{AllSpinOptions})),
         ORD(C, "StretchPicture", tkEnumeration, &DrawNames, G->GetCellStretchPicture(AT),
             G->SetCellStretchPicture(AT, E(TtsDrawOption)), DEF(int32_t{dopDefault})),
         ORD(C, "VertAlignment", tkEnumeration, &VertNames, G->GetCellVertAlignment(AT),
             G->SetCellVertAlignment(AT, E(TtsVertAlignment)), DEF(int32_t{vtaDefault})),
         ORD(C, "WordWrap", tkEnumeration, &WrapNames, G->GetCellWordWrap(AT),
             G->SetCellWordWrap(AT, E(TtsWordWrap)), DEF(int32_t{wwDefault}))});
#undef G
#undef AT
    return &Table;
}

// Publishes nearly the same names as TtsRow, but reads each through the Get methods of the design
// row, including Visible and Height.
const TPropTable *TtsDesignRow::PublishedProps() const
{
    using C = TtsDesignRow;
    // Height has no fixed default here, unlike the 14 in the TtsRow table; StoreHeight decides
    // whether it is stored, and StoreDisplayRow does so for DisplayRow. GetFont can be called on a
    // const design row, so Font needs no const_cast. A property added to the TtsRow table needs
    // its own entry here, as the two tables share nothing.
    static const TPropTable Table(
        "TtsDesignRow", nullptr,
        {ORD(C, "ButtonType", tkEnumeration, &ButtonNames, X.GetButtonType(),
             X.SetButtonType(E(TtsButtonType)), DEF(int32_t{btDefault})),
         REF(C, "DateTimeDef", X.GetDateTimeDef(), X.SetDateTimeDef(ComponentAt(V))),
         ORD(C, "CenterPicture", tkEnumeration, &DrawNames, X.GetCenterPicture(),
             X.SetCenterPicture(E(TtsDrawOption)), DEF(int32_t{dopDefault})),
         ORD(C, "Color", tkInteger, nullptr, X.GetColor(), X.SetColor(V.AsInteger()),
             DEF(int32_t{clNone})),
         ORD(C, "ControlType", tkEnumeration, &ControlNames, X.GetControlType(),
             X.SetControlType(E(TtsControlType)), DEF(int32_t{ctDefault})),
         ORD(C, "DisplayRow", tkInteger, nullptr, X.GetDisplayRow(), X.SetDisplayRow(V.AsInteger()),
             NONE, [](const C &X) { return X.StoreDisplayRow(); }),
         ORD(C, "DropDownStyle", tkEnumeration, &DropNames, X.GetDropDownStyle(),
             X.SetDropDownStyle(E(TtsDropDownStyle)), DEF(int32_t{ddDropDown})),
         OBJ(C, "Font", X.GetFont(), X.SetFont(FontAt(V))),
         ORD(C, "Height", tkInteger, nullptr, X.GetHeight(), X.SetHeight(V.AsInteger()), NONE,
             [](const C &X) { return X.StoreHeight(); }),
         ORD(C, "HorzAlignment", tkEnumeration, &HorzNames, X.GetHorzAlignment(),
             X.SetHorzAlignment(E(TtsHorzAlignment)), DEF(int32_t{htaDefault})),
         BOOL(C, "Is3D", X.GetIs3D(), X.SetIs3D(V.AsBoolean()), DEF(false)),
         ORD(C, "KeepAspectRatio", tkEnumeration, &DrawNames, X.GetKeepAspectRatio(),
             X.SetKeepAspectRatio(E(TtsDrawOption)), DEF(int32_t{dopDefault})),
         TEXT(C, "MaskName", X.GetMaskName(), X.SetMaskName(V.AsString()), DEF(AnsiString())),
         BOOL(C, "ParentCombo", X.GetParentCombo(), X.SetParentCombo(V.AsBoolean()), DEF(true)),
         BOOL(C, "ParentFont", X.GetParentFont(), X.SetParentFont(V.AsBoolean()), DEF(true)),
         BOOL(C, "ReadOnly", X.GetReadOnly(), X.SetReadOnly(V.AsBoolean()), DEF(false)),
         ORD(C, "ShrinkPicture", tkEnumeration, &DrawNames, X.GetShrinkPicture(),
             X.SetShrinkPicture(E(TtsDrawOption)), DEF(int32_t{dopDefault})),
         FLOAT(C, "SpinIncrement", X.GetSpinIncrement(), X.SetSpinIncrement(V.AsDouble()), NONE,
               [](const C &X) { return X.GetSpinIncrement() != 1.0; }),
         ORD(C, "SpinOptions", tkSet, &SpinNames, X.GetSpinOptions(),
             X.SetSpinOptions(static_cast<TtsSpinOptions>(V.AsInteger())),
             DEF(int32_t{AllSpinOptions})),
         ORD(C, "StretchPicture", tkEnumeration, &DrawNames, X.GetStretchPicture(),
             X.SetStretchPicture(E(TtsDrawOption)), DEF(int32_t{dopDefault})),
         ORD(C, "VertAlignment", tkEnumeration, &VertNames, X.GetVertAlignment(),
             X.SetVertAlignment(E(TtsVertAlignment)), DEF(int32_t{vtaDefault})),
         BOOL(C, "Visible", X.GetVisible(), X.SetVisible(V.AsBoolean()), DEF(true)),
         ORD(C, "WordWrap", tkEnumeration, &WrapNames, X.GetWordWrap(),
             X.SetWordWrap(E(TtsWordWrap)), DEF(int32_t{wwDefault}))});
    return &Table;
}

namespace {

// An older alignment identifier, compared without case; anything else is
// left.
TAlignment AlignmentFromName(const AnsiString &Name)
{
    if (CompareText(Name, "taRightJustify") == 0)
        return taRightJustify;
    // CompareText answers 0 for equal texts, so "tacenter" also gives taCenter.
    if (CompareText(Name, "taCenter") == 0)
        return taCenter;
    return taLeftJustify;
}

} // namespace

// Adds the entries that the table of published properties does not cover: the older alignment
// names, which are only read, and the combo settings.
void TtsCol::DefineProperties(TFiler &Filer)
{
    // With no writer and false for having data, this entry is read when a stored form holds it and
    // is never written. The setting is stored as HorzAlignment instead. The look recomputes
    // HorzAlignment from Alignment and Align at each change, so the two old entries may arrive in
    // either order.
    Filer.DefineProperty(
        "Alignment", [this](TReader &R) { SetAlignment(AlignmentFromName(R.ReadIdent())); },
        nullptr, false);
    Filer.DefineProperty(
        "Align", [this](TReader &R) { SetAlign(R.ReadBoolean()); }, nullptr, false);
    // The heading has the same old pair, read through its own setters and stored today as
    // HeadingHorzAlignment.
    Filer.DefineProperty(
        "HeadingAlignment",
        [this](TReader &R) { SetHeadingAlignment(AlignmentFromName(R.ReadIdent())); }, nullptr,
        false);
    Filer.DefineProperty(
        "HeadingAlign", [this](TReader &R) { SetHeadingAlign(R.ReadBoolean()); }, nullptr, false);
    // Combo() is read now and is null while the column uses the grid's combo. The function passed
    // last gives the column a combo of its own when one is needed, so merely defining the property
    // creates nothing.
    DefineComboProperty(Filer, FGrid, Combo(), FLook.ButtonType, [this] {
        AssignCombo();
        // Asked for again, because AssignCombo may have just created it and the pointer passed
        // above would still be null.
        return Combo();
    });
}

// Same scheme as the column's, without the heading entries: the old alignment pair is read only,
// and the combo goes through DefineComboProperty.
void TtsRow::DefineProperties(TFiler &Filer)
{
    Filer.DefineProperty(
        "Alignment", [this](TReader &R) { SetAlignment(AlignmentFromName(R.ReadIdent())); },
        nullptr, false);
    Filer.DefineProperty(
        "Align", [this](TReader &R) { SetAlign(R.ReadBoolean()); }, nullptr, false);
    // The function captures this, so the row has to outlive any use the filer makes of it.
    DefineComboProperty(Filer, FGrid, Combo(), FLook.ButtonType, [this] {
        AssignCombo();
        return Combo();
    });
}

// Repeats the row's old names so that a design row can read the same stored forms. The values go
// to the design row's own setters.
void TtsDesignRow::DefineProperties(TFiler &Filer)
{
    Filer.DefineProperty(
        "Alignment", [this](TReader &R) { SetAlignment(AlignmentFromName(R.ReadIdent())); },
        nullptr, false);
    Filer.DefineProperty(
        "Align", [this](TReader &R) { SetAlign(R.ReadBoolean()); }, nullptr, false);
    // The combo and button type come from the Get methods, as a design row is read that way
    // throughout, and GetCombo is called again after AssignCombo for the reason given for the
    // column.
    DefineComboProperty(Filer, FGrid, GetCombo(), GetButtonType(), [this] {
        AssignCombo();
        return GetCombo();
    });
}

// A cell defines only the combo here; it has no reader for the old Alignment and Align names, and
// its alignment is covered by HorzAlignment in the table.
void TtsCell::DefineProperties(TFiler &Filer)
{
    TtsGridPartsLink &Link = PartsLinkOf(*Grid);
    DefineComboProperty(Filer, Grid, Link.GetCellCombo(DataCol, DataRow),
                        Link.GetCellButtonType(DataCol, DataRow), [this] {
                            // Only this is captured, so the link is fetched again from the grid
                            // and not taken from the local of the same name outside.
                            TtsGridPartsLink &Link = PartsLinkOf(*Grid);
                            // The grid makes the combo for this position, and the next call looks
                            // it up there, since the cell object holds none itself.
                            Link.AssignCellCombo(DataCol, DataRow);
                            return Link.GetCellCombo(DataCol, DataRow);
                        });
}
