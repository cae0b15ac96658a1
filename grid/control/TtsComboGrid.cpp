/*
 * Implements the drop-down list of a combo and the settings object that wraps it. The list is
 * itself a grid, so it shows and scrolls its rows as one, and a run-time click that no handler
 * takes goes on to the parent grid. TtsCombo holds one list, made by the grid it belongs to, and
 * keeps no setting of its own: getters read the list, and the generated setters write to it when
 * the value differs. Loading, saving, assigning and resetting a combo work on that list too, and
 * the property table names what a list publishes.
 */
#include "grid/control/TtsComboGrid.h"

#include "platform/vcl/TFiler.h"
#include "platform/vcl/TypInfo.h"

// ---- The list ----

TtsComboGrid::TtsComboGrid(TComponent *AOwner, TtsBaseGrid *AParentGrid)
    : TtsGrid(AOwner), FGrid(this), FParentGrid(AParentGrid)
{
    FComboGrid = true;
    // Outside a load a new list starts flat and stops following its parent's 3D look. During a
    // load both settings are left alone, as the stored properties decide them.
    if (!Reading()) {
        SetCtl3D(false);
        SetParentCtl3D(false);
    }
}

// FGrid points back at this very object and owns nothing, so it is cleared and not deleted.
TtsComboGrid::~TtsComboGrid() { FGrid = nullptr; }

// The new list shares the parent grid but none of the settings: it starts from the field defaults,
// such as 4 drop-down rows, and has no TtsCombo until SetParentGridCombo is called.
TtsBaseGrid *TtsComboGrid::CreateSameGrid(TComponent *AOwner) const
{
    return new TtsComboGrid(AOwner, FParentGrid);
}

