/*
 * Keeps a column's state and tells the grid, through Link(), what each change affects. Most
 * setters compare first, store, then redraw either the heading or the cells, so an unchanged value
 * costs nothing. FDisplayCol is the place in the display order, and the data column is looked up
 * from it on demand. Width, visibility and place also live in tables of the grid, which
 * CheckWidth, SetVisible and SetDisplayCol bring into step. The heading has a look and a font of
 * its own, and FHeadingParentFont says whether that font merely mirrors the grid's.
 */
#include "grid/parts/TtsCol.h"

#include "grid/parts/TtsCombo.h"
#include "grid/parts/TtsCustomButton.h"
#include "grid/parts/TtsGridPartsLink.h"
#include "grid/parts/TtsVisibleItems.h"
#include "grid/support/TSCommon.h"
#include "grid/support/TtsSelection.h"

#include <string>

TtsCol::TtsCol(TtsBaseGrid *AGrid) : TtsLine(AGrid) {}

TtsCol::~TtsCol() = default;

int32_t TtsCol::GetDataCol() const { return Link().GetDataCol(FDisplayCol); }

// Place 0 counts as fixed too: with 2 fixed columns in use, places 0, 1 and 2 answer true.
bool TtsCol::GetFixed() const { return FDisplayCol <= Link().FixedColsInUse(); }

// The test against 0 keeps a column at place 0 from passing as current when the grid's current
// column is 0 as well.
bool TtsCol::IsCurrent() const { return FDisplayCol != 0 && Link().CurDisplayCol() == FDisplayCol; }

void TtsCol::SetDisplayCol(int32_t Value)
{
    if (Value == FDisplayCol || Value <= 0 || Value > Link().Cols())
        return;
    // FDisplayCol is not written here; the grid is asked to do the move, since other columns'
    // places shift with it.
    Link().MoveDisplayCol(FDisplayCol, Value);
}

// ---- What the column's cells are ----

bool TtsCol::InvalidateCells() { return Link().CheckInvalidateCol(FDisplayCol); }

void TtsCol::CheckCellData() { Link().CheckGridData(GetDataCol(), -1); }

void TtsCol::ReadOnlyChanged()
{
    // A current column below 1 means the grid has none, so a change in any column is a reason to
    // look for one again.
    if (IsCurrent() || Link().CurDisplayCol() < 1)
        Link().MoveToNewCol();
}

void TtsCol::ParentFontChanged() { Link().UpdateCellFonts(); }

TtsIntegerList &TtsCol::FontList() { return Link().ColFontList(); }

// The heading is the cell in display row 0 of this column.
void TtsCol::RedrawHeading() { Link().CheckInvalidateCell(FDisplayCol, 0); }

// ---- Look ----

void TtsCol::SetAllowGrayed(bool Value)
{
    if (Value == FAllowGrayed)
        return;
    FAllowGrayed = Value;
    Redraw(true);
}

void TtsCol::SetMaxLength(int32_t Value)
{
    // Clamped before the comparison, so -5 on a column that already holds 0 changes nothing.
    if (Value < 0)
        Value = 0;
    if (Value == FMaxLength)
        return;
    FMaxLength = Value;
    Link().SetMaxTextLength(GetDataCol());
}

void TtsCol::SetFieldName(const AnsiString &Value) { FFieldName = Value; }

void TtsCol::SetCheckBoxValues(const AnsiString &Value)
{
    if (Value == FCheckBoxValues)
        return;
    if (!CheckBoxValuesOk(Value))
        Link().InvalidOp(SInvalidCheckBoxValues);
    FCheckBoxValues = Value;
    // The grid's control serves the current column, so for other columns storing the values is
    // enough.
    if (IsCurrent()) {
        Link().SetControlCheckBoxValues();
        Redraw(false);
    }
}

// ---- Heading ----

AnsiString TtsCol::GetHeading() const { return FHeading.empty() ? FFieldName : FHeading; }

void TtsCol::SetHeading(const AnsiString &Value)
{
    if (Value == FHeading)
        return;
    int32_t Pos = 0;
    // TextAccelKey reports the accelerator's position through Pos, which is kept so that FAccelPos
    // matches the stored heading.
    TextAccelKey(Value, Pos);
    FAccelPos = Pos;
    FHeading = Value;
    RedrawHeading();
}

