// The combo, date-time and button parts of columns, rows and cells: which
// settings apply to a cell, how the parts make, copy, store and drop their
// own objects, and the design-time stand-ins of rows and cells.
#include "grid/control/TtsGrid.h"
#include "grid/parts/TtsCell.h"
#include "grid/control/TtsComboGrid.h"
#include "grid/parts/TtsCustomButton.h"
#include "grid/parts/TtsDesignRow.h"
#include "grid/support/TSDateTimeDef.h"
#include "grid/support/TSMask.h"
#include "grid/support/TtsImageList.h"
#include "platform/vcl/TBitmap.h"
#include "platform/vcl/TFiler.h"
#include "platform/vcl/TStream.h"
#include "tests/grid/control/TtsBaseGridTestAccess.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Googletest builds a fresh fixture for each test, so every test here starts from an untouched 3
// by 3 grid and nothing set in one test reaches the next. Tests that loop over cases with
// differing settings make a grid of their own per case instead.
class CellParts : public ::testing::Test
{
protected:
    CellParts()
    {
        Grid.SetName("tsGrid1");
        Grid.SetCols(3);
        Grid.SetRows(3);
    }

    // The grid has no owner and goes with the fixture, after the locals of the test body. A
    // definition or settings object declared in a test is therefore destroyed while this grid
    // still lives, and the grid has to cope with that.
    TtsGrid Grid{nullptr};
};

// One level's combo setting: its button type, whether it keeps combo
// settings of its own, and ParentCombo left on while it has them.
struct Level
{
    TtsButtonType Button = btDefault;
    // When true the test calls the level's assign method, which gives it a combo object. When
    // false the level stays on the grid's settings, even if its button is btCombo.
    bool Own = false;
    bool KeepParent = false;
};

// A level counts only when it has both a combo button and a combo of its own. The cell is asked
// first, then the line the overlap puts on top, then the other line. With columns on top, a column
// that has btCombo but no own settings is passed over and the row's combo is found. When no level
// counts the answer is nullptr, which stands for the grid's own settings.
TEST_F(CellParts, WhichComboSettingsApplyToACell)
{
    enum Who { None, Cell, Row, Col };
    struct Case
    {
        const char *Name;
        TtsDrawOverlap Overlap;
        bool Design;
        Level C, R, K; // cell, row, column
        Who Expected;
    };
    const Level Plain;
    const Level Combo{btCombo, true, false};
    const Level ComboParent{btCombo, false, false}; // btCombo, no own settings
    const Level Normal{btNormal, true, false};
    const std::vector<Case> Cases = {
        {"nothing anywhere", doDrawColOnTop, false, Plain, Plain, Plain, None},
        {"the cell's own combo", doDrawColOnTop, false, Combo, Combo, Combo, Cell},
        {"a cell without a combo button passes on", doDrawColOnTop, false, Normal, Combo, Combo,
         Col},
        {"columns on top", doDrawColOnTop, false, Plain, Combo, Combo, Col},
        {"rows on top", doDrawRowOnTop, false, Plain, Combo, Combo, Row},
        {"a column on the grid's settings yields to the row", doDrawColOnTop, false, Plain, Combo,
         ComboParent, Row},
        {"a row on the grid's settings yields to the column", doDrawRowOnTop, false, Plain,
         ComboParent, Combo, Col},
        {"a column without a combo button yields", doDrawColOnTop, false, Plain, Combo, Normal,
         Row},
        {"only buttons, no settings: the grid's", doDrawColOnTop, false, ComboParent, ComboParent,
         ComboParent, None},
    };
    for (const Case &C : Cases) {
        // A new grid for each case, since a combo or button type left from an earlier case would
        // change which level wins.
        TtsGrid G(nullptr);
        G.SetCols(2);
        G.SetRows(2);
        G.SetInDesignMode(C.Design);
        G.SetDrawOverlap(C.Overlap);
        TtsCol *Column = G.Col(1);
        Column->SetButtonType(C.K.Button);
        if (C.K.Own)
            Column->AssignCombo();
        G.SetRowButtonType(1, C.R.Button);
        if (C.R.Own)
            G.AssignRowCombo(1);
        G.SetCellButtonType(1, 1, C.C.Button);
        if (C.C.Own)
            G.AssignCellCombo(1, 1);
        // The expected combo is fetched from its level after the set-up and compared by address,
        // so a mere copy with equal settings would not pass.
        TtsCombo *Want = nullptr;
        switch (C.Expected) {
        case Cell:
            Want = G.GetCellCombo(1, 1);
            break;
        case Row:
            Want = G.GetRowCombo(1);
            break;
        case Col:
            Want = Column->Combo();
            break;
        case None:
            break;
        }
        // Without this check a level that failed to make its combo would leave Want null, and a
        // null answer from GiveCellCombo would then wrongly match it.
        if (C.Expected != None) {
            ASSERT_NE(Want, nullptr) << C.Name;
        }
        EXPECT_EQ(G.GiveCellCombo(1, 1), Want) << C.Name;
        // Column 0 and row 3 lie outside this 2 by 2 grid; the lookup answers them with nullptr
        // and does not throw.
        EXPECT_EQ(G.GiveCellCombo(0, 1), nullptr) << C.Name;
        EXPECT_EQ(G.GiveCellCombo(1, 3), nullptr) << C.Name << ": below the last row";
    }
}