const TPropTable *TtsComboGrid::PublishedProps() const
{
    // The table is built on the first call and shared by all lists after that. This works because
    // an entry holds no object: its accessors receive the list as an argument.
    static const TPropTable Table = [] {
        using G = TtsComboGrid;
        // Makes an entry from a getter and setter pair of the list. With enum names given it
        // becomes an enumeration, without them a plain integer.
        auto Int = [](const char *Name, int32_t (G::*Get)() const, void (G::*Set)(int32_t),
                      bool HasDefault, int32_t Default, std::vector<const char *> Enum = {}) {
            TPropInfo Info;
            Info.Name = Name;
            // The kind must be settled before the next line moves Enum away, since a moved-from
            // vector can no longer tell whether names were given.
            Info.Kind = Enum.empty() ? tkInteger : tkEnumeration;
            Info.EnumNames = std::move(Enum);
            // The accessor outlives this helper call, so it captures the member pointer by value.
            // The cast is unchecked: the entry may be used only on a TtsComboGrid.
            Info.Get = [Get](const TPersistent *O) {
                return Variant((static_cast<const G *>(O)->*Get)());
            };
            Info.Set = [Set](TPersistent *O, const Variant &V) {
                (static_cast<G *>(O)->*Set)(V.AsInteger());
            };
            Info.HasDefault = HasDefault;
            Info.Default = Variant(Default);
            return Info;
        };
        auto Flag = [](const char *Name, bool (G::*Get)() const, void (G::*Set)(bool)) {
            TPropInfo Info;
            Info.Name = Name;
            Info.Kind = tkBool;
            Info.EnumNames = {"False", "True"};
            Info.Get = [Get](const TPersistent *O) {
                return Variant((static_cast<const G *>(O)->*Get)());
            };
            Info.Set = [Set](TPersistent *O, const Variant &V) {
                (static_cast<G *>(O)->*Set)(V.AsBoolean());
            };
            Info.HasDefault = true;
            Info.Default = Variant(false);
            return Info;
        };
        // Enumerations travel as their ordinals through these adapters.
        struct E
        {
            static int32_t ConvertCase(const G &X) { return X.AutoFillConvertCase(); }
            static int32_t Search(const G &X) { return X.GetAutoSearch(); }
            static int32_t Compare(const G &X) { return X.GetCompareType(); }
            static int32_t Style(const G &X) { return X.GetDropDownStyle(); }
        };
        // Get and Set are plain function pointers, so the lambdas passed in must capture nothing.
        // Names must follow the order of the enum, because EnumNames carries no ordinals beside
        // them.
        auto Enum = [](const char *Name, int32_t (*Get)(const G &), void (*Set)(G &, int32_t),
                       int32_t Default, std::vector<const char *> Names) {
            TPropInfo Info;
            Info.Name = Name;
            Info.Kind = tkEnumeration;
            Info.EnumNames = std::move(Names);
            Info.Get = [Get](const TPersistent *O) {
                return Variant(Get(*static_cast<const G *>(O)));
            };
            Info.Set = [Set](TPersistent *O, const Variant &V) {
                Set(*static_cast<G *>(O), V.AsInteger());
            };
            Info.HasDefault = true;
            Info.Default = Variant(Default);
            return Info;
        };
        // The table starts empty and the grid's properties are picked by name further down. A
        // property added to the grid therefore reaches lists only when its name is put in that
        // selection too.
        TPropTable T("TtsComboGrid", nullptr);
        // Defaults given here must match the field initialisers in the class. VCL streaming leaves
        // out a value equal to its default, and on loading the list then keeps what its
        // constructor set.
        T.Add(Flag("AutoFill", &G::GetAutoFill, &G::SetAutoFill));
        T.Add(
            Enum("AutoFillConvertCase", &E::ConvertCase,
                 [](G &X, int32_t V) { X.SetAutoFillConvertCase(static_cast<TtsConvertCase>(V)); },
                 afcOnEdit, {"afcOnEdit", "afcOnExit", "afcNone"}));
        T.Add(Enum("AutoSearch", &E::Search,
                   [](G &X, int32_t V) { X.SetAutoSearch(static_cast<TtsComboAutoSearchType>(V)); },
                   ::asNone, {"asNone", "asTop", "asBottom", "asCenter"}));
        T.Add(Enum("CompareType", &E::Compare,
                   [](G &X, int32_t V) { X.SetCompareType(static_cast<TtsComboCompareType>(V)); },
                   ctCaseInsensitive, {"ctCaseSensitive", "ctCaseInsensitive", "ctOwn"}));
        // The two counts declare no default, so the 0 is only a filler and says nothing about the
        // initial 4 rows and 1 column.
        T.Add(Int("DropDownRows", &G::GetDropDownRows, &G::SetDropDownRows, false, 0));
        T.Add(Int("DropDownCols", &G::GetDropDownCols, &G::SetDropDownCols, false, 0));
        T.Add(Enum("DropDownStyle", &E::Style,
                   [](G &X, int32_t V) { X.SetDropDownStyle(static_cast<TtsDropDownStyle>(V)); },
                   ddDropDown, {"ddDropDown", "ddDropDownList"}));
        T.Add(Int("ValueCol", &G::GetValueCol, &G::SetValueCol, true, 1));
        T.Add(Int("ComboDisplayCol", &G::ComboDisplayCol, &G::SetComboDisplayCol, true, 1));
        T.Add(Flag("ValueColSorted", &G::GetValueColSorted, &G::SetValueColSorted));
        // The grid's own properties that concern a list, as the grid
        // publishes them.
        TtsGrid Sample(nullptr);
        const TPropTable *Grid = Sample.TtsGrid::PublishedProps();
        // A name the grid does not publish is skipped without an error, so a misspelt entry shows
        // up only as a property missing from the table.
        for (const char *Name : {"AlwaysShowScrollBar",
                                 "BorderStyle",
                                 "CenterPicture",
                                 "CheckBoxStyle",
                                 "CheckBoxValues",
                                 "Color",
                                 "Cols",
                                 "Ctl3D",
                                 "DefaultColWidth",
                                 "DefaultRowHeight",
                                 "DrawOverlap",
                                 "FixedColCount",
                                 "FixedLineColor",
                                 "FixedRowCount",
                                 "Font",
                                 "GridLines",
                                 "Heading3D",
                                 "HeadingColor",
                                 "HeadingFont",
                                 "HeadingHeight",
                                 "HeadingHorzAlignment",
                                 "HeadingOn",
                                 "HeadingParentFont",
                                 "HeadingVertAlignment",
                                 "HeadingWordWrap",
                                 "HorzAlignment",
                                 "Is3D",
                                 "KeepAspectRatio",
                                 "LineColor",
                                 "ParentColor",
                                 "ParentCtl3D",
                                 "ParentFont",
                                 "ParentShowHint",
                                 "ResizeCols",
                                 "ResizeColsInGrid",
                                 "ResizeRows",
                                 "ResizeRowsInGrid",
                                 "RowBarAlignment",
                                 "RowBarIndicator",
                                 "RowBarOn",
                                 "RowBarWidth",
                                 "Rows",
                                 "ScrollBars",
                                 "ScrollSpeed",
                                 "SelectionColor",
                                 "SelectionFontColor",
                                 "SelectionType",
                                 "ShowHint",
                                 "ShrinkPicture",
                                 "StoreData",
                                 "StretchPicture",
                                 "ThumbTracking",
                                 "TransparentColor",
                                 "Version",
                                 "VertAlignment",
                                 "WordWrap"})
            if (const TPropInfo *Info = Grid->Find(Name))
                T.Add(*Info);
        return T;
    }();
    return &Table;
}