void TtsCol::SetHeadingButton(TtsColHeadingButton Value)
{
    if (Value == FHeadingButton)
        return;
    FHeadingButton = Value;
    RedrawHeading();
}

void TtsCol::SetHeadingAlignment(TAlignment Value)
{
    // The look answers whether the value differed, so the heading is redrawn only on a real
    // change.
    if (FHeadingLook.SetAlignment(Value))
        RedrawHeading();
}

void TtsCol::SetHeadingAlign(bool Value)
{
    if (FHeadingLook.SetAlign(Value))
        RedrawHeading();
}

void TtsCol::SetHeadingHorzAlignment(TtsHorzAlignment Value)
{
    if (FHeadingLook.SetHorzAlignment(Value))
        RedrawHeading();
}

void TtsCol::SetHeadingVertAlignment(TtsVertAlignment Value)
{
    if (ChangeField(FHeadingLook.VertAlignment, Value))
        RedrawHeading();
}

void TtsCol::SetHeadingWordWrap(TtsWordWrap Value)
{
    if (ChangeField(FHeadingLook.WordWrap, Value))
        RedrawHeading();
}

void TtsCol::SetHeadingColor(TColor Value)
{
    if (ChangeField(FHeadingLook.Color, Value))
        RedrawHeading();
}

void TtsCol::SetSortPicture(TtsSortPicture Value)
{
    if (Value == FSortPicture)
        return;
    FSortPicture = Value;
    RedrawHeading();
}

// ---- Fonts ----

void TtsCol::MakeOwnHeadingFont(const TFont *From)
{
    // The handler is hooked up once, when the font object is created; later calls copy into the
    // same object and keep it.
    if (!FHeadingFont) {
        FHeadingFont = std::make_unique<TFont>();
        FHeadingFont->OnChange = [this](TObject *) { HeadingFontChange(); };
    }
    // Assign can fire OnChange, and HeadingFontChange would then clear FHeadingParentFont. The
    // lock lets a font that mirrors the grid's be filled without becoming the column's own.
    ++FChangeFontLock;
    FHeadingFont->Assign(From);
    --FChangeFontLock;
}

// A heading font goes only if it mirrors the grid's and FAutoCreateFont does not ask to keep it; a
// font set for this column stays.
void TtsCol::RemoveFonts()
{
    TtsLine::RemoveFonts();
    if (FHeadingParentFont && !FAutoCreateFont)
        FHeadingFont.reset();
}

// The getter may create or drop the font. While the grid writes, a mirrored font is answered as
// none; while it reads, or with FAutoCreateFont, a missing font is made from the grid's. A
// mirrored font left over once reading ends is dropped here, so callers should not keep the
// pointer across calls.
TFont *TtsCol::GetHeadingFont()
{
    if (FHeadingParentFont && Link().GridWriting())
        return nullptr;
    if (!FHeadingFont && (Link().GridReading() || FAutoCreateFont)) {
        MakeOwnHeadingFont(Link().HeadingFont());
        return FHeadingFont.get();
    }
    if (FHeadingFont && FHeadingParentFont && !FAutoCreateFont && !Link().GridReading()) {
        FHeadingFont.reset();
        return nullptr;
    }
    return FHeadingFont.get();
}

void TtsCol::SetHeadingFont(const TFont *Value)
{
    if (Value)
        MakeOwnHeadingFont(Value);
    else
        FHeadingFont.reset();
    // Null leaves no font, which puts the heading back on the grid's.
    FHeadingParentFont = FHeadingFont == nullptr;
    RedrawHeading();
}

// Runs when someone edits the font object directly: from then on it is the column's own font and
// no longer a mirror of the grid's.
void TtsCol::HeadingFontChange()
{
    if (FChangeFontLock != 0)
        return;
    FHeadingParentFont = false;
    RedrawHeading();
}

void TtsCol::SetHeadingParentFont(bool Value)
{
    if (Value == FHeadingParentFont)
        return;
    FHeadingParentFont = Value;
    if (Value) {
        // With FAutoCreateFont the object stays and is refilled from the grid's font; otherwise no
        // font at all means the grid's.
        if (!FAutoCreateFont)
            FHeadingFont.reset();
        else if (FHeadingFont)
            MakeOwnHeadingFont(Link().HeadingFont());
        RedrawHeading();
    } else {
        MakeOwnHeadingFont(Link().HeadingFont());
    }
}

