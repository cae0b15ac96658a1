// The selection's own rules, without a grid window: how the status follows
// what is held, which changes are marked for the next report, how a range
// closes over deleted columns and rows, and how marks move with a moved
// column or row.
#include "grid/control/TtsGridSelection.h"
#include "tests/grid/control/InertSelectionHost.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The state's rules ask nothing of a grid: a selection here belongs to none.
class NoGrid : public InertSelectionHost
{};

NoGrid Detached;

auto AllShown = [](int32_t) { return true; };

// Walks First and Next until -1 rather than testing positions one by one, so a comparison with the
// result also checks the order in which the selection gives its marks.
std::vector<int32_t> Marked(const TtsSelection &S)
{
    std::vector<int32_t> V;
    for (int32_t P = S.First(); P != -1; P = S.Next(P))
        V.push_back(P);
    return V;
}

// Takes the kinds marked changed, in report order.
std::string TakeChanges(TtsGridSelection &S)
{
    // The kinds are asked in a fixed order, rows, columns, range, so marks for rows and a range
    // give "rx" whichever came first. Taking a mark clears it, so calling this also empties the
    // state for the next check.
    std::string Out;
    for (TtsSelectType Kind : {stRowSelect, stColSelect, stCellSelect})
        if (S.TakeChanged(Kind))
            Out += "rcx"[Kind];
    return Out;
}

} // namespace

TEST(GridSelectionState, StatusFollowsWhatIsHeld)
{
    struct Case
    {
        const char *Name;
        std::function<void(TtsGridSelection &)> Steps;
        TtsGridStatus Status;
        std::string Changed;
    };
    // Changed lists the kinds marked over the whole of Steps, not the net difference: a row turned
    // on and off again ends in grNormal and still gives "r". The first case passes its bounds as 3
    // then 2 and still expects columns to be held.
    const Case Cases[] = {
        {"columns added", [](auto &S) { S.Add(stColSelect, 3, 2, 7, AllShown); }, grColSelect, "c"},
        {"rows added and all removed",
         [](auto &S) {
             S.Add(stRowSelect, 2, 4, 11, AllShown);
             // The removal spans 1 to 11 while only 2 to 4 are held. It needs no exact match, and
             // the status ends because nothing is left.
             S.Remove(stRowSelect, 1, 11, 11);
         },
         grNormal, "r"},
        {"some rows removed",
         [](auto &S) {
             S.Add(stRowSelect, 2, 4, 11, AllShown);
             S.Remove(stRowSelect, 3, 3, 11);
         },
         grRowSelect, "r"},
        {"hidden columns are not added",
         [](auto &S) { S.Add(stColSelect, 1, 7, 7, [](int32_t C) { return C == 9; }); }, grNormal,
         ""},
        {"beyond the last line nothing is added",
         [](auto &S) { S.Add(stColSelect, 8, 9, 7, AllShown); }, grNormal, ""},
        {"removing from nothing marks nothing", [](auto &S) { S.Remove(stColSelect, 1, 7, 7); },
         grNormal, ""},
        {"a row turned over twice",
         [](auto &S) {
             S.Toggle(stRowSelect, 5, 5, 11, AllShown);
             S.Toggle(stRowSelect, 5, 5, 11, AllShown);
         },
         grNormal, "r"},
        {"rows added beside a range keep the range's status",
         [](auto &S) {
             // The range sets the status first; rows added afterwards are marked but do not take
             // the status over, so both marks are expected beside grCellSelect.
             S.StartRange(2, 2);
             S.Add(stRowSelect, 4, 4, 11, AllShown);
         },
         grCellSelect, "rx"},
        {"a range removed",
         [](auto &S) {
             S.StartRange(2, 2);
             S.DeleteRangeSelection();
         },
         grNormal, "x"},
        {"one column taken out",
         [](auto &S) {
             S.Add(stColSelect, 2, 3, 7, AllShown);
             // Clears the mark left by Add, so the expected "c" can come only from Unselect.
             // Column 2 is still held, which keeps the status at grColSelect.
             S.TakeChanged(stColSelect);
             S.Unselect(stColSelect, 3);
             S.Unselect(stColSelect, 3);
         },
         grColSelect, "c"},
    };
    for (const Case &C : Cases) {
        TtsGridSelection S(Detached);
        // The sizes count the fixed column and row 0, so the last lines are 7 and 11, the limits
        // passed in the steps.
        S.SetSize(8, 12);
        C.Steps(S);
        EXPECT_EQ(S.Status(), C.Status) << C.Name;
        EXPECT_EQ(TakeChanges(S), C.Changed) << C.Name;
        EXPECT_EQ(TakeChanges(S), "") << C.Name << ": the marks are taken once";
    }
}