TEST_F(CellParts, AtDesignTimeALevelOnTheGridsSettingsStillCounts)
{
    Grid.Col(1)->SetButtonType(btCombo);
    Grid.Col(1)->AssignCombo();
    Grid.Col(1)->SetParentCombo(false);
    TtsCombo *ColCombo = Grid.Col(1)->Combo();
    Grid.SetRowButtonType(1, btCombo);
    Grid.AssignRowCombo(1);
    // Row and column both have a combo button and a combo of their own here, and the column's
    // wins. The overlap is left at its default.
    EXPECT_EQ(Grid.GiveCellCombo(1, 1), ColCombo);
    EXPECT_EQ(Grid.ActiveCombo(1, Variant(1)), ColCombo);
    // The grid has three columns. ActiveCombo throws for column 9, whereas GiveCellCombo answers a
    // cell outside the grid with nullptr, so callers of the two need different handling.
    EXPECT_THROW(Grid.ActiveCombo(9, Variant(1)), EInvalidGridOperation);
}

// Cell, row, column and grid all hold a definition in each case, so only the button types and the
// overlap decide. The cell comes first if it has a date-time button, then the line on top if it
// has one, then the other line. In the last case neither line has such a button, and the column
// under the row still gives its definition ahead of the grid's.
TEST_F(CellParts, WhichDateTimeDefinitionAppliesToACell)
{
    // Declared outside the loop so that they outlive the grid of each case; the link count after
    // the loop depends on that.
    TtsDateTimeDefComponent GridDef(nullptr), ColDef(nullptr), RowDef(nullptr), CellDef(nullptr);
    struct Case
    {
        const char *Name;
        TtsDrawOverlap Overlap;
        TtsButtonType Cell, Row, Col;
        TComponent *Expected;
    };
    const std::vector<Case> Cases = {
        {"cell with a date-time button", doDrawColOnTop, btDateTimePopup, btDateTimeDropDown,
         btDateTimeDropDown, &CellDef},
        {"columns on top", doDrawColOnTop, btDefault, btDateTimeDropDown, btDateTimeDropDown,
         &ColDef},
        {"rows on top", doDrawRowOnTop, btDefault, btDateTimeDropDown, btDateTimeDropDown, &RowDef},
        {"a column without the button yields to the row", doDrawColOnTop, btNormal, btDateTimePopup,
         btCombo, &RowDef},
        {"a row without the button yields to the column", doDrawRowOnTop, btDefault, btNone, btNone,
         &ColDef},
    };
    for (const Case &C : Cases) {
        TtsGrid G(nullptr);
        G.SetCols(2);
        G.SetRows(2);
        G.SetDateTimeDef(&GridDef);
        G.SetDrawOverlap(C.Overlap);
        G.Col(1)->SetButtonType(C.Col);
        G.Col(1)->SetDateTimeDef(&ColDef);
        G.SetRowButtonType(1, C.Row);
        G.SetRowDateTimeDef(1, &RowDef);
        G.SetCellButtonType(1, 1, C.Cell);
        G.SetCellDateTimeDef(1, 1, &CellDef);
        EXPECT_EQ(G.GiveCellDateTime(1, 1), C.Expected) << C.Name;
        // Only column 1, row 1 and cell (1, 1) were given definitions, so cell (2, 2) falls
        // through to the grid's. Column 3 does not exist, and there the answer is nullptr although
        // the grid has a definition.
        EXPECT_EQ(G.GiveCellDateTime(2, 2), &GridDef) << C.Name << ": none set gives the grid's";
        EXPECT_EQ(G.GiveCellDateTime(3, 1), nullptr) << C.Name;
    }
    EXPECT_EQ(ColDef.LinkEntries(), 0) << "every grid unregistered when it went";
}

