// Where the grid's cells lie and what is in view, against a plain walk over
// the column widths and row heights kept in vectors: random hidden, fixed
// and huge columns and rows at random top-left cells.
#include "grid/control/TtsGrid.h"
#include "grid/parts/TtsCol.h"

#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

// One axis as the model sees it: the extents of the display positions
// (position 0 the row bar or heading), the fixed count (row bar or heading
// included) and the first scrolled position shown.
struct GeometryAxis
{
    std::vector<int64_t> Extent;
    int32_t Fixed = 1;
    int32_t First = 1;
    int32_t Client = 0;

    // The position under a pixel, -1 when none.
    int32_t At(int64_t P) const
    {
        int64_t X = 0;
        auto Walk = [&](int32_t I) {
            if (Extent[I] > 0 && P >= X && P < X + Extent[I])
                return true;
            X += Extent[I];
            return false;
        };
        for (int32_t I = 0; I < Fixed && I < int32_t(Extent.size()); ++I)
            if (Walk(I))
                return I;
        for (int32_t I = First; I < int32_t(Extent.size()); ++I)
            if (Walk(I))
                return I;
        return -1;
    }

    // Left edge of a shown position, -1 when not shown.
    int64_t Offset(int32_t Index) const
    {
        int64_t X = 0;
        for (int32_t I = 0; I < Fixed; ++I) {
            if (I == Index)
                return X;
            X += Extent[I];
        }
        for (int32_t I = First; I < int32_t(Extent.size()); ++I) {
            if (I == Index)
                return X;
            X += Extent[I];
        }
        return -1;
    }

    int64_t FixedExtent() const
    {
        int64_t S = 0;
        for (int32_t I = 0; I < Fixed; ++I)
            S += Extent[I];
        return S;
    }

    // Whole shown cells plus the fraction of the next one, fixed data cells
    // included, hidden ones not counted.
    double Fraction() const
    {
        int64_t X = Extent[0];
        double N = 0;
        auto Step = [&](int32_t I, bool &Stop) {
            if (X + Extent[I] > Client) {
                Stop = true;
                for (int32_t J = I; J < int32_t(Extent.size()); ++J)
                    if (Extent[J] > 0) {
                        if (X < Client)
                            N += double(Client - X) / double(Extent[J]);
                        break;
                    }
                return;
            }
            X += Extent[I];
            if (Extent[I] > 0)
                N += 1;
        };
        bool Stop = false;
        for (int32_t I = 1; I < Fixed && !Stop; ++I)
            Step(I, Stop);
        for (int32_t I = std::max(First, Fixed); I < int32_t(Extent.size()) && !Stop; ++I)
            Step(I, Stop);
        return N;
    }

    // The largest first position that still shows the last one.
    int32_t MaxFirst() const
    {
        int32_t Last = int32_t(Extent.size()) - 1;
        int32_t Low = -1, High = -1;
        for (int32_t I = Fixed; I <= Last; ++I)
            if (Extent[I] > 0) {
                if (Low < 0)
                    Low = I;
                High = I;
            }
        if (Low < 0)
            return Fixed;
        int32_t R = Last;
        int64_t H = FixedExtent() + Extent[R];
        while (R > Fixed && H + Extent[R - 1] <= Client) {
            --R;
            H += Extent[R];
        }
        while (R <= Last && Extent[R] == 0 && R > 0)
            ++R;
        return std::max({std::min(R, High), Low, Fixed});
    }
};

struct GeometryScenario
{
    TtsGrid Grid{nullptr};
    GeometryAxis Cols, Rows;
};

