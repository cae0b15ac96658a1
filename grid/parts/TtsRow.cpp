/*
 * Carries out changes to a row's height, visibility, combo and display place and passes their
 * effects to the grid through Link(). The object knows itself by FDataRow alone and asks the grid
 * for its display position whenever it needs one. SetHeight, Assign and a height reset all end in
 * CheckHeight, which compares with the earlier height before it touches the grid. SetVisible keeps
 * the row flag, the grid's list of visible rows, the row heights and the selection in step, so its
 * order of calls matters.
 */
#include "grid/parts/TtsRow.h"

#include "grid/parts/TtsCombo.h"
#include "grid/parts/TtsGridPartsLink.h"
#include "grid/parts/TtsLineSettings.h"
#include "grid/support/TSCommon.h"
#include "grid/parts/TtsGridRows.h"
#include "grid/parts/TtsVisibleItems.h"

TtsRow::TtsRow(TtsBaseGrid *AGrid) : TtsLine(AGrid)
{
    FHeight = PartsLinkOf(*AGrid).GridDefaultRowHeight();
    FOldHeight = FHeight;
}

TtsRow::~TtsRow() = default;

int32_t TtsRow::GetDisplayRow() const { return Link().GetDisplayRow(FDataRow); }

void TtsRow::SetDisplayRow(int32_t Value) { Link().SetDisplayRownr(FDataRow, Value); }

int32_t TtsRow::GetId() const { return Link().GridRows()->GetRowId(FDataRow); }

bool TtsRow::GetFixed() const { return GetDisplayRow() <= Link().FixedRowsInUse(); }

bool TtsRow::IsCurrent() const
{
    // Data row 0 is the heading, so it does not count as current even when the display positions
    // agree.
    return FDataRow != 0 && Link().CurDisplayRow() == GetDisplayRow();
}

bool TtsRow::InvalidateCells() { return Link().CheckInvalidateRow(GetDisplayRow()); }

void TtsRow::CheckCellData() { Link().CheckGridData(-1, FDataRow); }

void TtsRow::ReadOnlyChanged()
{
    // A current position below 1 also leads to a move, as it does when SetVisible shows a row.
    if (IsCurrent() || Link().CurDisplayRow() < 1)
        Link().MoveToNewRow();
}

TtsIntegerList &TtsRow::FontList() { return Link().RowFontList(); }

void TtsRow::AssignCombo()
{
    // A second call keeps the existing combo with its settings.
    if (FCombo)
        return;
    FCombo.reset(Link().CreateCombo());
    FParentCombo = false;
    // The new combo takes over the style stored for the row before the control is redisplayed.
    FCombo->SetDropDownStyle(FLook.DropDownStyle);
    if (IsCurrent()) {
        Link().RedisplayControl(true);
        Link().ResetComboInit(false);
    }
}

void TtsRow::ResetCombo()
{
    // A row without a combo of its own follows the grid's.
    FParentCombo = true;
    if (!FCombo)
        return;
    // The grid is told while the combo still exists, because both calls take its pointer.
    // FCombo.reset() must stay last.
    if (IsCurrent()) {
        Link().RedisplayControl(true);
        Link().CheckResetComboInit(FCombo.get(), false);
    } else {
        Link().CheckLastUsedCombo(FCombo.get());
    }
    FCombo.reset();
}

// ---- Height and visibility ----

void TtsRow::SetHeight(int32_t Value)
{
    // FOldHeight is what Reset goes back to, and CopyHeight leaves it alone: SetHeight(30),
    // CopyHeight(50) and a reset of prHeight end at 30.
    FOldHeight = Value;
    CopyHeight(Value);
}

void TtsRow::CopyHeight(int32_t Value)
{
    int32_t Previous = FHeight;
    FHeight = Value;
    CheckHeight(Previous);
    if (IsCurrent())
        Link().RedisplayControl(true);
}

