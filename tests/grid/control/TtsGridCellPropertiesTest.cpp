// How a cell's look resolves from cell, row, column and grid, and how the
// row and cell property families make and drop their objects.
#include "grid/control/TtsGrid.h"
#include "tests/grid/control/TtsBaseGridTestAccess.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

namespace {

// Each test starts from a fresh grid, sets properties at one or more levels and then checks what
// the Give functions answer, or which row objects and cell elements exist afterwards. Cell
// coordinates are given column first, row second; column 0 is the row bar and row 0 holds the
// headings. Error tests run a call through ErrorOf and compare the whole message text. The random
// tests apply seeded operations both to the grid and to plain containers, and compare the two once
// the steps are done.
class CellProperties : public ::testing::Test
{
protected:
    // The grid puts its name in front of its error messages, so the expected texts begin with
    // "tsGrid1: ".
    CellProperties() { Grid.SetName("tsGrid1"); }

    // Returns the message of an EInvalidGridOperation, or "no error" when Action returns normally.
    // Another exception type passes through to gtest, so it cannot be mistaken for the expected
    // error.
    AnsiString ErrorOf(const std::function<void()> &Action)
    {
        try {
            Action();
        } catch (const EInvalidGridOperation &E) {
            return E.Message();
        }
        return "no error";
    }