void Build(GeometryScenario &S, std::mt19937 &Rng)
{
    TtsGrid &G = S.Grid;
    auto Pick = [&](int Lo, int Hi) { return std::uniform_int_distribution<int>(Lo, Hi)(Rng); };
    int32_t NCols = Pick(1, 12), NRows = Pick(1, 30);
    G.SetBorderStyle(bsNone);
    G.SetBounds(0, 0, Pick(20, 400), Pick(20, 300));
    G.SetCols(NCols);
    G.SetRows(NRows);
    G.SetFixedColCount(Pick(0, std::min(2, NCols)));
    G.SetFixedRowCount(Pick(0, std::min(2, NRows)));
    G.SetRowBarOn(Pick(0, 4) > 0);
    G.SetHeadingOn(Pick(0, 4) > 0);
    G.SetGridLines(static_cast<TtsGridLines>(Pick(0, 3)));
    // At most one huge extent per axis: the base grid's own sums stay in
    // 32 bits, the grid's are taken in 64.
    bool HugeCol = false, HugeRow = false;
    for (int32_t C = 1; C <= NCols; ++C) {
        int Kind = Pick(0, 9);
        bool Huge = Kind == 0 && !HugeCol;
        HugeCol = HugeCol || Huge;
        G.Col(C)->SetWidth(Huge ? 2000000000 : Pick(1, 90));
        if (Kind == 1)
            G.Col(C)->SetVisible(false);
    }
    for (int32_t R = 1; R <= NRows; ++R) {
        int Kind = Pick(0, 9);
        bool Huge = Kind == 0 && !HugeRow;
        HugeRow = HugeRow || Huge;
        G.SetRowHeight(R, Huge ? 2000000000 : Pick(1, 40));
        if (Kind == 1)
            G.SetRowVisible(R, false);
    }
    G.HandleNeeded();
    G.SetLeftCol(Pick(G.FixedCols(), G.ColCount() - 1));
    G.SetTopRow(Pick(G.FixedRows(), G.RowCount() - 1));
    S.Cols.Fixed = G.FixedCols();
    S.Cols.First = G.LeftCol();
    S.Cols.Client = G.ClientWidth();
    for (int32_t I = 0; I < G.ColCount(); ++I) {
        TtsCol *Col = I > 0 ? G.Col(G.GetDataCol(I)) : nullptr;
        int64_t W = I == 0 ? (G.GetRowBarOn() ? G.GetRowBarWidth() : 0)
                           : (Col->Visible() ? Col->Width() : 0);
        S.Cols.Extent.push_back(W);
    }
    S.Rows.Fixed = G.FixedRows();
    S.Rows.First = G.TopRow();
    S.Rows.Client = G.ClientHeight();
    for (int32_t I = 0; I < G.RowCount(); ++I) {
        int32_t DataRow = G.GetDataRow(I);
        int64_t H = I == 0 ? (G.GetHeadingOn() ? G.GetHeadingHeight() : 0)
                           : (G.IsRowVisible(DataRow) ? G.GetRowHeight(DataRow) : 0);
        S.Rows.Extent.push_back(H);
    }
}

} // namespace