void TtsRow::CheckHeight(int32_t Previous)
{
    if (FHeight == Previous)
        return;
    int32_t Display = GetDisplayRow();
    // A hidden row remembers its new height but keeps 0 in the grid. Setting 40 while hidden shows
    // nothing until SetVisible(true) applies the 40.
    if (Display >= 0 && Display < Link().DisplayRowCount()) {
        if (FVisible)
            Link().SetDisplayRowHeight(Display, FHeight);
        else if (Link().DisplayRowHeight(Display) != 0)
            Link().SetDisplayRowHeight(Display, 0);
    }
    Link().RowResized(FDataRow);
    // Skipped while the mouse is resizing the heading.
    if (FDataRow == 0 && Link().GridMouseStatus() != msHeadingResize)
        Link().HeadingHeightChanged(FHeight);
}

void TtsRow::SetVisible(bool Value)
{
    if (Value == FVisible)
        return;
    int32_t Display = GetDisplayRow();
    // The row for appending is not a data row and is never hidden.
    if (Link().InsertionRows() > 0 && Display == Link().DisplayRowCount() - 1)
        return;
    // Hiding the current row ends its edit: no cell of it is left to end it.
    if (!Value && IsCurrent() && !Link().CheckEndEdit(-1, -1))
        return;
    FVisible = Value;
    // Beyond the displayed rows there is no grid height to change, so the flag is all that is
    // kept.
    if (Display >= Link().DisplayRowCount())
        return;
    if (Value) {
        // The list of visible rows starts at position 1, so the heading at 0 is left out here and
        // below.
        if (Display > 0)
            Link().VisibleRows().Add(Display);
        Link().SetDisplayRowHeight(Display, FHeight);
        Link().CheckTopLeft();
        if (Link().CurDisplayRow() < 1)
            Link().MoveToNewRow();
    } else {
        if (Display > 0) {
            Link().VisibleRows().Remove(Display);
            // Through the grid, so that an emptied selection ends its status.
            Link().DeleteRowSelection(Display, Display);
        }
        Link().SetDisplayRowHeight(Display, 0);
        if (IsCurrent())
            Link().MoveToNewRow();
        Link().CheckTopLeft();
    }
    Link().UpdateScrollRange();
    Link().RedisplayControl(true);
    Link().CheckRowSelection(false);
    Link().SelectionsChanged();
    Link().GridStatusChanged();
}

// ---- Copying and resetting ----

bool TtsRow::DefaultProps() const
{
    // A height set by CopyHeight alone makes FOldHeight differ, and the row then still has
    // something to remember.
    return LineDefault() && FHeight == Link().GridDefaultRowHeight() && FOldHeight == FHeight &&
           FVisible && !FAutoCreateFont;
}

void TtsRow::AssignProperties(const TtsRow &Source)
{
    FHeight = Source.FHeight;
    // The copy's reset height is the source's present height: a source at 50 with old height 30
    // gives 50 for both.
    FOldHeight = Source.FHeight;
    FVisible = Source.FVisible;
    AssignLine(Source);
}

void TtsRow::Assign(const TPersistent *Source)
{
    auto Row = dynamic_cast<const TtsRow *>(Source);
    if (!Row) {
        TPersistent::Assign(Source);
        return;
    }
    SetDisplayRow(Row->GetDisplayRow());
    // AssignProperties writes FHeight directly, so the earlier value is saved for CheckHeight to
    // see the change.
    int32_t Previous = FHeight;
    AssignProperties(*Row);
    CheckHeight(Previous);
    Redraw(true);
}

void TtsRow::Reset(TtsProperties Props)
{
    if (Props.Contains(prVisible))
        SetVisible(true);
    if (Props.Contains(prChanged) && FDataRow > 0)
        Link().SetRowChanged(FDataRow, false);
    if (Props.Contains(prHeight))
        CopyHeight(FOldHeight);
    // Resetting the display number puts the row back at the position equal to its data row.
    if (Props.Contains(prDisplayNumber) && FDataRow > 0)
        SetDisplayRow(FDataRow);
    ResetLine(Props);
    if (Props.Contains(prDropDownStyle))
        SetDropDownStyle(ddDropDown);
}