TEST_F(CellParts, OwnCombosAreCopiesAndGoBackToTheGrids)
{
    TtsCombo Settings(&Grid);
    Settings.SetDropDownRows(7);
    Settings.SetDropDownStyle(ddDropDownList);

    // The settings are copied into a combo the cell owns, which also turns its ParentCombo off and
    // carries over the drop-down style. CellCombo below points at that copy and must not be used
    // once ResetCellCombo has run.
    Grid.SetCellCombo(2, 2, &Settings);
    TtsCombo *CellCombo = Grid.GetCellCombo(2, 2);
    ASSERT_NE(CellCombo, nullptr);
    EXPECT_NE(CellCombo, &Settings);
    EXPECT_EQ(CellCombo->GetDropDownRows(), 7);
    EXPECT_FALSE(Grid.GetCellParentCombo(2, 2));
    EXPECT_EQ(Grid.GetCellDropDownStyle(2, 2), ddDropDownList);
    Grid.SetCellDropDownStyle(2, 2, ddDropDown);
    EXPECT_EQ(CellCombo->GetDropDownStyle(), ddDropDown) << "the style reaches the own combo";
    Grid.SetCellDropDownStyle(2, 2, ddDropDownList);
    Grid.ResetCellCombo(2, 2);
    EXPECT_EQ(Grid.GetCellCombo(2, 2), nullptr);
    EXPECT_TRUE(Grid.GetCellParentCombo(2, 2));
    // The count is looked at only after the combo is reset and the style is back to ddDropDown,
    // because a cell's element is dropped only when no property is left in it.
    Grid.SetCellDropDownStyle(2, 2, ddDropDown);
    EXPECT_EQ(Grid.GetCellPropSet()->Count(), 0) << "an element with nothing left goes";

    Grid.SetRowCombo(3, &Settings);
    ASSERT_NE(Grid.GridRows()->GetRow(3), nullptr);
    EXPECT_EQ(Grid.GetRowCombo(3)->GetDropDownRows(), 7);
    EXPECT_EQ(Grid.GetRowDropDownStyle(3), ddDropDownList);
    // For the row the style goes back first, so the combo is the last thing its object holds and
    // ResetRowCombo alone must remove the object.
    Grid.SetRowDropDownStyle(3, ddDropDown);
    Grid.ResetRowCombo(3);
    EXPECT_EQ(Grid.GridRows()->GetRow(3), nullptr) << "the row object goes with its combo";

    TtsCol *Col = Grid.Col(1);
    Col->SetCombo(&Settings);
    ASSERT_NE(Col->Combo(), nullptr);
    EXPECT_FALSE(Col->ParentCombo());
    EXPECT_EQ(Col->GetDropDownStyle(), ddDropDownList);
    // The drop-down list of a column's own combo takes its default column width from that column.
    EXPECT_EQ(Col->Combo()->GetGrid()->DefaultColWidth(), Col->Width());
    Col->SetParentCombo(true);
    EXPECT_EQ(Col->Combo(), nullptr);

    // A list takes no combos of its own.
    TtsComboGrid *List = Grid.GetCombo()->GetGrid();
    // A combo brings a list grid with it, so a list that accepted combos would nest lists in
    // lists. Both calls below are ignored without an exception and leave nullptr.
    List->SetCols(1);
    List->SetRows(1);
    List->Col(1)->SetCombo(&Settings);
    EXPECT_EQ(List->Col(1)->Combo(), nullptr);
    List->SetCellCombo(1, 1, &Settings);
    EXPECT_EQ(List->GetCellCombo(1, 1), nullptr);
}