TEST(GridGeometry, HitTestsRectanglesAndLimitsAgreeWithAPlainWalk)
{
    std::mt19937 Rng(2026);
    for (int Round = 0; Round < 60; ++Round) {
        GeometryScenario S;
        Build(S, Rng);
        TtsGrid &G = S.Grid;
        SCOPED_TRACE(testing::Message()
                     << "round " << Round << " cols " << G.ColCount() << " rows " << G.RowCount()
                     << " left " << G.LeftCol() << " top " << G.TopRow());
        for (int32_t X = 0; X < G.ClientWidth(); ++X) {
            int32_t C = -2, R = -2;
            G.CellFromXY(X, 0, C, R);
            ASSERT_EQ(C, S.Cols.At(X)) << "x " << X;
        }
        for (int32_t Y = 0; Y < G.ClientHeight(); ++Y) {
            int32_t C = -2, R = -2;
            G.CellFromXY(0, Y, C, R);
            ASSERT_EQ(R, S.Rows.At(Y)) << "y " << Y;
        }
        int32_t C = 0, R = 0;
        G.CellFromXY(-1, -1, C, R);
        EXPECT_EQ(C, -1);
        EXPECT_EQ(R, -1);
        G.ColRowFromXY(-5, G.ClientHeight() + 5, C, R);
        EXPECT_EQ(C, 0);
        EXPECT_EQ(R, G.RowCount() - 1);

        for (int32_t Col = 0; Col < G.ColCount(); ++Col)
            for (int32_t Row = 0; Row < G.RowCount(); ++Row) {
                TRect Rc = G.CellRect(Col, Row);
                int64_t X = S.Cols.Offset(Col), Y = S.Rows.Offset(Row);
                int64_t W = S.Cols.Extent[Col], H = S.Rows.Extent[Row];
                bool Shown = X >= 0 && Y >= 0 && X < G.ClientWidth() && Y < G.ClientHeight() &&
                             W > 0 && H > 0;
                if (!Shown) {
                    // A hidden or scrolled-out cell has no rectangle unless
                    // it is a zero extent at the end of what is shown.
                    if (W > 0 && H > 0) {
                        ASSERT_EQ(Rc, TRect{}) << Col << "," << Row;
                    }
                    continue;
                }
                int64_t Right = std::min<int64_t>(X + W, G.ClientWidth());
                int64_t Bottom = std::min<int64_t>(Y + H, G.ClientHeight());
                if (Right < G.ClientWidth() || Right - X == W)
                    Right -= G.VertLineWidth();
                if (Bottom < G.ClientHeight() || Bottom - Y == H)
                    Bottom -= G.HorzLineWidth();
                ASSERT_EQ(Rc, Rect(int32_t(X), int32_t(Y), int32_t(Right), int32_t(Bottom)))
                    << Col << "," << Row;
            }

        EXPECT_NEAR(G.GetVisibleRows(), S.Rows.Fraction(), 1e-9);
        EXPECT_NEAR(G.GetVisibleCols(), S.Cols.Fraction(), 1e-9);
        EXPECT_GE(G.GetVisibleRows(), 0.0);
        EXPECT_GE(G.GetVisibleCols(), 0.0);
        EXPECT_EQ(G.GetMaxTopRow(), S.Rows.MaxFirst());
        EXPECT_EQ(G.GetMaxLeftCol(), S.Cols.MaxFirst());
    }
}

TEST(GridGeometry, TenRowsAndAQuarterAreInView)
{
    TtsGrid G(nullptr);
    G.SetBorderStyle(bsNone);
    G.SetRows(30);
    G.SetDefaultRowHeight(20);
    // Scroll bars would take room from the rows counted here.
    G.SetScrollBars(ssNone);
    G.SetBounds(0, 0, 200, 15 + 10 * 20 + 5);
    G.HandleNeeded();
    EXPECT_DOUBLE_EQ(G.GetVisibleRows(), 10.25);
    G.SetRowVisible(3, false);
    EXPECT_DOUBLE_EQ(G.GetVisibleRows(), 10.25) << "the hidden row neither counts nor shows";
    // Everything fits: the largest top row is the first scrolled one.
    G.SetRows(5);
    EXPECT_EQ(G.GetMaxTopRow(), G.FixedRows());
}

TEST(GridGeometry, TheFixedPartLargerThanTheClientGivesNoNegativeCount)
{
    TtsGrid G(nullptr);
    G.SetBorderStyle(bsNone);
    G.SetRows(10);
    G.SetCols(5);
    G.SetFixedRowCount(2);
    G.SetFixedColCount(2);
    G.SetHeadingHeight(60);
    G.SetRowBarWidth(90);
    G.SetBounds(0, 0, 50, 40);
    G.HandleNeeded();
    EXPECT_EQ(G.GetVisibleRows(), 0.0);
    EXPECT_EQ(G.GetVisibleCols(), 0.0);
}

TEST(GridGeometry, NothingIsMeasuredWithoutAWindow)
{
    TtsGrid G(nullptr);
    EXPECT_EQ(G.CellRect(1, 1), TRect{});
    EXPECT_EQ(G.GetVisibleRows(), 0.0);
    EXPECT_EQ(G.GetMaxTopRow(), 0);
    int32_t C = 0, R = 0;
    G.CellFromXY(5, 5, C, R);
    EXPECT_EQ(C, -1);
    EXPECT_EQ(R, -1);
}