// An unchanged count ends here. A new one is stored before the virtual adjust call, so that an
// override already reads the new value.
void TtsComboGrid::SetDropDownRows(int32_t Value)
{
    if (Value == FDropDownRows)
        return;
    FDropDownRows = Value;
    AdjustComboGridExtents();
}

void TtsComboGrid::SetDropDownCols(int32_t Value)
{
    if (Value == FDropDownCols)
        return;
    FDropDownCols = Value;
    AdjustComboGridExtents();
}

// With AutoSearch at asNone, turning filling on moves it to asTop; asCenter would stay as it is,
// and turning filling off leaves the search alone. The rule is suspended during a load so that a
// stored asNone survives whichever property is read first.
void TtsComboGrid::SetAutoFill(bool Value)
{
    FAutoFill = Value;
    if (Value && !Reading() && FAutoSearch == ::asNone)
        FAutoSearch = asTop;
}

// Equal values are not filtered out here, so each direct call makes the parent grid redisplay its
// control. A list without a parent just stores the style.
void TtsComboGrid::SetDropDownStyle(TtsDropDownStyle Value)
{
    FDropDownStyle = Value;
    if (FParentGrid)
        FParentGrid->RedisplayControl(true);
}

bool TtsComboGrid::DoClickCell(int32_t DataColDown, int32_t DataRowDown, int32_t DataColUp,
                               int32_t DataRowUp, TtsClickPosition DownPos, TtsClickPosition UpPos)
{
    // The inherited handling goes first, and a true answer means the click is used up and no row
    // is picked.
    if (TtsGrid::DoClickCell(DataColDown, DataRowDown, DataColUp, DataRowUp, DownPos, UpPos))
        return true;
    // The pick needs a parent grid whose combo is showing and is left out at design time, where a
    // click must not change the parent's cell. The result stays false even after a pick.
    if (FParentGrid && !GetInDesignMode() && FParentGrid->ComboVisible())
        FParentGrid->ComboClickCell(this, DataColDown, DataRowDown, DataColUp, DataRowUp);
    return false;
}

void TtsComboGrid::AdjustComboGridExtents()
{
    // The list is sized when it drops down; a hidden list waits until then.
}

// ---- The settings ----

TtsCombo::TtsCombo(TtsBaseGrid *AGrid) : FComboGrid(AGrid->CreateComboGrid())
{
    // The back link is set before the grid's initialising calls below, so that code they run can
    // get from the list to its settings.
    FComboGrid->SetParentGridCombo(this);
    FComboGrid->Hide();
    // The grid's initial settings are applied only outside a load; during one they would compete
    // with the stored values.
    if (!AGrid->Reading()) {
        AGrid->InitializeComboSettings(FComboGrid.get());
        AGrid->InitCombo(this);
    }
}