TEST(GridSelectionState, StatusFromContentsPrefersColumnsThenRowsThenARange)
{
    TtsGridSelection S(Detached);
    S.SetSize(8, 12);
    S.CheckGridStatus();
    EXPECT_EQ(S.Status(), grNormal);
    // A range, a row and a column are held together, so CheckGridStatus has to choose. Taking away
    // the columns and then the rows shows the next choice each time.
    S.SetRange(TGridRect{2, 2, 3, 3});
    S.Rows().SetSelected(4, true);
    S.Cols().SetSelected(5, true);
    S.CheckGridStatus();
    EXPECT_EQ(S.Status(), grColSelect);
    S.Cols().Reset();
    S.CheckGridStatus();
    EXPECT_EQ(S.Status(), grRowSelect);
    S.Rows().Reset();
    S.CheckGridStatus();
    EXPECT_EQ(S.Status(), grCellSelect);

    // Emptied by deletions, the kind's status ends; another kind's stays.
    S.Cols().SetSelected(5, true);
    S.SetStatus(grColSelect);
    S.CheckEmptySelection();
    EXPECT_EQ(S.Status(), grColSelect);
    // The status falls to grNormal although no step here took the range away: CheckEmptySelection
    // only ends a status whose own kind is empty and, unlike CheckGridStatus, looks for no other
    // kind to follow it.
    S.Cols().Reset();
    S.CheckEmptySelection();
    EXPECT_EQ(S.Status(), grNormal);
}

TEST(GridSelectionState, AStatusChangeIsTakenOnceWithTheStatusBefore)
{
    TtsGridSelection S(Detached);
    S.SetSize(8, 12);
    // Starts with a value that is not the expected answer, so the later grNormal shows that the
    // call really wrote to Old.
    TtsGridStatus Old = grCellSelect;
    EXPECT_FALSE(S.TakeStatusChange(Old));
    S.Add(stRowSelect, 1, 1, 11, AllShown);
    ASSERT_TRUE(S.TakeStatusChange(Old));
    EXPECT_EQ(Old, grNormal);
    EXPECT_FALSE(S.TakeStatusChange(Old));
    S.Remove(stRowSelect, 1, 1, 11);
    ASSERT_TRUE(S.TakeStatusChange(Old));
    EXPECT_EQ(Old, grRowSelect);
}