TEST_F(CellParts, NewSettingsOnTheCurrentLineAreSetUpAgainElsewhereForgotten)
{
    // The current cell stands at (2, 2): line 2 holds it, line 3 does not.
    struct Case
    {
        const char *Name;
        bool Cols;
        int32_t Line;
        bool Current;
    };
    const std::vector<Case> Cases{{"current column", true, 2, true},
                                  {"other column", true, 3, false},
                                  {"current row", false, 2, true},
                                  {"other row", false, 3, false}};
    TtsCombo Settings(&Grid);
    TtsDateTimeDefComponent First(nullptr);
    TtsDateTimeDefComponent Second(nullptr);
    for (const Case &K : Cases) {
        Grid.SetCurrentCell(2, 2);
        ASSERT_EQ(Grid.CurDisplayCol(), 2);
        ASSERT_EQ(Grid.CurDisplayRow(), 2);
        auto SetCombo = [&] {
            K.Cols ? Grid.Col(K.Line)->SetCombo(&Settings) : Grid.SetRowCombo(K.Line, &Settings);
        };
        auto SetDef = [&](TComponent *Def) {
            K.Cols ? Grid.Col(K.Line)->SetDateTimeDef(Def) : Grid.SetRowDateTimeDef(K.Line, Def);
        };
        // The first call gives the line a combo, whose address is then planted as the last used
        // one with the init flag set. The second call replaces that combo, and its effect on both
        // is what the checks read.
        SetCombo();
        TtsBaseGridTestAccess::SetLastUsedCombo(Grid, K.Cols ? Grid.Col(K.Line)->Combo()
                                                             : Grid.GetRowCombo(K.Line));
        TtsBaseGridTestAccess::SetComboInitDone(Grid, true);
        SetCombo();
        EXPECT_EQ(Grid.LastUsedCombo(), nullptr) << K.Name;
        EXPECT_EQ(Grid.ComboInitDone(), !K.Current) << K.Name;

        SetDef(&First);
        TtsBaseGridTestAccess::SetLastUsedDateTime(Grid, &First);
        TtsBaseGridTestAccess::SetDateTimeInitDone(Grid, true);
        SetDef(&Second);
        EXPECT_EQ(Grid.LastUsedDateTime(), nullptr) << K.Name;
        EXPECT_EQ(Grid.DateTimeInitDone(), !K.Current) << K.Name;
        // Takes the definition off the line again, so that column 2's does not linger while row 2
        // is tested.
        SetDef(nullptr);
    }
}

TEST_F(CellParts, FreedOrChangedSettingsAreAppliedAgain)
{
    Grid.Col(1)->AssignCombo();
    TtsBaseGridTestAccess::SetLastUsedCombo(Grid, Grid.Col(1)->Combo());
    TtsBaseGridTestAccess::SetComboInitDone(Grid, true);
    // The reset frees the column's combo, which the grid was just told it used last. A pointer
    // left behind would be followed the next time the grid compares or applies combo settings.
    Grid.Col(1)->ResetCombo();
    EXPECT_EQ(Grid.LastUsedCombo(), nullptr) << "no pointer to freed settings is kept";

    Grid.AssignCellCombo(1, 2);
    TtsBaseGridTestAccess::SetLastUsedCombo(Grid, Grid.GetCellCombo(1, 2));
    TtsBaseGridTestAccess::SetComboInitDone(Grid, true);
    // This clears the properties of all cells at once instead of going through ResetCellCombo, so
    // it has to drop the last-used pointer and the init flag by itself.
    Grid.ResetCellProperties(TtsProperties::All());
    EXPECT_EQ(Grid.GetCellPropSet()->Count(), 0);
    EXPECT_EQ(Grid.LastUsedCombo(), nullptr);
    EXPECT_FALSE(Grid.ComboInitDone());

    TtsDateTimeDefComponent Def(nullptr);
    Grid.SetRowDateTimeDef(2, &Def);
    TtsBaseGridTestAccess::SetLastUsedDateTime(Grid, &Def);
    TtsBaseGridTestAccess::SetDateTimeInitDone(Grid, true);
    // The definition was the only thing row 2 held, so setting it to null both forgets the
    // last-used definition and removes the row object.
    Grid.SetRowDateTimeDef(2, nullptr);
    EXPECT_EQ(Grid.LastUsedDateTime(), nullptr);
    EXPECT_EQ(Grid.GridRows()->GetRow(2), nullptr);
}