    TtsGrid Grid{nullptr};
};

TEST_F(CellProperties, ColourFollowsDrawOverlapAndCellWins)
{
    // Column 2 and row 3 cross at cell (2, 3), so the draw overlap has to decide. Under the grid's
    // initial overlap the column wins.
    Grid.Col(2)->SetColor(clBlue);
    Grid.SetRowColor(3, clGreen);
    EXPECT_EQ(Grid.GiveCellColor(2, 3, false), clBlue);
    Grid.SetDrawOverlap(doDrawRowOnTop);
    EXPECT_EQ(Grid.GiveCellColor(2, 3, false), clGreen);
    // The cell's own colour is checked under both overlap orders, because the overlap ranks only
    // rows against columns.
    Grid.SetCellColor(2, 3, clRed);
    EXPECT_EQ(Grid.GiveCellColor(2, 3, false), clRed);
    Grid.SetDrawOverlap(doDrawColOnTop);
    EXPECT_EQ(Grid.GiveCellColor(2, 3, false), clRed);
}

TEST_F(CellProperties, ColourWithoutLevelsIsTheWindowOrButtonFace)
{
    // With no colour set at any level, the last argument chooses between the window colour and the
    // button face.
    EXPECT_EQ(Grid.GiveCellColor(1, 1, false), clWindow);
    EXPECT_EQ(Grid.GiveCellColor(1, 1, true), clBtnFace);
    // A grid colour replaces the button face for a data cell, but the row bar at column 0 keeps
    // it.
    Grid.SetColor(clYellow);
    EXPECT_EQ(Grid.GiveCellColor(1, 1, true), clYellow);
    EXPECT_EQ(Grid.GiveCellColor(0, 1, false), clBtnFace);
    // A heading colour reaches row 0 of its own column and not the corner cell (0, 0).
    Grid.Col(1)->SetHeadingColor(clAqua);
    EXPECT_EQ(Grid.GiveCellColor(1, 0, false), clAqua);
    EXPECT_EQ(Grid.GiveCellColor(0, 0, false), clBtnFace);
}

TEST_F(CellProperties, FontResolvesCellThenOverlapOrderThenGrid)
{
    TFont ColFont;
    ColFont.SetName("Courier New");
    TFont RowFont;
    RowFont.SetName("Arial");
    Grid.Col(1)->SetFont(&ColFont);
    Grid.SetRowFont(2, &RowFont);
    EXPECT_EQ(Grid.GiveCellFont(1, 2)->Name(), "Courier New");
    Grid.SetDrawOverlap(doDrawRowOnTop);
    EXPECT_EQ(Grid.GiveCellFont(1, 2)->Name(), "Arial");
    // Neither column 2 nor row 1 has a font, so the grid's own font object must come back. The
    // pointer comparison would reject an equal copy.
    EXPECT_EQ(Grid.GiveCellFont(2, 1), Grid.Font());
    EXPECT_EQ(Grid.GiveCellFont(1, 0), Grid.HeadingFont());
    TFont CellFont;
    CellFont.SetName("Verdana");
    // Giving a cell a font also turns its parent font flag off, as the last check shows.
    Grid.SetCellFont(1, 2, &CellFont);
    EXPECT_EQ(Grid.GiveCellFont(1, 2)->Name(), "Verdana");
    EXPECT_FALSE(Grid.GetCellParentFont(1, 2));
}

TEST_F(CellProperties, ParentFontOffCopiesTheFontShownBefore)
{
    TFont ColFont;
    ColFont.SetName("Courier New");
    Grid.Col(1)->SetFont(&ColFont);
    // Turning the parent font off creates a cell element although no cell font was ever set. It
    // takes the font shown until then, here the column's Courier New, so the cell looks the same.
    Grid.SetCellParentFont(1, 1, false);
    ASSERT_NE(Grid.GetCellElement(1, 1, false), nullptr);
    EXPECT_EQ(Grid.GiveCellFont(1, 1)->Name(), "Courier New");
    // The font was all the element held, so going back to the parent font removes the element too.
    Grid.SetCellParentFont(1, 1, true);
    EXPECT_EQ(Grid.GetCellPropSet()->Count(), 0);
}

TEST_F(CellProperties, AlignmentsNeverAnswerDefault)
{
    // With nothing set the answer is a concrete left and top, so callers need no case for a
    // default value.
    EXPECT_EQ(Grid.GiveCellHorzAlignment(1, 1), htaLeft);
    EXPECT_EQ(Grid.GiveCellVertAlignment(1, 1), vtaTop);
    Grid.SetHorzAlignment(htaCenter);
    EXPECT_EQ(Grid.GiveCellHorzAlignment(1, 1), htaCenter);
    Grid.Col(1)->SetAlignment(taRightJustify);
    // The older alignment form counts even while Align is off.
    EXPECT_EQ(Grid.GiveCellHorzAlignment(1, 1), htaRight);
    Grid.Col(1)->SetHorzAlignment(htaRight);
    EXPECT_EQ(Grid.GiveCellHorzAlignment(1, 1), htaRight);
    // The older alignment form must agree with the newer one when the column is set through
    // SetHorzAlignment.
    EXPECT_EQ(Grid.GiveCellAlignment(1, 1), taRightJustify);
    Grid.SetCellHorzAlignment(1, 1, htaCenter);
    EXPECT_EQ(Grid.GiveCellHorzAlignment(1, 1), htaCenter);
    // Only row 1 is set to bottom, so cell (2, 2) still answers top.
    Grid.SetRowVertAlignment(1, vtaBottom);
    EXPECT_EQ(Grid.GiveCellVertAlignment(1, 1), vtaBottom);
    EXPECT_EQ(Grid.GiveCellVertAlignment(2, 2), vtaTop);
}

TEST_F(CellProperties, HeadingsAlignByTheirColumnThenTheGridsHeadingThenTheGrid)
{
    // Each step sets one more place; both axes answer from the same one.
    struct Step
    {
        const char *Set;
        std::function<void()> Apply;
        TtsHorzAlignment Horz;
        TtsVertAlignment Vert;
    };
    // The settings pile up on one grid, so the order of the entries matters: each must override
    // the ones before it. The last step sets left and top, the same answers as with nothing set,
    // which can only come out if the column's heading beats the grid's centred headings.
    const Step Steps[] = {
        {"nothing", [] {}, htaLeft, vtaTop},
        {"the grid's cells",
         [&] {
             Grid.SetHorzAlignment(htaRight);
             Grid.SetVertAlignment(vtaBottom);
         },
         htaRight, vtaBottom},
        {"the grid's headings",
         [&] {
             Grid.SetHeadingHorzAlignment(htaCenter);
             Grid.SetHeadingVertAlignment(vtaCenter);
         },
         htaCenter, vtaCenter},
        {"column 2's heading",
         [&] {
             Grid.Col(2)->SetHeadingHorzAlignment(htaLeft);
             Grid.Col(2)->SetHeadingVertAlignment(vtaTop);
         },
         htaLeft, vtaTop},
    };
    for (const Step &S : Steps) {
        S.Apply();
        EXPECT_EQ(Grid.GiveCellHorzAlignment(2, 0), S.Horz) << S.Set;
        EXPECT_EQ(Grid.GiveCellVertAlignment(2, 0), S.Vert) << S.Set;
    }
    // Another column's heading and the row bar keep the grid's headings'.
    EXPECT_EQ(Grid.GiveCellHorzAlignment(1, 0), htaCenter);
    EXPECT_EQ(Grid.GiveCellVertAlignment(0, 3), vtaCenter);
    // A data cell never takes a heading's alignment.
    EXPECT_EQ(Grid.GiveCellHorzAlignment(2, 1), htaRight);
    EXPECT_EQ(Grid.GiveCellVertAlignment(2, 1), vtaBottom);
}

TEST_F(CellProperties, ButtonTypeAndStyleComeFromOneLevel)
{
    // The row sets both a button and a drop-down style, while the column sets only a button.
    Grid.SetRowButtonType(2, btCombo);
    Grid.SetRowDropDownStyle(2, ddDropDownList);
    Grid.Col(1)->SetButtonType(btNormal);
    TtsDropDownStyle Style;
    // The column wins here, and the style must come from the column as well. Mixing levels would
    // pair btNormal with the row's ddDropDownList; the expected style is ddDropDown.
    EXPECT_EQ(Grid.GiveCellButton(1, 2, Style), btNormal);
    EXPECT_EQ(Style, ddDropDown);
    Grid.SetDrawOverlap(doDrawRowOnTop);
    EXPECT_EQ(Grid.GiveCellButton(1, 2, Style), btCombo);
    EXPECT_EQ(Style, ddDropDownList);
    EXPECT_EQ(Grid.GiveCellButtonType(3, 3), btNone);

    // A read-only cell loses its button once the grid's read-only button setting is off, even
    // though row 2 still asks for a combo.
    Grid.SetCellReadOnly(1, 2, roOn);
    Grid.SetReadOnlyButton(false);
    EXPECT_EQ(Grid.GiveCellButtonType(1, 2), btNone);
}

TEST_F(CellProperties, SpinSettingsCountOnlyWithASpinButton)
{
    // The options are stored while the button type is btNone, yet the cell answers 0 until a spin
    // button is set. They need not be set again after that.
    Grid.Col(1)->SetSpinOptions(SpinOptionBit(spoKeyEdit));
    Grid.Col(1)->SetButtonType(btNone);
    EXPECT_EQ(Grid.GiveCellSpinOptions(1, 1), 0);
    Grid.Col(1)->SetButtonType(btVertSpin);
    EXPECT_EQ(Grid.GiveCellSpinOptions(1, 1), SpinOptionBit(spoKeyEdit));
    EXPECT_EQ(Grid.GiveCellSpinIncrement(1, 1), 1.0);
    // Column 9 lies outside the grid. The query answers 0.0 instead of raising an error, unlike
    // the setters.
    EXPECT_EQ(Grid.GiveCellSpinIncrement(9, 1), 0.0);
}

TEST_F(CellProperties, MaskNameAndControlType)
{
    Grid.Col(2)->SetMaskName("Date");
    EXPECT_EQ(Grid.GiveCellMaskName(2, 1), "Date");
    // The column's mask still wins at (2, 1) under the initial overlap. Column 1 has no mask, so
    // the row's "Code" shows through there.
    Grid.SetRowMaskName(1, "Code");
    EXPECT_EQ(Grid.GiveCellMaskName(2, 1), "Date");
    EXPECT_EQ(Grid.GiveCellMaskName(1, 1), "Code");
    Grid.SetCellMaskName(2, 1, "Own");
    EXPECT_EQ(Grid.GiveCellMaskName(2, 1), "Own");
    EXPECT_EQ(Grid.GiveCellMaskName(9, 1), "");
    EXPECT_EQ(Grid.GiveCellControlType(1, 1), ctText);
    EXPECT_EQ(Grid.GiveCellControlType(0, 1), ctNone);
    EXPECT_EQ(Grid.GiveCellControlType(5, 1), ctNone);
}

TEST_F(CellProperties, ThreeDIsAnyLevel)
{
    EXPECT_FALSE(Grid.GiveCell3D(1, 1));
    // Row 1's flag is enough for cell (2, 1), with neither its column nor the cell itself set.
    Grid.SetRowIs3D(1, true);
    EXPECT_TRUE(Grid.GiveCell3D(2, 1));
    EXPECT_TRUE(Grid.GiveCell3D(0, 0));
    // The corner cell follows the heading setting and not row 1's flag, so switching the headings
    // off changes its answer.
    Grid.SetHeading3D(false);
    EXPECT_FALSE(Grid.GiveCell3D(0, 0));
}

TEST_F(CellProperties, RowObjectsComeAndGoWithTheirProperties)
{
    // A new grid already holds one row object, the one for the heading row.
    EXPECT_EQ(Grid.GridRows()->ObjectCount(), 1);
    // Writing the default to a row without an object must not create one.
    Grid.SetRowColor(2, clNone);
    EXPECT_EQ(Grid.GetRow(2), nullptr);
    Grid.SetRowColor(2, clRed);
    ASSERT_NE(Grid.GetRow(2), nullptr);
    EXPECT_EQ(Grid.GetRowColor(2), clRed);
    // The colour was the row's last property that differed from its default, so clearing it drops
    // the object.
    Grid.SetRowColor(2, clNone);
    EXPECT_EQ(Grid.GetRow(2), nullptr);
}

TEST_F(CellProperties, CellElementsComeAndGoWithTheirProperties)
{
    Grid.SetCellColor(1, 1, clNone);
    EXPECT_EQ(Grid.GetCellPropSet()->Count(), 0);
    Grid.SetCellColor(1, 1, clRed);
    EXPECT_EQ(Grid.GetCellPropSet()->Count(), 1);
    // The spin increment is a second reason to keep the element, which therefore survives the
    // clearing of the colour.
    Grid.SetCellSpinIncrement(1, 1, 2.0);
    Grid.SetCellColor(1, 1, clNone);
    EXPECT_EQ(Grid.GetCellPropSet()->Count(), 1);
    // 1.0 is the default increment, so this removes the last reason and the element goes. The
    // index sets of column 1 and row 1 go with it and answer nullptr.
    Grid.SetCellSpinIncrement(1, 1, 1.0);
    EXPECT_EQ(Grid.GetCellPropSet()->Count(), 0);
    EXPECT_EQ(Grid.ColPropRows(1), nullptr);
    EXPECT_EQ(Grid.RowPropCols(1), nullptr);
}

TEST_F(CellProperties, ElementsAreOrderedRowsFirst)
{
    // Cell (2, 1) must be listed before cell (1, 2) because row 1 precedes row 2. Sorting by
    // column first would swap them.
    Grid.SetCellColor(2, 1, clRed);
    Grid.SetCellColor(1, 2, clRed);
    auto Elements = Grid.GetCellPropSet()->Elements();
    ASSERT_EQ(Elements.size(), 2u);
    EXPECT_EQ(Elements[0]->DataCol, 2);
    EXPECT_EQ(Elements[1]->DataCol, 1);
}

// A setter on a cell outside the grid that was just read must raise its
// index error and leave the property set alone, not answer from the cache
// and file an element past the index lists.
TEST_F(CellProperties, SetterOutsideTheGridChecksBeforeTheCache)
{
    // With an element somewhere the lookups fill the cache.
    Grid.SetCellColor(2, 2, clBlue);
    // Reading outside the grid answers clNone and raises nothing, but it does leave the cache
    // valid, which is the state the calls below depend on.
    EXPECT_EQ(Grid.GetCellColor(9, 1), clNone);
    EXPECT_TRUE(TtsBaseGridTestAccess::LastCellValid(Grid));
    EXPECT_EQ(ErrorOf([&] { Grid.GetCellElement(9, 1, true); }),
              "tsGrid1: Column index 9 out of range");
    // Read the cell again before each setter, so that the cache holds the very cell the setter is
    // given.
    EXPECT_EQ(Grid.GetCellColor(9, 1), clNone);
    EXPECT_EQ(ErrorOf([&] { Grid.SetCellColor(9, 1, clRed); }),
              "tsGrid1: Column index 9 out of range");
    EXPECT_EQ(Grid.GetCellColor(1, 9), clNone);
    EXPECT_EQ(ErrorOf([&] { Grid.SetCellColor(1, 9, clRed); }),
              "tsGrid1: Row index 9 out of range");
    // The refused setters filed nothing: the one element left is that of cell (2, 2).
    EXPECT_EQ(Grid.GetCellPropSet()->Count(), 1);
}

TEST_F(CellProperties, MessagesAreVerbatim)
{
    // Gives the lookups by field name one name to find: "Sex" has to miss and "age" has to hit.
    Grid.Col(1)->SetFieldName("Age");
    struct Case
    {
        const char *Name;
        std::function<void()> Action;
        const char *Message;
    };
    // Each action must raise. "Yes" is refused as check box values because it has no '|' to divide
    // a checked from an unchecked part.
    const Case Cases[] = {
        {"row index", [&] { Grid.GetRowId(7); }, "tsGrid1: Row index 7 out of range"},
        {"column index", [&] { Grid.Col(0); }, "tsGrid1: Column index 0 out of range"},
        {"insert row", [&] { Grid.InsertRow(6); }, "tsGrid1: Row index 6 out of range"},
        {"field name", [&] { Grid.GetCol(Variant("Sex")); }, "tsGrid1: Unknown field name 'Sex'"},
        {"text value", [&] { Grid.CheckVarType(ctText, Variant(int32_t{1})); },
         "tsGrid1: Invalid cell value. A text column requires a value of type string"},
        {"check value", [&] { Grid.CheckVarType(ctCheck, Variant(1.5)); },
         "tsGrid1: Invalid cell value. A checkbox column requires a value of type "
         "TCheckBoxState or string"},
        {"picture value", [&] { Grid.CheckVarType(ctPicture, Variant(1.5)); },
         "tsGrid1: Invalid cell value. A picture column requires a value of type TBitmap or "
         "string"},
        {"check box values", [&] { Grid.SetCheckBoxValues("Yes"); },
         "tsGrid1: Invalid CheckBoxValues. CheckBoxValues have the format "
         "'Checked|Unchecked|Grayed'. The Grayed value is optional"},
        {"column check box values", [&] { Grid.Col(1)->SetCheckBoxValues("Yes"); },
         "tsGrid1: Invalid CheckBoxValues. CheckBoxValues have the format "
         "'Checked|Unchecked|Grayed'. The Grayed value is optional"},
    };
    for (const Case &C : Cases)
        EXPECT_EQ(ErrorOf(C.Action), C.Message) << C.Name;
    // Field names are matched without regard to case.
    EXPECT_EQ(Grid.GetCol(Variant("age")), Grid.Col(1));
    // The refused check box values were not stored on the grid.
    EXPECT_EQ(Grid.CheckBoxValues(), "");
    // Null is accepted as the value of a check box cell, although 1.5 is not.
    EXPECT_EQ(ErrorOf([&] { Grid.CheckVarType(ctCheck, Null); }), "no error");
}

TEST_F(CellProperties, CellLoadedValueMustSuitTheCell)
{
    Grid.Col(1)->SetControlType(ctCheck);
    // The handler replaces the value through its reference argument, and the grid checks the
    // result against the cell's control type before handing it out.
    Grid.OnCellLoaded = [](TObject *, int32_t, int32_t, Variant &V) { V = Variant(2.5); };
    EXPECT_EQ(ErrorOf([&] { Grid.GetCellValue(1, 1); }),
              "tsGrid1: Invalid cell value. A checkbox column requires a value of type "
              "TCheckBoxState or string");
    // Column 2 has no control type set, and there the integer is let through.
    Grid.OnCellLoaded = [](TObject *, int32_t, int32_t, Variant &V) { V = Variant(int32_t{7}); };
    EXPECT_EQ(VarToStr(Grid.GetCellValue(2, 1)), "7");
}

TEST_F(CellProperties, ResetsReturnEveryLevelToItsDefaults)
{
    // Cell (1, 1) gets two properties, so its element disappears only if both the colour and the
    // 3D flag are reset.
    Grid.SetCellColor(1, 1, clRed);
    Grid.SetCellIs3D(1, 1, true);
    Grid.SetRowColor(2, clRed);
    Grid.SetRowChanged(3, true);
    Grid.Col(1)->SetColor(clRed);
    // One call has to reach cells, rows and columns alike. The set names each property changed
    // above; the row's changed flag is covered by prChanged.
    Grid.ResetProperties(TtsProperties{prColor, prIs3D, prChanged});
    EXPECT_EQ(Grid.GetCellPropSet()->Count(), 0);
    EXPECT_EQ(Grid.GetRow(2), nullptr);
    EXPECT_FALSE(Grid.GetRowChanged(3));
    EXPECT_EQ(Grid.Col(1)->Color(), clNone);
}

TEST_F(CellProperties, ColumnMovesKeepBothMapsInStep)
{
    std::vector<int32_t> Moves;
    Grid.OnColMoved = [&](TObject *, int32_t To, int32_t, bool) { Moves.push_back(To); };
    // Moving column 1 to position 3 shifts the columns between one place to the left: position 1
    // now shows data column 2, and position 3 shows data column 1.
    Grid.Col(1)->SetDisplayCol(3);
    EXPECT_EQ(Moves, std::vector<int32_t>{3});
    // The two maps must be inverses of each other, so going from position to data column and back
    // returns the position. The row bar at 0 is included.
    for (int32_t D = 0; D < Grid.ColCount(); ++D)
        EXPECT_EQ(Grid.GetDisplayCol(Grid.GetDataCol(D)), D);
    EXPECT_EQ(Grid.GetDataCol(1), 2);
    EXPECT_EQ(Grid.GetDataCol(3), 1);
    // Position 0 belongs to the row bar and 9 is past the end. Neither move takes place, so the
    // event count stays at 1.
    Grid.Col(1)->SetDisplayCol(0);
    Grid.Col(1)->SetDisplayCol(9);
    EXPECT_EQ(Moves.size(), 1u);
}

// ---- Against a model ----------------------------------------------------------

// The colour each level holds, and the answer the grid must give, kept in
// plain containers beside a grid that is changed at random.
struct ColourModel
{
    // A column or row that was cleared stays in its map with clNone, which Give treats like a
    // missing entry. Cells differ: a cleared cell is erased, so the size of Cells can be compared
    // with the grid's element count.
    std::map<int32_t, TColor> Cols;
    std::map<int32_t, TColor> Rows;
    std::map<std::pair<int32_t, int32_t>, TColor> Cells;
    std::set<int32_t> RowFlags3D;

