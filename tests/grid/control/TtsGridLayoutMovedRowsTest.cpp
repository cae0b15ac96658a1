// A saved layout with moved rows loaded into a grid whose rows were sized
// and moved since: each row gets back its own height and place, and no
// height stays behind at a place another row now takes.
#include "grid/control/TtsGrid.h"
#include "grid/parts/TtsGridRows.h"
#include "grid/control/TtsGridStreamComponent.h"
#include "platform/vcl/TForm.h"
#include "platform/vcl/TStream.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Each check saves a layout from one grid, loads it into a second grid that was changed
// beforehand, and compares the two. ScreenHeights reads the heights by display position, Order
// reads which data row stands at each position, and GetRowHeight is asked by data row. Agreement
// in all three means that the heights followed their rows and not just their places. The source
// stays unchanged after saving, and each case gets a fresh target.
std::vector<int32_t> ScreenHeights(TtsGrid &G)
{
    std::vector<int32_t> V;
    for (int32_t P = 1; P <= G.Rows(); ++P)
        V.push_back(G.GetRowHeights(P));
    return V;
}

// Indexed by display position and holding data row numbers, so a grid whose row 2 went to place 4
// gives 1, 3, 4, 2, 5.
std::vector<int32_t> Order(TtsGrid &G)
{
    std::vector<int32_t> V;
    for (int32_t P = 1; P <= G.Rows(); ++P)
        V.push_back(G.GetDataRow(P));
    return V;
}

} // namespace

TEST(LayoutMovedRows, LoadingPutsEveryRowBackWithItsOwnHeight)
{
    TtsGrid Saved(nullptr);
    Saved.SetBounds(0, 0, 300, 200);
    Saved.ResizeRows = rrSingle;
    Saved.SetCols(2);
    Saved.SetRows(5);
    Saved.SetRowHeight(2, 30);
    Saved.SetDisplayRownr(2, 4);
    // The whole layout, and only the rows' heights and places.
    for (bool Whole : {true, false}) {
        TMemoryStream S;
        if (Whole) {
            Saved.SaveToStream(S, false);
        } else {
            TtsProperties Props;
            Props.Include(prHeight);
            Props.Include(prDisplayNumber);
            Saved.SavePropToStream(S, PropKindBit(pkRows), Props, false);
        }

        struct Case
        {
            const char *Name;
            std::function<void(TtsGrid &)> Since;
        };
        const std::vector<Case> Cases{
            {"nothing changed", [](TtsGrid &) {}},
            {"rows sized by the user",
             [](TtsGrid &G) {
                 // The saved layout has no own height for row 4, so the 40 has to vanish on
                 // loading, while the 9 of row 2 has to become 30.
                 G.GridRows()->CopyRowHeight(4, 40);
                 G.GridRows()->CopyRowHeight(2, 9);
             }},
            {"another row sized", [](TtsGrid &G) { G.SetRowHeight(4, 40); }},
            {"rows moved and sized",
             [](TtsGrid &G) {
                 G.SetRowHeight(5, 22);
                 G.SetDisplayRownr(5, 1);
                 G.SetDisplayRownr(3, 5);
             }},
            {"the saved row moved elsewhere and sized",
             [](TtsGrid &G) {
                 G.SetRowHeight(2, 18);
                 G.SetDisplayRownr(2, 1);
             }},
        };
        for (const Case &C : Cases) {
            TForm Form(nullptr);
            Form.SetBounds(0, 0, 320, 240);
            // Declared after Form, so the grid is destroyed first and never outlives its parent.
            TtsGrid Grid(nullptr);
            Grid.SetParent(&Form);
            Grid.SetBounds(0, 0, 300, 200);
            Grid.SetCols(2);
            Grid.SetRows(5);
            Form.Show();
            C.Since(Grid);
            Grid.Update();
            // All cases read the same stream, and the save or load before left its position behind
            // the layout.
            S.SetPosition(0);
            Grid.LoadFromStream(S, cmaNone);
            EXPECT_EQ(Order(Grid), Order(Saved)) << C.Name << Whole;
            EXPECT_EQ(ScreenHeights(Grid), ScreenHeights(Saved)) << C.Name << Whole;
            for (int32_t R = 1; R <= 5; ++R)
                EXPECT_EQ(Grid.GetRowHeight(R), Saved.GetRowHeight(R)) << C.Name << " row " << R;
        }
    }
}

TEST(LayoutMovedRows, LoadingLeavesNoHeightOfTheGridBehind)
{
    struct Case
    {
        const char *Name;
        bool SourceMoved, TargetMoved;
    };
    // The flags cover the ways the orders can differ: with both set, the source stands as 2, 3, 4,
    // 1, 5 and the target as 3, 1, 2, 4, 5 before the load.
    for (const Case &K : {Case{"neither moved", false, false}, Case{"source moved", true, false},
                          Case{"target moved", false, true}, Case{"both moved", true, true}}) {
        // A source whose rows all have the default height.
        TtsGrid Source(nullptr);
        Source.SetBounds(0, 0, 300, 200);
        Source.SetCols(2);
        Source.SetRows(5);
        if (K.SourceMoved)
            Source.SetDisplayRownr(1, 4);
        TMemoryStream S;
        Source.SaveToStream(S, false);

        TForm Form(nullptr);
        Form.SetBounds(0, 0, 320, 240);
        TtsGrid Grid(nullptr);
        Grid.SetParent(&Form);
        Grid.SetBounds(0, 0, 300, 200);
        Grid.SetCols(2);
        Grid.SetRows(5);
        Form.Show();
        // The source has only default heights, so a 50 found after loading, at row 3 or at the
        // place it stood on, would be a leftover.
        Grid.SetRowHeight(3, 50);
        if (K.TargetMoved)
            Grid.SetDisplayRownr(3, 1);
        Grid.Update();
        S.SetPosition(0);
        Grid.LoadFromStream(S, cmaNone);
        EXPECT_EQ(Order(Grid), Order(Source)) << K.Name;
        EXPECT_EQ(ScreenHeights(Grid), ScreenHeights(Source)) << K.Name;
        for (int32_t R = 1; R <= 5; ++R)
            EXPECT_EQ(Grid.GetRowHeight(R), Source.GetRowHeight(R)) << K.Name << " row " << R;
    }
}