TEST_F(CellParts, DefinitionsAreLinkedWhileReferencedAndForgottenWhenTheyGo)
{
    auto Def = std::make_unique<TtsDateTimeDefComponent>(nullptr);
    Grid.Col(1)->SetDateTimeDef(Def.get());
    Grid.Col(2)->SetDateTimeDef(Def.get());
    Grid.SetRowDateTimeDef(1, Def.get());
    Grid.SetCellDateTimeDef(3, 3, Def.get());
    // Links are counted per grid, not per reference: two columns, a row and a cell name the
    // definition, yet there is one entry. The grid may unlink only when no column, row or cell
    // names it any more, which the steps below check by taking the references away one at a time.
    EXPECT_EQ(Def->LinkEntries(), 1);
    Grid.Col(2)->SetDateTimeDef(nullptr);
    Grid.SetRowDateTimeDef(1, nullptr);
    Grid.SetCellDateTimeDef(3, 3, nullptr);
    EXPECT_EQ(Def->LinkEntries(), 1) << "column 1 still names it";
    Grid.Col(1)->SetDateTimeDef(nullptr);
    EXPECT_EQ(Def->LinkEntries(), 0) << "the last reference unlinks";

    Grid.Col(1)->SetDateTimeDef(Def.get());
    Grid.SetRowDateTimeDef(1, Def.get());
    Grid.SetCellDateTimeDef(3, 3, Def.get());
    // The definition is destroyed while a column, a row and a cell still name it. The single link
    // must be enough for the grid to find and clear all three, and to drop the row object and cell
    // element left empty.
    Def.reset();
    EXPECT_EQ(Grid.Col(1)->DateTimeDef(), nullptr);
    EXPECT_EQ(Grid.GetRowDateTimeDef(1), nullptr);
    EXPECT_EQ(Grid.GridRows()->GetRow(1), nullptr) << "an emptied row object goes";
    EXPECT_EQ(Grid.GetCellDateTimeDef(3, 3), nullptr);
    EXPECT_EQ(Grid.GetCellPropSet()->Count(), 0) << "an emptied element goes";

    TtsDateTimeDefComponent Kept(nullptr);
    {
        // This grid goes at the end of the block, before Kept. If it did not unregister, Kept
        // would hold a link to a grid that no longer exists.
        TtsGrid Short(nullptr);
        Short.Col(1)->SetDateTimeDef(&Kept);
        Short.SetRowDateTimeDef(1, &Kept);
        Short.SetCellDateTimeDef(1, 1, &Kept);
        EXPECT_EQ(Kept.LinkEntries(), 1);
    }
    EXPECT_EQ(Kept.LinkEntries(), 0) << "a grid that goes first unregisters";
}

TEST_F(CellParts, ColumnsAndRowsCopyTheirCombosButtonsAndDefinitions)
{
    TtsDateTimeDefComponent Def(nullptr);
    TtsGrid Other(nullptr);
    Other.SetCols(3);
    Other.SetRows(3);
    TtsCol *Source = Other.Col(1);
    Source->SetButtonType(btCombo);
    Source->AssignCombo();
    Source->Combo()->SetDropDownRows(9);
    Source->SetDateTimeDef(&Def);
    TBitmap Picture(5, 4);
    Source->CreateButton(&Picture, clRed, 5, 4);

    TtsCol *Target = Grid.Col(2);
    // Assign makes new combo and button objects for the target, since each column owns its own,
    // but shares the definition by pointer. The target's grid then has to link to the definition
    // as well, which brings the count to 2.
    Target->Assign(Source);
    ASSERT_NE(Target->Combo(), nullptr);
    EXPECT_NE(Target->Combo(), Source->Combo()) << "copies share no combo";
    EXPECT_EQ(Target->Combo()->GetDropDownRows(), 9);
    EXPECT_EQ(Target->ButtonType(), btCombo);
    EXPECT_EQ(Target->DateTimeDef(), &Def);
    ASSERT_NE(Target->Button(), nullptr);
    EXPECT_NE(Target->Button(), Source->Button());
    EXPECT_EQ(Target->Button()->GetTransparentColor(), clRed);
    EXPECT_EQ(Target->Button()->GetWidth(), 5);
    EXPECT_EQ(Def.LinkEntries(), 2) << "each grid links once";

    Other.SetRowButtonType(2, btCombo);
    Other.AssignRowCombo(2);
    Other.GetRowCombo(2)->SetValueCol(2);
    Other.SetRowDateTimeDef(2, &Def);
    // A row has an object only when it needs one, so CreateDataRow makes one for row 1 to copy
    // into. The source is row 2 of the other grid: position is not part of what is copied.
    Grid.GridRows()->CreateDataRow(1)->Assign(Other.GridRows()->GetRow(2));
    ASSERT_NE(Grid.GetRowCombo(1), nullptr);
    EXPECT_NE(Grid.GetRowCombo(1), Other.GetRowCombo(2));
    EXPECT_EQ(Grid.GetRowCombo(1)->GetValueCol(), 2);
    EXPECT_EQ(Grid.GetRowDateTimeDef(1), &Def);

    // Copying a whole grid's cells gives the copy combos of its own.
    Other.SetCellButtonType(3, 3, btCombo);
    Other.AssignCellCombo(3, 3);
    Other.GetCellCombo(3, 3)->SetDropDownCols(3);
    Other.SetCellDateTimeDef(3, 3, &Def);
    Grid.AssignCellProperties(&Other);
    ASSERT_NE(Grid.GetCellCombo(3, 3), nullptr);
    EXPECT_NE(Grid.GetCellCombo(3, 3), Other.GetCellCombo(3, 3));
    EXPECT_EQ(Grid.GetCellCombo(3, 3)->GetDropDownCols(), 3);
    EXPECT_EQ(Grid.GetCellDateTimeDef(3, 3), &Def);

    Target->Reset(TtsProperties{prCombo, prDateTime, prButtonType});
    EXPECT_EQ(Target->Combo(), nullptr);
    EXPECT_EQ(Target->DateTimeDef(), nullptr);
}

