// The selection bit set keeps count, first and last in step with its bits.
#include "grid/support/TtsSelection.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Checks the kept numbers against the bits themselves.
void ExpectConsistent(const TtsSelection &s)
{
    // Worked out from the single bits alone, so a kept number that was not updated shows up as a
    // difference.
    int32_t count = 0;
    int32_t first = -1;
    int32_t last = -1;
    for (int32_t p = 0; p < s.GetSize(); ++p) {
        if (!s.GetSelected(p))
            continue;
        ++count;
        if (first == -1)
            first = p;
        last = p;
    }
    EXPECT_EQ(s.Count(), count);
    EXPECT_EQ(s.First(), first);
    EXPECT_EQ(s.Last(), last);
}

} // namespace

TEST(TtsSelection, NewSetIsEmpty)
{
    TtsSelection s;
    s.SetSize(200);
    EXPECT_EQ(s.Count(), 0);
    EXPECT_EQ(s.First(), -1);
    EXPECT_EQ(s.Last(), -1);
    EXPECT_EQ(s.RangeCount(1, 100), 0);
    EXPECT_EQ(s.Next(0), -1);
}

TEST(TtsSelection, RangesAndNeighbours)
{
    TtsSelection s;
    s.SetSize(10);
    s.SetSelected(3, true);
    s.SetSelected(7, true);
    s.SetSelected(0, true);  // the heading position is never selectable
    // A size of 10 means positions 0 to 9, and setting a position outside them is ignored instead
    // of enlarging the set.
    s.SetSelected(10, true); // past the end
    EXPECT_EQ(s.First(), 3);
    EXPECT_EQ(s.Last(), 7);
    struct Case
    {
        int32_t a, b, count;
    } ranges[] = {{1, 5, 1},  {7, 3, 2}, {4, 6, 0}, {8, 100, 0},
                  {-5, 2, 0}, {0, 9, 2}, {5, 7, 1}, {3, 3, 1}};
    // Both ends belong to the range, they may come in either order, and parts outside the set
    // count nothing: 7 to 3 finds both positions, and 8 to 100 finds none.
    for (const Case &c : ranges)
        EXPECT_EQ(s.RangeCount(c.a, c.b), c.count) << c.a << ".." << c.b;
    EXPECT_EQ(s.Next(3), 7);
    EXPECT_EQ(s.Next(7), -1);
    EXPECT_EQ(s.Previous(3), -1);
    EXPECT_EQ(s.Previous(7), 3);
    EXPECT_FALSE(s.GetSelected(0));
    EXPECT_FALSE(s.GetSelected(-1));

    s.SetSelected(3, false);
    // Clearing the first position must search forward for the next one, here 7.
    EXPECT_EQ(s.First(), 7);
    s.SetSelected(7, false);
    EXPECT_EQ(s.First(), -1);
    EXPECT_EQ(s.Last(), -1);
    EXPECT_EQ(s.Count(), 0);
}

TEST(TtsSelection, ShrinkingDropsSelectedPositionsBeyond)
{
    TtsSelection s;
    s.SetSize(10);
    s.SetSelected(3, true);
    s.SetSelected(7, true);
    // Position 7 is cut off, so the last position has to fall back to 3.
    s.SetSize(5);
    EXPECT_EQ(s.Count(), 1);
    EXPECT_EQ(s.Last(), 3);
    EXPECT_EQ(s.First(), 3);
    s.SetSize(10);
    // Growing again must not bring back a bit that was cut off earlier.
    EXPECT_FALSE(s.GetSelected(7));
    s.SetSelected(8, true);
    // Size 4 still includes position 3 and drops 8; size 2 then drops 3 as well and leaves nothing
    // selected.
    s.SetSize(4);
    ExpectConsistent(s);
    s.SetSize(2);
    ExpectConsistent(s);
    EXPECT_EQ(s.Count(), 0);
}

TEST(TtsSelection, StaysConsistentUnderRandomWork)
{
    std::mt19937 random(7);
    TtsSelection s;
    s.SetSize(40);
    for (int step = 0; step < 2000; ++step) {
        // Positions run up to 44 while the size is often smaller, so many calls fall outside the
        // set.
        int32_t p = static_cast<int32_t>(random() % 45);
        switch (random() % 10) {
        case 0:
            s.SetSize(static_cast<int32_t>(random() % 45));
            break;
        case 1:
            s.Reset();
            break;
        default:
            s.SetSelected(p, random() % 2 == 0);
        }
        ExpectConsistent(s);
        // The helper's checks do not stop the loop, so this ends the test at the first bad step
        // and names it.
        if (HasFailure())
            FAIL() << "step " << step;
    }
}

TEST(TtsSelection, AssignReportsChange)
{
    TtsSelection a;
    TtsSelection b;
    a.SetSize(10);
    b.SetSize(10);
    // The answer tells whether the target changed, not whether the copy succeeded.
    EXPECT_FALSE(a.Assign(b)); // both empty
    b.SetSelected(4, true);
    EXPECT_TRUE(a.Assign(b));
    EXPECT_TRUE(a.GetSelected(4));
    EXPECT_EQ(a.First(), 4);
    EXPECT_FALSE(a.Assign(b)); // same bits
    TtsSelection empty;
    EXPECT_TRUE(a.Assign(empty));
    EXPECT_EQ(a.Count(), 0);
    // The size is copied too, so assigning a set that was never sized leaves no positions.
    EXPECT_EQ(a.GetSize(), 0);
}