TEST(GridSelectionState, ARangeClosesOverDeletedColumnsAndRows)
{
    struct Case
    {
        const char *Name;
        TGridRect Range;
        bool Col;
        int32_t At;
        TGridRect After;
        TtsGridStatus Status;
    };
    // Rectangles are left, top, right, bottom. Deleting column 1 before columns 2 to 4 moves both
    // edges, giving 1 to 3; deleting column 3 inside them moves only the right edge, giving 2 to
    // 3.
    const Case Cases[] = {
        {"column right of it", {2, 3, 4, 6}, true, 5, {2, 3, 4, 6}, grCellSelect},
        {"column left of it", {2, 3, 4, 6}, true, 1, {1, 3, 3, 6}, grCellSelect},
        {"column inside it", {2, 3, 4, 6}, true, 3, {2, 3, 3, 6}, grCellSelect},
        {"its only column", {2, 3, 2, 6}, true, 2, {}, grNormal},
        {"row below it", {2, 3, 4, 6}, false, 7, {2, 3, 4, 6}, grCellSelect},
        {"row above it", {2, 3, 4, 6}, false, 1, {2, 2, 4, 5}, grCellSelect},
        {"its last row", {2, 3, 4, 6}, false, 6, {2, 3, 4, 5}, grCellSelect},
        {"its only row", {2, 3, 4, 3}, false, 3, {}, grNormal},
    };
    for (const Case &C : Cases) {
        TtsGridSelection S(Detached);
        S.SetSize(8, 12);
        S.SetRange(C.Range, TGridRect{C.Range.Left, C.Range.Top, C.Range.Left, C.Range.Top});
        // SetRange marks a change of its own. It is taken here so that the later check sees only
        // what the deletion marked.
        TakeChanges(S);
        if (C.Col)
            S.DeleteSelectedCellsCol(C.At);
        else
            S.DeleteSelectedCellsRow(C.At);
        EXPECT_EQ(S.Range(), C.After) << C.Name;
        EXPECT_EQ(S.Status(), C.Status) << C.Name;
        EXPECT_EQ(TakeChanges(S), C.After == C.Range ? "" : "x") << C.Name;
        // What is shown on the window is the range that is left.
        if (C.Status == grCellSelect)
            EXPECT_EQ(S.Shown(), S.Range()) << C.Name;
        else
            EXPECT_TRUE(S.Shown().IsEmpty()) << C.Name;
    }
}

TEST(GridSelectionState, MarksMoveWithAMovedColumnOrRow)
{
    struct Case
    {
        int32_t From;
        int32_t To;
        std::vector<int32_t> After;
    };
    // Marked before: 2 and 5.
    const Case Cases[] = {
        {2, 4, {4, 5}},
        {5, 1, {1, 3}},
        {3, 6, {2, 4}},
        {6, 2, {3, 6}},
    };
    for (const Case &C : Cases) {
        TtsGridSelection S(Detached);
        S.SetSize(8, 12);
        for (int32_t P : {2, 5}) {
            S.Cols().SetSelected(P, true);
            S.Rows().SetSelected(P, true);
        }
        S.ChangeSelectedCols(C.From, C.To);
        S.ChangeSelectedRows(C.From, C.To);
        EXPECT_EQ(Marked(S.Cols()), C.After) << C.From << "->" << C.To;
        EXPECT_EQ(Marked(S.Rows()), C.After) << C.From << "->" << C.To;
    }
}

TEST(GridSelectionState, CellsOfTheHeadingAndRowBarGoWithTheirLines)
{
    TtsGridSelection S(Detached);
    S.SetSize(8, 12);
    S.Cols().SetSelected(3, true);
    S.Rows().SetSelected(4, true);
    S.SetRange(TGridRect{5, 6, 6, 7});
    struct Case
    {
        int32_t Col, Row;
        bool Held;
    };
    // Cells 4,6 and 5,8 lie just outside the range. The last three lie in the selected row or
    // column but beyond the limits 7 and 11 or below 0, so a mark on the line alone is not enough.
    const Case Cases[] = {
        {3, 0, true},  {0, 4, true},   {0, 0, false},  {2, 0, false}, {3, 9, true},
        {1, 4, true},  {5, 6, true},   {6, 7, true},   {4, 6, false}, {5, 8, false},
        {8, 4, false}, {3, 12, false}, {-1, 4, false},
    };
    for (const Case &C : Cases)
        EXPECT_EQ(S.Holds(C.Col, C.Row, 7, 11), C.Held) << C.Col << "," << C.Row;
    S.SetStatus(grColSelect);
    EXPECT_FALSE(S.Holds(5, 6, 7, 11)) << "a range counts only as the grid's kind of selection";
}