TEST_F(CellParts, ACellCopiesEveryPropertyAndItsFontOnlyWhenItsOwn)
{
    TtsDateTimeDefComponent Def(nullptr);
    TtsGrid Other(nullptr);
    Other.SetCols(3);
    Other.SetRows(3);
    // Cell (1, 1) is given a range of properties but no font, while cell (2, 2) gets only a font.
    // Between them they cover both ways a copy can treat the target's font.
    Other.SetCellColor(1, 1, clRed);
    Other.SetCellHorzAlignment(1, 1, htaCenter);
    Other.SetCellButtonType(1, 1, btCombo);
    Other.AssignCellCombo(1, 1);
    Other.GetCellCombo(1, 1)->SetDropDownRows(6);
    Other.SetCellDateTimeDef(1, 1, &Def);
    Other.SetCellSpinIncrement(1, 1, 2.5);
    Other.SetCellReadOnly(1, 1, roOn);
    TFont Font;
    Font.SetName("Courier New");
    Font.SetSize(17);
    Other.SetCellFont(2, 2, &Font);

    struct Case
    {
        int32_t FromCol, FromRow;
        bool OwnFont;
    };
    // Both passes write to the same target cell and their order matters: the first leaves a combo
    // in it, and the second copies from a cell without one, which must remove it. The check after
    // the loop relies on this.
    for (const Case &C : {Case{1, 1, false}, Case{2, 2, true}}) {
        TtsCell Source(&Other, C.FromCol, C.FromRow);
        TtsCell Target(&Grid, 3, 2);
        // The target gets a font of its own before each copy, so the first pass shows that a
        // source using the parent font takes the target's font away.
        Grid.SetCellFont(3, 2, &Font);
        Target.Assign(&Source);
        EXPECT_EQ(Grid.GetCellColor(3, 2), Other.GetCellColor(C.FromCol, C.FromRow));
        EXPECT_EQ(Grid.GetCellHorzAlignment(3, 2),
                  Other.GetCellHorzAlignment(C.FromCol, C.FromRow));
        EXPECT_EQ(Grid.IsCellReadOnly(3, 2), Other.IsCellReadOnly(C.FromCol, C.FromRow));
        EXPECT_EQ(Grid.GetCellSpinIncrement(3, 2),
                  Other.GetCellSpinIncrement(C.FromCol, C.FromRow));
        EXPECT_EQ(Grid.GetCellParentFont(3, 2), !C.OwnFont);
        if (C.OwnFont) {
            ASSERT_NE(Grid.GetCellFont(3, 2), nullptr);
            EXPECT_EQ(Grid.GetCellFont(3, 2)->Size(), 17);
        } else {
            EXPECT_EQ(Grid.GetCellFont(3, 2), nullptr) << "the target's own font went";
            ASSERT_NE(Grid.GetCellCombo(3, 2), nullptr);
            EXPECT_EQ(Grid.GetCellCombo(3, 2)->GetDropDownRows(), 6);
            EXPECT_FALSE(Grid.GetCellParentCombo(3, 2));
            EXPECT_EQ(Grid.GetCellDateTimeDef(3, 2), &Def);
        }
    }
    EXPECT_EQ(Grid.GetCellCombo(3, 2), nullptr) << "a source without a combo drops the target's";

    // Making a TtsCell for column 9 does not throw; the coordinates are checked when Assign uses
    // them.
    TtsCell Outside(&Grid, 9, 1);
    TtsCell Source(&Other, 1, 1);
    EXPECT_THROW(Outside.Assign(&Source), EInvalidGridOperation);
}