// Defaulted here, where TtsComboGrid is a complete type, so that the held list can be destroyed.
TtsCombo::~TtsCombo() = default;

int32_t TtsCombo::GetDropDownRows() const { return FComboGrid->GetDropDownRows(); }
int32_t TtsCombo::GetDropDownCols() const { return FComboGrid->GetDropDownCols(); }
int32_t TtsCombo::GetValueCol() const { return FComboGrid->GetValueCol(); }
int32_t TtsCombo::GetComboDisplayCol() const { return FComboGrid->ComboDisplayCol(); }
bool TtsCombo::GetValueColSorted() const { return FComboGrid->GetValueColSorted(); }
TtsComboCompareType TtsCombo::GetCompareType() const { return FComboGrid->GetCompareType(); }
TtsComboAutoSearchType TtsCombo::GetAutoSearch() const { return FComboGrid->GetAutoSearch(); }
bool TtsCombo::GetAutoFill() const { return FComboGrid->GetAutoFill(); }
TtsConvertCase TtsCombo::GetAutoFillConvertCase() const
{
    return FComboGrid->AutoFillConvertCase();
}
bool TtsCombo::GetAutoLookup() const { return FComboGrid->GetAutoLookup(); }
TtsDropDownStyle TtsCombo::GetDropDownStyle() const { return FComboGrid->GetDropDownStyle(); }

void TtsCombo::SetDefaultColWidth(int32_t Value) { FComboGrid->SetDefaultColWidth(Value); }

void TtsCombo::ReadList(TStream &Stream)
{
    // The stream is read into the existing list, which keeps pointers to it valid. The name is
    // cleared afterwards because a stored component can bring one along, and the list is to stay
    // unnamed.
    ReadComponent(Stream, FComboGrid.get());
    FComboGrid->SetName("");
}

void TtsCombo::WriteList(TStream &Stream) const { WriteComponent(Stream, FComboGrid.get()); }

void TtsCombo::Assign(const TPersistent *Source)
{
    // Between two combos the contents go from list to list, and each combo keeps its own list
    // object. Any other source, null included, falls to the base class.
    if (const auto *Other = dynamic_cast<const TtsCombo *>(Source)) {
        FComboGrid->Assign(Other->GetGrid());
        return;
    }
    TPersistent::Assign(Source);
}

// Generates one setter per setting. The comparison matters beyond speed: with AutoFill on and
// AutoSearch put back to asNone, setting AutoFill to true again changes nothing here, while the
// list's own setter would move the search to asTop. It also spares the parent a redisplay when the
// drop-down style is unchanged.
#define FORWARD(Name, Type)                                                                        \
    void TtsCombo::Set##Name(Type Value)                                                           \
    {                                                                                              \
        if (Get##Name() != Value)                                                                  \
            FComboGrid->Set##Name(Value);                                                          \
    }

FORWARD(DropDownRows, int32_t)
FORWARD(DropDownCols, int32_t)
FORWARD(ValueCol, int32_t)
FORWARD(ValueColSorted, bool)
FORWARD(CompareType, TtsComboCompareType)
FORWARD(AutoSearch, TtsComboAutoSearchType)
FORWARD(AutoFill, bool)
FORWARD(AutoFillConvertCase, TtsConvertCase)
FORWARD(AutoLookup, bool)
FORWARD(DropDownStyle, TtsDropDownStyle)
FORWARD(ComboDisplayCol, int32_t)
#undef FORWARD

void TtsCombo::Reset()
{
    // Painting is off while the properties are reset, so half-reset states do not show. Both ways
    // out turn it on again; without the catch an exception would leave the list unpainted.
    FComboGrid->SetEnablePaint(false);
    try {
        FComboGrid->ResetPropKinds(AllPropKinds);
    } catch (...) {
        FComboGrid->SetEnablePaint(true);
        throw;
    }
    FComboGrid->SetEnablePaint(true);
    // Only a visible list needs fitting now, since a hidden one is sized when it drops down.
    if (FComboGrid->Visible())
        FComboGrid->AdjustComboGridExtents();
}