void TtsCol::CheckHeadingFont()
{
    // Only a mirrored font is refreshed from the grid's; a font of the column's own is left alone.
    if (FHeadingFont && FHeadingParentFont)
        MakeOwnHeadingFont(Link().HeadingFont());
}

// ---- Width and visibility ----

void TtsCol::SetWidth(int32_t Value)
{
    // FOldWidth is what Reset returns to: after SetWidth(80) and CopyWidth(120), resetting prWidth
    // gives 80 again.
    FOldWidth = Value;
    CopyWidth(Value);
}

void TtsCol::CopyWidth(int32_t Value)
{
    int32_t Previous = FWidth;
    FWidth = Value;
    CheckWidth(Previous);
    if (IsCurrent())
        Link().RedisplayControl(true);
}

// Expects FWidth to be stored already and Previous to hold the width before it.
void TtsCol::CheckWidth(int32_t Previous)
{
    if (FWidth == Previous)
        return;
    if (FDisplayCol >= 0 && FDisplayCol < Link().DisplayColCount()) {
        // A hidden column is 0 wide in the grid's display table while FWidth keeps the real width
        // for SetVisible to restore.
        if (FVisible)
            Link().SetDisplayColWidth(FDisplayCol, FWidth);
        else if (Link().DisplayColWidth(FDisplayCol) != 0)
            Link().SetDisplayColWidth(FDisplayCol, 0);
    }
    Link().ColResized(GetDataCol());
    // Place 0 is the row bar. During a mouse resize of the bar the grid is not told again.
    if (FDisplayCol == 0 && Link().GridMouseStatus() != msRowBarResize)
        Link().RowBarWidthChanged(FWidth);
}

void TtsCol::SetVisible(bool Value)
{
    if (Value == FVisible)
        return;
    // Hiding the current column ends the edit of its cell, and hiding the
    // last column shown ends the row's edit too: no cell is left to end it.
    if (!Value) {
        // Other says whether another column stays shown. If columns 1 and 2 are shown and 2 is
        // hidden, only the cell's edit in the current row must end; if 2 is the only one, both
        // arguments are -1. A refused end leaves the column visible, as nothing has been stored
        // yet.
        const TtsVisibleItems &Shown = Link().VisibleCols();
        const bool Other =
            Shown.PrevShown(FDisplayCol - 1) >= 1 || Shown.NextShown(FDisplayCol + 1) != -1;
        if ((IsCurrent() || !Other) &&
            !Link().CheckEndEdit(-1, Other ? Link().GetCurrentDataRow() : -1))
            return;
    }
    FVisible = Value;
    if (FDisplayCol >= Link().DisplayColCount())
        return;
    if (Value) {
        if (FDisplayCol > 0)
            Link().VisibleCols().Add(FDisplayCol);
        // The column joins the visible items before its width returns and before a current column
        // is sought, so that search can find it.
        Link().SetDisplayColWidth(FDisplayCol, FWidth);
        Link().CheckTopLeft();
        if (Link().CurDisplayCol() < 1)
            Link().MoveToNewCol();
    } else {
        if (FDisplayCol > 0) {
            Link().VisibleCols().Remove(FDisplayCol);
            // Through the grid, so that an emptied selection ends its status.
            Link().DeleteColSelection(FDisplayCol, FDisplayCol);
        }
        Link().SetDisplayColWidth(FDisplayCol, 0);
        if (IsCurrent())
            Link().MoveToNewCol();
        Link().CheckTopLeft();
    }
    Link().UpdateScrollRange();
    Link().RedisplayControl(true);
    Link().SelectionsChanged();
    Link().GridStatusChanged();
}

bool TtsCol::GetSelected() const { return Link().ColSelection().GetSelected(FDisplayCol); }

// ---- Copying and resetting ----