TEST_F(CellParts, ADesignRowReadsWithoutMakingRowObjects)
{
    TtsDesignRow Row(&Grid, 2);
    const TPropTable *Table = Row.PublishedProps();
    // Calls every published getter, as a property editor would. A getter that made a row object in
    // order to answer would raise the object count checked next.
    for (const TPropInfo *Info : Table->All())
        (void)Info->Get(&Row);
    EXPECT_EQ(Grid.GridRows()->ObjectCount(), 1) << "only the heading row has an object";
    // Publishing a new property or removing one changes this number, and the test has to follow.
    EXPECT_EQ(Table->All().size(), 23u);
    EXPECT_TRUE(Table->Find("Height")->IsStored(&Row)) << "height and position always stored";
    EXPECT_TRUE(Table->Find("DisplayRow")->IsStored(&Row));
    EXPECT_FALSE(Table->Find("SpinIncrement")->IsStored(&Row));

    Row.SetColor(clGreen);
    ASSERT_NE(Grid.GridRows()->GetRow(2), nullptr);
    EXPECT_EQ(Grid.GetRowColor(2), clGreen);
    Row.SetSelected(true);
    EXPECT_TRUE(Grid.IsRowSelected(2));
    Row.SetChanged(true);
    EXPECT_TRUE(Grid.IsRowChanged(2));
    // Colour was the last property kept in the row object, so it goes. The row is still selected
    // and changed at this point, which shows that those two states do not hold the object in
    // being.
    Row.SetColor(clNone);
    EXPECT_EQ(Grid.GridRows()->GetRow(2), nullptr);
    EXPECT_EQ(Row.GetId(), Grid.GetRowId(2));
}

TEST_F(CellParts, ADesignRowCopiesTheRowObjectOrClearsItsOwn)
{
    TtsGrid Other(nullptr);
    Other.SetCols(3);
    Other.SetRows(3);
    TtsDesignRow WithObject(&Other, 1);
    TtsDesignRow WithoutObject(&Other, 3);
    WithObject.SetColor(clYellow);
    WithObject.SetHeight(30);

    TtsDesignRow Target(&Grid, 2);
    // Copying from a row without an object resets the target. Here the target has none either, and
    // none may be made. After the next copy has brought a colour and the height 30, the same call
    // must drop the object and return the height to the default.
    Target.Assign(&WithoutObject);
    EXPECT_EQ(Grid.GridRows()->GetRow(2), nullptr) << "neither has an object: nothing happens";
    Target.Assign(&WithObject);
    ASSERT_NE(Grid.GridRows()->GetRow(2), nullptr);
    EXPECT_EQ(Grid.GetRowColor(2), clYellow);
    EXPECT_EQ(Grid.GetRowHeight(2), 30);
    Target.Assign(&WithoutObject);
    EXPECT_EQ(Grid.GridRows()->GetRow(2), nullptr) << "reset and dropped";
    EXPECT_EQ(Grid.GetRowHeight(2), Grid.DefaultRowHeight());
}

// Streams the published properties of an object and returns the bytes as a copy that outlives the
// stream. They are taken while Writer still exists, so WriteProperties must have put everything in
// the stream by then.
std::vector<uint8_t> Written(TPersistent *Object)
{
    TMemoryStream Stream;
    TWriter Writer(Stream);
    Writer.WriteProperties(Object);
    return std::vector<uint8_t>(Stream.Memory(), Stream.Memory() + Stream.Size());
}

void ReadInto(TPersistent *Object, const std::vector<uint8_t> &Bytes)
{
    TMemoryStream Stream;
    Stream.WriteBuffer(Bytes.data(), static_cast<int32_t>(Bytes.size()));
    // Writing leaves the position at the end, where the reader would find nothing.
    Stream.SetPosition(0);
    TReader Reader(Stream);
    Reader.ReadProperties(Object);
}