    // A cell entry wins outright; otherwise the overlap decides which of column and row is asked
    // first, and clNone passes the question on. With column 2 blue, row 3 clNone and the row on
    // top, First is clNone and Second is blue, so blue is returned. If both are clNone the answer
    // is clWindow.
    TColor Give(int32_t C, int32_t R, TtsDrawOverlap Overlap) const
    {
        auto Cell = Cells.find({C, R});
        if (Cell != Cells.end())
            return Cell->second;
        auto Col = Cols.find(C);
        auto Row = Rows.find(R);
        TColor ColColour = Col == Cols.end() ? clNone : Col->second;
        TColor RowColour = Row == Rows.end() ? clNone : Row->second;
        TColor First = Overlap == doDrawColOnTop ? ColColour : RowColour;
        TColor Second = Overlap == doDrawColOnTop ? RowColour : ColColour;
        if (First != clNone)
            return First;
        if (Second != clNone)
            return Second;
        return clWindow;
    }
};

TEST_F(CellProperties, RandomSettingsAgreeWithAModel)
{
    constexpr int32_t NCols = 6;
    constexpr int32_t NRows = 9;
    Grid.SetCols(NCols);
    Grid.SetRows(NRows);
    // clNone is in the palette so that colours are also cleared during the run, which exercises
    // the removal of objects and elements.
    const TColor Palette[] = {clNone, clRed, clBlue, clGreen};
    ColourModel Model;
    // The fixed seed gives the same sequence on each run, so a failure can be repeated.
    std::mt19937 Random(1234);
    // Answers 0 to N - 1. The modulo is taken on unsigned values and cannot be negative.
    auto Pick = [&](int N) { return static_cast<int32_t>(Random() % static_cast<unsigned>(N)); };

    for (int Step = 0; Step < 3000; ++Step) {
        TColor Colour = Palette[Pick(4)];
        // Reach one past either end now and then: those must not change anything.
        int32_t C = Pick(NCols + 2);
        // Gives 0 to 10 for the nine rows, so 0 and 10 are the two outside values. For columns
        // they are 0 and 7.
        int32_t R = Pick(NRows + 2);
        switch (Pick(6)) {
        case 0:
            if (C >= 1 && C <= NCols) {
                Grid.Col(C)->SetColor(Colour);
                Model.Cols[C] = Colour;
            }
            break;
        case 1:
            if (R >= 1 && R <= NRows) {
                Grid.SetRowColor(R, Colour);
                Model.Rows[R] = Colour;
            } else {
                // The heading row 0 is refused here just like row 10, and the model is left as it
                // was.
                EXPECT_THROW(Grid.SetRowColor(R, Colour), EInvalidGridOperation);
            }
            break;
        case 2:
        case 3:
            // Read first, so that the cache holds this very cell.
            Grid.GetCellColor(C, R);
            if (C >= 1 && C <= NCols && R >= 1 && R <= NRows) {
                Grid.SetCellColor(C, R, Colour);
                // The grid drops the element of a cell whose colour is cleared, so the model has
                // to erase the entry instead of storing clNone.
                if (Colour == clNone)
                    Model.Cells.erase({C, R});
                else
                    Model.Cells[{C, R}] = Colour;
            } else {
                EXPECT_THROW(Grid.SetCellColor(C, R, Colour), EInvalidGridOperation);
            }
            break;
        case 4:
            // The overlap affects answers, not stored colours, so the model does not record it.
            // The comparison below sets it explicitly.
            Grid.SetDrawOverlap(Pick(2) ? doDrawRowOnTop : doDrawColOnTop);
            break;
        case 5:
            // A read on its own moves the cache to another cell, or outside the grid, between two
            // writes.
            Grid.GetCellColor(C, R);
            break;
        }
    }
    for (auto Overlap : {doDrawColOnTop, doDrawRowOnTop}) {
        Grid.SetDrawOverlap(Overlap);
        for (int32_t C = 1; C <= NCols; ++C)
            for (int32_t R = 1; R <= NRows; ++R)
                ASSERT_EQ(Grid.GiveCellColor(C, R, false), Model.Give(C, R, Overlap))
                    << C << "," << R;
    }
    // Exactly the rows with a colour have an object, besides the heading.
    int32_t Coloured = 0;
    for (auto &[R, Colour] : Model.Rows) {
        EXPECT_EQ(Grid.GetRow(R) != nullptr, Colour != clNone) << R;
        // The comparison adds 1 for a coloured row and 0 for a row left in the model with clNone.
        Coloured += Colour != clNone;
    }
    EXPECT_EQ(Grid.GridRows()->ObjectCount(), Coloured + 1);
    // Exactly the coloured cells have elements, and the index sets agree.
    EXPECT_EQ(Grid.GetCellPropSet()->Count(), static_cast<int32_t>(Model.Cells.size()));
    for (int32_t C = 1; C <= NCols; ++C)
        for (int32_t R = 1; R <= NRows; ++R) {
            bool Has = Model.Cells.count({C, R}) != 0;
            // Either index set may be nullptr when its column or row has no elements, hence the
            // null tests before Get.
            TtsIntegerSet *ByCol = Grid.ColPropRows(C);
            TtsIntegerSet *ByRow = Grid.RowPropCols(R);
            EXPECT_EQ(ByCol && ByCol->Get(R), Has);
            EXPECT_EQ(ByRow && ByRow->Get(C), Has);
            EXPECT_EQ(Grid.GetCellElement(C, R, true) != nullptr, Has);
        }
}

TEST_F(CellProperties, FixedCountsKeepOneScrollingColumn)
{
    // The requested count is kept as given, while the count in effect is limited to leave one
    // column that can scroll. FixedCols includes the row bar; FixedColsInUse does not.
    Grid.SetFixedColCount(9);
    EXPECT_EQ(Grid.FixedColCount(), 9);
    EXPECT_EQ(Grid.FixedCols(), Grid.ColCount() - 1);
    EXPECT_EQ(Grid.FixedColsInUse(), Grid.Cols() - 1);
    // A negative count is ignored and the earlier 9 stays.
    Grid.SetFixedColCount(-1);
    EXPECT_EQ(Grid.FixedColCount(), 9);
    // One fixed column plus the row bar makes 2, with a width of 14 + 64 = 78.
    Grid.SetFixedColCount(1);
    EXPECT_EQ(Grid.FixedCols(), 2);
    EXPECT_EQ(Grid.FixedWidth(), 14 + 64);
    // Two fixed rows plus the heading make 3, with heights adding up to 15 + 14 + 14 = 43.
    Grid.SetFixedRowCount(2);
    EXPECT_EQ(Grid.FixedRows(), 3);
    EXPECT_EQ(Grid.FixedHeight(), 15 + 14 + 14);
}

TEST_F(CellProperties, FromNoColumnsToOneTheRowBarIsFixedAgain)
{
    // With no columns at all, not even the row bar counts as fixed. Adding a column must restore
    // both its fixed state and its width of 14.
    Grid.SetCols(0);
    EXPECT_EQ(Grid.FixedCols(), 0);
    Grid.SetCols(1);
    EXPECT_EQ(Grid.FixedCols(), 1);
    EXPECT_EQ(Grid.GetColWidths(0), 14);
}

// Hiding and showing columns and rows at random keeps the lists of visible
// display positions equal to the positions a plain set holds.
TEST_F(CellProperties, VisiblePositionsFollowHidesAndMoves)
{
    constexpr int32_t N = 7;
    Grid.SetCols(N);
    Grid.SetRows(N);
    std::set<int32_t> HiddenCols;
    std::set<int32_t> HiddenRows;
    std::mt19937 Random(7);
    for (int Step = 0; Step < 300; ++Step) {
        // A data number from 1 to 7. The hidden sets are keyed by data number, so moving a column
        // leaves them valid.
        int32_t Data = 1 + static_cast<int32_t>(Random() % N);
        bool Show = Random() % 2;
        switch (Random() % 3) {
        case 0:
            Grid.Col(Data)->SetVisible(Show);
            if (Show)
                HiddenCols.erase(Data);
            else
                HiddenCols.insert(Data);
            break;
        case 1:
            Grid.SetRowVisible(Data, Show);
            if (Show)
                HiddenRows.erase(Data);
            else
                HiddenRows.insert(Data);
            break;
        case 2:
            Grid.Col(Data)->SetDisplayCol(1 + static_cast<int32_t>(Random() % N));
            break;
        }
    }
    std::vector<int32_t> Cols;
    // Walk the display positions in order and keep those whose data column is not hidden. If data
    // column 2 stands at position 1 and is the only hidden one, the list is 2 to 7.
    for (int32_t D = 1; D <= N; ++D)
        if (!HiddenCols.count(Grid.GetDataCol(D)))
            Cols.push_back(D);
    ASSERT_EQ(Grid.VisibleCols().VisibleCount(), static_cast<int32_t>(Cols.size()));
    // GetItem counts from 1, the vector from 0.
    for (size_t I = 0; I < Cols.size(); ++I)
        EXPECT_EQ(Grid.VisibleCols().GetItem(static_cast<int32_t>(I) + 1), Cols[I]);
    std::vector<int32_t> Rows;
    for (int32_t D = 1; D <= N; ++D)
        if (!HiddenRows.count(Grid.GetDataRow(D)))
            Rows.push_back(D);
    ASSERT_EQ(Grid.VisibleRows().VisibleCount(), static_cast<int32_t>(Rows.size()));
    for (size_t I = 0; I < Rows.size(); ++I)
        EXPECT_EQ(Grid.VisibleRows().GetItem(static_cast<int32_t>(I) + 1), Rows[I]);
    // A hidden column reports width 0 at its display position, and a shown one has its 64 back,
    // however often it was hidden or moved.
    for (int32_t C = 1; C <= N; ++C)
        EXPECT_EQ(Grid.GetColWidths(Grid.GetDisplayCol(C)), HiddenCols.count(C) ? 0 : 64) << C;
    // A hidden row needs an object to hold that state, and showing it again drops the object. The
    // extra 1 is the heading row.
    EXPECT_EQ(Grid.GridRows()->ObjectCount(), 1 + static_cast<int32_t>(HiddenRows.size()));
}

TEST_F(CellProperties, DisplayMapsFollowAPermutation)
{
    constexpr int32_t N = 8;
    Grid.SetCols(N);
    Grid.SetRows(N);
    // Entry 0 stands for the row bar or the heading row. From and To start at 1, so that entry
    // never moves.
    std::vector<int32_t> ColOrder(N + 1);
    std::vector<int32_t> RowOrder(N + 1);
    for (int32_t I = 0; I <= N; ++I)
        ColOrder[static_cast<size_t>(I)] = RowOrder[static_cast<size_t>(I)] = I;
    std::mt19937 Random(99);
    for (int Step = 0; Step < 200; ++Step) {
        int32_t From = 1 + static_cast<int32_t>(Random() % N);
        int32_t To = 1 + static_cast<int32_t>(Random() % N);
        // Erasing first and then inserting at To leaves the item at index To whichever way it
        // moves. Moving 1 to 3 turns 0, 1, 2, 3, 4 into 0, 2, 3, 4 and then 0, 2, 3, 1, 4.
        auto Move = [&](std::vector<int32_t> &Order) {
            int32_t Data = Order[static_cast<size_t>(From)];
            Order.erase(Order.begin() + From);
            Order.insert(Order.begin() + To, Data);
        };
        if (Random() % 2) {
            // From is a display position, but columns and rows are addressed by data number, so it
            // is translated before the move.
            Grid.Col(Grid.GetDataCol(From))->SetDisplayCol(To);
            Move(ColOrder);
        } else {
            Grid.SetDisplayRownr(Grid.GetDataRow(From), To);
            Move(RowOrder);
        }
    }
    // Checks both directions, position to data and data to position, since a move has to update
    // the two maps together.
    for (int32_t D = 0; D <= N; ++D) {
        EXPECT_EQ(Grid.GetDataCol(D), ColOrder[static_cast<size_t>(D)]);
        EXPECT_EQ(Grid.GetDataRow(D), RowOrder[static_cast<size_t>(D)]);
        EXPECT_EQ(Grid.GetDisplayCol(ColOrder[static_cast<size_t>(D)]), D);
        EXPECT_EQ(Grid.GetDisplayRow(RowOrder[static_cast<size_t>(D)]), D);
    }
}

} // namespace
