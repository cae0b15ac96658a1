// The published properties of the grid: the control's own that it shows
// again, then the grid's, each with its default; a property without a
// default is always stored.
#include "grid/control/TtsGrid.h"

#include "grid/control/TtsGridStreamComponent.h"
#include "grid/support/TSCommon.h"
#include "platform/vcl/TFiler.h"
#include "platform/vcl/TPopupMenu.h"
#include "platform/vcl/TypInfo.h"

namespace {

using Names = std::vector<const char *>;

// In these lists a name stands at the position of its value, since the getters hand out the bare
// ordinal: 2 in GridLineNames reads glHorzLines. A list therefore has to keep the order of its
// enumeration, and a new enumerator needs its name at the same place.
const Names BoolNames{"False", "True"};
const Names AlignNames{"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient", "alCustom"};
// Names the members of a set, not single values: Anchors holds one bit for each of these four,
// which is why its setter masks with 0x0F.
const Names AnchorNames{"akLeft", "akTop", "akRight", "akBottom"};
const Names BorderNames{"bsNone", "bsSingle"};
// Shared by AlwaysShowScrollBar and ScrollBars, so a change here reaches both.
const Names ScrollNames{"ssNone", "ssHorizontal", "ssVertical", "ssBoth"};
const Names CellSelectNames{"cmNone", "cmRange"};
const Names CheckStyleNames{"stFlat", "stCheck", "stCross"};
const Names ColSelectNames{"csNone", "csMulti"};
const Names DragKindNames{"dkDrag", "dkDock"};
const Names DragModeNames{"dmManual", "dmAutomatic"};
const Names OverlapNames{"doDrawColOnTop", "doDrawRowOnTop"};
const Names FocusBorderNames{"fbNone", "fbDot", "fbSingle", "fbDouble", "fbDash"};
const Names GridLineNames{"glNone", "glVertLines", "glHorzLines", "glBoth"};
const Names GridModeNames{"gmListBox", "gmEdit", "gmEditInsert", "gmBrowse"};
const Names HorzNames{"htaLeft", "htaRight", "htaCenter", "htaDefault"};
// Serves the heading, the row bar and the cells alike.
const Names VertNames{"vtaTop", "vtaBottom", "vtaCenter", "vtaDefault"};
const Names WrapNames{"wwOn", "wwOff", "wwDefault"};
const Names HeadingButtonNames{"hbCell", "hbButton", "hbNone"};
const Names InactiveNames{"ibsBackGround", "ibsPicture", "ibsNone"};
const Names PrintModeNames{"pmPortrait", "pmLandscape"};
const Names ResizeColNames{"rcNone", "rcSingle", "rcAll"};
const Names ResizeRowNames{"rrNone", "rrSingle", "rrAll"};
const Names IndicatorNames{"riOn", "riOff", "riAutoReset"};
const Names RowSelectNames{"rsNone", "rsSingle", "rsMulti"};
const Names SpeedNames{"spHigh", "spLow", "spVariable"};
const Names SelectionTypeNames{"sltDefault", "sltInvert", "sltColor"};

using Getter = Variant (*)(const TtsGrid &);
using Setter = void (*)(TtsGrid &, const Variant &);

// Builds one table entry. Get and Set are plain function pointers, so the lambdas given for them
// may not capture anything and reach the grid through their argument alone. Enum is null for kinds
// without names, and Set may be null too.
TPropInfo Entry(const char *Name, TTypeKind Kind, Getter Get, Setter Set, const Names *Enum,
                bool HasDefault, Variant Default)
{
    TPropInfo Info;
    Info.Name = Name;
    Info.Kind = Kind;
    if (Enum)
        Info.EnumNames = *Enum;
    // The cast from TPersistent is unchecked, so an entry may be used just on a TtsGrid or a class
    // derived from it.
    Info.Get = [Get](const TPersistent *O) { return Get(*static_cast<const TtsGrid *>(O)); };
    // Without a setter Info.Set stays as TPropInfo built it, so code that writes a property has to
    // test it first.
    if (Set)
        Info.Set = [Set](TPersistent *O, const Variant &V) { Set(*static_cast<TtsGrid *>(O), V); };
    // Default has a meaning just when HasDefault is true; NONE passes an empty Variant that is not
    // a value to compare with.
    Info.HasDefault = HasDefault;
    Info.Default = std::move(Default);
    return Info;
}

// Carries an object pointer through a Variant as an integer. It goes through intptr_t, which can
// hold a pointer, and then long long, so the same code serves 32-bit and 64-bit builds. Null
// becomes 0. Just the address travels: the Variant neither owns the object nor keeps it alive.
Variant Address(const void *P)
{
    return Variant(static_cast<long long>(reinterpret_cast<intptr_t>(P)));
}

// Undoes Address, and 0 gives null again. The address is reinterpreted, not converted between base
// and derived class, so it must have been taken from a pointer to T itself.
template <class T> T *FromAddress(const Variant &V)
{
    return reinterpret_cast<T *>(static_cast<intptr_t>(V.AsInt64()));
}

// Entries read and written through one expression of the grid G and the
// value V; NONE marks a property without a default.
#define NONE false, Variant()
// Expands to the last two arguments of Entry, HasDefault and Default, just as NONE does. The value
// has to be what a new grid starts with, because VCL streaming leaves out a property that equals
// its default and relies on the reader starting from the same value.
#define DEF(Value) true, Variant(Value)
// GetExpr and SetStmt are pasted into lambdas whose parameters are called G and V, so they must be
// written with those names. A comma inside either one has to stand within parentheses, or the
// preprocessor splits the argument there. The getter casts to int32_t, which lets colours and
// cursors travel as plain integers.
#define INT_PROP(Name, GetExpr, SetStmt, ...)                                                      \
    Entry(                                                                                         \
        Name, tkInteger, [](const TtsGrid &G) { return Variant(static_cast<int32_t>(GetExpr)); },  \
        [](TtsGrid &G, const Variant &V) { SetStmt; }, nullptr, __VA_ARGS__)
// Supplies BoolNames by itself. The getter casts to bool, so its Variant has the same type as
// DEF(true) or DEF(false).
#define BOOL_PROP(Name, GetExpr, SetStmt, ...)                                                     \
    Entry(                                                                                         \
        Name, tkBool, [](const TtsGrid &G) { return Variant(static_cast<bool>(GetExpr)); },        \
        [](TtsGrid &G, const Variant &V) { SetStmt; }, &BoolNames, __VA_ARGS__)
// The value travels as its ordinal and NamesList gives the words for it. Defaults are written as
// int32_t{...} so that they have the same type as the getter's result; the braces also refuse a
// constant that does not fit.
#define ENUM_PROP(Name, NamesList, GetExpr, SetStmt, ...)                                          \
    Entry(                                                                                         \
        Name, tkEnumeration,                                                                       \
        [](const TtsGrid &G) { return Variant(static_cast<int32_t>(GetExpr)); },                   \
        [](TtsGrid &G, const Variant &V) { SetStmt; }, &NamesList, __VA_ARGS__)
// Takes no default argument: NONE is built in, so a string property is stored even when it is
// empty or unchanged.
#define STR_PROP(Name, GetExpr, SetStmt)                                                           \
    Entry(                                                                                         \
        Name, tkString, [](const TtsGrid &G) { return Variant(AnsiString(GetExpr)); },             \
        [](TtsGrid &G, const Variant &V) { SetStmt; }, nullptr, NONE)
// Passes the address of an object, not its contents. What becomes of it is up to SetStmt:
// PopupMenu hands the pointer to the grid, while Constraints copies from the object.
#define OBJ_PROP(Name, GetExpr, SetStmt)                                                           \
    Entry(                                                                                         \
        Name, tkClass, [](const TtsGrid &G) { return Address(GetExpr); },                          \
        [](TtsGrid &G, const Variant &V) { SetStmt; }, nullptr, NONE)
// This and the next two shorthands read the setter's V, so they work just inside a SetStmt. They
// are undefined again after the tables, since names this short would clash with ordinary code.
#define I32 V.AsInteger()
#define B V.AsBoolean()
// Turns the ordinal back into the enumeration T for setters and members that want the typed value.
#define E(T) static_cast<T>(V.AsInteger())

// What every windowed control of the grid's kind publishes.
const TPropTable &ControlTable()
{
    // Built once on the first call and kept to the end of the program. Although it is named
    // TWinControl, its entries cast to TtsGrid like the grid's own, so it cannot serve another
    // control class. Position and size have no default and are therefore stored each time.
    static const TPropTable Table(
        "TWinControl", nullptr,
        {STR_PROP("Name", G.Name(), G.SetName(V.AsString())),
         INT_PROP("Tag", G.ControlFields.Tag, G.ControlFields.Tag = I32, DEF(int32_t{0})),
         INT_PROP("Left", G.Left(), G.SetLeft(I32), NONE),
         INT_PROP("Top", G.Top(), G.SetTop(I32), NONE),
         INT_PROP("Width", G.Width(), G.SetWidth(I32), NONE),
         INT_PROP("Height", G.Height(), G.SetHeight(I32), NONE),
         INT_PROP("Cursor", G.Cursor(), G.SetCursor(I32), DEF(int32_t{0})),
         STR_PROP("Hint", G.ControlFields.Hint, G.ControlFields.Hint = V.AsString()),
         INT_PROP("HelpContext", G.ControlFields.HelpContext, G.ControlFields.HelpContext = I32,
                  DEF(int32_t{0})),
         BOOL_PROP("TabStop", G.TabStop(), G.SetTabStop(B), DEF(true))});
    return Table;
}

// Fills the grid's own entries on top of ControlTable(). Some setters call a method of the grid,
// others assign a public member directly; a property whose change must have further effects needs
// the first kind. For a new entry the getter, the setter and the default have to agree on one
// type.
TPropTable MakeGridTable()
{
    // The parent is linked by address, which holds because ControlTable() returns a reference to a
    // static table.
    TPropTable T("TtsGrid", &ControlTable());
    // Written straight into ControlFields, so no setter method of the grid runs when it is
    // assigned.
    T.Add(ENUM_PROP("Align", AlignNames, G.ControlFields.Align, G.ControlFields.Align = E(TAlign),
                    DEF(int32_t{alNone})));
    T.Add(BOOL_PROP("AlwaysShowEditor", G.AlwaysShowEditor(), G.SetAlwaysShowEditor(B), DEF(true)));
    T.Add(BOOL_PROP("AlwaysShowFocus", G.AlwaysShowFocus(), G.SetAlwaysShowFocus(B), DEF(false)));
    T.Add(ENUM_PROP("AlwaysShowScrollBar", ScrollNames, G.AlwaysShowScrollBar(),
                    G.SetAlwaysShowScrollBar(E(TScrollStyle)), DEF(int32_t{ssNone})));
    {
        // Written out by hand because no macro covers tkSet. The braces in the getter accept the
        // set just while it fits int32_t without narrowing, so a wider TAnchors would fail to
        // compile instead of losing bits.
        TPropInfo Anchors = Entry(
            "Anchors", tkSet,
            [](const TtsGrid &G) { return Variant(int32_t{G.ControlFields.Anchors}); },
            [](TtsGrid &G, const Variant &V) {
                // Keeps the four bits that have a name in AnchorNames and drops higher ones: 0x13
                // is stored as 0x03.
                G.ControlFields.Anchors = static_cast<TAnchors>(V.AsInteger() & 0x0F);
            },
            &AnchorNames, true, Variant(int32_t{DefaultAnchors}));
        T.Add(Anchors);
    }
    T.Add(BOOL_PROP("AutoScale", G.AutoScale(), G.SetAutoScale(B), DEF(false)));
    T.Add(ENUM_PROP("BorderStyle", BorderNames, G.BorderStyle(),
                    G.SetBorderStyle(E(TGridBorderStyle)), DEF(int32_t{bsSingle})));
    T.Add(INT_PROP("ButtonEdgeWidth", G.ButtonEdgeWidth, G.ButtonEdgeWidth = I32, DEF(int32_t{2})));
    // Passed as a TComponent pointer, so the address handed in must be that of the TComponent
    // itself. ImageList, MaskDefs and GridReport work the same way.
    T.Add(OBJ_PROP("DateTimeDef", G.DateTimeDef(), G.SetDateTimeDef(FromAddress<TComponent>(V))));
    T.Add(ENUM_PROP("CellSelectMode", CellSelectNames, G.GetCellSelectMode(),
                    G.SetCellSelectMode(E(TtsCellSelectMode)), DEF(int32_t{cmRange})));
    T.Add(BOOL_PROP("CenterPicture", G.CenterPicture(), G.SetCenterPicture(B), DEF(true)));
    // The one enumeration in this table without a default, so the style is stored whatever its
    // value.
    T.Add(ENUM_PROP("CheckBoxStyle", CheckStyleNames, G.CheckBoxStyle(),
                    G.SetCheckBoxStyle(E(TtsCheckBoxStyle)), NONE));
    T.Add(STR_PROP("CheckBoxValues", G.CheckBoxValues(), G.SetCheckBoxValues(V.AsString())));
    T.Add(BOOL_PROP("CheckMouseFocus", G.CheckMouseFocus, G.CheckMouseFocus = B, DEF(true)));
    T.Add(BOOL_PROP("ColMoving", G.ColMoving, G.ColMoving = B, DEF(true)));
    // Colours go through as the raw TColor number; nothing is resolved to RGB on the way, so a
    // system colour such as clWindow keeps following the user's scheme.
    T.Add(INT_PROP("Color", G.Color(), G.SetColor(I32), DEF(int32_t{clWindow})));
    // Counts read from a stream are bounded like those of a stored layout.
    T.Add(INT_PROP("Cols", G.Cols(),
                   G.SetCols(G.Reading() ? TtsGridStreamComponent::CheckStoredCount(
                                               I32, TtsGridStreamComponent::MaxLayoutCols)
                                         : I32),
                   NONE));
    T.Add(ENUM_PROP("ColSelectMode", ColSelectNames, G.ColSelectMode(),
                    G.SetColSelectMode(E(TtsColSelectMode)), DEF(int32_t{csMulti})));
    // The getter gives the address of the grid's own member, so it is never null. The setter
    // copies the contents with Assign instead of keeping the pointer, and the source object stays
    // the caller's.
    T.Add(OBJ_PROP("Constraints", &G.ControlFields.Constraints,
                   G.ControlFields.Constraints.Assign(FromAddress<TSizeConstraints>(V))));
    // Stored each time, although its partner ParentCtl3D has a default. Font and ShowHint stand in
    // the same relation to ParentFont and ParentShowHint.
    T.Add(BOOL_PROP("Ctl3D", G.Ctl3D(), G.SetCtl3D(B), NONE));
    T.Add(INT_PROP("DefaultButtonHeight", G.DefaultButtonHeight(), G.SetDefaultButtonHeight(I32),
                   DEF(int32_t{9})));
    T.Add(INT_PROP("DefaultButtonWidth", G.DefaultButtonWidth(), G.SetDefaultButtonWidth(I32),
                   DEF(int32_t{11})));
    T.Add(INT_PROP("DefaultColWidth", G.DefaultColWidth(), G.SetDefaultColWidth(I32),
                   DEF(int32_t{64})));
    T.Add(INT_PROP("DefaultRowHeight", G.DefaultRowHeight(), G.SetDefaultRowHeight(I32),
                   DEF(int32_t{14})));
    T.Add(INT_PROP("DragCursor", G.DragCursor, G.DragCursor = I32, DEF(int32_t{-12})));
    T.Add(ENUM_PROP("DragKind", DragKindNames, G.ControlFields.DragKind,
                    G.ControlFields.DragKind = E(TDragKind), DEF(int32_t{dkDrag})));
    T.Add(ENUM_PROP("DragMode", DragModeNames, G.ControlFields.DragMode,
                    G.ControlFields.DragMode = E(TDragMode), DEF(int32_t{dmManual})));
    T.Add(ENUM_PROP("DrawOverlap", OverlapNames, G.DrawOverlap(),
                    G.SetDrawOverlap(E(TtsDrawOverlap)), DEF(int32_t{doDrawColOnTop})));
    // clNone is the VCL constant that names no colour; as the default it marks a colour that has
    // not been chosen. The other edit and focus colours and TransparentColor start the same way.
    T.Add(INT_PROP("EditColor", G.EditColor(), G.SetEditColor(I32), DEF(int32_t{clNone})));
    T.Add(INT_PROP("EditFontColor", G.EditFontColor(), G.SetEditFontColor(I32),
                   DEF(int32_t{clNone})));
    T.Add(BOOL_PROP("Enabled", G.Enabled(), G.SetEnabled(B), DEF(true)));
    T.Add(STR_PROP("ExportDelimiter", G.ExportDelimiter, G.ExportDelimiter = V.AsString()));
    T.Add(INT_PROP("FixedColCount", G.FixedColCount(), G.SetFixedColCount(I32), DEF(int32_t{0})));
    T.Add(
        INT_PROP("FixedLineColor", G.FixedLineColor(), G.SetFixedLineColor(I32), DEF(int32_t{0})));
    T.Add(INT_PROP("FixedRowCount", G.FixedRowCount(), G.SetFixedRowCount(I32), DEF(int32_t{0})));
    T.Add(ENUM_PROP("FocusBorder", FocusBorderNames, G.FocusBorder(),
                    G.SetFocusBorder(E(TtsFocusBorder)), DEF(int32_t{fbDot})));
    T.Add(INT_PROP("FocusColor", G.FocusColor(), G.SetFocusColor(I32), DEF(int32_t{clNone})));
    T.Add(INT_PROP("FocusBorderColor", G.FocusBorderColor(), G.SetFocusBorderColor(I32),
                   DEF(int32_t{clNone})));
    T.Add(INT_PROP("FocusFontColor", G.FocusFontColor(), G.SetFocusFontColor(I32),
                   DEF(int32_t{clNone})));
    T.Add(BOOL_PROP("FlatButtons", G.FlatButtons, G.FlatButtons = B, DEF(true)));
    T.Add(OBJ_PROP("Font", G.Font(), G.SetFont(FromAddress<TFont>(V))));
    T.Add(ENUM_PROP("GridLines", GridLineNames, G.GridLines(), G.SetGridLines(E(TtsGridLines)),
                    DEF(int32_t{glBoth})));
    T.Add(ENUM_PROP("GridMode", GridModeNames, G.GridMode(), G.SetGridMode(E(TtsGridMode)),
                    DEF(int32_t{gmEdit})));
    T.Add(BOOL_PROP("Heading3D", G.Heading3D(), G.SetHeading3D(B), DEF(true)));
    T.Add(ENUM_PROP("HeadingHorzAlignment", HorzNames, G.HeadingHorzAlignment(),
                    G.SetHeadingHorzAlignment(E(TtsHorzAlignment)), DEF(int32_t{htaDefault})));
    T.Add(ENUM_PROP("HeadingButton", HeadingButtonNames, G.HeadingButton(),
                    G.SetHeadingButton(E(TtsHeadingButton)), DEF(int32_t{hbNone})));
    T.Add(INT_PROP("HeadingColor", G.HeadingColor(), G.SetHeadingColor(I32),
                   DEF(int32_t{clBtnFace})));
    // Separate from Font, with HeadingParentFont as its own flag, so both fonts are stored
    // independently of each other.
    T.Add(OBJ_PROP("HeadingFont", G.HeadingFont(), G.SetHeadingFont(FromAddress<TFont>(V))));
    T.Add(
        INT_PROP("HeadingHeight", G.GetHeadingHeight(), G.SetHeadingHeight(I32), DEF(int32_t{15})));
    T.Add(BOOL_PROP("HeadingOn", G.GetHeadingOn(), G.SetHeadingOn(B), DEF(true)));
    T.Add(BOOL_PROP("HeadingParentFont", G.HeadingParentFont(), G.SetHeadingParentFont(B),
                    DEF(true)));
    T.Add(ENUM_PROP("HeadingVertAlignment", VertNames, G.HeadingVertAlignment(),
                    G.SetHeadingVertAlignment(E(TtsVertAlignment)), DEF(int32_t{vtaDefault})));
    T.Add(ENUM_PROP("HeadingWordWrap", WrapNames, G.HeadingWordWrap(),
                    G.SetHeadingWordWrap(E(TtsWordWrap)), DEF(int32_t{wwDefault})));
    T.Add(ENUM_PROP("HorzAlignment", HorzNames, G.HorzAlignment(),
                    G.SetHorzAlignment(E(TtsHorzAlignment)), DEF(int32_t{htaDefault})));
    T.Add(OBJ_PROP("ImageList", G.ImageList(), G.SetImageList(FromAddress<TComponent>(V))));
    T.Add(ENUM_PROP("InactiveButtonState", InactiveNames, G.InactiveButtonState,
                    G.InactiveButtonState = E(TtsInactiveButtonState),
                    DEF(int32_t{ibsBackGround})));
    T.Add(BOOL_PROP("Is3D", G.Is3D(), G.SetIs3D(B), DEF(false)));
    T.Add(BOOL_PROP("KeepAspectRatio", G.KeepAspectRatio(), G.SetKeepAspectRatio(B), DEF(false)));
    T.Add(INT_PROP("LineColor", G.LineColor(), G.SetLineColor(I32), DEF(int32_t{0x00C0C0C0})));
    T.Add(OBJ_PROP("MaskDefs", G.GetMaskDefs(), G.SetMaskDefs(FromAddress<TComponent>(V))));
    // The one Parent flag here that defaults to false, which fits Color having a default of its
    // own, clWindow. A grid that takes its parent's colour therefore has this flag stored.
    T.Add(BOOL_PROP("ParentColor", G.ParentColor(), G.SetParentColor(B), DEF(false)));
    T.Add(BOOL_PROP("ParentCtl3D", G.ParentCtl3D(), G.SetParentCtl3D(B), DEF(true)));
    T.Add(BOOL_PROP("ParentFont", G.ParentFont(), G.SetParentFont(B), DEF(true)));
    T.Add(BOOL_PROP("ParentShowHint", G.ControlFields.ParentShowHint,
                    G.ControlFields.ParentShowHint = B, DEF(true)));
    T.Add(OBJ_PROP("PopupMenu", G.PopupMenu(), G.SetPopupMenu(FromAddress<TPopupMenu>(V))));
    T.Add(STR_PROP("PrintTitle", G.PrintTitle, G.PrintTitle = V.AsString()));
    T.Add(BOOL_PROP("PrintTotals", G.PrintTotals, G.PrintTotals = B, DEF(true)));
    T.Add(INT_PROP("PrintCols", G.PrintCols, G.PrintCols = I32, DEF(int32_t{0})));
    T.Add(BOOL_PROP("PrintWithGridFormats", G.PrintWithGridFormats, G.PrintWithGridFormats = B,
                    DEF(true)));
    T.Add(BOOL_PROP("ProvideGridMenu", G.ProvideGridMenu, G.ProvideGridMenu = B, DEF(false)));
    T.Add(BOOL_PROP("AlwaysDetectButton", G.AlwaysDetectButton, G.AlwaysDetectButton = B,
                    DEF(false)));
    // The table takes any TComponent here. Print and PrintPreview check later whether it is a
    // TosCustomGridReport and throw an Exception when it is not.
    T.Add(OBJ_PROP("GridReport", G.GridReport(), G.SetGridReport(FromAddress<TComponent>(V))));
    T.Add(INT_PROP("PrintLinesPerPage", G.PrintLinesPerPage, G.PrintLinesPerPage = I32,
                   DEF(int32_t{40})));
    T.Add(ENUM_PROP("PrintOrientation", PrintModeNames, G.PrintOrientation,
                    G.PrintOrientation = E(TtsPrintMode), DEF(int32_t{pmLandscape})));
    T.Add(BOOL_PROP("ReadOnlyButton", G.ReadOnlyButton(), G.SetReadOnlyButton(B), DEF(true)));
    // A plain member, like ResizeRows below: the assignment calls no setter, so the new mode
    // counts from the next time the grid reads it.
    T.Add(ENUM_PROP("ResizeCols", ResizeColNames, G.ResizeCols, G.ResizeCols = E(TtsResizeCols),
                    DEF(int32_t{rcSingle})));
    T.Add(BOOL_PROP("ResizeColsInGrid", G.ResizeColsInGrid, G.ResizeColsInGrid = B, DEF(false)));
    T.Add(ENUM_PROP("ResizeRows", ResizeRowNames, G.ResizeRows, G.ResizeRows = E(TtsResizeRows),
                    DEF(int32_t{rrAll})));
    T.Add(BOOL_PROP("ResizeRowsInGrid", G.ResizeRowsInGrid, G.ResizeRowsInGrid = B, DEF(false)));
    T.Add(ENUM_PROP("RowBarAlignment", VertNames, G.RowBarAlignment(),
                    G.SetRowBarAlignment(E(TtsVertAlignment)), DEF(int32_t{vtaDefault})));
    T.Add(BOOL_PROP("RowBarIndicator", G.RowBarIndicator, G.RowBarIndicator = B, DEF(true)));
    T.Add(BOOL_PROP("RowBarOn", G.GetRowBarOn(), G.SetRowBarOn(B), DEF(true)));
    T.Add(INT_PROP("RowBarWidth", G.GetRowBarWidth(), G.SetRowBarWidth(I32), DEF(int32_t{14})));
    T.Add(ENUM_PROP("RowChangedIndicator", IndicatorNames, G.RowChangedIndicator(),
                    G.SetRowChangedIndicator(E(TtsRowChangedIndicator)), DEF(int32_t{riOn})));
    T.Add(BOOL_PROP("RowMoving", G.RowMoving(), G.SetRowMoving(B), DEF(true)));
    // Handled like Cols: while the grid is being read, the count passes through CheckStoredCount
    // with MaxLayoutRows before SetRows sees it, and a count set by the program at another time
    // goes to SetRows directly. Having no default, the count is stored each time.
    T.Add(INT_PROP("Rows", G.Rows(),
                   G.SetRows(G.Reading() ? TtsGridStreamComponent::CheckStoredCount(
                                               I32, TtsGridStreamComponent::MaxLayoutRows)
                                         : I32),
                   NONE));
    T.Add(ENUM_PROP("RowSelectMode", RowSelectNames, G.RowSelectMode(),
                    G.SetRowSelectMode(E(TtsRowSelectMode)), DEF(int32_t{rsMulti})));
    T.Add(ENUM_PROP("ScrollBars", ScrollNames, G.ScrollBars(), G.SetScrollBars(E(TScrollStyle)),
                    DEF(int32_t{ssBoth})));
    T.Add(ENUM_PROP("ScrollSpeed", SpeedNames, G.ScrollSpeed, G.ScrollSpeed = E(TtsScrollSpeed),
                    DEF(int32_t{spVariable})));
    // The selection colours default to the system highlight pair, so background and text change
    // together with the user's colour scheme. Changing one default without the other could leave
    // selected text hard to read.
    T.Add(INT_PROP("SelectionColor", G.SelectionColor(), G.SetSelectionColor(I32),
                   DEF(int32_t{clHighlight})));
    T.Add(INT_PROP("SelectionFontColor", G.SelectionFontColor(), G.SetSelectionFontColor(I32),
                   DEF(int32_t{clHighlightText})));
    T.Add(ENUM_PROP("SelectionType", SelectionTypeNames, G.SelectionType(),
                    G.SetSelectionType(E(TtsSelectionType)), DEF(int32_t{sltDefault})));
    T.Add(INT_PROP("SelectedAreaCursor", G.SelectedAreaCursor, G.SelectedAreaCursor = I32,
                   DEF(int32_t{0})));
    T.Add(BOOL_PROP("SelectFixed", G.SelectFixed(), G.SetSelectFixed(B), DEF(true)));
    // Without a default, so both true and false are stored, unlike ParentShowHint.
    T.Add(BOOL_PROP("ShowHint", G.ControlFields.ShowHint, G.ControlFields.ShowHint = B, NONE));
    T.Add(BOOL_PROP("ShrinkPicture", G.ShrinkPicture(), G.SetShrinkPicture(B), DEF(true)));
    T.Add(BOOL_PROP("SkipReadOnly", G.SkipReadOnly(), G.SetSkipReadOnly(B), DEF(true)));
    T.Add(INT_PROP("SpinButtonHeight", G.SpinButtonHeight(), G.SetSpinButtonHeight(I32),
                   DEF(int32_t{9})));
    T.Add(INT_PROP("SpinButtonWidth", G.SpinButtonWidth(), G.SetSpinButtonWidth(I32),
                   DEF(int32_t{11})));
    T.Add(
        INT_PROP("SpinRepeatDelay", G.SpinRepeatDelay, G.SpinRepeatDelay = I32, DEF(int32_t{80})));
    T.Add(INT_PROP("SpinStartDelay", G.SpinStartDelay, G.SpinStartDelay = I32, DEF(int32_t{500})));
    T.Add(BOOL_PROP("StoreData", G.StoreData(), G.SetStoreData(B), DEF(false)));
    T.Add(BOOL_PROP("StretchPicture", G.StretchPicture(), G.SetStretchPicture(B), DEF(true)));
    // No real place in a tab order is -1, so each real place, 0 included, differs from the default
    // and is stored.
    T.Add(INT_PROP("TabOrder", G.ControlFields.TabOrder, G.ControlFields.TabOrder = I32,
                   DEF(int32_t{-1})));
    T.Add(BOOL_PROP("TabRowWrap", G.TabRowWrap, G.TabRowWrap = B, DEF(true)));
    T.Add(BOOL_PROP("ThumbTracking", G.ThumbTracking(), G.SetThumbTracking(B), DEF(false)));
    T.Add(INT_PROP("TransparentColor", G.TransparentColor(), G.SetTransparentColor(I32),
                   DEF(int32_t{clNone})));
    // As a string it has no default, so each stored grid carries its version text, and reading it
    // back goes through SetVersion.
    T.Add(STR_PROP("Version", G.GetVersion(), G.SetVersion(V.AsString())));
    T.Add(ENUM_PROP("VertAlignment", VertNames, G.VertAlignment(),
                    G.SetVertAlignment(E(TtsVertAlignment)), DEF(int32_t{vtaDefault})));
    T.Add(BOOL_PROP("Visible", G.Visible(), G.SetVisible(B), DEF(true)));
    T.Add(BOOL_PROP("WantTabs", G.WantTabs, G.WantTabs = B, DEF(true)));
    T.Add(ENUM_PROP("WordWrap", WrapNames, G.WordWrap(), G.SetWordWrap(E(TtsWordWrap)),
                    DEF(int32_t{wwDefault})));
    // The grid keeps its own export settings; the given ones are copied in.
    T.Add(Entry(
        "XMLExport", tkClass, [](const TtsGrid &) { return Address(nullptr); }, nullptr, nullptr,
        NONE));
    return T;
}

#undef NONE
#undef DEF
#undef INT_PROP
#undef BOOL_PROP
#undef ENUM_PROP
#undef STR_PROP
#undef OBJ_PROP
#undef I32
#undef B
#undef E

} // namespace

// The same table serves each TtsGrid object, so it holds nothing about a single grid, and the
// caller must not free it. A table for further properties can name it as its parent, the way
// MakeGridTable does with ControlTable().
const TPropTable *TtsGrid::PublishedProps() const
{
    // Built at the first call and not as a global, because MakeGridTable reads the name lists
    // above, which are themselves filled during start-up. C++ runs the initialisation of a local
    // static once, even when several threads arrive together.
    static const TPropTable Table = MakeGridTable();
    return &Table;
}