TEST_F(CellParts, StoredCombosComeBackAndListsDropTheirOwn)
{
    TtsCol *Col = Grid.Col(1);
    Col->AssignCombo();
    Col->Combo()->SetDropDownRows(8);
    Col->Combo()->GetGrid()->SetName("List1");
    std::vector<uint8_t> Without = Written(Col);
    Col->SetButtonType(btCombo);
    std::vector<uint8_t> With = Written(Col);
    // The button type is itself a property that gets written, so a slightly longer result would
    // prove little. The margin of 20 bytes is there to show that the combo's data came along.
    EXPECT_GT(With.size(), Without.size() + 20) << "stored only with a combo button";

    TtsGrid Loaded(nullptr);
    Loaded.SetCols(3);
    ReadInto(Loaded.Col(1), With);
    ASSERT_NE(Loaded.Col(1)->Combo(), nullptr);
    EXPECT_EQ(Loaded.Col(1)->Combo()->GetDropDownRows(), 8);
    // The list was called List1 when it was written; the loaded one has to come back without a
    // name.
    EXPECT_EQ(Loaded.Col(1)->Combo()->GetGrid()->Name(), "");

    // Reading again resets the existing list first.
    Loaded.Col(1)->Combo()->SetValueCol(3);
    ReadInto(Loaded.Col(1), With);
    // The stored combo never had its value column set, so 1 is the default. Were the old settings
    // not reset before reading, the 3 set above could survive.
    EXPECT_EQ(Loaded.Col(1)->Combo()->GetValueCol(), 1);

    // A list's column never reads a stored list of its own.
    TtsComboGrid *List = Grid.GetCombo()->GetGrid();
    List->SetCols(1);
    // The bytes do contain a combo, so the list's column has to read past it without making one.
    ReadInto(List->Col(1), With);
    EXPECT_EQ(List->Col(1)->Combo(), nullptr);

    // Rows and cells store theirs the same way.
    Grid.SetCellButtonType(2, 2, btCombo);
    Grid.AssignCellCombo(2, 2);
    Grid.GetCellCombo(2, 2)->SetDropDownCols(2);
    TtsCell Cell(&Grid, 2, 2);
    std::vector<uint8_t> CellBytes = Written(&Cell);
    TtsCell LoadedCell(&Loaded, 2, 2);
    // Cell (2, 2) must exist before its properties are read. LoadedCell was made earlier, but it
    // only names the grid and the coordinates.
    Loaded.SetRows(3);
    ReadInto(&LoadedCell, CellBytes);
    ASSERT_NE(Loaded.GetCellCombo(2, 2), nullptr);
    EXPECT_EQ(Loaded.GetCellCombo(2, 2)->GetDropDownCols(), 2);
    EXPECT_EQ(Loaded.GetCellButtonType(2, 2), btCombo);
}

TEST_F(CellParts, TheGridForgetsAnImageListOrMaskDefinitionsThatGoFirst)
{
    auto Images = std::make_unique<TtsImageList>(nullptr);
    auto Masks = std::make_unique<TtsMaskDefs>(nullptr);
    Grid.SetImageList(Images.get());
    Grid.SetMaskDefs(Masks.get());
    TtsGrid Other(nullptr);
    Other.SetImageList(Images.get());
    // Two grids use this image list, so it has to tell each of them that it is going, not just the
    // last one to link.
    Images.reset();
    Masks.reset();
    EXPECT_EQ(Grid.ImageList(), nullptr);
    EXPECT_EQ(Grid.GetMaskDefs(), nullptr);
    EXPECT_EQ(Other.ImageList(), nullptr);

    // A grid that goes first leaves the components without its link.
    TtsImageList Kept(nullptr);
    {
        // No link count is read for image lists. Instead Kept is used again by another grid after
        // this one has gone, and is itself destroyed last, when a leftover link to the dead grid
        // would be followed.
        TtsGrid Short(nullptr);
        Short.SetImageList(&Kept);
    }
    TtsGrid Later(nullptr);
    Later.SetImageList(&Kept);
    Later.SetImageList(nullptr);
    EXPECT_EQ(Later.ImageList(), nullptr);
}

} // namespace