bool TtsCol::DefaultProps() const
{
    // FHeadingFont must be absent even when it only mirrors the grid's. The button is not tested
    // here; Empty adds that.
    return LineDefault() && FHeading.empty() && FVisible && !FAllowGrayed &&
           FHeadingButton == cbGrid && FHeadingLook.IsDefault() && !FHeadingFont &&
           FHeadingParentFont && FSortPicture == spNone && FMaxLength == 0 && FFieldName.empty() &&
           FCheckBoxValues.empty() && FDisplayCol == GetDataCol() &&
           FWidth == Link().GridDefaultColWidth();
}

// Copies without redrawing and without passing the new width to the grid; Assign does both
// afterwards. The display place, Id, Tag and Data remain this column's own.
void TtsCol::AssignProperties(const TtsCol &Source)
{
    FHeading = Source.FHeading;
    FWidth = Source.FWidth;
    FOldWidth = Source.FWidth;
    FVisible = Source.FVisible;
    FHeadingButton = Source.FHeadingButton;
    FSortPicture = Source.FSortPicture;
    FAllowGrayed = Source.FAllowGrayed;
    FHeadingLook = Source.FHeadingLook;
    FMaxLength = Source.FMaxLength;
    FAccelPos = Source.FAccelPos;
    FFieldName = Source.FFieldName;
    FCheckBoxValues = Source.FCheckBoxValues;
    AssignLine(Source);
    SetButton(Source.FButton.get());
    if (Source.FHeadingParentFont) {
        FHeadingParentFont = true;
        // Refills an existing font from this grid's heading font, which matters when
        // FAutoCreateFont keeps it.
        CheckHeadingFont();
        if (!FAutoCreateFont)
            FHeadingFont.reset();
    } else {
        FHeadingParentFont = false;
        // A source without a font object lends its own grid's heading font, which may differ from
        // this grid's.
        MakeOwnHeadingFont(Source.FHeadingFont ? Source.FHeadingFont.get()
                                               : Source.Link().HeadingFont());
    }
}

void TtsCol::Assign(const TPersistent *Source)
{
    auto Col = dynamic_cast<const TtsCol *>(Source);
    if (!Col) {
        TPersistent::Assign(Source);
        return;
    }
    // Taken before the copy overwrites FWidth, because CheckWidth does nothing unless it sees a
    // difference.
    int32_t Previous = FWidth;
    AssignProperties(*Col);
    CheckWidth(Previous);
    Redraw(true);
}

void TtsCol::Reset(TtsProperties Props)
{
    if (Props.Contains(prColor))
        SetHeadingColor(clNone);
    if (Props.Contains(prVisible))
        SetVisible(true);
    if (Props.Contains(prWidth))
        CopyWidth(FOldWidth);
    // Moves the column to the place that equals its data number: data column 5 shown at place 2
    // goes back to 5.
    if (Props.Contains(prDisplayNumber))
        SetDisplayCol(Link().GetDataCol(FDisplayCol));
    if (Props.Contains(prSortPicture))
        SetSortPicture(spNone);
    if (Props.Contains(prHeadingButton))
        SetHeadingButton(cbGrid);
    if (Props.Contains(prMaxLength))
        SetMaxLength(0);
    ResetLine(Props);
    if (Props.Contains(prSelected) && GetSelected())
        Link().SelectCols(FDisplayCol, FDisplayCol, false);
    if (Props.Contains(prTag))
        FTag = 0;
    if (Props.Contains(prData))
        FData = 0;
}

namespace {

// The rest of an opening cell tag, with the column's alignment.
AnsiString HTMLAlign(TAlignment Alignment)
{
    switch (Alignment) {
    case taRightJustify:
        return " align=\"right\">";
    case taCenter:
        return " align=\"center\">";
    default:
        return ">";
    }
}

} // namespace

AnsiString TtsCol::HTMLCell(const AnsiString &Text) const
{
    return "<td" + HTMLAlign(GetAlignment()) + Text + "</td>";
}

AnsiString TtsCol::HTMLHeader() const
{
    return "<th width=" + std::to_string(Width()) + HTMLAlign(GetAlignment()) + GetHeading() +
           "</th>";
}

AnsiString TtsCol::XMLHeading() const
{
    // The field name comes first here, the reverse of GetHeading. Spaces become underscores, so
    // "Unit Price" gives "Unit_Price".
    AnsiString Result = FFieldName.empty() ? FHeading : FFieldName;
    for (char &C : Result)
        if (C == ' ')
            C = '_';
    return Result;
}
